#pragma once
// The delivery note's print dialog as the trip editor reaches it: through the
// shell's opener (KorvaneMain::ImprimerBonLivraison) and the command
// registry, under the dialog's name. Each note it is given goes to the
// callback with its print mode, at the moment of the call.
#include "shell/CommandRegistry.h"

#include <QWidget>
#include <functional>

namespace qvtest {

class NotePrintProbe : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(qint32 idbl, const QString& mode)>;
    static inline Callback loaded;

    // Registered as FrmImprimerBL for the scope; unloaded and forgotten after.
    class Scoped {
    public:
        explicit Scoped(Callback callback) {
            loaded = std::move(callback);
            KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmImprimerBL"), [] { return new NotePrintProbe; });
        }
        ~Scoped() {
            if (QWidget* w = KorvaneMain::CommandRegistry::loadedForm(QStringLiteral("FrmImprimerBL"))) KorvaneMain::CommandRegistry::unloadForm(w);
            KorvaneMain::CommandRegistry::remove(QStringLiteral("FrmImprimerBL"));
            loaded = nullptr;
        }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;
    };

public slots:
    void ChargerBL(int idbl) {
        if (loaded) loaded(idbl, property("ModeImpression").toString());
    }
};

}  // namespace qvtest
