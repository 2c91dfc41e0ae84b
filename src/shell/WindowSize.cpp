#include "shell/WindowSize.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"

#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace KorvaneMain {

namespace {

QSize frameDecoration(const QWidget& window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
        const QMargins m = sub->contentsMargins();
        return {m.left() + m.right(), m.top() + m.bottom()};
    }
    return window.isWindow() ? window.frameGeometry().size() - window.size() : QSize();
}

// What the window manager adds around a top-level window; nothing known
// before it is first shown.
QMargins frameMargins(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QScreen* screenOf(const QWidget& window) {
    if (QScreen* s = window.screen()) return s;
    return QGuiApplication::primaryScreen();
}

bool fitsOnScreen(const QWidget& window) {
    const QScreen* screen = screenOf(window);
    if (!screen) return true;
    const QSize outer = window.size().grownBy(frameMargins(window));
    const QSize room = screen->availableGeometry().size();
    return outer.width() <= room.width() && outer.height() <= room.height();
}

// Moved inside its screen's available area, cut to it.
void placeOnScreen(QWidget& window) {
    const QScreen* screen = screenOf(window);
    if (!screen) return;
    const QMargins frame = frameMargins(window);
    const QRect inner = window.geometry();
    const QRect fitted = FitInside(inner.marginsAdded(frame), screen->availableGeometry()).marginsRemoved(frame);
    if (fitted != inner) window.setGeometry(fitted);
}

class ScreenFit : public QObject {
public:
    explicit ScreenFit(QWidget* owner) : QObject(owner), m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType type = window->windowType();
        if (window == m_owner || !window->isWindow() || (type != Qt::Window && type != Qt::Dialog)) return false;
        // A message box wraps its text and takes its size only as it shows:
        // fitted before that, its one-line text looked wider than the screen
        // and the box was squeezed into a scrolled frame. It handles its show
        // first, then is fitted, before it reaches the screen.
        if (qobject_cast<QMessageBox*>(window)) {
            static_cast<QObject*>(window)->event(event);
            // The size it took is what it needs (its label still counts a
            // long word whole): it scrolls only when that is too large.
            if (fitsOnScreen(*window)) placeOnScreen(*window);
            else FitOnScreen(*window);
            return true;
        }
        FitOnScreen(*window);
        return false;
    }

private:
    QWidget* m_owner;
};

}  // namespace

QRect FitInside(const QRect& wanted, const QRect& available) {
    const QSize size = wanted.size().boundedTo(available.size());
    const int x = std::clamp(wanted.left(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(wanted.top(), available.top(), available.top() + available.height() - size.height());
    return {QPoint(x, y), size};
}

QSize RoomFor(const QWidget& window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget()))
        if (QMdiArea* area = sub->mdiArea()) return area->contentsRect().size();
    if (QScreen* screen = screenOf(window)) return screen->availableGeometry().size();
    return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
}

bool ScrollWhenLarger(QWidget& window, const QSize& room) {
    static const char* const scrolls = "scrollsToFit";
    if (window.property(scrolls).toBool()) return true;
    const QSize least = LeastSize(window);
    // Controls at fixed places follow the window's own size: those windows
    // scroll in their workspace instead.
    if (!window.layout() || (least.width() <= room.width() && least.height() <= room.height())) return false;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scrolledContent"));
    const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Takes the layout and the controls it places.
    content->setLayout(window.layout());
    for (QWidget* child : children) {
        if (child->isWindow() || child->parentWidget() != &window) continue;
        const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
        const QRect at = child->geometry();
        child->setParent(content);
        child->setGeometry(at);
        if (!hidden) child->show();
    }
    content->setMinimumSize(window.minimumSize());
    window.setMinimumSize(0, 0);
    auto* scroll = new QScrollArea(&window);
    scroll->setObjectName(QStringLiteral("scrollToFit"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll);
    if (window.isVisible()) scroll->show();
    window.setProperty(scrolls, true);
    return true;
}

void FitOnScreen(QWidget& window) {
    if (!window.isWindow() || window.isMaximized() || window.isFullScreen()) return;
    QScreen* screen = screenOf(window);
    if (!screen) return;
    ScrollWhenLarger(window, screen->availableGeometry().size().shrunkBy(frameMargins(window)));
    placeOnScreen(window);
}

void KeepWindowsOnScreen(QWidget* owner) { qApp->installEventFilter(new ScreenFit(owner)); }

QSize OuterSize(const QWidget& window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) return sub->size();
    return window.isWindow() ? window.frameGeometry().size() : window.size();
}

