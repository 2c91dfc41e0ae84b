#pragma once
// Shell procedures this module uses that are being written elsewhere; this
// stand-in goes away once they are in.
#include <QString>

namespace KorvaneFunctions {
QString GetFilePath(const QString& name, bool warn);
QString GetINIValue(const QString& file, const QString& section, const QString& key, const QString& def);
}  // namespace KorvaneFunctions

namespace KorvaneMain {
QString HexScramble(const QString& text);
QString HexUnscramble(const QString& hex);
}  // namespace KorvaneMain
