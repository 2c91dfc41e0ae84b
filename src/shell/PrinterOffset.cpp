/*
 * Converts a page layout's minimum left and top margins to millimetres and applies this to the
 * default printer, with both results zeroed first so that they read 0 when there is no printer.
 */
#include "shell/PrinterOffset.h"

#include "base/ErrorHandler.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace KorvaneMain {

void PrintingOffsetOf(const QPageLayout& layout, double& x, double& y) {
    x = 0;
    y = 0;
    const QMarginsF m = layout.minimumMargins();
    // The margins are in the layout's own unit; one millimetre is 72/25.4 points.
    double perMm = 1;
    switch (layout.units()) {
    case QPageLayout::Millimeter: perMm = 1; break;
    case QPageLayout::Point: perMm = 72.0 / 25.4; break;
    case QPageLayout::Inch: perMm = 1 / 25.4; break;
    case QPageLayout::Pica: perMm = 6.0 / 25.4; break;
    // Takes one Didot as 1.07 points, so a millimetre holds 2.835 / 1.07, about 2.65 of them.
    case QPageLayout::Didot: perMm = 72.0 / 25.4 / 1.07; break;
    case QPageLayout::Cicero: perMm = 6.0 / 25.4 / 1.07; break;
    }
    // A left margin of 18 points gives 18 / (72 / 25.4) = 6.35 mm.
    x = m.left() / perMm;
    y = m.top() / perMm;
}

void GetPrintingOffset(double& x, double& y) {
    x = 0;
    y = 0;
    KorvaneFunctions::ResumeNext("KorvaneMain.GetPrintingOffset", [&] {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) return;  // no printer: no offset
        QPrinter printer(info, QPrinter::HighResolution);
        PrintingOffsetOf(printer.pageLayout(), x, y);
    });
}

}  // namespace KorvaneMain
