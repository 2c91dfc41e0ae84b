#pragma once
// What a long print job no longer needs in memory: its finished sheets and
// the earlier rows of its tables, written to a temporary file of the job's
// private folder and read back when shown, printed or exported. A job of
// thousands of sheets then holds a few of them, whatever its length.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Print {

struct PrintSheet;

class SheetSpill {
public:
    explicit SheetSpill(const QString& folder);
    ~SheetSpill();
    SheetSpill(const SheetSpill&) = delete;
    SheetSpill& operator=(const SheetSpill&) = delete;

    // Writes the sheet out; its place in the file, -1 when it could not be written.
    qint64 write(const PrintSheet& sheet);
    // The sheet written at that place, from the few last read when it is one
    // of them; null when it cannot be read back.
    std::shared_ptr<const PrintSheet> read(qint64 place) const;
    // Sheets read back and still held.
    int held() const { return int(m_cache.size()); }

private:
    mutable QTemporaryFile m_file;
    qint64 m_end = 0;  // where the next sheet goes
    // Fonts, colours and pictures are few and shared by many sheets: they
    // stay here, the file names them by number.
    std::vector<QFont> m_fonts;
    std::vector<QColor> m_colors;
    std::vector<std::pair<QString, QImage>> m_images;
    mutable std::deque<std::pair<qint64, std::shared_ptr<const PrintSheet>>> m_cache;
};

// A table's rows beyond those it holds, in the order given.
class RowFile {
public:
    explicit RowFile(const QString& folder);
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;
    // False when the file cannot be written.
    bool append(const QList<QStringList>& rows);
    qsizetype count() const { return m_count; }
    // Every row, read back in order; false when the file cannot be read.
    bool forEach(const std::function<void(const QStringList&)>& take) const;

private:
    mutable QTemporaryFile m_file;
    qint64 m_end = 0;  // where the next rows go
    qsizetype m_count = 0;
};

}  // namespace Print
