// Draws the shipped pictures: toolbar icons (share/Icons/*.png and their strip
// share/icons.dat), the 21 status icons, the side-bar images, the window icon
// and the splash logo (share/logo.dat). Run once after changing a drawing:
//   g++ -std=c++20 -fPIC scripts/draw-icons/draw-icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw-icons
//   QT_QPA_PLATFORM=offscreen /tmp/draw-icons share
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <vector>

namespace {

using Draw = std::function<void(QPainter&)>;

// Palette shared by the drawings; kInk is the usual outline, so changing it alters nearly every
// picture.
const QColor kInk(40, 48, 60);
const QColor kBlue(33, 110, 196);
const QColor kGreen(46, 150, 70);
const QColor kRed(205, 45, 45);
const QColor kOrange(235, 140, 20);
const QColor kYellow(245, 200, 40);
const QColor kBrown(165, 110, 60);
const QColor kGrey(130, 138, 150);

QPen pen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Every drawing works on a 24 × 24 grid; smaller icons are scaled.
QImage render(const Draw& draw, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before a drawing that covers only
    // part of it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The 24.0 matters: in integers 16 / 24 would be 0 and the drawing would vanish. Size 16 gives
    // a factor of 0.667, size 94 about 3.92.
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    return img;
}

// The outline cuts the top right corner from (15, 2.5) to (19.5, 7); the two lines at the end
// close that cut into a folded triangle. The pen and brush stay changed for the caller.
void sheet(QPainter& p, const QColor& fill = Qt::white) {
    p.setPen(pen(kInk, 1.4));
    p.setBrush(fill);
    QPainterPath path;
    path.moveTo(5, 2.5);
    path.lineTo(15, 2.5);
    path.lineTo(19.5, 7);
    path.lineTo(19.5, 21.5);
    path.lineTo(5, 21.5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(15, 2.5), QPointF(15, 7));
    p.drawLine(QPointF(15, 7), QPointF(19.5, 7));
}

// Draws n horizontal strokes, the first at y0: y0 10, n 4 and step 2.8 give y 10, 12.8, 15.6 and
// 18.4. It leaves the grey pen set, so a caller that goes on drawing must choose its own pen
// again.
void lines(QPainter& p, double x0, double x1, double y0, int n, double step) {
    p.setPen(pen(kGrey, 1.3));
    for (int i = 0; i < n; ++i) p.drawLine(QPointF(x0, y0 + i * step), QPointF(x1, y0 + i * step));
}

void plusBadge(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(18, 18), 5.5, 5.5);
    p.setPen(pen(Qt::white, 2));
    p.drawLine(QPointF(18, 15), QPointF(18, 21));
    p.drawLine(QPointF(15, 18), QPointF(21, 18));
}

// ---- toolbar ----------------------------------------------------------------

void orders(QPainter& p) {
    // Clipboard with an order form.
    p.setPen(pen(kInk, 1.4));
    // Shapes are painted back to front: board, paper, clip, then the text lines. Another order
    // would hide the smaller ones.
    p.setBrush(kBrown);
    p.drawRoundedRect(QRectF(4, 3.5, 16, 19), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 6, 11, 14.5));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(8.5, 2, 7, 3.5), 1, 1);
    lines(p, 8.5, 15.5, 10, 4, 2.8);
}

void planning(QPainter& p) {
    // Delivery truck.
    p.setPen(pen(kInk, 1.3));
    p.setBrush(kBlue);
    p.drawRect(QRectF(2, 7, 12.5, 9.5));
    p.setBrush(kOrange);
    QPainterPath cab;
    cab.moveTo(14.5, 9.5);
    cab.lineTo(19, 9.5);
    cab.lineTo(22, 13);
    cab.lineTo(22, 16.5);
    cab.lineTo(14.5, 16.5);
    cab.closeSubpath();
    p.drawPath(cab);
    p.setBrush(QColor(200, 230, 255));
    p.drawRect(QRectF(16, 10.8, 3, 2.4));
    // The wheels come after the body because they overlap it: their tops reach y 15.7 while the
    // body ends at 16.5.
    p.setBrush(kInk);
    p.drawEllipse(QPointF(6.5, 18), 2.3, 2.3);
    p.drawEllipse(QPointF(18, 18), 2.3, 2.3);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(6.5, 18), 0.9, 0.9);
    p.drawEllipse(QPointF(18, 18), 0.9, 0.9);
}

