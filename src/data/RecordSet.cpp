/*
 * Keeps a query's rows in memory behind a cursor, to be walked, read, edited and saved. SetField
 * and AddNew touch only memory; Update turns the marked columns of the current row into one INSERT
 * or UPDATE. The state is a Data held by shared_ptr, so record sets that share it also share the
 * cursor, the edits and the closing. Moving, reading and saving pass through data(), which raises
 * once the set is closed.
 */
#include "data/RecordSet.h"
#include "data/LockCheck.h"

#include "data/Connection.h"
#include "data/RecordSetData.h"
#include "data/SqlRunner.h"
#include "base/KvError.h"

#include <QHash>
#include <QSqlField>
#include <QSqlIndex>

namespace KorvaneData {

namespace {

[[noreturn]] void noCurrentRecord() {
    KorvaneFunctions::Raise(DbErr::NoCurrentRecord, QStringLiteral("BOF ou EOF est égal à True, ou l'enregistrement actuel a été supprimé. "
                                                 "L'opération demandée nécessite un enregistrement actuel."));
}

// The table's primary key columns, asked once per connection.
QStringList primaryKey(const QSqlDatabase& db, const QString& table) {
    // Kept for the life of the process, an empty answer included: a key altered while the program
    // runs is not seen. The table name is lowered, so "Client" and "client" share one entry.
    static QHash<QString, QStringList> cache;
    const QString key = db.connectionName() + QLatin1Char('/') + table.toLower();
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    const QSqlIndex index = db.primaryIndex(table);
    QStringList cols;
    for (int i = 0; i < index.count(); ++i) cols << index.fieldName(i);
    cache.insert(key, cols);
    return cols;
}

}  // namespace

RecordSet::RecordSet() = default;

RecordSet::RecordSet(std::shared_ptr<Data> data) : m_data(std::move(data)) {}

RecordSet::Data& RecordSet::data() const {
    // A default-made record set has no Data and a closed one has open false; both raise the same
    // error.
    if (!m_data || !m_data->open) KorvaneFunctions::Raise(DbErr::Closed, QStringLiteral("Opération non autorisée si l'objet est fermé."));
    return *m_data;
}

bool RecordSet::IsOpen() const { return m_data && m_data->open; }

bool RecordSet::Eof() const {
    const Data& d = data();
    // The end is the place just past the last row, so a set without rows is at its end from the
    // start.
    return d.pos >= d.rows.size();
}

void RecordSet::MoveNext() {
    Data& d = data();
    // Stepping past the last row is allowed once: with 2 rows the cursor goes 0, 1, 2, and a
    // further call raises.
    if (d.pos >= d.rows.size()) noCurrentRecord();
    ++d.pos;
}

void RecordSet::MoveFirst() { data().pos = 0; }

int RecordSet::RecordCount() const { return int(data().rows.size()); }

int RecordSet::FieldCount() const { return int(data().names.size()); }

QString RecordSet::FieldName(int position) const { return data().names.value(checkedPosition(position)); }

QStringList RecordSet::FieldNames() const { return data().names; }

bool RecordSet::HasField(const QString& name) const { return find(name) != -1; }
bool RecordSet::HasField(const char* name) const { return find(name) != -1; }

namespace {
// Field names compared without regard to case, as the engine's own catalogue
// would: plain letters directly, anything else through Qt's folding.
template <typename Name>
bool sameName(const QString& field, const Name& name) {
    if (field.size() != name.size()) return false;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char16_t a = field.at(i).unicode();
        const char16_t b = QChar(name.at(i)).unicode();
        if (a == b) continue;
        // Adding 32 lowers only A to Z ("I", 73, gives "i", 105), so the first differing pair with
        // a character outside ASCII hands the whole comparison to Qt.
        if (a >= 0x80 || b >= 0x80) return field.compare(name, Qt::CaseInsensitive) == 0;
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a) != lower(b)) return false;
    }
    return true;
}

// The first field of that name; -1 when none.
template <typename Name>
int firstNamed(const QStringList& names, const Name& name) {
    // When a join gives two columns one name, the first wins; the other can be reached only by its
    // position.
    for (int i = 0; i < names.size(); ++i)
        if (sameName(names[i], name)) return i;
    return -1;
}
}  // namespace

int RecordSet::find(const QString& name) const { return firstNamed(data().names, name); }

int RecordSet::find(const char* name) const {
    const QLatin1StringView latin(name);
    // A plain ASCII name is compared without building a QString. A byte from 0x80 up belongs to a
    // UTF-8 sequence ("é" is two bytes), which read as Latin-1 would give the wrong characters, so
    // such a name is decoded first.
    for (char c : latin)
        if (static_cast<unsigned char>(c) >= 0x80) return find(QString::fromUtf8(name));
    return firstNamed(data().names, latin);
}

namespace {
[[noreturn]] void fieldNotFound(const QString& name) {
    KorvaneFunctions::Raise(DbErr::FieldNotFound, QStringLiteral("L'élément est introuvable dans la collection correspondant au nom "
                                               "ou à l'ordinal demandé : « %1 »")
                                    .arg(name));
}
}  // namespace

int RecordSet::index(const QString& name) const {
    const int i = find(name);
    if (i == -1) fieldNotFound(name);
    return i;
}

int RecordSet::index(const char* name) const {
    const int i = find(name);
    if (i == -1) fieldNotFound(QString::fromUtf8(name));
    return i;
}

