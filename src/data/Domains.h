#pragma once
// What a column accepts of a value a user types or imports: its domain,
// declared on its line of schema.def (format in schema/README.md). Every
// INSERT and UPDATE the program sends goes through CheckWrite before the
// engine sees it, whoever sends it (a window, an import, a command word), so
// that no engine's own limit is what the user meets and nothing out of its
// domain is stored.
#include "base/Conflict.h"
#include "data/schema/SchemaDef.h"

#include <QVariant>
#include <QVariantList>

#include <optional>

namespace KorvaneData {

// A value refused for its field: an information for the user, never a
// program fault (base/Conflict.h). Nothing of the statement was written, and
// the transaction around it rolls back.
class ValueRefused : public KorvaneFunctions::Refusal {
public:
    ValueRefused(QString field, QString accepts, QString value);
    // A refusal with its own sentence (a character the site cannot store).
    ValueRefused(QString field, QString accepts, QString value, QString description);
    const QString& field() const { return m_field; }      // "Prix du contrat"
    const QString& accepts() const { return m_accepts; }  // "un nombre de 0 à 99 999,99"
    const QString& value() const { return m_value; }

private:
    QString m_field, m_accepts, m_value;
};

// The refusal's sentence: « field » accepte <accepts>.
QString RefusalText(const QString& field, const QString& accepts, const QString& value);

// What the column accepts, as the refusal says it ("un nombre entier de 0 à
// 2 147 483 647", "une date qui existe, du 01/01/1900 au 31/12/2999").
QString Accepts(const schema::Column& column);
// The lowest and highest numbers the column takes (its domain's bounds, else
// what the column holds on every engine).
double DomainMin(const schema::Column& column);
double DomainMax(const schema::Column& column);

// Raises ValueRefused when the value is outside the column's domain. NULL is
// the column's own business (its nullability).
void CheckValue(const schema::Column& column, const QVariant& value);
// The same for every bound value of an INSERT or UPDATE that names its
// columns (one "?" per value), and for each declared pair of dates the
// statement writes together. Other statements pass. Returns the values as
// they are stored: a number kept in a text column in one form
// (StoredNumberText), the others as given.
QVariantList CheckWrite(const QString& sql, const QVariantList& params);
// A number kept in a text column as it is stored, whatever the clerk typed:
// no sign, no blanks, no exponent, a whole number without decimals, else two
// decimals after a comma ("1 000" and "1e3" → "1000", "+5" → "5", "-0" →
// "0", "12.5" → "12,50").
QString StoredNumberText(const schema::Column& column, const QVariant& value);

// An UPDATE that writes one date of a declared pair, not the other: the
// query that reads the other date of the rows its WHERE names (with its
// parameters), run by the SQL runner on the statement's connection before
// the UPDATE, each row's date then given to Check, which refuses an end
// before its start as CheckWrite does for a pair written together.
struct StoredPairCheck {
    QString select;
    QVariantList params;
    const schema::Column* written = nullptr;
    const schema::Column* other = nullptr;
    QString value;  // the date written, "yyyymmdd"
    bool writesEnd = false;
    void Check(const QVariant& stored) const;
};
std::optional<StoredPairCheck> StoredPairOf(const QString& sql, const QVariantList& params);

// While one lives, CheckWrite lets every value pass: rows written as a site
// already holds them, whatever an earlier program let in (the tests' fixtures
// of such sites).
class StoredAsFound {
public:
    StoredAsFound();
    ~StoredAsFound();
    StoredAsFound(const StoredAsFound&) = delete;
    StoredAsFound& operator=(const StoredAsFound&) = delete;
};

// A number as a file writes it: what a user may type (KorvaneFunctions::ReadNumber)
// but an exponent. nullopt when the text is none.
std::optional<double> NumberText(const QString& text);
// A number as the French clerk reads it: "99 999,99", "-250".
QString FrenchNumber(double x);

// A number typed in a field for table.column, read as the user writes it
// (a decimal comma or point, blanks around), checked against the column's
// domain: a text that is no number, too large a number or one outside the
// domain is refused with the field's label.
double TypedNumber(const QString& table, const QString& column, const QString& text);
// The same for a whole-number column: a fraction is refused, never rounded.
qint64 TypedWhole(const QString& table, const QString& column, const QString& text);
// Why the column refuses the text a user typed for it (the refusal's
// sentence, naming the field by its label); nothing when it takes it. For a
// window that puts the refusal on the field itself.
std::optional<QString> TypedRefusal(const QString& table, const QString& column, const QString& text);
// The number of a record the user is asked for (an order, a trip, a batch):
// a whole number from 1, read as TypedNumber reads it, refused as the field
// `label` otherwise ("1,5", "&H10", "abc", "2147483648").
qint32 TypedRecordNumber(const QString& label, const QString& text);

// The first year and the last a date of a domain may carry.
inline constexpr int FirstStoredYear = 1900;
inline constexpr int LastStoredYear = 2999;

}  // namespace KorvaneData