void manufacturing(QPainter& p) {
    // Mill: a building with a silo and a chimney.
    p.setPen(pen(kInk, 1.3));
    p.setBrush(kGrey);
    // The chimney goes first and ends at y 11, the roof line, so the building's outline is drawn
    // over its foot.
    p.drawRect(QRectF(15.5, 3, 3, 8));
    p.setBrush(kBrown);
    QPainterPath b;
    b.moveTo(2, 21.5);
    // Two roof teeth, each a slope up from y 11 to 8 and a vertical drop back, then a flat roof to
    // the right edge.
    b.lineTo(2, 11);
    b.lineTo(7, 8);
    b.lineTo(7, 11);
    b.lineTo(12, 8);
    b.lineTo(12, 11);
    b.lineTo(22, 11);
    b.lineTo(22, 21.5);
    b.closeSubpath();
    p.drawPath(b);
    p.setBrush(kYellow);
    p.drawRect(QRectF(4.5, 14, 3, 3));
    p.drawRect(QRectF(10, 14, 3, 3));
    p.drawRect(QRectF(15.5, 14, 3, 3));
}

// Draws a bust that can be shifted sideways and resized about the grid's centre. With dx 4 and
// scale 0.8 the body's corner (4, 22) lands at 12 - 8 * 0.8 + 4 = 9.6 and 12 + 10 * 0.8 = 20. The
// save and restore pair keeps the transform, pen and brush from leaking into the next figure.
void person(QPainter& p, const QColor& c, double dx = 0, double scale = 1) {
    p.save();
    p.translate(dx, 0);
    p.translate(12, 12);
    p.scale(scale, scale);
    p.translate(-12, -12);
    p.setPen(pen(kInk, 1.3));
    p.setBrush(QColor(250, 215, 175));
    p.drawEllipse(QPointF(12, 7.5), 4.2, 4.5);
    p.setBrush(c);
    QPainterPath body;
    body.moveTo(4, 22);
    // The curve does not reach its control points' y of 14; halfway it is at 22 * 0.25 + 14 * 0.75
    // = 16, the top of the shoulders.
    body.cubicTo(4, 14, 20, 14, 20, 22);
    body.closeSubpath();
    p.drawPath(body);
    p.restore();
}

void clients(QPainter& p) {
    // The smaller green figure is drawn first so that the blue one stands in front of it.
    person(p, kGreen, 4, 0.8);
    person(p, kBlue, -3, 0.95);
}

void formulas(QPainter& p) {
    // Laboratory flask.
    p.setPen(pen(kInk, 1.4));
    p.setBrush(QColor(235, 245, 255));
    QPainterPath f;
    f.moveTo(9, 2.5);
    f.lineTo(15, 2.5);
    f.lineTo(15, 9);
    f.lineTo(21, 20);
    // The control points sit near the corners, so these curves round the flask's base instead of
    // leaving sharp tips.
    f.quadTo(21.5, 21.5, 20, 21.5);
    f.lineTo(4, 21.5);
    f.quadTo(2.5, 21.5, 3, 20);
    f.lineTo(9, 9);
    f.closeSubpath();
    p.drawPath(f);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    QPainterPath liquid;
    // The liquid stays inside the glass so the outline remains visible: at y 15 the right wall is
    // at about x 18.3 and the liquid ends at 17.7.
    liquid.moveTo(6.3, 15);
    liquid.lineTo(17.7, 15);
    liquid.lineTo(20.2, 20);
    liquid.lineTo(3.8, 20);
    liquid.closeSubpath();
    p.drawPath(liquid);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10, 17.5), 1, 1);
    p.drawEllipse(QPointF(14, 18.5), 0.8, 0.8);
}

