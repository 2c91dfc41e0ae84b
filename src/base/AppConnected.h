#pragma once
// The program's hook at the end of a successful connection and when the
// splash loads (the data layer and the shell both call it): nothing to do.

namespace KorvaneFunctions {
inline void AppConnected() {}
}  // namespace KorvaneFunctions
