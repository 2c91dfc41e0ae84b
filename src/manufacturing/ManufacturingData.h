#pragma once
// What the other subsystems use of manufacturing: quantities as the mill
// writes them, tolerance bands.
#include <QString>

namespace Manufacturing {

// Kilograms grouped by thousands with the workstation's separator, no decimals.
QString FormatQuantite(qint64 q);
// A formula's name as every list and document shows it: the name itself, so
// that a change of form reaches them all from here.
QString FormatFormule(const QString& name);

// A weighing tolerance band in kg: a weighed quantity is within it when it is
// neither below planned − inf nor above planned + sup.
struct Tolerance {
    qint32 inf = 0;
    qint32 sup = 0;
    bool operator==(const Tolerance&) const = default;
};

// The band of the first tolerance row whose quantitesup is at least the
// planned quantity (kg); (0, 0) when there is none: the weighing must then
// be exact.
Tolerance GetTolerance(double quantite);

// While one lives (a window that checks many weighings at once), the bands
// are read once, on the first GetTolerance, which then answers from them.
class ToleranceBandsRead {
public:
    ToleranceBandsRead();
    ~ToleranceBandsRead();
    ToleranceBandsRead(const ToleranceBandsRead&) = delete;
    ToleranceBandsRead& operator=(const ToleranceBandsRead&) = delete;
};

}  // namespace Manufacturing