void rawMaterials(QPainter& p) {
    // Sack of grain.
    p.setPen(pen(kInk, 1.4));
    p.setBrush(QColor(225, 195, 140));
    QPainterPath s;
    s.moveTo(8, 6);
    s.cubicTo(2, 10, 2, 21.5, 6, 21.5);
    s.lineTo(18, 21.5);
    s.cubicTo(22, 21.5, 22, 10, 16, 6);
    s.closeSubpath();
    p.drawPath(s);
    p.setBrush(kBrown);
    // The band covers the sack's open neck between x 8 and 16, where the outline starts and ends.
    p.drawRect(QRectF(8, 4, 8, 2.5));
    p.setPen(pen(kBrown, 1.2));
    p.setBrush(kYellow);
    for (QPointF c : {QPointF(10, 14), QPointF(14, 14), QPointF(12, 17.5)}) p.drawEllipse(c, 1.6, 2.4);
}

void stocks(QPainter& p) {
    // Stacked boxes.
    p.setPen(pen(kInk, 1.3));
    p.setBrush(kOrange);
    p.drawRect(QRectF(2.5, 13, 9, 8.5));
    p.drawRect(QRectF(12.5, 13, 9, 8.5));
    p.setBrush(kYellow);
    // The upper box is centred on x 12, across the gap between the lower two. The short strokes
    // below mark the middle of each box: 2.5 + 9 / 2 = 7, for instance.
    p.drawRect(QRectF(7.5, 4, 9, 8.5));
    p.setPen(pen(kBrown, 1.1));
    p.drawLine(QPointF(7, 13), QPointF(7, 16));
    p.drawLine(QPointF(17, 13), QPointF(17, 16));
    p.drawLine(QPointF(12, 4), QPointF(12, 7));
}

// Translation comes before scaling, so ox and oy are whole grid units whatever s is. For trace,
// offset (4, -1) and scale 0.8 put the lens centre (10, 10) at (12, 7) with a radius of 5.2. Pen
// widths shrink with s too.
void magnifier(QPainter& p, double ox, double oy, double s) {
    p.save();
    p.translate(ox, oy);
    p.scale(s, s);
    p.setPen(pen(kInk, 2));
    p.setBrush(QColor(210, 235, 255));
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.setPen(pen(kInk, 3.2));
    // The handle starts about 7.1 from the lens centre, just outside its radius of 6.5, and the
    // thick pen closes the gap.
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.restore();
}

void trace(QPainter& p) {
    // Chain links under a magnifier: following a lot.
    p.setPen(pen(kGrey, 2));
    // Without a fill both outlines show where the links overlap, from x 8 to 11, which makes them
    // read as a chain.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 15, 9, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(8, 15, 9, 5), 2.5, 2.5);
    magnifier(p, 4, -1, 0.8);
}

void labels(QPainter& p) {
    // Price tag with a barcode.
    p.setPen(pen(kInk, 1.4));
    p.setBrush(QColor(255, 245, 200));
    QPainterPath t;
    t.moveTo(2.5, 8);
    t.lineTo(8, 3);
    t.lineTo(21.5, 3);
    t.lineTo(21.5, 21);
    t.lineTo(8, 21);
    t.lineTo(2.5, 16);
    t.closeSubpath();
    p.drawPath(t);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(6.5, 12), 1.4, 1.4);
    p.setPen(pen(kInk, 1.1));
    // The uneven gaps, from 1.2 to 2.3, give the look of a barcode; the bars encode nothing.
    const double xs[] = {10, 11.5, 13.8, 15, 16.8, 19};
    for (double x : xs) p.drawLine(QPointF(x, 7), QPointF(x, 17));
}

void printer(QPainter& p) {
    p.setPen(pen(kInk, 1.3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 7));
    // The body is painted over the lower edge of the paper behind it, and the printed sheet then
    // over the body, so paper seems to pass through.
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(2.5, 9, 19, 8.5), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 14, 11, 7.5));
    lines(p, 8.5, 15.5, 16.8, 2, 2.4);
    // lines() left a grey pen, which would put a ring around the small green lamp.
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(18.5, 11.5), 1, 1);
}

