#pragma once
// The memory a benchmark step held at its peak: the process's resident set
// high-water mark, set back to the current size before the step (Linux
// resets it on "5" written to /proc/self/clear_refs).
#include <QFile>

namespace qvbench {

// The resident size now, or at its peak since the last ResetPeakMemory, in MB.
inline double ResidentMb(bool peak = false) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = peak ? QByteArrayLiteral("VmHWM:") : QByteArrayLiteral("VmRSS:");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

inline void ResetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

}  // namespace qvbench
