#include "print/SheetSpill.h"

#include "print/DisplayList.h"
#include "print/PrintTable.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

namespace Print {

namespace {

// Sheets read back and kept: the preview's page, and a few around it.
constexpr size_t kSheetsReadBack = 4;

enum : quint8 { kText = 1, kImage = 2, kLine = 3 };

// Values as their bytes, in this machine's order: the file lives and dies
// with the job.
// Values copied into a buffer that doubles as it fills: thousands of small
// appends a sheet cost more through QByteArray's own insertion.
class Writer {
public:
    // Room for about `expected` bytes from the start: a sheet's buffer is
    // not copied as it grows.
    Writer() = default;
    explicit Writer(qsizetype expected) {
        m_bytes.resize(expected);
        m_data = m_bytes.data();
    }
    // A value of known size copied in place: a sheet puts a dozen per element.
    template <typename T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(room(qsizetype(sizeof value)), &value, sizeof value);
    }
    void put(const QString& text) {
        put(quint32(text.size()));
        const qsizetype size = text.size() * qsizetype(sizeof(QChar));
        if (size > 0) std::memcpy(room(size), text.constData(), size_t(size));
    }
    void put(const QRectF& r) {
        put(r.x()), put(r.y()), put(r.width()), put(r.height());
    }
    void put(const QPointF& p) { put(p.x()), put(p.y()); }
    // The bytes written, once every value is in.
    const QByteArray& bytes() {
        m_bytes.truncate(m_size);
        return m_bytes;
    }

private:
    // Where the next `size` bytes go, the buffer grown when they do not fit.
    char* room(qsizetype size) {
        if (m_size + size > m_bytes.size()) {
            m_bytes.resize(std::max<qsizetype>(2 * m_bytes.size(), m_size + size + 4096));
            m_data = m_bytes.data();
        }
        char* at = m_data + m_size;
        m_size += size;
        return at;
    }
    QByteArray m_bytes;
    char* m_data = nullptr;
    qsizetype m_size = 0;
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_at(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}
    bool ok() const { return m_ok; }
    template <typename T>
    T get() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (!take(sizeof value)) return value;
        std::memcpy(&value, m_at - sizeof value, sizeof value);
        return value;
    }
    QString text() {
        const quint32 size = get<quint32>();
        if (!take(size_t(size) * sizeof(QChar))) return {};
        return QString(reinterpret_cast<const QChar*>(m_at - size_t(size) * sizeof(QChar)), qsizetype(size));
    }
    QRectF rect() {
        const double x = get<double>(), y = get<double>(), w = get<double>(), h = get<double>();
        return {x, y, w, h};
    }
    QPointF point() {
        const double x = get<double>(), y = get<double>();
        return {x, y};
    }
    bool atEnd() const { return m_at == m_end; }

private:
    bool take(size_t n) {
        if (!m_ok || size_t(m_end - m_at) < n) return m_ok = false;
        m_at += n;
        return true;
    }
    const char* m_at;
    const char* m_end;
    bool m_ok = true;
};

// Each record: its length, then its bytes, at the file's end as the writer
// keeps it (asking the file its size writes out what it buffers, each time).
// A record not written whole is written over by the next.
qint64 appendRecord(QFile& file, qint64& end, const QByteArray& bytes) {
    const qint64 place = end;
    if (file.pos() != place && !file.seek(place)) return -1;
    const quint32 length = quint32(bytes.size());
    if (file.write(reinterpret_cast<const char*>(&length), sizeof length) != qint64(sizeof length)) return -1;
    if (file.write(bytes) != bytes.size()) return -1;
    end = place + qint64(sizeof length) + bytes.size();
    return place;
}

// The record at that place; empty when it cannot be read.
std::optional<QByteArray> readRecord(QFile& file, qint64 place) {
    quint32 length = 0;
    if (place < 0 || !file.seek(place) ||
        file.read(reinterpret_cast<char*>(&length), sizeof length) != qint64(sizeof length))
        return std::nullopt;
    QByteArray bytes = file.read(length);
    if (bytes.size() != qsizetype(length)) return std::nullopt;
    return bytes;
}

// The index of a value in a list of the few a job uses, added when new.
template <typename T>
quint32 indexIn(std::vector<T>& values, const T& value) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return quint32(i);
    values.push_back(value);
    return quint32(values.size() - 1);
}

}  // namespace

SheetSpill::SheetSpill(const QString& folder) : m_file(folder + QStringLiteral("XXXXXX.sheets")) {
    m_file.open();
}

SheetSpill::~SheetSpill() = default;