void book(QPainter& p) {
    p.setPen(pen(kInk, 1.3));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4, 2.5, 15.5, 19), 1.5, 1.5);
    p.setBrush(Qt::white);
    // The white strip ends at x 19.5 like the cover, and reads as the edge of the pages.
    p.drawRect(QRectF(6, 18, 13.5, 3.5));
    p.setPen(pen(Qt::white, 1.4));
    p.drawLine(QPointF(8, 7), QPointF(16, 7));
    p.drawLine(QPointF(8, 10), QPointF(14, 10));
}

void exchanges(QPainter& p) {
    // Two arrows going opposite ways.
    p.setPen(pen(kBlue, 2.4));
    p.drawLine(QPointF(3, 8), QPointF(19, 8));
    p.drawLine(QPointF(15, 4), QPointF(19.5, 8));
    p.drawLine(QPointF(15, 12), QPointF(19.5, 8));
    p.setPen(pen(kGreen, 2.4));
    p.drawLine(QPointF(21, 17), QPointF(5, 17));
    p.drawLine(QPointF(9, 13), QPointF(4.5, 17));
    p.drawLine(QPointF(9, 21), QPointF(4.5, 17));
}

void tools(QPainter& p) {
    // Spanner.
    p.save();
    // The spanner is drawn upright around (0, 0), then turned 45 degrees clockwise about the
    // grid's centre, so its head points to the upper right.
    p.translate(12, 12);
    p.rotate(45);
    p.setPen(pen(kInk, 1.3));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(-2, -2, 4, 13), 1.5, 1.5);
    QPainterPath head;
    head.addEllipse(QPointF(0, -5), 5.5, 5.5);
    QPainterPath jaw;
    // The slot starts at y -11.5, above the head's top at -10.5, so the cut is open at the end.
    // Subtracting it from the path, not painting over it, keeps the gap transparent and lets the
    // pen follow its edge.
    jaw.addRect(QRectF(-1.8, -11.5, 3.6, 6.5));
    p.drawPath(head.subtracted(jaw));
    p.restore();
}

void quit(QPainter& p) {
    // Door with an arrow going out.
    p.setPen(pen(kInk, 1.4));
    p.setBrush(kBrown);
    p.drawRect(QRectF(3, 2.5, 11, 19));
    p.setBrush(kYellow);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(11.5, 12.5), 1, 1);
    p.setPen(pen(kRed, 2.4));
    // The arrow starts inside the door, which ends at x 14, and crosses its edge, so it must be
    // painted last.
    p.drawLine(QPointF(12, 12), QPointF(21.5, 12));
    p.drawLine(QPointF(18, 8.5), QPointF(21.5, 12));
    p.drawLine(QPointF(18, 15.5), QPointF(21.5, 12));
}

// ---- status icons -----------------------------------------------------------

void floppy(QPainter& p, const QColor& c) {
    // Only the body takes the colour c; this lets one drawing serve both save icons.
    p.setPen(pen(kInk, 1.4));
    p.setBrush(c);
    QPainterPath f;
    f.moveTo(3, 3);
    f.lineTo(18, 3);
    f.lineTo(21, 6);
    f.lineTo(21, 21);
    f.lineTo(3, 21);
    f.closeSubpath();
    p.drawPath(f);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 3, 9, 6));
    p.drawRect(QRectF(6, 13, 12, 8));
    p.setBrush(kInk);
    p.drawRect(QRectF(12.5, 4.5, 2, 3));
}

void hourglass(QPainter& p) {
    p.setPen(pen(kInk, 1.6));
    p.setBrush(QColor(235, 245, 255));
    // The path goes through (12, 12) twice, which makes two triangles that touch at the neck in a
    // single shape.
    QPainterPath g;
    g.moveTo(6, 3);
    g.lineTo(18, 3);
    g.lineTo(12, 12);
    g.lineTo(18, 21);
    g.lineTo(6, 21);
    g.lineTo(12, 12);
    g.closeSubpath();
    p.drawPath(g);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    QPainterPath sand;
    // The sand keeps clear of the glass: at y 20 the left wall is at about x 6.7 and the sand
    // starts at 8.5.
    sand.moveTo(8.5, 20);
    sand.lineTo(12, 15);
    sand.lineTo(15.5, 20);
    sand.closeSubpath();
    p.drawPath(sand);
    p.setPen(pen(kInk, 2));
    p.drawLine(QPointF(4.5, 3), QPointF(19.5, 3));
    p.drawLine(QPointF(4.5, 21), QPointF(19.5, 21));
}

