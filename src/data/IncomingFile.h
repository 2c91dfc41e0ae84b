#pragma once
// The one reader of the files that come in (the accounting programs'
// balances and clients, the formulation program's formulas, the weighing
// terminal's journal, a clerk's renumbering list). A file is read a block at
// a time through its QIODevice, never held whole; its lines end as its format
// says, in its code page (a UTF-8 byte-order mark understood), and every value
// is read and checked against its column's domain before the import writes
// anything. What a file holds that its format does not take is refused as an
// information naming the file, the line and the field: never a program fault.
#include "base/Conflict.h"
#include "data/Domains.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace KorvaneData {

// A file whose first line ends otherwise than its format says is refused;
// past it, a CR or LF that ends no line is a character of its line.
enum class LineEnds {
    Cr,      // CR LF or CR
    CrOrLf,  // CR LF, CR or LF
    CrLf,    // CR LF
    Lf,      // CR LF or LF
};

struct IncomingFormat {
    QString file;                        // as the refusals name it: "assolce.csv"
    // How the refusals begin when what comes in is no file (a web service's
    // reply): "La réponse de sms/suivi.php est refusée"; empty: "Le fichier « file » est refusé".
    QString refused;
    LineEnds ends = LineEnds::Cr;
    bool needsLineEnd = true;            // a file with bytes but no line end is refused
    bool dropUnended = false;            // a last piece with no line end is not a line yet
    qsizetype longestLine = 64 * 1024;   // bytes
};

// A file refused: nothing of it was written. Its text says which file, which
// line and why.
class FileRefused : public KorvaneFunctions::Refusal {
public:
    FileRefused(QString file, qint64 line, const QString& why, const QString& refused = {});
    const QString& file() const { return m_file; }
    qint64 line() const { return m_line; }

private:
    QString m_file;
    qint64 m_line;
};

class IncomingFile {
public:
    explicit IncomingFile(IncomingFormat format);

    // Each line of what is left of the device, without its line end, as a
    // view valid during the call; refuses the file on a line end of another
    // convention, a line too long, a UTF-16 file, or no line end at all.
    // progress (if any) gets the percent of the device read, now and then.
    void ForEachLine(QIODevice& in, const std::function<void(QByteArrayView)>& f,
                     const std::function<void(double)>& progress = {});
    // The same for bytes held already.
    void ForEachLine(const QByteArray& bytes, const std::function<void(QByteArrayView)>& f);

    // The line being read (from 1), or the last one read.
    qint64 Line() const { return m_line; }
    const QString& File() const { return m_format.file; }
    // Bytes of the file as text: its code page, or UTF-8 after a byte-order mark.
    QString Text(QByteArrayView bytes) const;

    // Refusals at the line being read (line 0: the file as a whole).
    [[noreturn]] void Refuse(const QString& why) const;
    [[noreturn]] void RefuseAt(qint64 line, const QString& why) const;
    // A value refused for a field: what it accepts.
    [[noreturn]] void RefuseValue(const QString& field, const QString& accepts, const QString& value) const;

    // A field's text checked against table.column: its length, and its
    // domain when it has one.
    QString Field(const QString& text, const QString& field, const char* table, const char* column) const;
    // A field's number (NumberText) times scale, checked against
    // table.column's domain once scaled and rounded as the column keeps it;
    // the bounds said in the field's own unit.
    double Number(const QString& text, const QString& field, const char* table, const char* column, double scale = 1) const;
    // A value already read, checked against table.column's domain.
    void Check(const QVariant& value, const QString& field, const char* table, const char* column) const;

private:
    void lineOf(QByteArrayView line, const std::function<void(QByteArrayView)>& f);
    IncomingFormat m_format;
    qint64 m_line = 0;
    bool m_utf8 = false;
    // The column Number last checked against.
    mutable const schema::Column* m_numberColumn = nullptr;
    mutable const char* m_numberTable = nullptr;
    mutable const char* m_numberColumnName = nullptr;
};

}  // namespace KorvaneData