qint64 SheetSpill::write(const PrintSheet& sheet) {
    if (!m_file.isOpen()) return -1;
    // A text or a line takes about sixty bytes, with a text's characters.
    Writer out(qsizetype(sheet.elements.size()) * 96 + 64);
    out.put(qint32(sheet.number));
    out.put(sheet.size.width()), out.put(sheet.size.height());
    out.put(quint32(sheet.elements.size()));
    for (const PrintElement& e : sheet.elements) {
        if (const auto* t = std::get_if<PrintText>(&e)) {
            out.put(kText), out.put(qint32(t->number));
            out.put(indexIn(m_fonts, t->font)), out.put(indexIn(m_colors, t->color));
            out.put(t->rect), out.put(t->align), out.put(quint8(t->wordWrap | t->visible << 1));
            out.put(t->text);
        } else if (const auto* i = std::get_if<PrintImage>(&e)) {
            // A picture repeated on every sheet (a logo) is kept once.
            out.put(kImage), out.put(qint32(i->number));
            out.put(indexIn(m_images, std::pair(i->file, i->image)));
            out.put(i->rect), out.put(quint8(i->visible));
        } else if (const auto* l = std::get_if<PrintLine>(&e)) {
            out.put(kLine), out.put(qint32(l->number));
            out.put(l->from), out.put(l->to), out.put(l->width), out.put(l->style);
        }
    }
    return appendRecord(m_file, m_end, out.bytes());
}

std::shared_ptr<const PrintSheet> SheetSpill::read(qint64 place) const {
    for (const auto& [at, sheet] : m_cache)
        if (at == place) return sheet;
    const std::optional<QByteArray> bytes = readRecord(m_file, place);
    if (!bytes) return nullptr;

    Reader in(*bytes);
    auto sheet = std::make_shared<PrintSheet>();
    sheet->number = in.get<qint32>();
    const double width = in.get<double>(), height = in.get<double>();
    sheet->size = QSizeF(width, height);
    const quint32 count = in.get<quint32>();
    sheet->elements.reserve(in.ok() ? count : 0);
    for (quint32 n = 0; n < count && in.ok(); ++n) {
        const quint8 kind = in.get<quint8>();
        const qint32 label = in.get<qint32>();
        if (kind == kText) {
            PrintText t;
            t.number = label;
            const quint32 font = in.get<quint32>(), color = in.get<quint32>();
            if (font >= m_fonts.size() || color >= m_colors.size()) return nullptr;
            t.font = m_fonts[font];
            t.color = m_colors[color];
            t.rect = in.rect();
            t.align = in.get<qint32>();
            const quint8 flags = in.get<quint8>();
            t.wordWrap = flags & 1;
            t.visible = flags & 2;
            t.text = in.text();
            sheet->elements.emplace_back(std::move(t));
        } else if (kind == kImage) {
            PrintImage i;
            i.number = label;
            const quint32 image = in.get<quint32>();
            if (image >= m_images.size()) return nullptr;
            std::tie(i.file, i.image) = m_images[image];
            i.rect = in.rect();
            i.visible = in.get<quint8>() != 0;
            sheet->elements.emplace_back(std::move(i));
        } else if (kind == kLine) {
            PrintLine l;
            l.number = label;
            l.from = in.point();
            l.to = in.point();
            l.width = in.get<qint16>();
            l.style = in.get<qint32>();
            sheet->elements.emplace_back(l);
        } else {
            return nullptr;
        }
    }
    if (!in.ok() || !in.atEnd()) return nullptr;
    if (m_cache.size() >= kSheetsReadBack) m_cache.pop_front();
    m_cache.emplace_back(place, sheet);
    return sheet;
}

RowFile::RowFile(const QString& folder) : m_file(folder + QStringLiteral("XXXXXX.rows")) { m_file.open(); }

bool RowFile::append(const QList<QStringList>& rows) {
    if (!m_file.isOpen()) return false;
    Writer out;
    out.put(quint32(rows.size()));
    for (const QStringList& row : rows) {
        out.put(quint32(row.size()));
        for (const QString& cell : row) out.put(cell);
    }
    if (appendRecord(m_file, m_end, out.bytes()) < 0) return false;
    m_count += rows.size();
    return true;
}

bool RowFile::forEach(const std::function<void(const QStringList&)>& take) const {
    qint64 place = 0;
    for (qsizetype seen = 0; seen < m_count;) {
        const std::optional<QByteArray> bytes = readRecord(m_file, place);
        if (!bytes) return false;
        place += qint64(sizeof(quint32)) + bytes->size();
        Reader in(*bytes);
        const quint32 count = in.get<quint32>();
        QStringList row;
        for (quint32 r = 0; r < count && in.ok(); ++r) {
            row.clear();
            const quint32 cells = in.get<quint32>();
            for (quint32 c = 0; c < cells && in.ok(); ++c) row << in.text();
            if (in.ok()) take(row);
        }
        if (!in.ok()) return false;
        seen += count;
    }
    return true;
}

}  // namespace Print

qsizetype PrintTable::RowCount() const { return (EarlierRows ? EarlierRows->count() : 0) + Rows.size(); }

bool PrintTable::ForEachRow(const std::function<void(const QStringList&)>& take) const {
    if (EarlierRows && !EarlierRows->forEach(take)) return false;
    for (const QStringList& row : Rows) take(row);
    return true;
}
