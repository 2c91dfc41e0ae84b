#pragma once
// A record set: the rows of one query, all fetched when it opens (client-side).
//
//   RecordSet rs = OpenReq("SELECT idmp, nommp FROM mp WHERE afficher = ? ORDER BY nommp", {"1"});
//   while (!rs.Eof()) {
//       add(rs.Field("idmp").toInt(), rs.Field("nommp").toString());
//       rs.MoveNext();
//   }
//   CloseRs(rs);
//
// Fields are read by name (without regard to case; with duplicate names, as
// SELECT * over a join gives, the first one) or by position from 0. A NULL
// reads as a null QVariant (isNull()), an empty text as a non-null "".
//
// Writing through the record set:
//   RecordSet rs = InsertReq("mp");        // positioned on a new, empty row
//   rs.SetField("nommp", name);
//   rs.Update();                           // one INSERT with bound values
//   int id = GetLastInsertID();
//   CloseRs(rs);
// and, on a row of a single-table SELECT that holds the table's primary key:
//   rs.SetField("afficher", "0");
//   rs.Update();                           // UPDATE of the fields set, keyed on the row's original key
// Update runs directly on the connection: a failure raises the driver's error.
//
// Copies share the same record set (like object references); CloseRs closes
// it and empties the variable. Reading a closed or empty variable raises.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace KorvaneData {

// The data-access layer's numbers for record-set misuse.
namespace DbErr {
constexpr qint32 NoCurrentRecord = 3021;  // Eof: no current row
constexpr qint32 NotUpdatable = 3251;     // the row cannot be saved through this record set
constexpr qint32 FieldNotFound = 3265;    // no such field
constexpr qint32 Closed = 3704;           // the record set is not open
}  // namespace DbErr

class RecordSet {
public:
    RecordSet();  // no record set: IsOpen() is false

    bool IsOpen() const;
    // No current row: past the last row, or no row at all.
    bool Eof() const;
    void MoveNext();
    void MoveFirst();
    int RecordCount() const;

    int FieldCount() const;
    QString FieldName(int position) const;
    QStringList FieldNames() const;
    bool HasField(const QString& name) const;
    bool HasField(const char* name) const;
    // The current row's value; raises when there is no current row or field.
    // A name in quotes is read without making a text of it (a list of
    // thousands of rows reads each of its fields by name on every row).
    QVariant Field(const QString& name) const;
    QVariant Field(const char* name) const;
    QVariant Field(int position) const;

    // Changes the current row (saved by Update).
    void SetField(const QString& name, const QVariant& value);
    void SetField(int position, const QVariant& value);
    // Adds an empty row at the end and makes it current.
    void AddNew();
    // Saves the current row: INSERT for a new row, UPDATE of the fields set
    // otherwise (nothing when none was set). After the INSERT of a table with
    // a one-column key left empty, the key field holds the engine's new key.
    // `where`: as for Execute (the row-lock checker).
    void Update(const char* where = __builtin_FILE());

    void Close();

    // Used by the SQL runner.
    struct Data;
    explicit RecordSet(std::shared_ptr<Data> data);

private:
    Data& data() const;
    int index(const QString& name) const;
    int index(const char* name) const;
    // -1 when no field has that name.
    int find(const QString& name) const;
    int find(const char* name) const;
    int checkedPosition(int position) const;
    std::shared_ptr<Data> m_data;
};

}  // namespace KorvaneData
