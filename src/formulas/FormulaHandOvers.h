#pragma once
// What the formula windows hand over to subsystems built after them, as
// service slots (base/Services.h tells how they are declared and installed).
// Until a subsystem installs its own, the wiring answers "not available".
#include "base/Services.h"

#include <QString>

namespace Formulas {

// The SMS of a composition (the shared SMS window for formulas).
class FormulaSmsServices {
public:
    virtual ~FormulaSmsServices() = default;
    // Shows the SMS window modally with the message in its text box; sending,
    // the recipients and the result are the window's.
    virtual void EnvoyerSMSFormule(const QString& message) = 0;
};

// The composition sheet of one dated composition.
class CompositionSheetServices {
public:
    virtual ~CompositionSheetServices() = default;
    // Mode "A" previews, "P" prints; a beep and no document when the composition is not found.
    virtual void ImprimerCompoFormule(qint32 idformulecompo, const QString& mode) = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<FormulaSmsServices> formulaSms{"FormulaSmsServices"};
inline KorvaneFunctions::ServiceSlot<CompositionSheetServices> compositionSheet{"CompositionSheetServices"};
}  // namespace services

}  // namespace Formulas
