#pragma once
// The build's copy of the shipped files into the program folder, run as the
// build runs it (cmake -P cmake/CopyShipped.cmake).
#include <QString>

namespace qvtest {

// Copies `source` into `dest`; false (with a test failure) when cmake fails.
bool CopyShipped(const QString& source, const QString& dest);

}  // namespace qvtest