void clockFace(QPainter& p) {
    p.setPen(pen(kInk, 1.6));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.setPen(pen(kBlue, 2));
    // The hands differ in length, 6 against about 4.9, so they can be told apart; they show a
    // little before four o'clock.
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
    p.drawLine(QPointF(12, 12), QPointF(16.5, 14));
}

void errorCircle(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    // Width 3 becomes 2 whole pixels at the status size of 16, so the cross stays legible.
    p.setPen(pen(Qt::white, 3));
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
}

void warningTriangle(QPainter& p) {
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kYellow);
    QPainterPath t;
    t.moveTo(12, 2);
    t.lineTo(22.5, 21);
    t.lineTo(1.5, 21);
    t.closeSubpath();
    p.drawPath(t);
    p.setPen(pen(kInk, 2.8));
    p.drawLine(QPointF(12, 8.5), QPointF(12, 14));
    // With a round cap, a point is painted as a dot as wide as the pen, here 2.8.
    p.drawPoint(QPointF(12, 18));
}

void okCheck(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setPen(pen(Qt::white, 3));
    // Both strokes share (10.5, 16), where their round caps merge into a clean corner.
    p.drawLine(QPointF(7, 12.5), QPointF(10.5, 16));
    p.drawLine(QPointF(10.5, 16), QPointF(17, 8));
}

void phone(QPainter& p, const QColor& c) {
    p.setPen(pen(kInk, 1.2));
    p.setBrush(c);
    QPainterPath h;
    h.moveTo(4, 7);
    h.cubicTo(4, 3, 9, 2, 9.5, 5);
    h.lineTo(10, 8);
    h.lineTo(8, 10);
    h.cubicTo(9, 13, 11, 15, 14, 16);
    h.lineTo(16, 14);
    h.lineTo(19, 14.5);
    h.cubicTo(22, 15, 21, 20, 17, 20);
    // The last curve returns to the starting point (4, 7), so the outline is closed without
    // closeSubpath.
    h.cubicTo(10, 20, 4, 14, 4, 7);
    p.drawPath(h);
}

void picture(QPainter& p) {
    p.setPen(pen(kInk, 1.3));
    p.setBrush(QColor(200, 230, 255));
    p.drawRect(QRectF(2.5, 4.5, 19, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(16.5, 8.5), 2, 2);
    p.setBrush(kGreen);
    QPainterPath m;
    // The hills stay half a unit inside the frame on the left, right and bottom, so they do not
    // paint over the centre of its outline.
    m.moveTo(3, 19);
    m.lineTo(9, 10);
    m.lineTo(14, 16);
    m.lineTo(16.5, 13);
    m.lineTo(21, 19);
    m.closeSubpath();
    p.drawPath(m);
}

void document(QPainter& p) {
    sheet(p);
    lines(p, 8, 16.5, 10.5, 4, 2.8);
}

void pencil(QPainter& p) {
    p.save();
    p.translate(12, 12);
    // The pencil is drawn upright with its tip at (0, 10); turning it 45 degrees clockwise puts
    // the tip at the lower left, near (4.9, 19.1).
    p.rotate(45);
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kYellow);
    p.drawRect(QRectF(-2.5, -9, 5, 14));
    p.setBrush(QColor(250, 215, 175));
    QPainterPath tip;
    tip.moveTo(-2.5, 5);
    tip.lineTo(2.5, 5);
    tip.lineTo(0, 10);
    tip.closeSubpath();
    p.drawPath(tip);
    p.setBrush(QColor(240, 130, 150));
    // The rubber ends at y -9, where the shaft begins, so the two share an edge.
    p.drawRect(QRectF(-2.5, -11, 5, 2));
    p.restore();
}

