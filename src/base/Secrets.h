#pragma once
// Secrets the program holds (database and FTP passwords, /pass) are registered
// here so that no log line or error report ever carries them.
#include <QString>

namespace KorvaneFunctions {

void RegisterSecret(const QString& secret);
// The text with every registered secret replaced by "********", in each
// form a statement, a quoted text, a JSON text or a URL writes it (quotes
// doubled or behind a backslash, backslashes doubled, control characters
// escaped, percent-encoded). A secret of
// one or two characters is replaced only where it is not part of a longer
// word or number (where it stands as a value: "pw=ab", "'ab'", "u:ab@host").
// Whatever is registered, the password of a statement that sets one
// (IDENTIFIED BY '…', PASSWORD('…'), PASSWORD '…') is masked whole.
QString MaskSecrets(const QString& text);

}  // namespace KorvaneFunctions
