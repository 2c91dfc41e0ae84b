#pragma once
// Secrets the program holds (database and FTP passwords, /pass) are registered
// here so that no log line or error report ever carries them.
#include <QString>

namespace qv {

void RegisterSecret(const QString& secret);
// The text with every registered secret replaced by "********".
QString MaskSecrets(const QString& text);

}  // namespace qv
