#pragma once
// The trace tree on paper: the direct printout, line by line with its own
// line cursor, and the preview laid out by the print engine. Both walk the
// tree from its root, each node's caption in the header font and its
// non-empty detail lines in the body font, indented by level.
#include "print/DisplayList.h"
#include "trace/TraceConfig.h"
#include "trace/TraceTree.h"

#include <QFont>
#include <QString>
#include <vector>

class ClsKorvanePrint;

namespace Trace {

// The printer and the number of copies saved for a document key (settings
// section "Printers"); a copy count that is not a number fails.
void ConfigTracePrinter(const QString& docKey);
// The installed printer of exactly that device name becomes current; no
// match leaves the current one.
void SelectPrinter(const QString& deviceName);

QFont TraceQFont(const TraceFont& font);

// The current printer as the printout drives it: a font, a horizontal print
// position in twips, lines printed one under the other, a new page when a
// line no longer fits, and the document sent at the end.
class TraceLinePrinter {
public:
    // Orientation 1 portrait, 2 landscape; the printable area is the current
    // printer's paper less its unprintable margins.
    explicit TraceLinePrinter(int orientation);
    void setFont(const QFont& font) { font_ = font; }
    void setCurrentX(double twips) { x_ = twips; }
    // Prints the text at the position and moves to the next line.
    void printLine(const QString& text);
    // Sends the pages as one document "Trace" to the current printer.
    void endDoc();
    const std::vector<Print::PrintSheet>& sheets() const { return sheets_; }

private:
    void newPage();

    int orientation_;
    QSizeF area_;  // mm
    QFont font_;
    double x_ = 0;  // twips
    double y_ = 0;  // mm
    std::vector<Print::PrintSheet> sheets_;
};

// What the walks share: the fonts and the indentation per level (twips for
// the printout, millimetres for the preview).
struct TracePrintStyle {
    QFont headerFont, font;
    double indent = 0;
};

void RecursePrint(TraceLinePrinter& printer, const TraceTree& tree, int node, int level, const TracePrintStyle& style);
// Adds node and its subtree from y (mm) and returns the position reached.
float RecursePreview(ClsKorvanePrint& job, const TraceTree& tree, int node, int level, float y,
                     const TracePrintStyle& style);

// The print button: a beep for an empty tree.
void PrintTree(const TraceTree& tree);
// The preview's document, up to its end (the preview button ends it).
void LayOutTracePreview(ClsKorvanePrint& job, const TraceTree& tree);
// The preview button: a beep for an empty tree.
void PreviewTree(const TraceTree& tree);

}  // namespace Trace
