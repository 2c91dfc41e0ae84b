#pragma once
// Shell procedures this module uses that are being written elsewhere; this
// stand-in goes away once they are in.
#include <QString>

#include "shell/SettingsFiles.h"

namespace KorvaneMain {
QString HexScramble(const QString& text);
QString HexUnscramble(const QString& hex);
}  // namespace KorvaneMain
