/*
 * Draws a strip of keyed panels and gives the rest of the program free functions to write into it.
 * Those functions fetch the bar through MainStatusBar, change a panel by key, and the setters
 * schedule a repaint. Geometry has a single source: layoutPanels computes the rectangles that
 * painting, panelRect and showsWhole share, so text is cut exactly where showsWhole says it is.
 * Panels have to be added before anything writes to them, because the setters raise an error on an
 * unknown key while the getters answer with an empty value.
 */
#include "shell/StatusBar.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "shell/FrmKorvaneMain.h"
#include "base/Services.h"
#include "shell/Startup.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace KorvaneMain {

namespace {
constexpr int kPad = 4;       // text margin inside a panel
constexpr int kGap = 2;       // space between panels
// Side of the square an icon is drawn in; a picture of another size is scaled to it.
constexpr int kIcon = 16;
}  // namespace

StatusPanels::StatusPanels(QWidget* surface) : QWidget(surface) {
    setObjectName(QStringLiteral("MainStatusBar"));
    // Clicks belong to the surface (PctStatus), which tests the panel rectangles.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Keys must be unique, ignoring case, because lookups stop at the first match. Panels appear in
// the order they are added.
void StatusPanels::addPanel(const QString& key, const QString& text, int icon, int minWidth, bool spring, bool autoSize) {
    if (spring)
        for (Panel& p : m_panels) p.spring = false;  // only one panel takes the free width
    m_panels.append({key, text, icon, minWidth, spring, autoSize});
    updateGeometry();
    update();
}

void StatusPanels::setSizeGrip(bool on) {
    m_sizeGrip = on;
    update();
}

// The pointer refers into m_panels, so it must not be kept across an addPanel call, which can move
// the elements.
StatusPanels::Panel* StatusPanels::find(const QString& key) {
    for (Panel& p : m_panels)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const StatusPanels::Panel* StatusPanels::find(const QString& key) const {
    return const_cast<StatusPanels*>(this)->find(key);
}

QString StatusPanels::panelText(const QString& key) const {
    const Panel* p = find(key);
    return p ? p->text : QString();
}

void StatusPanels::setPanelText(const QString& key, const QString& text) {
    Panel* p = find(key);
    // A wrong key is a programming error and raises, whereas panelText quietly returns an empty
    // string for it.
    if (!p) KorvaneFunctions::Raise(KorvaneFunctions::Err::OutOfRange, QStringLiteral("Panneau inconnu : ") + key);
    // An unchanged text costs no repaint, which matters for callers that write the same value
    // repeatedly.
    if (p->text == text) return;
    p->text = text;
    if (p->autoSize) updateGeometry();
    update();
}

int StatusPanels::panelIcon(const QString& key) const {
    const Panel* p = find(key);
    // -1 stands both for an unknown key and for a panel without an icon, if that is what it was
    // given.
    return p ? p->icon : -1;
}

void StatusPanels::setPanelIcon(const QString& key, int icon) {
    Panel* p = find(key);
    if (!p) KorvaneFunctions::Raise(KorvaneFunctions::Err::OutOfRange, QStringLiteral("Panneau inconnu : ") + key);
    p->icon = icon;
    update();
}

QStringList StatusPanels::keys() const {
    QStringList out;
    for (const Panel& p : m_panels) out << p.key;
    return out;
}

// The taller of the text and the icon decides: a font 12 pixels high gives max(22, 24) = 24, one
// of 20 gives 30.
int StatusPanels::barHeight() const { return qMax(fontMetrics().height() + 10, kIcon + 8); }

QSize StatusPanels::sizeHint() const {
    int w = 0;
    for (const Panel& p : m_panels) w += qMax(p.minWidth, contentWidth(p)) + kGap;
    return {w, barHeight()};
}

// Zero width lets the window become narrower than its panels; the hint would otherwise block the
// resize.
QSize StatusPanels::minimumSizeHint() const { return {0, barHeight()}; }

// Width that shows the panel uncut. An icon alone takes 4 + 16 + 4 = 24 pixels; an icon with a 50
// pixel text takes 8 + 16 + 4 + 50 = 78.
int StatusPanels::contentWidth(const Panel& p) const {
    int w = 2 * kPad;
    if (p.icon >= 0) w += kIcon + (p.text.isEmpty() ? 0 : kPad);
    if (!p.text.isEmpty()) w += fontMetrics().horizontalAdvance(p.text);
    return w;
}

// One rectangle per panel, in the same order as m_panels, in the bar's own pixels. Callers index
// both lists together, so no panel may be skipped here.
QList<QRect> StatusPanels::layoutPanels() const {
    const int h = height();
    QList<int> widths;
    int fixed = 0;
    int springAt = -1;
    for (int i = 0; i < m_panels.size(); ++i) {
        const Panel& p = m_panels[i];
        int w = p.minWidth;
        if (p.autoSize) w = qMax(w, contentWidth(p));
        if (p.icon >= 0) w = qMax(w, kIcon + 2 * kPad);  // an icon panel always shows its icon
        // The gauge reserves room for its longest run of 17 bars, so its panel keeps its width
        // while the progress moves.
        if (p.key == QLatin1String("PGB")) w = qMax(w, fontMetrics().horizontalAdvance(QString(17, QLatin1Char('|'))) + 2 * kPad);
        if (p.spring) springAt = i;
        widths << w;
        fixed += w + kGap;
    }
    const int avail = width();
    // The spring panel gets what is left after all widths and gaps. Panels of 100 and 50 use 154
    // with their gaps, so a bar 400 wide adds 246 to the spring one. When the bar is too narrow
    // nothing shrinks, and the last panels run past the right edge.
    if (springAt >= 0) widths[springAt] += qMax(0, avail - fixed);
    QList<QRect> rects;
    int x = 0;
    for (int w : widths) {
        rects << QRect(x, 0, w, h);
        x += w + kGap;
    }
    return rects;
}

QRect StatusPanels::panelRect(const QString& key) const {
    const QList<QRect> rects = layoutPanels();
    // Adding pos() moves the rectangle from the bar's coordinates to those of the surface, which
    // receives the clicks.
    for (int i = 0; i < m_panels.size(); ++i)
        if (m_panels[i].key.compare(key, Qt::CaseInsensitive) == 0) return rects[i].translated(pos());
    return {};
}

void StatusPanels::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize before the window is shown may carry a provisional width, so it doesn't count. The
    // flag is never cleared again.
    if (isVisible()) m_laidOut = true;
}

void StatusPanels::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_laidOut = true;
}

