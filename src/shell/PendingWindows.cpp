/*
 * Forwards window preparation to InitFormControls and gives the three field-error procedures one
 * shared effect: the field takes the focus with its whole text selected, then a beep sounds.
 */
#include "shell/PendingWindows.h"

#include "shell/ListUtils.h"
#include "shell/ShellUtils.h"
#include "shell/TextUtils.h"

namespace KorvaneMain {

void InitForm(QWidget* window) { InitFormControls(window); }

namespace {
void markField(QWidget* control) {
    SelectAllText(control, true);
    KorvaneFunctions::DoBeep();
}
}  // namespace

void Erreur(QWidget* control, const QString&) { markField(control); }
void ErreurInvalide(QWidget* control, const QString&) { markField(control); }
void ErreurPerso(QWidget* control, const QString&) { markField(control); }

}  // namespace KorvaneMain
