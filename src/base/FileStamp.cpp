#include "base/FileStamp.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace KorvaneFunctions {

namespace {

std::int64_t nanosecondsOf(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Well above the coarsest clock tick the kernel dates files with (10 ms).
constexpr std::int64_t kSettleNs = 50'000'000;

}  // namespace

FileStamp StampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size), nanosecondsOf(st.st_mtim),
            nanosecondsOf(st.st_ctim)};
}

bool IsSettled(const FileStamp& stamp) {
    if (!stamp.exists) return true;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t t = nanosecondsOf(now);
    // A date in the future (another machine's clock) is never trusted.
    return t - stamp.modifiedNs >= kSettleNs && t - stamp.changedNs >= kSettleNs;
}

}  // namespace KorvaneFunctions
