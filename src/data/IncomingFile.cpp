/*
 * Cuts a device's bytes into lines by the format's convention and hands each one to a callback,
 * which uses the same object to turn bytes into text and to check values against schema columns.
 * ForEachLine resets the line number and the encoding flag, then lineOf counts each line before
 * the callback sees it, so a refusal raised from the callback names the right line. Refusals
 * raised here, domain refusals included, end as one FileRefused.
 */
#include "data/IncomingFile.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "data/schema/SchemaDef.h"

#include <QBuffer>

#include <cstring>

namespace KorvaneData {

namespace {

// Ends the text of each FileRefused, so an import must check its values before it writes, or undo
// what it wrote.
const QString kNothingWritten = QStringLiteral(" Rien n'a été enregistré.");

QString endsSaid(LineEnds e) {
    switch (e) {
    case LineEnds::Cr: return QStringLiteral("CR LF ou CR");
    case LineEnds::CrOrLf: return QStringLiteral("CR LF, CR ou LF");
    case LineEnds::CrLf: return QStringLiteral("CR LF");
    case LineEnds::Lf: return QStringLiteral("CR LF ou LF");
    }
    return {};
}

// Closes the reason with a full stop, so that kNothingWritten can follow as a sentence of its own.
QString sentence(QString why) {
    if (!why.isEmpty() && !why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
    return why;
}

// An unknown name is the caller's mistake, not the file's, so it is raised as an error and not as
// a FileRefused. The reference points into the project schema, and Number keeps its address.
const schema::Column& columnOf(const char* table, const char* column) {
    const schema::Table* t = schema::ProjectSchema().table(QLatin1String(table));
    const schema::Column* c = t ? t->column(QLatin1String(column)) : nullptr;
    if (!c)
        KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall,
                                QStringLiteral("%1.%2 : colonne inconnue").arg(QLatin1String(table), QLatin1String(column)));
    return *c;
}

}  // namespace

FileRefused::FileRefused(QString file, qint64 line, const QString& why, const QString& refused)
    : Refusal(KorvaneFunctions::Err::InvalidCall,
              (refused.isEmpty() ? QStringLiteral("Le fichier « %1 » est refusé").arg(file) : refused) +
                  (line > 0 ? QStringLiteral(", ligne %1 : ").arg(line) : QStringLiteral(" : ")) + sentence(why) + kNothingWritten),
      m_file(std::move(file)), m_line(line) {}

IncomingFile::IncomingFile(IncomingFormat format) : m_format(std::move(format)) {}

void IncomingFile::Refuse(const QString& why) const { RefuseAt(m_line, why); }

void IncomingFile::RefuseAt(qint64 line, const QString& why) const { throw FileRefused(m_format.file, line, why, m_format.refused); }

void IncomingFile::RefuseValue(const QString& field, const QString& accepts, const QString& value) const {
    // A value of 41 characters or more is shown as its first 37 and three dots, 40 in all.
    const QString shown = value.size() > 40 ? value.left(37) + QStringLiteral("...") : value;
    Refuse(QStringLiteral("champ « %1 », ").arg(field) +
           (value.trimmed().isEmpty() ? QStringLiteral("la valeur manque") : QStringLiteral("la valeur « %1 » est refusée").arg(shown)) +
           QStringLiteral(" ; il accepte ") + accepts);
}

QString IncomingFile::Text(QByteArrayView bytes) const {
    return m_utf8 ? QString::fromUtf8(bytes) : KorvaneFunctions::Codec::FromAnsi(bytes);
}

QString IncomingFile::Field(const QString& text, const QString& field, const char* table, const char* column) const {
    const schema::Column& c = columnOf(table, column);
    // Length comes before the domain, so a text too long is told the limit in characters. A
    // maxChars of 0 or less sets no limit here.
    const int most = c.maxChars();
    if (most > 0 && text.size() > most) RefuseValue(field, QStringLiteral("un texte d'au plus %1 caractères").arg(most), text);
    Check(text, field, table, column);
    return text;
}

// The domain applies to the scaled value, while the refusal divides the bounds back: with a scale
// of 100 and a column maximum of 99999, "12,5" is checked and returned as 1250, and the user is
// told a maximum of 999,99.
double IncomingFile::Number(const QString& text, const QString& field, const char* table, const char* column, double scale) const {
    // A file gives thousands of numbers to the same column: it is looked up once.
    if (!m_numberColumn || std::strcmp(table, m_numberTable) != 0 || std::strcmp(column, m_numberColumnName) != 0) {
        // Assigned first, so an unknown column raises with the previous entry intact. The two
        // names are kept as pointers, not copies: they must outlive their use here, as string
        // literals do.
        m_numberColumn = &columnOf(table, column);
        m_numberTable = table;
        m_numberColumnName = column;
    }
    const schema::Column& c = *m_numberColumn;
    // What the column accepts is said only for a value refused.
    const auto refuse = [&] {
        RefuseValue(field,
                    scale == 1 ? Accepts(c)
                               : QStringLiteral("un nombre de %1 à %2").arg(FrenchNumber(DomainMin(c) / scale), FrenchNumber(DomainMax(c) / scale)),
                    text);
    };
    const std::optional<double> x = NumberText(text);
    // refuse() does not return, since RefuseValue throws; *x below is reached only with a number.
    if (!x) refuse();
    const double v = *x * scale;
    try {
        CheckValue(c, v);
    } catch (const ValueRefused&) {
        refuse();
    }
    return v;
}

void IncomingFile::Check(const QVariant& value, const QString& field, const char* table, const char* column) const {
    try {
        CheckValue(columnOf(table, column), value);
    } catch (const ValueRefused& e) {
        RefuseValue(field, e.accepts(), e.value());
    }
}

void IncomingFile::lineOf(QByteArrayView line, const std::function<void(QByteArrayView)>& f) {
    // Counted before the length test and the callback, so that both refuse at this line's number.
    ++m_line;
    if (line.size() > m_format.longestLine)
        Refuse(QStringLiteral("la ligne dépasse %1 caractères, ce que ne fait aucune ligne de ce format").arg(m_format.longestLine));
    f(line);
}

void IncomingFile::ForEachLine(const QByteArray& bytes, const std::function<void(QByteArrayView)>& f) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    ForEachLine(in, f);
}

