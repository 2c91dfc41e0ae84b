#include "print/SheetSpill.h"

#include "print/DisplayList.h"
#include "print/PrintTable.h"

#include <QDataStream>

namespace Print {

namespace {

// Sheets read back and kept: the preview's page, and a few around it.
constexpr size_t kSheetsReadBack = 4;

enum : quint8 { kText = 1, kImage = 2, kLine = 3 };

const QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// Each record: its length, then its bytes.
qint64 appendRecord(QFile& file, const QByteArray& bytes) {
    const qint64 place = file.size();
    if (!file.seek(place)) return -1;
    const quint32 length = quint32(bytes.size());
    if (file.write(reinterpret_cast<const char*>(&length), sizeof length) != qint64(sizeof length)) return -1;
    if (file.write(bytes) != bytes.size()) return -1;
    return place;
}

}  // namespace

SheetSpill::SheetSpill(const QString& folder) : m_file(folder + QStringLiteral("XXXXXX.sheets")) {
    m_file.open();
}

SheetSpill::~SheetSpill() = default;

quint16 SheetSpill::fontIndex(const QFont& font) {
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font && m_fonts[i].resolveMask() == font.resolveMask()) return quint16(i);
    m_fonts.push_back(font);
    return quint16(m_fonts.size() - 1);
}

quint32 SheetSpill::imageIndex(const QString& file, const QImage& image) {
    for (size_t i = 0; i < m_images.size(); ++i)
        if (m_images[i].first == file && m_images[i].second == image) return quint32(i);
    m_images.emplace_back(file, image);
    return quint32(m_images.size() - 1);
}

qint64 SheetSpill::write(const PrintSheet& sheet) {
    if (!m_file.isOpen() || m_fonts.size() >= 0xFFFF) return -1;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << qint32(sheet.number) << sheet.size << quint32(sheet.elements.size());
    for (const PrintElement& e : sheet.elements) {
        if (const auto* t = std::get_if<PrintText>(&e)) {
            out << kText << qint32(t->number) << t->text << fontIndex(t->font) << t->rect << t->color << t->align
                << t->wordWrap << t->visible;
        } else if (const auto* i = std::get_if<PrintImage>(&e)) {
            out << kImage << qint32(i->number) << imageIndex(i->file, i->image) << i->rect << i->visible;
        } else if (const auto* l = std::get_if<PrintLine>(&e)) {
            out << kLine << qint32(l->number) << l->from << l->to << l->width << l->style;
        }
    }
    return appendRecord(m_file, bytes);
}

std::shared_ptr<const PrintSheet> SheetSpill::read(qint64 place) const {
    for (const auto& [at, sheet] : m_cache)
        if (at == place) return sheet;
    auto& file = const_cast<QTemporaryFile&>(m_file);
    quint32 length = 0;
    if (place < 0 || !file.seek(place) ||
        file.read(reinterpret_cast<char*>(&length), sizeof length) != qint64(sizeof length))
        return nullptr;
    const QByteArray bytes = file.read(length);
    if (bytes.size() != qsizetype(length)) return nullptr;

    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    auto sheet = std::make_shared<PrintSheet>();
    qint32 number = 0;
    quint32 count = 0;
    in >> number >> sheet->size >> count;
    sheet->number = number;
    sheet->elements.reserve(count);
    for (quint32 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
        quint8 kind = 0;
        qint32 label = 0;
        in >> kind >> label;
        if (kind == kText) {
            PrintText t;
            quint16 font = 0;
            in >> t.text >> font >> t.rect >> t.color >> t.align >> t.wordWrap >> t.visible;
            t.number = label;
            if (font < m_fonts.size()) t.font = m_fonts[font];
            sheet->elements.emplace_back(std::move(t));
        } else if (kind == kImage) {
            PrintImage i;
            quint32 image = 0;
            in >> image >> i.rect >> i.visible;
            i.number = label;
            if (image < m_images.size()) std::tie(i.file, i.image) = m_images[image];
            sheet->elements.emplace_back(std::move(i));
        } else if (kind == kLine) {
            PrintLine l;
            in >> l.from >> l.to >> l.width >> l.style;
            l.number = label;
            sheet->elements.emplace_back(l);
        } else {
            return nullptr;
        }
    }
    if (in.status() != QDataStream::Ok) return nullptr;
    if (m_cache.size() >= kSheetsReadBack) m_cache.pop_front();
    m_cache.emplace_back(place, sheet);
    return sheet;
}

RowFile::RowFile(const QString& folder) : m_file(folder + QStringLiteral("XXXXXX.rows")) { m_file.open(); }

bool RowFile::append(const QList<QStringList>& rows) {
    if (!m_file.isOpen()) return false;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << rows;
    if (appendRecord(m_file, bytes) < 0) return false;
    m_count += rows.size();
    return true;
}

bool RowFile::forEach(const std::function<void(const QStringList&)>& take) const {
    if (!m_file.isOpen() || !m_file.seek(0)) return false;
    qsizetype seen = 0;
    while (seen < m_count) {
        quint32 length = 0;
        if (m_file.read(reinterpret_cast<char*>(&length), sizeof length) != qint64(sizeof length)) return false;
        const QByteArray bytes = m_file.read(length);
        if (bytes.size() != qsizetype(length)) return false;
        QDataStream in(bytes);
        in.setVersion(kStreamVersion);
        QList<QStringList> rows;
        in >> rows;
        if (in.status() != QDataStream::Ok) return false;
        for (const QStringList& row : std::as_const(rows)) take(row);
        seen += rows.size();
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
