#include "print/PrintRenderer.h"

#include "print/ClsKorvanePrint.h"
#include "print/DisplayList.h"
#include "print/TextLayout.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace qv {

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

void drawLine(QPainter& painter, const PrintLine& line) {
    if (line.style == 0) return;
    QPen pen(Qt::black);
    pen.setStyle(penStyle(line.style));
    // Square ends close the corners of a frame drawn as four lines.
    pen.setCapStyle(Qt::SquareCap);
    if (line.width > 0) pen.setWidthF(line.width * kMmPerLinePixel);
    else pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLine(line.from, line.to);
}

void drawImage(QPainter& painter, const PrintImage& image) {
    if (!image.visible || image.image.isNull() || image.rect.isEmpty()) return;
    painter.drawImage(image.rect, image.image);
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
    for (const PrintElement& e : sheet.elements) {
        if (const auto* t = std::get_if<PrintText>(&e)) DrawPrintText(painter, *t);
        else if (const auto* i = std::get_if<PrintImage>(&e)) drawImage(painter, *i);
        else if (const auto* l = std::get_if<PrintLine>(&e)) drawLine(painter, *l);
    }
    painter.restore();
}

bool RenderToPdf(const ClsKorvanePrint& job, const QString& path, int firstSheet, int lastSheet, const QString& title) {
    const int count = job.sheetCount();
    if (count < 1) return false;
    if (firstSheet < 1 || firstSheet > count) firstSheet = 1;
    if (lastSheet < 1 || lastSheet > count) lastSheet = count;
    if (lastSheet < firstSheet) return false;

    QPdfWriter writer(path);
    writer.setResolution(int(ReferenceDpi));
    writer.setCreator(QStringLiteral("Quiverton"));
    writer.setTitle(title.isEmpty() ? job.outputFileName() : title);
    const auto orientation = job.orientation() == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));

    QPainter painter;
    if (!painter.begin(&writer)) return false;
    for (int i = firstSheet; i <= lastSheet; ++i) {
        if (i > firstSheet) writer.newPage();
        painter.save();
        painter.setTransform(MillimetreTransform(writer));
        RenderSheet(painter, *job.sheet(i));
        painter.restore();
    }
    return painter.end();
}

}  // namespace qv
