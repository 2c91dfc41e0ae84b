#pragma once
// Where the current printer's printable area starts on the paper.
class QPageLayout;

namespace KorvaneMain {

// x and y: the printable area's left and top offsets of the current printer,
// in millimetres; 0 where nothing can be learnt. Never fails.
void GetPrintingOffset(double& x, double& y);
// The same offsets for a page layout (its minimum margins).
void PrintingOffsetOf(const QPageLayout& layout, double& x, double& y);

}  // namespace KorvaneMain
