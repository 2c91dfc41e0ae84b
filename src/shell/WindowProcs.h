#pragma once
// Opening and preparing windows, switching fields on and off, and parking
// minimised editors in the main window's side bar.
#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;

namespace KorvaneMain {

// First thing every window does when it loads: registers it among the loaded
// windows and runs the per-window hook (hand cursor on its buttons).
void InitForm(QWidget* window);
// Shows a shared window (one instance of its kind) in the main window's
// workspace, or brings it forward when it is already open; either way inside
// the visible workspace, at its own size. Failures ignored.
void ShowForm(QWidget* window);
// Shows a new editor in the workspace at its top-left corner (unless the
// workstation turned automatic placing off). Failures ignored while trapping.
void ShowChildForm(QWidget* window);
// The window's frame: its workspace sub-window, or itself when top-level.
QWidget* FormFrame(QWidget* window);
// The button Escape presses in a window: its enabled, shown "Fermer",
// "Annuler" or "Quitter" button (by control name, then by caption); null
// when it has none. A workspace window or a dialog gets Escape this way once
// every control inside it has let the key go.
QPushButton* CloseButton(QWidget* window);

// A field switched on (window background) or off (button face).
void EnableField(QWidget* control);
void DisableField(QWidget* control);
// The parts of a text cut at every "|"; an empty text gives an empty list.
QStringList Sep(const QString& text);

// Parks a minimised window as a button of the side bar, labelled for its
// tool tip; nothing when the window is not minimised.
void SaveWindow(QWidget* window, const QString& label);
// Number of windows parked in the side bar now.
int ParkedWindowCount();

}  // namespace KorvaneMain

namespace KorvaneMain {
// Puts a frame's content in the group box it fills, edge to edge.
void FillFrame(QWidget* frame, QWidget* content);

// Gives a control its given name (its objectName), so tests find it.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
}  // namespace KorvaneMain
