#include "print/PrintRenderer.h"

#include "print/ClsKorvanePrint.h"
#include "print/DisplayList.h"
#include "print/TextLayout.h"

#include <QFile>
#include <QPainter>

namespace Print {

namespace {

// Line widths are counted in pixels of a 96 dpi screen.
constexpr double kMmPerLinePixel = 25.4 / 96.0;

Qt::PenStyle penStyle(qint32 style) {
    switch (style) {
    case 0: return Qt::NoPen;
    case 2: return Qt::DashLine;
    case 3: return Qt::DotLine;
    case 4: return Qt::DashDotLine;
    case 5: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;  // 1 solid, 6 inside solid
    }
}

// The sheet is drawn in reference dots (see RenderSheet).
constexpr double k = ReferenceDotsPerMm;

void drawLine(QPainter& painter, const PrintLine& line) {
    if (line.style == 0) return;
    QPen pen(Qt::black);
    pen.setStyle(penStyle(line.style));
    // Square ends close the corners of a frame drawn as four lines.
    pen.setCapStyle(Qt::SquareCap);
    if (line.width > 0) pen.setWidthF(line.width * kMmPerLinePixel * k);
    else pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLine(line.from * k, line.to * k);
}

void drawImage(QPainter& painter, const PrintImage& image) {
    if (!image.visible || image.image.isNull() || image.rect.isEmpty()) return;
    painter.drawImage(QRectF(image.rect.topLeft() * k, image.rect.size() * k), image.image);
}

}  // namespace

QTransform MillimetreTransform(const QPaintDevice& device) {
    return QTransform::fromScale(device.logicalDpiX() / 25.4, device.logicalDpiY() / 25.4);
}

void RenderSheet(QPainter& painter, const PrintSheet& sheet) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // One user space for the whole sheet, the reference dots the texts are
    // laid out in: a PDF then states its transform once, not around each box.
    painter.scale(1 / k, 1 / k);
    for (const PrintElement& e : sheet.elements) {
        if (const auto* t = std::get_if<PrintText>(&e)) DrawPrintTextInDots(painter, *t);
        else if (const auto* i = std::get_if<PrintImage>(&e)) drawImage(painter, *i);
        else if (const auto* l = std::get_if<PrintLine>(&e)) drawLine(painter, *l);
    }
    painter.restore();
}

bool RenderToPdf(const ClsKorvanePrint& job, const QString& path, int firstSheet, int lastSheet, const QString& title,
                 const std::function<bool(int, int)>& progress) {
    const int count = job.sheetCount();
    if (count < 1) return false;
    if (firstSheet < 1 || firstSheet > count) firstSheet = 1;
    if (lastSheet < 1 || lastSheet > count) lastSheet = count;
    if (lastSheet < firstSheet) return false;

    auto pdf = OpenPdfSink(path, job.orientation(), title.isEmpty() ? job.outputFileName() : title);
    for (int i = firstSheet; i <= lastSheet; ++i) {
        const auto sheet = job.sheet(i);
        if (!sheet || !pdf->add(*sheet)) return false;
        if (progress && !progress(i - firstSheet + 1, lastSheet - firstSheet + 1)) {
            pdf.reset();
            QFile::remove(path);
            return false;
        }
    }
    return pdf->finish(1);
}

}  // namespace Print
