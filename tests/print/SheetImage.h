#pragma once
// A printed sheet as a scanner or the eye sees it: drawn to an image at a
// resolution, and read back by zbarimg.
#include "print/DisplayList.h"
#include "print/PrintRenderer.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace qvtest {

// An A4 sheet at the given resolution, drawn by RenderSheet.
inline QImage renderAt(const Print::PrintSheet& sheet, int dpi) {
    const double dotsPerMm = dpi / 25.4;
    QImage image(qRound(sheet.size.width() * dotsPerMm), qRound(sheet.size.height() * dotsPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    QPainter p(&image);
    p.setTransform(Print::MillimetreTransform(image));
    Print::RenderSheet(p, sheet);
    p.end();
    return image;
}

inline bool haveZbar() { return !QStandardPaths::findExecutable("zbarimg").isEmpty(); }

// zbarimg's XML answer for an image file; empty when it read nothing.
inline QString zbar(const QString& image) {
    QProcess p;
    p.start("zbarimg", {"--quiet", "--xml", image});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace qvtest
