#pragma once
// How every entry window reports a field that fails its check: one line in the
// status bar, an error icon, a beep, and the field blinking before it takes
// the focus with its text selected.
#include <QString>

class QWidget;

namespace KorvaneMain {

// "Le champ '<label>' n'est pas renseigné." (icon 6)
void Erreur(QWidget* control, const QString& label);
// "<label> est invalide." (icon 7)
void ErreurInvalide(QWidget* control, const QString& label);
// "<label> est vide." (icon 7)
void ErreurListe(QWidget* control, const QString& label);
// "<label> n'existe pas." (icon 6)
void ErreurExistePas(QWidget* control, const QString& label);
// The text as given (icon 7).
void ErreurPerso(QWidget* control, const QString& text);

// Blinks the field when the workstation wants blinking, else selects its text
// and focuses it; then beeps. Never fails.
void FlashField(QWidget* control);
// Blinks the control whatever the setting says, then beeps. Never fails.
void FlashControl(QWidget* control);
// One tick of the blink element `index` (the main window's TmrFlash_Timer).
void TmrFlashTick(int index);

// Blink slots that can hold a field: 1 to 10.
constexpr int FlashSlots = 10;
// The field blinked by element `index`, null when none.
QWidget* FlashFieldAt(int index);
// The blink elements now loaded, element 0 (the design one) excluded.
QList<int> LoadedFlashTimers();

}  // namespace KorvaneMain