int RecordSet::checkedPosition(int position) const {
    if (position < 0 || position >= data().names.size())
        KorvaneFunctions::Raise(DbErr::FieldNotFound, QStringLiteral("L'élément est introuvable dans la collection correspondant au nom "
                                                   "ou à l'ordinal demandé : %1")
                                        .arg(position));
    return position;
}

QVariant RecordSet::Field(const QString& name) const { return Field(index(name)); }
QVariant RecordSet::Field(const char* name) const { return Field(index(name)); }

QVariant RecordSet::Field(int position) const {
    const Data& d = data();
    const int i = checkedPosition(position);
    // Tested after the position, so an unknown field is reported as such even past the last row.
    if (d.pos >= d.rows.size()) noCurrentRecord();
    return d.rows[d.pos].values[i];
}

void RecordSet::SetField(const QString& name, const QVariant& value) { SetField(index(name), value); }

void RecordSet::SetField(int position, const QVariant& value) {
    Data& d = data();
    const int i = checkedPosition(position);
    if (d.pos >= d.rows.size()) noCurrentRecord();
    Data::Row& row = d.rows[d.pos];
    row.values[i] = value;
    // The marks are made at a row's first edit; an empty list means nothing was edited. A column
    // set to the value it already had is marked too, and so is written by Update.
    if (row.changed.isEmpty()) row.changed = QList<bool>(d.names.size(), false);
    row.changed[i] = true;
}

void RecordSet::AddNew() {
    Data& d = data();
    Data::Row row;
    // Every column starts as a null QVariant and unmarked, so the INSERT names only those set
    // afterwards and the engine fills in the rest. The new row becomes the current one, and the
    // caller's former place is not kept.
    row.values = QVariantList(d.names.size());
    row.original = row.values;
    row.isNew = true;
    d.rows.append(row);
    d.pos = int(d.rows.size()) - 1;
}

void RecordSet::Update(const char* where) {
    const lockcheck::Caller caller(where);
    Data& d = data();
    if (d.pos >= d.rows.size()) noCurrentRecord();
    Data::Row& row = d.rows[d.pos];
    if (d.table.isEmpty())
        KorvaneFunctions::Raise(DbErr::NotUpdatable, QStringLiteral("Cet enregistrement ne peut pas être enregistré : "
                                                  "la requête ne porte pas sur une seule table."));
    QSqlDatabase db = KorvaneData::DBConnection();
    const Dialect& dialect = CurrentDialect();

    QStringList cols;
    QVariantList values;
    for (int i = 0; i < d.names.size(); ++i) {
        // value(i) gives false on an empty list, so a row never edited yields no columns.
        if (!row.changed.value(i)) continue;
        // The name becomes part of the SQL text, hence the check. Names and values are added in
        // step, which keeps each placeholder on its own value.
        cols << CheckIdentifier(d.names[i]);
        values << row.values[i];
    }

    if (row.isNew) {
        if (cols.isEmpty()) {
            ExecOn(db, dialect.insertDefaultValues(d.table));
        } else {
            ExecOn(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(d.table, cols.join(QStringLiteral(", ")),
                                QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                   values);
        }
        // The engine's new key, where the key is one column the caller left empty.
        const QStringList key = primaryKey(db, d.table);
        // The new key can be stored only if the query selected the key column; otherwise the row
        // is saved without it.
        if (key.size() == 1 && HasField(key[0])) {
            const int k = index(key[0]);
            // A key the caller set to a real value stays; one left alone or set to null is
            // replaced by the engine's.
            if (!row.changed.value(k) || row.values[k].isNull()) {
                // Asked on the connection that did the INSERT, since engines keep the last key for
                // each connection.
                QSqlQuery q = ExecOn(db, dialect.lastInsertIdSql());
                if (q.next()) row.values[k] = q.value(0);
            }
        }
    } else if (!cols.isEmpty()) {
        // An existing row without marked columns skips this branch, and no statement is run.
        const QStringList key = primaryKey(db, d.table);
        if (key.isEmpty())
            KorvaneFunctions::Raise(DbErr::NotUpdatable, QStringLiteral("Cet enregistrement ne peut pas être enregistré : "
                                                      "la table %1 n'a pas de clé primaire.")
                                           .arg(d.table));
        QStringList where;
        for (const QString& k : key) {
            // Without each key column in the query, the WHERE could not single out the row.
            if (!HasField(k))
                KorvaneFunctions::Raise(DbErr::NotUpdatable, QStringLiteral("Cet enregistrement ne peut pas être enregistré : "
                                                          "la clé %1 de la table %2 ne figure pas dans la requête.")
                                               .arg(k, d.table));
            where << CheckIdentifier(k) + QStringLiteral(" = ?");
            // The key as last read or saved, not as edited: changing id from 5 to 7 gives "SET id
            // = ? WHERE id = ?" with 7, then 5. These values come after those of SET, as their
            // placeholders do.
            values << row.original[index(k)];
        }
        QStringList sets;
        for (const QString& c : cols) sets << c + QStringLiteral(" = ?");
        ExecOn(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(d.table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
               values);
    }
    // Reached only when nothing above raised, so a failed save keeps its marks and can be tried
    // again. Refreshing original lets the next save find the row by its new key.
    row.isNew = false;
    row.original = row.values;
    row.changed.clear();
}

void RecordSet::Close() {
    // Closing twice, or closing a set without Data, does nothing more. The rows are released at
    // once, for every record set sharing this Data.
    if (m_data) {
        m_data->open = false;
        m_data->rows.clear();
    }
}

}  // namespace KorvaneData
