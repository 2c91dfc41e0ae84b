#pragma once
// What the other subsystems use of manufacturing: quantities as the mill
// writes them, tolerance bands.
#include <QString>

namespace KorvaneAppData {

// Kilograms grouped by thousands with the workstation's separator, no decimals.
QString FormatQuantite(qint64 q);

}  // namespace KorvaneAppData