void folder(QPainter& p) {
    p.setPen(pen(kInk, 1.3));
    p.setBrush(kYellow);
    QPainterPath f;
    f.moveTo(2.5, 6);
    // The raised stretch up to x 9 is the tab; the slope to (11, 8) leads down to the folder's
    // main edge.
    f.lineTo(9, 6);
    f.lineTo(11, 8);
    f.lineTo(21.5, 8);
    f.lineTo(21.5, 20);
    f.lineTo(2.5, 20);
    f.closeSubpath();
    p.drawPath(f);
    p.setPen(pen(kBrown, 1));
    p.drawLine(QPointF(2.5, 10.5), QPointF(21.5, 10.5));
}

void download(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    QPainterPath a;
    a.moveTo(9, 2);
    a.lineTo(15, 2);
    a.lineTo(15, 10);
    a.lineTo(20, 10);
    a.lineTo(12, 18);
    a.lineTo(4, 10);
    a.lineTo(9, 10);
    a.closeSubpath();
    p.drawPath(a);
    p.setBrush(kInk);
    // The bar starts 1.5 units below the arrow's tip at y 18, so the two stay separate shapes.
    p.drawRect(QRectF(3, 19.5, 18, 2.5));
}

void update(QPainter& p) {
    // Two turning arrows: a new version.
    p.setPen(pen(kGreen, 2.6));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, counterclockwise from three o'clock. The arcs
    // cover 30 to 180 and 210 to 360 degrees, which leaves two gaps of 30 degrees.
    p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
    p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    QPainterPath h1;
    // This head sits on the first arc's start at 30 degrees, near (18.9, 8). The second is the
    // same triangle turned half round about (12, 12): each x becomes 24 - x and each y 24 - y.
    h1.moveTo(20.5, 4);
    h1.lineTo(20.5, 11);
    h1.lineTo(14, 9);
    h1.closeSubpath();
    p.drawPath(h1);
    QPainterPath h2;
    h2.moveTo(3.5, 20);
    h2.lineTo(3.5, 13);
    h2.lineTo(10, 15);
    h2.closeSubpath();
    p.drawPath(h2);
}

// ---- side bar ---------------------------------------------------------------

void parkedWindow(QPainter& p) {
    p.setPen(pen(kInk, 1.4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 4, 18, 16));
    p.setBrush(kBlue);
    // The title bar shares the frame's top and sides, so it has to follow the white fill.
    p.drawRect(QRectF(3, 4, 18, 4));
    lines(p, 6, 18, 12, 3, 2.6);
}

void showAll(QPainter& p) {
    p.setPen(pen(kInk, 1.3));
    for (int i = 0; i < 3; ++i) {
        // Each window is 3.5 lower and further right than the one before. As a title bar is 3
        // high, it stays visible above the next window; the last one ends at (22, 20).
        const double o = i * 3.5;
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2 + o, 2 + o, 13, 11));
        p.setBrush(kBlue);
        p.drawRect(QRectF(2 + o, 2 + o, 13, 3));
    }
}

// ---- window icon and splash logo ---------------------------------------------

