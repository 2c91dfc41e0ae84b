#pragma once
// The one routine that draws a sheet's display list, on any device: preview
// widget, printer, PDF or image.
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;
class ClsKorvanePrint;

namespace Print {

struct PrintSheet;

// Millimetres to the device's own coordinates (its logical resolution).
QTransform MillimetreTransform(const QPaintDevice& device);

// Draws every element of the sheet in the order placed. The painter's user
// space must be millimetres with the origin at the sheet's canvas origin: the
// paper's corner on a PDF, the printable area's corner on a printer (the job's
// margins already allow for the printer's unprintable offset).
void RenderSheet(QPainter& painter, const PrintSheet& sheet);

// Writes sheets firstSheet to lastSheet of the job (from 1; 0 or out of range
// means the first, or the last) as one A4 PDF file in the job's orientation,
// one page per sheet. False when the job has no sheet in that range or the
// file cannot be written. progress, when given, hears the sheets drawn so far
// and the total after each sheet; its false stops the file, which goes.
bool RenderToPdf(const ClsKorvanePrint& job, const QString& path, int firstSheet = 0, int lastSheet = 0,
                 const QString& title = QString(), const std::function<bool(int, int)>& progress = {});

// A document drawn one sheet at a time, as the job finishes its sheets, so
// that a long job never holds more than the sheet it is laying out.
class SheetSink {
public:
    virtual ~SheetSink() = default;
    // Draws the sheet as the next page; false once the device has failed.
    virtual bool add(const PrintSheet& sheet) = 0;
    // Closes the document with that number of copies; false when any part failed.
    virtual bool finish(int copies) = 0;
};

// An A4 PDF file, one page per sheet; orientation 2 is landscape.
std::unique_ptr<SheetSink> OpenPdfSink(const QString& path, int orientation, const QString& title);

}  // namespace Print