bool StatusPanels::showsWhole(const QString& key) const {
    const Panel* p = find(key);
    // Returning !p covers two cases at once: an unknown key counts as whole, since nothing is cut,
    // while a text with line breaks counts as cut.
    if (!p || p->text.contains(QLatin1Char('\n')) || p->text.contains(QLatin1Char('\r'))) return !p;
    // The same margins as in paintEvent: a panel 100 wide leaves 92 for text, or 72 beside an
    // icon.
    int room = panelRect(key).width() - 2 * kPad;
    if (p->icon >= 0) room -= kIcon + kPad;
    return fontMetrics().horizontalAdvance(p->text) <= room;
}

void StatusPanels::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.window());
    const QList<QRect> rects = layoutPanels();
    for (int i = 0; i < m_panels.size(); ++i) {
        const Panel& panel = m_panels[i];
        const QRect r = rects[i].adjusted(0, 2, 0, -2);
        // Too narrow for a frame, let alone a text.
        if (r.width() <= 2) continue;
        // A sunken frame, as the plain panel style draws it.
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        int x = r.left() + kPad;
        // The icon number is checked against the image list, since panels can be filled before
        // setImageList has supplied the pictures.
        if (panel.icon >= 0 && panel.icon < m_images.size() && !m_images[panel.icon].isNull()) {
            p.drawPixmap(x, r.top() + (r.height() - kIcon) / 2, kIcon, kIcon, m_images[panel.icon]);
            x += kIcon + kPad;
        } else if (panel.icon >= 0) {
            x += kIcon + kPad;  // the blank icon keeps the text in place
        }
        if (panel.text.isEmpty()) continue;
        // The + 1 is there because QRect::right() is left + width - 1: for a panel at 0, 100 wide,
        // without icon, 99 - 4 - 4 + 1 = 92.
        const QRect textRect(x, r.top(), r.right() - x - kPad + 1, r.height());
        p.setPen(pal.color(QPalette::WindowText));
        if (panel.key == QLatin1String("PGB")) {
            QFont bold = p.font();
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(QColor(33, 110, 196));
        }
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(panel.text, Qt::ElideRight, textRect.width()));
        // The painter is shared by the whole loop, so the gauge's bold font must not reach the
        // next panel.
        p.setFont(font());
    }
}

}  // namespace KorvaneMain

