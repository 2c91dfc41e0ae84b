#pragma once
// The workstation's printers and the process-wide current printer, as the
// print jobs see them. One real implementation (Qt's printer list plus the
// built-in PDF printer); tests install a fake through SetPrinters.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Print {

struct PrintSheet;

// The built-in virtual printer that turns sheets into a PDF file. Settings and
// callers compare device names against this text.
inline const QString PdfPrinterName = QStringLiteral("PDF Writer - bioPDF");

class Printers {
public:
    virtual ~Printers() = default;
    // Device names of the installed printers, as the system lists them, then
    // the PDF printer.
    virtual QStringList deviceNames() const = 0;
    // The current printer's device name: the system's default until a job
    // selects another; empty when there is no printer at all.
    virtual QString current() const = 0;
    // Only ever given one of deviceNames().
    virtual void select(const QString& deviceName) = 0;
    // The current printer's number of copies (1 at first).
    virtual int copies() const = 0;
    // False when the printer refuses the number; it then keeps its own.
    virtual bool setCopies(int count) = 0;
    // Unprintable left (x) and top (y) margins of the current printer, in mm.
    virtual QPointF printingOffset() const = 0;
    // Prints the sheets, in the order given, one page each, as one job named
    // docName on the current paper printer; orientation 2 is landscape. After
    // each page, progress gets the number of pages sent so far. False when the
    // printer could not be opened or the job failed.
    virtual bool print(const QString& docName, const std::vector<const PrintSheet*>& sheets, int copies,
                       int orientation, const std::function<void(int)>& progress = {}) = 0;
};

Printers& SysPrinters();
// Takes ownership; returns the previous one.
std::unique_ptr<Printers> SetPrinters(std::unique_ptr<Printers> printers);
// The real printers (CUPS through Qt).
std::unique_ptr<Printers> MakeQtPrinters();

}  // namespace Print
