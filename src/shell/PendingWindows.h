#pragma once
// Window procedures the dialogs use that are being written with the main
// window; this stand-in goes away once they are in.
#include <QString>

class QWidget;

namespace KorvaneMain {

// Prepares a window when it loads (hand cursor on its clickable controls).
void InitForm(QWidget* window);

// Field validation: the status-bar message, then the field marked in error.
void Erreur(QWidget* control, const QString& label);          // "Le champ '…' n'est pas renseigné."
void ErreurInvalide(QWidget* control, const QString& label);  // label + " est invalide."
void ErreurPerso(QWidget* control, const QString& text);      // the text itself

}  // namespace KorvaneMain