namespace KorvaneMain {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

// Hands out the reference itself, so the owner of the bar can set it here. The QPointer turns null
// by itself when the widget is destroyed.
QPointer<KorvaneMain::StatusPanels>& MainStatusBar() {
    static QPointer<KorvaneMain::StatusPanels> bar;
    return bar;
}

const QStringList& StatusIconKeys() {
    // The position in this list is the icon's number, so the order must stay in step with
    // StatusIconNumber.
    static const QStringList keys = {
        QStringLiteral("#BLANK"),  QStringLiteral("#SAVE1"),  QStringLiteral("#SAVE2"),    QStringLiteral("#WAIT1"),
        QStringLiteral("#WAIT2"),  QStringLiteral("#PRINT"),  QStringLiteral("#ERROR1"),   QStringLiteral("#ERROR2"),
        QStringLiteral("#SEARCH"), QStringLiteral("#OK"),     QStringLiteral("#PHONE1"),   QStringLiteral("#PHONE2"),
        QStringLiteral("#PHONE3"), QStringLiteral("#IMG"),    QStringLiteral("#FILE"),     QStringLiteral("#WRITE"),
        QStringLiteral("#BOOK"),   QStringLiteral("#USER"),   QStringLiteral("#FOLDER"),   QStringLiteral("#DOWNLOAD"),
        QStringLiteral("#UPDATE"),
    };
    return keys;
}

namespace {

QTimer* statusTimer() {
    FrmKorvaneMain* main = FrmKorvaneMain::instance();
    return main ? main->TmrStatus : nullptr;
}

}  // namespace

QString ProgressBars(double percent) {
    // Half a bar goes to the even neighbour, as the original's rounding does.
    const int n = int(std::nearbyint(percent * 17.0 / 100.0));
    return QString(qBound(0, n, 17), QLatin1Char('|'));
}

void StatusText(const QString& text, qint32 icon, qint16 durationMs) {
    Trap("KorvaneMain.StatusText", Propagate, {text, icon, durationMs}, [&] {
        KorvaneMain::StatusPanels* bar = MainStatusBar();
        if (!bar) return;
        bar->setPanelText(QStringLiteral("MAIN"), text);
        bar->setPanelIcon(QStringLiteral("ICON"), icon);
        if (QTimer* t = statusTimer()) {
            // Stopped even when the new message has no duration, or the timer of an earlier
            // message would wipe this one.
            t->stop();
            if (durationMs != 0) {
                t->setInterval(int(durationMs));
                t->start();
            }
        }
    });
}

void StatusIcon(qint32 icon) {
    Trap("KorvaneMain.StatusIcon", Propagate, {icon}, [&] {
        if (KorvaneMain::StatusPanels* bar = MainStatusBar()) bar->setPanelIcon(QStringLiteral("ICON"), icon);
    });
}

void StatusProgress(double& percent) {
    Trap("KorvaneMain.StatusProgress", Propagate, {percent}, [&] {
        if (!MainStatusBar()) return;
        // Written as a negated comparison because NaN fails every comparison and would slip
        // through percent < 0.
        if (!(percent >= 0)) percent = 0;  // NaN too
        if (percent > 100) percent = 100;
        MainStatusBar()->setPanelText(QStringLiteral("PGB"), ProgressBars(percent));
        // The gauge moves during long operations that hold the event loop.
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) main->PctStatus->repaint();
    });
}

void StatusPlugin(const QString& text) {
    Trap("KorvaneMain.StatusPlugin", Propagate, {text}, [&] {
        KorvaneMain::StatusPanels* bar = MainStatusBar();
        if (!bar) return;
        bar->setPanelText(QStringLiteral("PLUGIN"), text);
        // The icon follows the text: clearing the text also removes the phone.
        bar->setPanelIcon(QStringLiteral("PLUGIN"), text.isEmpty() ? IconBlank : IconPhone1);
    });
}

void StatusDownload() {
    Trap("KorvaneMain.StatusDownload", Propagate, {}, [&] {
        KorvaneMain::StatusPanels* bar = MainStatusBar();
        if (!bar) return;
        // This icon outlasts the ten-second message below, because StatusNormal leaves the UPDATE
        // panel alone.
        bar->setPanelIcon(QStringLiteral("UPDATE"), IconDownload);
        StatusText(QStringLiteral("Une nouvelle version du produit est disponible."), IconUpdate, 10000);
    });
}

void StatusNormal() {
    Trap("KorvaneMain.StatusNormal", Propagate, {}, [&] {
        KorvaneMain::StatusPanels* bar = MainStatusBar();
        if (!bar) return;
        const KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get();
        // Without a data service the database version counts as 0.
        const qint32 dbVersion = data ? data->DBVersion() : 0;
        const bool upToDate = KorvaneFunctions::ProgramVersion >= dbVersion;
        bar->setPanelText(QStringLiteral("MAIN"),
                          upToDate ? QStringLiteral("Prêt")
                                   : QStringLiteral("Attention, vous devez mettre à jour le produit pour que celui-ci "
                                                    "fonctionne correctement !"));
        bar->setPanelText(QStringLiteral("PGB"), QString());
        bar->setPanelIcon(QStringLiteral("ICON"), upToDate ? IconBlank : IconError1);
    });
}

void ShowComment(const QString& text) {
    if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) main->ShowComment(text);
}

}  // namespace KorvaneMain
