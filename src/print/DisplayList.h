#pragma once
// What one sheet holds: the elements the print job placed, in the order
// placed, positioned in millimetres from the sheet's canvas origin. Preview,
// printer and PDF all draw this list with RenderSheet (PrintRenderer.h).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <variant>
#include <vector>

namespace Print {

// A text box. Its text is final (variables replaced, CR LF between lines);
// the lines are broken again, identically, whenever it is drawn.
struct PrintText {
    int number = 0;          // label number on its sheet, from 1
    QString text;
    QFont font;
    QRectF rect;             // mm
    QColor color = Qt::black;
    qint32 align = 0;        // 0 left, 1 right, 2 centred
    bool wordWrap = false;   // wraps inside rect's width
    bool visible = true;
};

// A picture, always stretched to its box.
struct PrintImage {
    int number = 0;
    QString file;            // the file it was loaded from
    QImage image;            // null when the file could not be read
    QRectF rect;             // mm
    bool visible = true;
};

// A line. width is in pixels at 96 dpi, as the original's line controls
// measure it; style is the original's border style (1 solid).
struct PrintLine {
    int number = 0;
    QPointF from, to;        // mm
    qint16 width = 1;
    qint32 style = 1;
};

using PrintElement = std::variant<PrintText, PrintImage, PrintLine>;

struct PrintSheet {
    int number = 0;          // from 1
    QSizeF size;             // mm: 210 × 297 portrait, 297 × 210 landscape
    std::vector<PrintElement> elements;

    // The elements of one kind, in the order placed.
    template <typename T>
    std::vector<const T*> all() const {
        std::vector<const T*> out;
        for (const PrintElement& e : elements)
            if (const T* p = std::get_if<T>(&e)) out.push_back(p);
        return out;
    }
};

}  // namespace Print
