/*
 * Tells the user which field was refused: a text and icon in the status bar, then a beep and
 * either a colour blink or a selection of the field's text. The message functions share one
 * helper, which ends in FlashField. Each blink is a numbered element holding its own timer, with
 * its field kept under the same number in a separate array. Ticks go through the main window when
 * there is one, else straight to TmrFlashTick, which counts the swaps down and removes the element
 * after the last.
 */
#include "shell/FieldValidation.h"

#include "base/ErrorHandler.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/MainState.h"
#include "shell/StatusBar.h"
#include "base/TextUtils.h"

#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

namespace KorvaneMain {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// The design element 0: disabled, 1 ms, four colour swaps to do.
constexpr int kFirstInterval = 1;
// Kept even, so that the last swap gives the field its own colours back.
constexpr int kSwaps = 4;
constexpr int kBlinkInterval = 500;

struct BlinkElement {
    QPointer<QTimer> timer;
    int swapsLeft = kSwaps;
};

QMap<int, BlinkElement>& elements() {
    static QMap<int, BlinkElement> map;
    return map;
}

// Numbered from 1 like the elements, hence the extra entry; a field destroyed while blinking reads
// as null.
std::array<QPointer<QWidget>, FlashSlots + 1>& flashFields() {
    static std::array<QPointer<QWidget>, FlashSlots + 1> fields;
    return fields;
}

// Drops the elements whose timer went away with its owner.
void prune() {
    for (auto it = elements().begin(); it != elements().end();)
        it = it.value().timer ? std::next(it) : elements().erase(it);
}

void showMessage(const QString& text, qint32 icon) {
    KorvaneMain::StatusPanels* bar = MainStatusBar();
    if (!bar) return;  // no main window (batch run): the field still blinks and beeps
    bar->setPanelText(QStringLiteral("MAIN"), text);
    bar->setPanelIcon(QStringLiteral("ICON"), icon);
    if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) {
        // Restarted with the interval the last timed message left.
        main->TmrStatus->stop();
        main->TmrStatus->start();
    }
}

void validation(const char* source, QWidget* control, const QString& label, const QString& text, qint32 icon) {
    Trap(source, Propagate, {control ? control->objectName() : QString(), label}, [&] {
        showMessage(text, icon);
        FlashField(control);
    });
}

void startBlink(const char* procedure, QWidget* control) {
    KorvaneFunctions::ResumeNext(procedure, [&] {
        prune();
        // One above the highest number in use: with 1 and 3 running the next is 4, and once all
        // have ended it is 1 again.
        const int i = (elements().isEmpty() ? 0 : elements().lastKey()) + 1;
        QObject* owner = FrmKorvaneMain::instance() ? static_cast<QObject*>(FrmKorvaneMain::instance())
                                                    : static_cast<QObject*>(qApp);
        auto* timer = new QTimer(owner);
        timer->setObjectName(QStringLiteral("TmrFlash"));
        timer->setProperty("Index", i);
        timer->setInterval(kFirstInterval);
        elements().insert(i, {timer, kSwaps});
        // Numbers past FlashSlots have no entry in the array, so such an element counts down
        // without a field.
        if (i <= FlashSlots) flashFields()[i] = control;
        // The number is captured rather than the element, so a tick looks it up afresh and finds
        // nothing if it has been removed.
        QObject::connect(timer, &QTimer::timeout, timer, [i] {
            if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) main->TmrFlash_Timer(i);
            else TmrFlashTick(i);
        });
        timer->start();
    });
}

// Both colours are read before either is written; a second call therefore undoes the first.
void swapColours(QWidget* control) {
    QPalette pal = control->palette();
    const QPalette::ColorRole bg = control->backgroundRole();
    const QPalette::ColorRole fg = control->foregroundRole();
    const QColor back = pal.color(bg);
    const QColor text = pal.color(fg);
    pal.setColor(bg, text);
    pal.setColor(fg, back);
    control->setAutoFillBackground(true);
    control->setPalette(pal);
}

}  // namespace

void Erreur(QWidget* control, const QString& label) {
    validation("KorvaneMain.Erreur", control, label, QStringLiteral("Le champ '") + label + QStringLiteral("' n'est pas renseigné."),
               IconError1);
}

void ErreurInvalide(QWidget* control, const QString& label) {
    validation("KorvaneMain.ErreurInvalide", control, label, label + QStringLiteral(" est invalide."), IconError2);
}

void ErreurListe(QWidget* control, const QString& label) {
    validation("KorvaneMain.ErreurListe", control, label, label + QStringLiteral(" est vide."), IconError2);
}

void ErreurExistePas(QWidget* control, const QString& label) {
    validation("KorvaneMain.ErreurExistePas", control, label, label + QStringLiteral(" n'existe pas."), IconError1);
}

void ErreurPerso(QWidget* control, const QString& text) {
    validation("KorvaneMain.ErreurPerso", control, text, text, IconError2);
}

// With flashing switched off the text is selected at once; otherwise that waits for the last tick.
// FlashControl blinks whatever the setting.
void FlashField(QWidget* control) {
    if (FlashOnErrorOn) {
        startBlink("KorvaneMain.FlashField", control);
    } else {
        KorvaneFunctions::ResumeNext("KorvaneMain.FlashField", [&] { SelectAllText(control, true); });
    }
    KorvaneFunctions::DoBeep();
}

void FlashControl(QWidget* control) {
    startBlink("KorvaneMain.FlashControl", control);
    KorvaneFunctions::DoBeep();
}

// The first tick comes after 1 ms and sets the interval to 500, so the four swaps fall at about 1,
// 501, 1001 and 1501 ms.
void TmrFlashTick(int index) {
    auto it = elements().find(index);
    if (it == elements().end() || !it->timer) return;
    it->timer->setInterval(kBlinkInterval);
    QPointer<QWidget> field = index <= FlashSlots ? flashFields()[index] : QPointer<QWidget>();
    if (field) swapColours(field);
    if (--it->swapsLeft > 0) return;
    it->timer->stop();
    // Deleted later because this runs inside the timer's own timeout signal.
    it->timer->deleteLater();
    elements().erase(it);
    KorvaneFunctions::ResumeNext("KorvaneMain.TmrFlashTick", [&] {
        if (field) SelectAllText(field, true);
    });
    if (index <= FlashSlots) flashFields()[index] = nullptr;
}

QWidget* FlashFieldAt(int index) {
    if (index < 1 || index > FlashSlots) return nullptr;
    return flashFields()[index];
}

// Pruned first, so that timers destroyed with their owner are not listed; the numbers come in
// ascending order.
QList<int> LoadedFlashTimers() {
    prune();
    return elements().keys();
}

}  // namespace KorvaneMain
