#include "shell/WindowProcs.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "shell/FormRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/MainState.h"
#include "shell/Startup.h"
#include "shell/WindowSize.h"

#include <QAction>
#include <QDialog>
#include <QVBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace KorvaneMain {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Parked windows get tags from one counter, so two parked windows never share
// a tag (and a side-bar button never brings back the wrong window).
qint64 g_parkCounter = 0;

void setBackground(QWidget* control, qint32 colour) {
    QPalette pal = control->palette();
    const QColor c = KorvaneFunctions::ColorFromLong(colour);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Disabled, QPalette::Base, c);
    control->setPalette(pal);
}

bool isWorkspaceChild(QWidget* window) {
    // Dialogs stay top-level windows owned by the main window.
    return !qobject_cast<QDialog*>(window);
}

// A workspace frame goes with its window: a window that closes itself (its
// own button, a load given up after a box) leaves no empty frame behind. The
// window's own close handler decides first; a refused close keeps both.
class FrameFollowsWindow : public QObject {
public:
    FrameFollowsWindow(QMdiSubWindow* sub, QWidget* window) : QObject(sub), m_sub(sub) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || m_delivering || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        const QPointer<FrameFollowsWindow> self = this;
        const QPointer<QMdiSubWindow> sub = m_sub;
        const bool deleted = window->testAttribute(Qt::WA_DeleteOnClose);
        m_delivering = true;
        static_cast<QObject*>(window)->event(event);
        if (!self) return true;
        m_delivering = false;
        if (!event->isAccepted() || !sub) return true;
        // A window kept after closing (a shared one) keeps its frame, hidden,
        // for the next time it is shown.
        if (deleted) sub->close();
        else sub->hide();
        return true;
    }

private:
    QPointer<QMdiSubWindow> m_sub;
    bool m_delivering = false;
};

// Escape closes a window as its own close button does, after every control
// inside had its turn (an open list, a cell being edited): it clicks the
// "Fermer" or "Annuler" button, so that a window with unsaved work asks first.
// The filter sits on the window's frame, which the key reaches last.
class EscapeCloses : public QObject {
public:
    EscapeCloses(QWidget* frame, QWidget* window) : QObject(frame), m_window(window) { frame->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !m_window) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        QPushButton* button = CloseButton(m_window);
        if (!button) return false;
        button->click();
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

QMdiSubWindow* placeInWorkspace(QWidget* window) {
    FrmKorvaneMain* main = FrmKorvaneMain::instance();
    if (!main || !isWorkspaceChild(window)) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return sub;
    const QSize designed = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    QMdiSubWindow* sub = main->mdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(window->windowIcon());
    new FrameFollowsWindow(sub, window);
    new EscapeCloses(sub, window);
    KorvaneMain::FitFrame(*window, designed);
    return sub;
}

// Moves a workspace window inside the visible workspace, keeping its size; one
// larger than the workspace keeps its top-left corner (title bar) in sight.
void keepInView(QMdiSubWindow* sub) {
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || sub->isMaximized() || sub->isMinimized()) return;
    const QRect view = area->viewport()->rect();
    const QRect g = sub->geometry();
    const int x = std::max(view.left(), std::min(g.left(), view.right() + 1 - g.width()));
    const int y = std::max(view.top(), std::min(g.top(), view.bottom() + 1 - g.height()));
    if (QPoint(x, y) != g.topLeft()) sub->move(x, y);
}

}  // namespace

void InitForm(QWidget* window) {
    Trap("KorvaneMain.InitForm", Propagate, {window ? window->objectName() : QString()}, [&] {
        if (!window) KorvaneFunctions::Raise(KorvaneFunctions::Err::ObjectNotSet, QStringLiteral("Variable objet ou variable de bloc With non définie"));
        KorvaneMain::FormRegistry::add(window);
        KorvaneMain::FrmLoad(window);
        // A dialog stays its own frame (a workspace window gets its filter with its frame).
        if (qobject_cast<QDialog*>(window) && !window->property("qvEscapeCloses").toBool()) {
            new EscapeCloses(window, window);
            window->setProperty("qvEscapeCloses", true);
        }
    });
}

QPushButton* CloseButton(QWidget* window) {
    if (!window) return nullptr;
    const auto usable = [window](QPushButton* b) { return b->isEnabled() && b->isVisibleTo(window) && !b->isHidden(); };
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    // By name first ("BtnFermer", "BtnFermerCommande", "BtnAnnuler"…), then by caption.
    for (const char* name : {"BtnFermer", "BtnAnnuler", "BtnQuitter"})
        for (QPushButton* b : buttons)
            if (b->objectName().startsWith(QLatin1String(name)) && usable(b)) return b;
    for (const char* caption : {"Fermer", "Annuler", "Quitter"})
        for (QPushButton* b : buttons)
            if (b->text().remove(QLatin1Char('&')).trimmed().compare(QLatin1String(caption), Qt::CaseInsensitive) == 0 && usable(b)) return b;
    return nullptr;
}