void SetOuterSize(QWidget& window, const QSize& wanted) {
    // Never below what a laid-out window's controls need: they would overlap.
    const QSize outer = window.layout() ? wanted.expandedTo(LeastSize(window) + frameDecoration(window)) : wanted;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
        sub->resize(outer);
        return;
    }
    window.resize(outer - frameDecoration(window));
}

QSize LeastSize(const QWidget& window) {
    QSize least = window.minimumSize();
    if (window.layout()) {
        least = least.expandedTo(window.layout()->totalMinimumSize());
    } else {
        // Controls at fixed places: as far right and down as they reach, with
        // the margin they keep on the left and at the top (a few pixels).
        const QRect spanned = window.childrenRect();
        if (spanned.isValid())
            least = least.expandedTo(QSize(spanned.right() + 1 + std::clamp(spanned.left(), 0, 16),
                                           spanned.bottom() + 1 + std::clamp(spanned.top(), 0, 16)));
    }
    return least;
}

void FitFrame(QWidget& window, const QSize& inner) {
    const QSize decoration = frameDecoration(window);
    SetOuterSize(window, (inner + decoration).boundedTo(RoomFor(window)).expandedTo(LeastSize(window) + decoration));
}

void ApplyStoredSize(QWidget& window, const QString& section, const char* procedure) {
    KorvaneFunctions::ResumeNext(procedure, [&] {
        const QSize least = LeastSize(window) + frameDecoration(window);
        const QSize room = RoomFor(window);
        for (const char* key : {"Width", "Height"}) {
            const QString text = KorvaneFunctions::Decimales(KorvaneFunctions::GetSetting(section, QString::fromLatin1(key)));
            if (!KorvaneFunctions::IsNumeric(text)) continue;
            const int pixels = qRound(KorvaneFunctions::CDbl(text) / TwipsPerPixel);
            const bool width = qstrcmp(key, "Width") == 0;
            // A size the window cannot be used at (saved while it was shrunk
            // to its title bar) is not given back.
            if (pixels < (width ? least.width() : least.height())) continue;
            // Nor one larger than the room it has now (saved on a larger screen).
            QSize outer = OuterSize(window);
            (width ? outer.rwidth() : outer.rheight()) =
                std::max(std::min(pixels, width ? room.width() : room.height()), width ? least.width() : least.height());
            SetOuterSize(window, outer);
        }
    });
}

void StoreSize(const QWidget& window, const QString& section, const char* procedure) {
    const QSize outer = OuterSize(window);
    KorvaneFunctions::ResumeNext(procedure, [&] {
        KorvaneFunctions::SaveSetting(section, QStringLiteral("Width"), QString::number(outer.width() * TwipsPerPixel));
        KorvaneFunctions::SaveSetting(section, QStringLiteral("Height"), QString::number(outer.height() * TwipsPerPixel));
    });
}

void KeepLeastSize(QWidget& window, const QSize& least, bool& resizing) {
    const QSize outer = OuterSize(window);
    if (resizing || (outer.width() >= least.width() && outer.height() >= least.height())) return;
    // A hidden window gets its resize later: the caller lays out the current size anyway.
    resizing = true;
    SetOuterSize(window, outer.expandedTo(least));
    resizing = false;
}

}  // namespace KorvaneMain
