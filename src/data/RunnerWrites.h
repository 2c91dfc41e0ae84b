#pragma once
// How many statements other than a plain SELECT the runner has sent since
// the process started: a copy of rows kept in memory is good while it holds.
#include <QtGlobal>

namespace qv {

qint64 RunnerWrites();

}  // namespace qv
