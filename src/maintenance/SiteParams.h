#pragma once
// The site settings of table parametre that carry a description, as the
// options window shows and edits them, by kind (typeparam).
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace Maintenance {

struct SiteParamRow {
    QString name;   // nomparam
    QString label;  // descparam
    QString kind;   // typeparam, compared as text
    QString shown;  // the value as the column "Valeur" shows it
    QString stored; // valeurparam as read: what an edit of the row is decided from
};

// The stored value as shown for its kind. A whole or decimal value that is
// neither empty nor a number fails (type mismatch).
QString ShownSiteValue(const QString& kind, const QString& stored);

// Rows in idparam order, handed to add one by one: a faulty row stops the
// reading there with an error, the rows before it already handed over.
void ReadSiteParams(const std::function<void(const SiteParamRow&)>& add);

struct SiteParamEdit {
    QString shown;
    QString stored;
};
// What an entry confirmed in the dialog shows and stores, by kind.
SiteParamEdit EditedSiteValue(const QString& kind, const QVariant& entered);

// Stores `value` in the setting `name` as the window edited it from `read`
// (its value as listed): under the row's lock the value is read again, and
// when another workstation changed or removed it meanwhile nothing is
// written and the save is refused (KorvaneData::RefusAutrePoste).
void SaveSiteValue(const QString& name, const QString& read, const QString& value);
inline const QString SiteValueChangedText =
    QStringLiteral("Un autre poste vient de modifier ce paramètre : votre valeur n'a pas été enregistrée.");
inline const QString SiteValueGoneText = QStringLiteral("Ce paramètre vient d'être supprimé par un autre poste.");

}  // namespace Maintenance

namespace Maintenance {
// A shown date (and time) read back for the date field; 1 January 2000 when
// the text is no date.
QDateTime ShownSiteDate(const QString& shown);
}
