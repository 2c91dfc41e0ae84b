#pragma once
// What a file or folder looked like when it was read, to tell later, with one
// stat, whether a copy kept in memory may still serve.
#include <QString>

#include <cstdint>

namespace KorvaneFunctions {

struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of path now (exists false when it cannot be seen).
FileStamp StampOf(const QString& path);

// False while the stamp is too recent to tell a later change from it: the
// system dates changes by a coarse clock, so a second change within the same
// tick would leave the stamp as it is.
bool IsSettled(const FileStamp& stamp);

}  // namespace KorvaneFunctions

#include <QHash>
#include <QMutex>

#include <memory>

namespace KorvaneFunctions {

// Files parsed once and kept, keyed by path: a read stats the file and parses
// it again only when its stamp has changed. Our own writes call clear().
template <class Parsed>
class ParsedFileCache {
public:
    std::shared_ptr<const Parsed> get(const QString& path) {
        const FileStamp stamp = StampOf(path);
        {
            QMutexLocker lock(&m_lock);
            const auto it = m_files.constFind(path);
            if (it != m_files.constEnd() && it->stamp == stamp) return it->parsed;
        }
        // Stamped before reading: a change while reading shows at the next look.
        auto parsed = std::make_shared<const Parsed>(path);
        QMutexLocker lock(&m_lock);
        if (IsSettled(stamp)) m_files.insert(path, {stamp, parsed});
        else m_files.remove(path);
        return parsed;
    }

    void clear() {
        QMutexLocker lock(&m_lock);
        m_files.clear();
    }

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const Parsed> parsed;
    };
    QMutex m_lock;
    QHash<QString, Entry> m_files;
};

}  // namespace KorvaneFunctions
