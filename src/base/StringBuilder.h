#pragma once
// A text buffer that grows by fixed chunks, so that many small appends do not
// copy the whole text each time. Lengths and positions are in characters; the
// byte counts (two per character) must fit 32 bits, as the stored sizes did.
#include <QString>

class ClsStringBuilder {
public:
    static constexpr qint32 DefaultChunkSize = 8192;

    qint32 length() const { return m_used; }
    qint32 Capacity() const { return m_capacity; }
    qint32 ChunkSize() const { return m_chunk; }
    // Below one character it could neither make room nor give any back: refused.
    void ChunkSize(qint32 characters);

    QString toString() const;
    // Replaces the content; the empty text resets the builder to capacity 0.
    void TheString(const QString& text);
    void Clear();

    void Append(const QString& text);
    void AppendByVal(QString text) { Append(text); }
    // The text followed by CR LF.
    void AppendNL(const QString& text);
    // Inserts before the character at index (from 0); index may equal length().
    void Insert(qint32 index, const QString& text);
    void InsertByVal(qint32 index, QString text) { Insert(index, text); }
    // Removes count characters from index (from 0).
    void Remove(qint32 index, qint32 count);
    // Position from 1 of the first occurrence at or after start (from 1), 0 when none.
    qint32 Find(const QString& text, qint32 start = 1, Qt::CaseSensitivity comparison = Qt::CaseSensitive) const;
    // Gives back whole chunks until at most one chunk of spare room is left.
    void HeapMinimize();

private:
    // Grows by whole chunks until the buffer holds `needed` characters.
    void reserveFor(qint64 needed);

    QString m_buffer;  // m_capacity characters; the first m_used are the content
    qint32 m_chunk = DefaultChunkSize;
    qint32 m_used = 0;
    qint32 m_capacity = 0;
};