void appIcon(QPainter& p) {
    // An ear of wheat on a blue disc: the mill's mark.
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The radius of 11.5 leaves half a unit free on each side, so the smoothed edge is not cut off
    // by the image border.
    p.drawEllipse(QPointF(12, 12), 11.5, 11.5);
    p.setPen(pen(kYellow, 1.3));
    p.drawLine(QPointF(12, 21), QPointF(12, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    for (int i = 0; i < 4; ++i) {
        // The pairs of grains sit on the stem at y 6.5, 9.7, 12.9 and 16.1.
        const double y = 6.5 + i * 3.2;
        p.save();
        p.translate(12, y);
        p.rotate(-35);
        // The centre is one radius away from the origin, so the grain's inner end stays on the
        // stem whatever the angle.
        p.drawEllipse(QPointF(-2.4, 0), 2.4, 1.1);
        // The transform must be undone before the right grain; otherwise its move and turn would
        // add to those of the left one.
        p.restore();
        p.save();
        p.translate(12, y);
        p.rotate(35);
        p.drawEllipse(QPointF(2.4, 0), 2.4, 1.1);
        p.restore();
    }
    p.drawEllipse(QPointF(12, 4.3), 1.1, 2);
}

void save(const QImage& img, const QString& path, const char* format = "PNG") {
    if (!img.save(path, format)) qFatal("cannot write %s", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Without an argument the folder is "share" under the current folder, so the program then has
    // to start from its parent.
    const QString share = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("share");
    // QImage::save does not create folders. mkpath makes missing parents too, Icons included, and
    // accepts folders that already exist.
    QDir().mkpath(share + "/Icons/Status");
    QDir().mkpath(share + "/Icons/Toolbar");

    // Toolbar icons, in the order of toolbar.dat's image numbers.
    const std::vector<std::pair<const char*, Draw>> toolbar = {
        {"commandes", orders},    {"planning", planning}, {"fabrication", manufacturing},
        {"clients", clients},     {"formules", formulas}, {"matieres", rawMaterials},
        {"stocks", stocks},       {"tracabilite", trace}, {"etiquettes", labels},
        {"editions", printer},    {"references", book},   {"echanges", exchanges},
        {"outils", tools},        {"quitter", quit},
    };
    constexpr int kTool = 24;
    // One cell per entry: 14 icons give a strip of 336 by 24 pixels. Adding an entry widens it,
    // and moving one changes the image number of those around it.
    QImage strip(kTool * int(toolbar.size()), kTool, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        // The block ends the painter before the strip is saved, so nothing is still drawing on the
        // image.
        QPainter sp(&strip);
        for (size_t i = 0; i < toolbar.size(); ++i) {
            const QImage icon = render(toolbar[i].second, kTool);
            save(icon, share + "/Icons/Toolbar/" + toolbar[i].first + ".png");
            // The position in the list sets the place in the strip: entry 3, "clients", starts at
            // x 72. The same rendering goes to the PNG and the strip, so they cannot differ.
            sp.drawImage(int(i) * kTool, 0, icon);
        }
    }
    save(strip, share + "/icons.dat");

    // Status icons 0 to 20, named after their keys.
    const std::vector<std::pair<const char*, Draw>> status = {
        {"00-blank", [](QPainter&) {}},
        {"01-save1", [](QPainter& p) { floppy(p, kBlue); }},
        {"02-save2", [](QPainter& p) { floppy(p, kGreen); }},
        {"03-wait1", hourglass},
        {"04-wait2", clockFace},
        {"05-print", printer},
        {"06-error1", errorCircle},
        {"07-error2", warningTriangle},
        {"08-search", [](QPainter& p) { magnifier(p, 0, 0, 1); }},
        {"09-ok", okCheck},
        {"10-phone1", [](QPainter& p) { phone(p, kGreen); }},
        {"11-phone2", [](QPainter& p) { phone(p, kOrange); }},
        {"12-phone3", [](QPainter& p) { phone(p, kRed); }},
        {"13-img", picture},
        {"14-file", document},
        {"15-write", pencil},
        {"16-book", book},
        {"17-user", [](QPainter& p) { person(p, kBlue); }},
        {"18-folder", folder},
        {"19-download", download},
        {"20-update", update},
    };
    // The number is part of each file name, so a new entry must carry its own prefix; its place in
    // the list has no effect here.
    for (const auto& [name, draw] : status) save(render(draw, 16), share + "/Icons/Status/" + name + ".png");

    save(render(parkedWindow, 16), share + "/Icons/reduit-fenetre.png");
    save(render(showAll, 16), share + "/Icons/reduit-tout.png");
    save(render(appIcon, 64), share + "/Icons/quiverton.png");
    // Drawn again at 94 pixels instead of enlarging the 64-pixel icon, so the edges stay sharp.
    save(render(appIcon, 94), share + "/logo.dat", "PNG");
    return 0;
}