QWidget* FormFrame(QWidget* window) {
    if (!window) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return sub;
    return window;
}

namespace {

// A window the user opens takes the keys: its first field has the focus,
// unless one of its own has it already (the field a load chose).
void focusFirstField(QWidget* window) {
    QWidget* focused = QApplication::focusWidget();
    if (focused && window->isAncestorOf(focused)) return;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!window->isAncestorOf(w) || !w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (w->focusProxy()) continue;
        if (auto* line = qobject_cast<QLineEdit*>(w); line && line->isReadOnly()) continue;
        if (auto* text = qobject_cast<QPlainTextEdit*>(w); text && text->isReadOnly()) continue;
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w);
        if (!field) continue;
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
}

}  // namespace

void ShowForm(QWidget* window) {
    KorvaneFunctions::ResumeNext("KorvaneMain.ShowForm", [&] {
        if (!window) return;
        KorvaneMain::FormRegistry::add(window);
        if (QMdiSubWindow* sub = placeInWorkspace(window)) {
            sub->show();
            window->show();
            if (sub->isMinimized()) sub->showNormal();
            keepInView(sub);
            sub->mdiArea()->setActiveSubWindow(sub);
            sub->raise();
            // The workspace comes to the front with it, over a window of ours the user was in.
            if (QWidget* top = sub->window(); top && !top->isActiveWindow() && !QApplication::activeModalWidget()) {
                top->raise();
                top->activateWindow();
            }
            focusFirstField(window);
            return;
        }
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance(); main && !window->parentWidget() && window != main) {
            window->setParent(main, window->windowFlags() | Qt::Window);
        }
        window->show();
        window->raise();
        window->activateWindow();
    });
}

void ShowChildForm(QWidget* window) {
    auto body = [&] {
        if (!window) return;
        KorvaneMain::FormRegistry::add(window);
        QMdiSubWindow* sub = placeInWorkspace(window);
        QWidget* frame = sub ? static_cast<QWidget*>(sub) : window;
        frame->show();
        window->show();
        if (!AutoPosFormOff) frame->move(0, 0);
        if (sub) {
            keepInView(sub);
            sub->mdiArea()->setActiveSubWindow(sub);
        }
        focusFirstField(window);
    };
    if (!KorvaneFunctions::TrapErrors) return body();
    KorvaneFunctions::ResumeNext("KorvaneMain.ShowChildForm", body);
}

void EnableField(QWidget* control) {
    if (!control) return;
    setBackground(control, KorvaneFunctions::SysColorWindow);
    control->setEnabled(true);
}

void DisableField(QWidget* control) {
    if (!control) return;
    setBackground(control, KorvaneFunctions::SysColorButtonFace);
    control->setEnabled(false);
}

QStringList Sep(const QString& text) {
    return Trap("KorvaneMain.Sep", Propagate, {text}, [&] {
        if (text.isEmpty()) return QStringList();
        return text.split(QLatin1Char('|'));
    });
}

void SaveWindow(QWidget* window, const QString& label) {
    Trap("KorvaneMain.SaveWindow", Propagate, {window ? window->objectName() : QString(), label}, [&] {
        if (!window) KorvaneFunctions::Raise(KorvaneFunctions::Err::ObjectNotSet, QStringLiteral("Variable objet ou variable de bloc With non définie"));
        QWidget* frame = FormFrame(window);
        if (!frame->isMinimized()) return;
        FrmKorvaneMain* main = FrmKorvaneMain::instance();
        if (!main) KorvaneFunctions::Raise(KorvaneFunctions::Err::ObjectNotSet, QStringLiteral("Variable objet ou variable de bloc With non définie"));
        frame->showNormal();
        frame->hide();
        const QString tag = QString::number(++g_parkCounter);
        window->setProperty("Tag", tag);
        QAction* button = main->ToolbarReduit->addAction(main->ImgLstReduit.value(0), label);
        button->setProperty("Key", QStringLiteral("#FRM") + tag);
        button->setProperty("Tag", tag);
        button->setToolTip(label);
        button->setObjectName(QStringLiteral("#FRM") + tag);
    });
}

int ParkedWindowCount() {
    FrmKorvaneMain* main = FrmKorvaneMain::instance();
    if (!main) return 0;
    int n = 0;
    for (QAction* a : main->ToolbarReduit->actions())
        if (a->property("Key").toString().startsWith(QLatin1String("#FRM"))) ++n;
    return n;
}

}  // namespace KorvaneMain

namespace KorvaneMain {

void FillFrame(QWidget* frame, QWidget* content) {
    auto* fill = new QVBoxLayout(frame);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(content);
}

}  // namespace KorvaneMain
