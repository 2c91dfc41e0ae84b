/*
 * Puts the trace tree on paper by two routes that share the walk order and the source of the
 * detail lines. PrintTree drives a TraceLinePrinter, which gathers sheets in memory and hands them
 * to the printer only in endDoc. PreviewTree has LayOutTracePreview fill a ClsKorvanePrint job,
 * then ends it. Both go depth first from RootOf. Indents are twips on the first route and
 * millimetres on the second, so a TracePrintStyle built for one does not suit the other.
 */
#include "trace/TracePrintout.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "print/ClsKorvanePrint.h"
#include "print/Printers.h"
#include "print/TextLayout.h"
#include "base/Status.h"
#include "trace/TraceDetails.h"
#include "trace/TraceKinds.h"

namespace Trace {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

const QString DocKey = QStringLiteral("Trace");
const QString Printing = QStringLiteral("Impression du schéma de traçabilité en cours...");
// An inch is 1440 twips or 25.4 mm, hence about 56.7 twips per millimetre.
constexpr double TwipsPerMm = 56.7;

// Falls back to the first root when no node has the key, and to -1 when there is none at all;
// PrintTree and PreviewTree turn an empty tree away before coming here.
int RootOf(const TraceTree& tree) {
    const int root = tree.findKey("$ROOT");
    return root != -1 ? root : tree.roots().value(0, -1);
}

// The detail lines of a node worth printing: label " : " value, blank values left out.
QStringList PrintedDetails(const TraceNode& n) {
    QStringList out;
    // A node without a tag has nothing to look up and prints as its caption alone.
    if (n.tag.isEmpty()) return out;
    const NodeTag t = SplitTag(n.tag);
    for (const DetailLine& l : GetDetails(t.kind, KorvaneFunctions::CLng(t.id)))
        if (!l.value.trimmed().isEmpty()) out << l.label + " : " + l.value;
    return out;
}

TracePrintStyle Style(const TracePrintSettings& s, double indent) {
    return {TraceQFont(s.headerFont), TraceQFont(s.font), indent};
}

}  // namespace

void SelectPrinter(const QString& deviceName) {
    Print::Printers& printers = Print::SysPrinters();
    for (const QString& name : printers.deviceNames())
        if (name == deviceName) printers.select(name);
}

void ConfigTracePrinter(const QString& docKey) {
    const QString name = KorvaneFunctions::GetSetting("Printers", docKey + "\\Printer", QString());
    const QString copies = KorvaneFunctions::GetSetting("Printers", docKey + "\\Copies", "1");
    SelectPrinter(name);
    Print::SysPrinters().setCopies(KorvaneFunctions::CInt(copies));
}