void IncomingFile::ForEachLine(QIODevice& in, const std::function<void(QByteArrayView)>& f, const std::function<void(double)>& progress) {
    m_line = 0;
    m_utf8 = false;
    // A block at a time into one buffer: a file of megabytes is never held
    // whole, nor a line copied.
    constexpr qsizetype Block = 64 * 1024;
    QByteArray buffer(Block, Qt::Uninitialized);
    qsizetype carried = 0;     // the start of a line the last block cut
    bool crPending = false;    // the last block ended on CR: a LF first belongs to it
    bool first = true, sawEnd = false;
    // A sequential device has no known size: total stays 0 and progress gets only the final 100.
    const qint64 total = in.isSequential() ? 0 : in.size() - in.pos();
    qint64 done = 0;
    const LineEnds ends = m_format.ends;
    const auto otherEnds = [&](const char* found) {
        // The line at fault has not gone through lineOf yet, hence the + 1.
        RefuseAt(m_line + 1, QStringLiteral("ses lignes finissent par %1, ce format les finit par %2").arg(QLatin1String(found), endsSaid(ends)));
    };
    for (;;) {
        // A line fills the whole buffer. Without more room the read would ask for 0 bytes, get 0
        // and pass for the end of the file.
        if (carried == buffer.size()) buffer.resize(buffer.size() * 2);
        const qint64 n = std::max<qint64>(in.read(buffer.data() + carried, buffer.size() - carried), 0);
        done += n;
        const QByteArrayView text(buffer.constData(), carried + qsizetype(n));
        qsizetype start = 0;
        // A device may give fewer than three bytes at first, too few to tell the UTF-8 mark; at
        // the end, what there is gets tested.
        if (first && text.size() >= (n == 0 ? 0 : 3)) {
            first = false;
            if (text.startsWith("\xEF\xBB\xBF")) {
                m_utf8 = true;
                start = 3;
            } else if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF")) {
                RefuseAt(0, QStringLiteral("il est écrit en UTF-16, ce format est du texte Windows-1252"));
            }
        }
        // The line was handed out at its CR. Without this, "ab\r" then "\ncd" would give an empty
        // line or a second line starting with LF, depending on the format.
        if (crPending && start < text.size()) {
            if (text.at(start) == '\n') ++start;
            crPending = false;
        }
        // `start` is where the current line begins and `i` where the search resumes; they part
        // when a lone CR or LF is kept as a character of the line.
        qsizetype i = start;
        for (;;) {
            const char* from = text.data() + i;
            const qsizetype left = text.size() - i;
            const void* cr = std::memchr(from, '\r', size_t(left));
            const void* lf = std::memchr(from, '\n', size_t(left));
            const char* at = !cr ? static_cast<const char*>(lf)
                             : !lf ? static_cast<const char*>(cr)
                                   : std::min(static_cast<const char*>(cr), static_cast<const char*>(lf));
            if (!at) break;
            const qsizetype pos = at - text.data();
            if (*at == '\r') {
                qsizetype next = pos + 1;
                if (ends == LineEnds::CrLf || ends == LineEnds::Lf) {
                    // Nothing is handed out yet: "ab\r" is carried over whole and searched again
                    // once the next block has made it "ab\r\n".
                    if (next == text.size() && n != 0) break;  // its LF may be in the next block
                    if (next == text.size() || text.at(next) != '\n') {
                        // A CR alone is a character of the line, once the file has shown its line ends.
                        if (!sawEnd) otherEnds("CR");
                        i = next;
                        continue;
                    }
                    ++next;
                } else if (next == text.size()) {
                    crPending = true;
                } else if (text.at(next) == '\n') {
                    ++next;
                }
                sawEnd = true;
                lineOf(text.sliced(start, pos - start), f);
                start = i = next;
            } else {
                // The LF of a CR LF was consumed with its CR, so one met here stands alone.
                if (ends != LineEnds::CrOrLf && ends != LineEnds::Lf) {
                    // A LF alone is a character of the line (a name written on two lines), once
                    // the file has shown its line ends; before, its lines end in LF.
                    if (!sawEnd) otherEnds("LF");
                    i = pos + 1;
                    continue;
                }
                sawEnd = true;
                lineOf(text.sliced(start, pos - start), f);
                start = i = pos + 1;
            }
        }
        if (n == 0) {
            // A file that ends on a line end leaves nothing here, so no empty last line is added.
            // needsLineEnd is tested before dropUnended: a file without one line end is refused
            // even when unended pieces are dropped.
            if (start < text.size()) {
                if (!sawEnd && m_format.needsLineEnd)
                    RefuseAt(0, QStringLiteral("aucune fin de ligne (%1) n'y a été trouvée").arg(endsSaid(ends)));
                if (!m_format.dropUnended) lineOf(text.sliced(start), f);
            }
            if (progress) progress(100);
            return;
        }
        // Tested on the unfinished piece too, before its end is found, which bounds how far the
        // buffer can grow.
        if (text.size() - start > m_format.longestLine)
            RefuseAt(m_line + 1, QStringLiteral("la ligne dépasse %1 caractères, ce que ne fait aucune ligne de ce format").arg(m_format.longestLine));
        carried = text.size() - start;
        // The unfinished line goes to the front and the next read lands right after it. The two
        // ranges may overlap, hence memmove.
        std::memmove(buffer.data(), buffer.constData() + start, size_t(carried));
        if (progress && total > 0) progress(double(done) * 100.0 / double(total));
    }
}

}  // namespace KorvaneData
