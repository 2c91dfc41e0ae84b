#pragma once
// The UI services as the program answers them: real Qt boxes and dialogs, or
// none when nobody can answer. The seam itself is base/UiServices.h.
#include "base/UiServices.h"

#include <memory>

namespace KorvaneMain {

// The Qt implementation (real boxes and dialogs).
std::unique_ptr<KorvaneFunctions::UiServices> MakeQtUiServices();
// For a run nobody can answer (no display): each box gives its default
// button's answer; input boxes, file dialogs and our own modal windows are
// cancelled. Sounds still go to Qt.
std::unique_ptr<KorvaneFunctions::UiServices> MakeUnattendedUiServices();

// Qt's own texts (the buttons and labels of its standard dialogs, the
// workspace frames' menu, the fields' context menu) in French. Once the
// application exists; false when Qt's French translations are not installed.
bool InstallQtTranslations();

// The program speaks French whatever the environment's locale (LANG unset
// gives C): French is every widget's locale (calendars' month and day names,
// date fields) and Qt's own texts are translated. Once, at start, before any
// window is made; false as above.
bool SpeakFrench();

}  // namespace KorvaneMain