QFont TraceQFont(const TraceFont& f) {
    QFont font(f.name);
    // Qt accepts only point sizes above zero, so a size of 0 or less becomes 1.
    font.setPointSizeF(f.size > 0 ? f.size : 1);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

// The offset is taken off both sides: 5 mm each way leaves 200 x 287 on a portrait sheet. It is
// read once, here, so the printer must already be selected.
TraceLinePrinter::TraceLinePrinter(int orientation) : orientation_(orientation) {
    const QPointF offset = Print::SysPrinters().printingOffset();
    const QSizeF paper = orientation == 2 ? QSizeF(297, 210) : QSizeF(210, 297);
    area_ = {paper.width() - 2 * offset.x(), paper.height() - 2 * offset.y()};
}

void TraceLinePrinter::newPage() {
    Print::PrintSheet sheet;
    sheet.number = int(sheets_.size()) + 1;
    sheet.size = orientation_ == 2 ? QSizeF(297, 210) : QSizeF(210, 297);
    sheets_.push_back(std::move(sheet));
    y_ = 0;
}

// With 287 mm of height, a 5 mm line due at 284 would end at 289 and goes to the top of a new
// sheet. The test on y_ > 0 keeps a line taller than the page from leaving an empty sheet before
// it. An empty text is measured as a space, so it still takes up a line.
void TraceLinePrinter::printLine(const QString& text) {
    const QSizeF size = Print::MeasureText(text.isEmpty() ? QStringLiteral(" ") : text, font_, 0);
    // A line that would cross the foot of the page starts the next one.
    if (sheets_.empty() || (y_ > 0 && y_ + size.height() > area_.height())) newPage();
    Print::PrintSheet& sheet = sheets_.back();
    Print::PrintText box;
    box.number = int(sheet.elements.size()) + 1;
    box.text = text;
    box.font = font_;
    // Only x_ is in twips: 567 becomes 10 mm, while y_ and the measured size are millimetres
    // already.
    box.rect = QRectF(x_ / TwipsPerMm, y_, size.width() + 1, size.height());
    sheet.elements.emplace_back(box);
    y_ += size.height();
}

void TraceLinePrinter::endDoc() {
    std::vector<const Print::PrintSheet*> pages;
    // These point into sheets_, so no page may be added until print returns.
    for (const Print::PrintSheet& s : sheets_) pages.push_back(&s);
    Print::Printers& printers = Print::SysPrinters();
    if (!printers.print(DocKey, pages, printers.copies(), orientation_))
        KorvaneFunctions::Raise(482, QStringLiteral("Erreur d'imprimante"));
}

void RecursePrint(TraceLinePrinter& printer, const TraceTree& tree, int node, int level, const TracePrintStyle& style) {
    const TraceNode& n = tree.node(node);
    Trap("FrmTrace.RecursePrint", Propagate, {n.text, n.tag, level}, [&] {
        printer.setFont(style.headerFont);
        printer.setCurrentX(level * style.indent);
        printer.printLine(n.text);
        printer.setFont(style.font);
        for (const QString& line : PrintedDetails(n)) {
            printer.setCurrentX((level + 1) * style.indent);
            printer.printLine(line);
        }
        // Children come after the details and one level deeper, so their captions line up with
        // their parent's detail lines.
        for (int child : n.children) RecursePrint(printer, tree, child, level + 1, style);
    });
}

float RecursePreview(ClsKorvanePrint& job, const TraceTree& tree, int node, int level, float y,
                     const TracePrintStyle& style) {
    const TraceNode& n = tree.node(node);
    return Trap("FrmTrace.RecursePreview", Propagate, {n.text, n.tag, level}, [&]() -> float {
        const float x = float(level * style.indent);
        // A node needs 30 mm below it, a detail line 5; a block is never split.
        if (y > job.PageHeight() - 30) {
            // With a page height of 297, a caption due at 268 moves to a new page and one at 267
            // stays.
            y = 0;
            job.NewPage();
        }
        y += job.AddText(n.text, style.headerFont, x, y, job.PageWidth() - x, 0, 0, true, 0);
        const float xd = float((level + 1) * style.indent);
        for (const QString& line : PrintedDetails(n)) {
            if (y > job.PageHeight() - 5) {
                y = 0;
                job.NewPage();
            }
            y += job.AddText(line, style.font, xd, y, job.PageWidth() - xd, 0, 0, true, 0);
        }
        // Each child starts where the previous subtree ended, perhaps on a later page; dropping
        // the returned y would print siblings over each other.
        for (int child : n.children) y = RecursePreview(job, tree, child, level + 1, y, style);
        return y;
    });
}

void PrintTree(const TraceTree& tree) {
    if (tree.count() == 0) return KorvaneFunctions::DoBeep();
    // Must precede the TraceLinePrinter, whose constructor reads the current printer's offset, and
    // endDoc, which reads its copies.
    ConfigTracePrinter(DocKey);
    const TracePrintSettings s = ReadTracePrintSettings(false);
    TraceLinePrinter printer(s.orientation);
    // The setting is in millimetres, the line printer counts in twips: 10 becomes 567.
    const TracePrintStyle style = Style(s, s.indent * TwipsPerMm);
    KorvaneFunctions::StatusText(Printing, KorvaneFunctions::IconPrint, 0);
    RecursePrint(printer, tree, RootOf(tree), 0, style);
    printer.endDoc();
    KorvaneFunctions::StatusNormal();
}

void LayOutTracePreview(ClsKorvanePrint& job, const TraceTree& tree) {
    const TracePrintSettings s = ReadTracePrintSettings(true);
    const TracePrintStyle style = Style(s, s.indent);
    job.Device("A");
    job.StartPrintingDirect(DocKey, "A", QString(), 1, 1, float(s.marginLeft), float(s.marginTop));
    job.SetOutputFileName("trace");
    job.PrintButton(true);
    // Opens the first page; RecursePreview adds one only when the current page is full.
    job.NewPage();
    RecursePreview(job, tree, RootOf(tree), 0, 0, style);
}

void PreviewTree(const TraceTree& tree) {
    if (tree.count() == 0) return KorvaneFunctions::DoBeep();
    ClsKorvanePrint job;
    LayOutTracePreview(job, tree);
    // Comes before EndPrinting so the saved printer and copies are in place when the document,
    // left open by the layout, is ended.
    ConfigTracePrinter(DocKey);
    KorvaneFunctions::StatusText(Printing, KorvaneFunctions::IconPrint, 0);
    job.EndPrinting(0, 0);
    KorvaneFunctions::StatusNormal();
}

}  // namespace Trace
