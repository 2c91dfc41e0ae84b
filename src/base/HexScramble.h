#pragma once
// The scramble of stored passwords (no protection, only the stored form).
#include <QString>

namespace KorvaneFunctions {

// The scramble constant of stored passwords: texts handled stay shorter.
constexpr int HexScrambleKey = 173;

// Stored password form: "&H" + HexScramble(clear text); callers add and strip the prefix.
QString HexScramble(const QString& text);
QString HexUnscramble(const QString& hex);

}  // namespace KorvaneFunctions
