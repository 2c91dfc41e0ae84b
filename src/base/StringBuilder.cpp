/*
 * Keeps the text at the front of a buffer that is usually longer than it. m_used marks the end of
 * the content, and whatever lies between it and m_capacity is filler that must never be read as
 * text. Methods that add text call reserveFor first, then copy into place and move m_used.
 */
#include "base/StringBuilder.h"

#include "base/KvError.h"

#include <algorithm>
#include <limits>

namespace {

// Sizes were kept in bytes in a signed 32-bit number: two bytes per character.
constexpr qint64 kMaxCharacters = std::numeric_limits<qint32>::max() / 2;

[[noreturn]] void overflow() { KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité")); }

}  // namespace

// The new size applies from the next growth or HeapMinimize; the present buffer is left alone.
void ClsStringBuilder::ChunkSize(qint32 characters) {
    if (characters > kMaxCharacters) overflow();
    if (characters < 1)
        KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("La taille de bloc doit être d'au moins un caractère"));
    m_chunk = characters;
}

QString ClsStringBuilder::toString() const { return m_used == 0 ? QString() : m_buffer.left(m_used); }

void ClsStringBuilder::reserveFor(qint64 needed) {
    if (needed <= m_capacity) return;
    // Rounds up to whole chunks: from capacity 0 with chunks of 8192, needing 8193 gives (8193 +
    // 8191) / 8192 = 2 chunks, so 16384. The limit is tested on this rounded capacity and before
    // the resize, so an overflow leaves the content unchanged.
    const qint64 chunks = (needed - m_capacity + m_chunk - 1) / m_chunk;
    const qint64 capacity = m_capacity + chunks * m_chunk;
    if (capacity > kMaxCharacters) overflow();
    m_buffer.resize(capacity, QLatin1Char(' '));
    m_capacity = qint32(capacity);
}

void ClsStringBuilder::TheString(const QString& text) {
    if (text.isEmpty()) {
        Clear();
        return;
    }
    // A shorter text keeps the present capacity, and the old characters stay behind it as filler.
    reserveFor(text.size());
    std::copy(text.cbegin(), text.cend(), m_buffer.begin());
    m_used = qint32(text.size());
}

void ClsStringBuilder::Clear() {
    m_buffer.clear();
    m_used = 0;
    m_capacity = 0;
}

void ClsStringBuilder::Append(const QString& text) {
    if (text.isEmpty()) return;
    reserveFor(qint64(m_used) + text.size());
    std::copy(text.cbegin(), text.cend(), m_buffer.begin() + m_used);
    m_used += qint32(text.size());
}

void ClsStringBuilder::AppendNL(const QString& text) {
    Append(text);
    Append(QStringLiteral("\r\n"));
}

void ClsStringBuilder::Insert(qint32 index, const QString& text) {
    if (index < 0 || index > m_used) KorvaneFunctions::RaiseOutOfRange();
    if (text.isEmpty()) return;
    reserveFor(qint64(m_used) + text.size());
    // Taken after reserveFor, because a resize can move the buffer and invalidate iterators.
    auto at = m_buffer.begin() + index;
    // The tail moves right over itself, so it is copied from its end; a forward copy could
    // overwrite characters not yet moved.
    std::copy_backward(at, m_buffer.begin() + m_used, m_buffer.begin() + m_used + text.size());
    std::copy(text.cbegin(), text.cend(), at);
    m_used += qint32(text.size());
}

void ClsStringBuilder::Remove(qint32 index, qint32 count) {
    // The sum is made in 64 bits so that a large count cannot wrap round and pass the test.
    if (index < 0 || count < 0 || index > m_used || qint64(index) + count > m_used) KorvaneFunctions::RaiseOutOfRange();
    auto begin = m_buffer.begin();
    std::copy(begin + index + count, begin + m_used, begin + index);
    m_used -= count;
}

qint32 ClsStringBuilder::Find(const QString& text, qint32 start, Qt::CaseSensitivity comparison) const {
    const qint32 from = std::max(start, 1) - 1;
    if (from >= m_used) return 0;
    // The search is cut to m_used so that filler cannot match. In "abcabc", looking for "c" from 4
    // searches from index 3, finds index 5 and returns 6.
    const qsizetype found = QStringView(m_buffer).left(m_used).indexOf(text, from, comparison);
    return found < 0 ? 0 : qint32(found) + 1;
}

void ClsStringBuilder::HeapMinimize() {
    while (m_capacity - m_used > m_chunk) m_capacity -= m_chunk;
    // With chunks of 8192, capacity 24576 and 100 characters used, the loop stops at 8192.
    m_buffer.truncate(m_capacity);
    m_buffer.squeeze();
}
