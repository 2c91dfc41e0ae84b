#pragma once
// French text folding for look-up keys (until the shared text utilities offer it).
#include <QString>

namespace KorvaneData {

// Lower case, then each character folded (French accents to the bare capital,
// "-" to a blank, anything else to its upper case) and kept only when it is one
// of the allowed characters.
QString FoldForLookup(const QString& text, const QString& allowed);

}  // namespace KorvaneData
