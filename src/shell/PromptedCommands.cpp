/*
 * Asks the user for record numbers or files and passes the answers to the windows that work on
 * them. The editor openers share one path: a new form from CommandRegistry, a CloseWatch placed on
 * it, its loading method called by name, then ShowChildUnlessClosed to show or unload it. Print
 * commands go to a shared dialog or a registered target instead, and the imports use a shared form
 * that is shown only when its Import answers yes. InstallPromptedCommands has to run before the
 * commands can be reached by name.
 */
#include "shell/PromptedCommands.h"

#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "shell/ListPrintCommands.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneMain::CommandRegistry;

namespace KorvaneMain {

namespace {

const QString kFormulaFileTitle = QStringLiteral("Sélectionnez un fichier de formules");
const QString kAllFiles = QStringLiteral("Tous les fichiers (*.*)");

}  // namespace

// Sees a close event before the window does and only notes it. The flag therefore stays set even
// if the window then refuses to close.
class CloseWatch::Filter : public QObject {
public:
    explicit Filter(QWidget* window) : window(window) {
        if (window) window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) closed = true;
        // False lets the event go on to the window, whose own close handling still runs.
        return false;
    }
    // Turns null when the window is destroyed, which closed() counts as closed and which keeps the
    // destructor from touching a dead window.
    QPointer<QWidget> window;
    bool closed = false;
};

CloseWatch::CloseWatch(QWidget* window) : m_filter(new Filter(window)) {}

CloseWatch::~CloseWatch() {
    if (m_filter->window) m_filter->window->removeEventFilter(m_filter);
    delete m_filter;
}

// A watch started on a null window answers yes from the start.
bool CloseWatch::closed() const { return !m_filter->window || m_filter->closed; }

// The callers hold the window in a QPointer, so one destroyed while loading arrives here as null
// and there is nothing left to do. One that was closed but still exists is unloaded.
void ShowChildUnlessClosed(QWidget* window, const CloseWatch& watch) {
    if (!window) return;
    if (watch.closed()) CommandRegistry::unloadForm(window);
    else KorvaneMain::ShowChildForm(window);
}

// InputRecordNumber takes the prompt first, the reverse of the order here. Both are texts, so the
// compiler would not notice a swap.
std::optional<qint32> AskNumber(const QString& title, const QString& prompt) { return KorvaneFunctions::InputRecordNumber(prompt, title); }

void OpenWithModifier(const QString& form) {
    QPointer<QWidget> w = CommandRegistry::newForm(form);
    // The watch has to begin before the click is called: a close that happens inside
    // BtnModifier_Click would otherwise go unseen and the window would be shown again.
    CloseWatch watch(w);
    KorvaneMain::CallByName(w, "BtnModifier_Click");
    ShowChildUnlessClosed(w, watch);
}

void ModifPlanning(qint32 idplanning) {
    Trap("AppFunctions.ModifPlanning", Propagate, {idplanning}, [&] {
        if (!Available(QStringLiteral("FrmPlanning"))) return;
        QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmPlanning"));
        CloseWatch watch(w);
        const bool found = KorvaneMain::CallByNameBool(w, "Modif", idplanning);
        // A refused trip unloads the editor. If the window is already gone, the other branch
        // receives null and does nothing.
        if (w && !found) CommandRegistry::unloadForm(w);
        else ShowChildUnlessClosed(w, watch);
    });
}

void ModifFabrication(qint32 idfab) {
    Trap("AppFunctions.ModifFabrication", Propagate, {idfab}, [&] {
        if (!Available(QStringLiteral("FrmFabrication"))) return;
        QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmFabrication"));
        CloseWatch watch(w);
        KorvaneMain::CallByName(w, "Modif", idfab);
        ShowChildUnlessClosed(w, watch);
    });
}

void ImprimerBonLivraison(qint32 idbl, const QString& mode) {
    Trap("AppFunctions.ImprimerBonLivraison", Propagate, {idbl, mode}, [&] {
        if (!Available(QStringLiteral("FrmImprimerBL"))) return;
        QWidget* dialog = CommandRegistry::sharedForm(QStringLiteral("FrmImprimerBL"));
        // Set before the note is loaded, because the dialog is shared and would otherwise still
        // carry the mode of an earlier call while ChargerBL runs.
        dialog->setProperty("ModeImpression", mode);
        KorvaneMain::CallByName(dialog, "ChargerBL", idbl);
    });
}

void AskBonLivraison(const QString& mode) {
    // Only an exact "P" selects the printing title; any other text gets the preview title. The
    // mode itself is passed on unchanged.
    const bool print = mode == QLatin1String("P");
    const auto n = AskNumber(print ? QStringLiteral("Impression bon de livraison") : QStringLiteral("Aperçu bon de livraison"),
                             QStringLiteral("Numéro de livraison :"));
    if (!n) return KorvaneFunctions::DoBeep();
    ImprimerBonLivraison(*n, mode);
}

void AskBonFabrication(const QString& mode) {
    const bool print = mode == QLatin1String("P");
    const auto n = AskNumber(print ? QStringLiteral("Impression bon de fabrication") : QStringLiteral("Aperçu bon de fabrication"),
                             QStringLiteral("Numéro de fabrication :"));
    if (!n) return KorvaneFunctions::DoBeep();
    CommandRegistry::call(KorvaneMain::targets::ImprimerBonFabrication, *n, mode, false);
}

void AskPlanningSheet(const QString& mode) {
    const bool print = mode == QLatin1String("P");
    // The preview asks for a "livraison" number: the prompt as the users know it.
    const auto n = print ? AskNumber(QStringLiteral("Impression planning de livraison"), QStringLiteral("Numéro de planning :"))
                         : AskNumber(QStringLiteral("Aperçu planning de livraison"), QStringLiteral("Numéro de livraison :"));
    if (!n) return KorvaneFunctions::DoBeep();
    CommandRegistry::call(KorvaneMain::targets::ImprimerPlanningLivraison, *n, mode);
}

void AskModifPlanning(const QString&) {
    const auto n = AskNumber(QStringLiteral("Modifier planning"), QStringLiteral("Numéro de planning :"));
    if (!n) return KorvaneFunctions::DoBeep();
    QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmPlanning"));
    CloseWatch watch(w);
    if (KorvaneMain::CallByNameBool(w, "Modif", *n)) ShowChildUnlessClosed(w, watch);
    else CommandRegistry::unloadForm(w);
}

void AskModifFabrication(const QString&) {
    const auto n = AskNumber(QStringLiteral("Modification de fabrication"), QStringLiteral("Entrez le numéro de fabrication :"));
    if (!n) return KorvaneFunctions::DoBeep();
    ModifFabrication(*n);
}

// All or nothing: no editor opens until every piece of the entry is accepted. "12,,15" opens
// batches 12 and 15, the empty piece being skipped; "12,abc,x" opens none, reports "abc" and asks
// again. A number typed twice is opened twice.
void AskModifFabrications(const QString&) {
    const QString prompt = QStringLiteral("Entrez les numéros de fabrication séparés par des virgules :");
    QString typed;
    for (;;) {
        const std::optional<QString> answer = KorvaneFunctions::InputBox(prompt, QStringLiteral("Modification de fabrications"), typed);
        if (!answer || answer->trimmed().isEmpty()) return;
        // Both are fresh in each round, so numbers accepted from a refused entry are not carried
        // into the next one.
        QList<qint32> numbers;
        QString refused;
        for (const QString& piece : answer->split(QLatin1Char(','))) {
            if (piece.trimmed().isEmpty()) continue;
            // Only the first refused piece is kept, for the message; the later ones show up in
            // turn as the entry is mended.
            if (const std::optional<qint32> n = KorvaneFunctions::WholeEntry(piece, 1)) numbers << *n;
            else if (refused.isEmpty()) refused = piece;
        }
        if (refused.isEmpty()) {
            for (const qint32 n : numbers) ModifFabrication(n);
            return;
        }
        KorvaneFunctions::MsgBox(KorvaneFunctions::TypedRefusalText(QStringLiteral("Numéros de fabrication"),
                                                                    QStringLiteral("un numéro entier de 1 à 2\u00A0147\u00A0483\u00A0647 par numéro"), refused),
                                 KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK);
        // Becomes the preset text of the next input box, so the user corrects the entry instead of
        // retyping it.
        typed = *answer;
    }
}

void AskModifCommande(const QString&) {
    const auto n = AskNumber(QStringLiteral("Modification de commande"), QStringLiteral("Entrez le numéro de commande :"));
    if (!n) return KorvaneFunctions::DoBeep();
    QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmCommande"));
    CloseWatch watch(w);
    KorvaneMain::CallByName(w, "ModifCommande", *n);
    ShowChildUnlessClosed(w, watch);
}

void AskImportFormules(const QString&) {
    const QString file = KorvaneFunctions::Ui().openFileName({kFormulaFileTitle, QString(), QString(), kAllFiles});
    if (file.isEmpty()) return;
    QPointer<QWidget> w = CommandRegistry::sharedForm(QStringLiteral("FrmFormuleImport"));
    // The pointer is tested after the call, since the window may have been destroyed while Import
    // ran.
    if (KorvaneMain::CallByNameBool(w, "Import", file) && w) KorvaneMain::ShowForm(w);
    else CommandRegistry::unloadForm(w);
}

void AskTarifFormules(const QString&) {
    const QString formulaFile = KorvaneFunctions::Ui().openFileName({kFormulaFileTitle, QString(), QString(), kAllFiles});
    if (formulaFile.isEmpty()) return;
    QPointer<QWidget> w = CommandRegistry::sharedForm(QStringLiteral("FrmFormuleImportTarif"));
    const QString workbook = KorvaneFunctions::Ui().openFileName({QStringLiteral("Sélectionnez le fichier de tarification"), QString(),
                                                    QString(), QStringLiteral("Fichiers Excel (*.xls, *.xlsm) (*.xls *.xlsm)")});
    // Cancelling the second file choice leaves a shared window that is already on screen open.
    if (workbook.isEmpty()) {
        // Not shown: a loaded window nobody sees would only linger.
        if (w && !w->isVisible()) CommandRegistry::unloadForm(w);
        return;
    }
    // Import gets the formula file first and the price workbook second, in the order they were
    // asked for.
    if (KorvaneMain::CallByNameBool(w, "Import", formulaFile, workbook) && w) KorvaneMain::ShowForm(w);
    else CommandRegistry::unloadForm(w);
}

// Ties each command name to its function. Default arguments are not part of a function pointer's
// type, so a call through the registry has to pass a text even to the commands that ignore it. A
// command added here needs the same signature, one const QString& and no result.
void InstallPromptedCommands() {
    const QList<std::pair<const char*, void (*)(const QString&)>> commands{
        {"AskBonLivraison", AskBonLivraison},
        {"AskBonFabrication", AskBonFabrication},
        {"AskPlanningSheet", AskPlanningSheet},
        {"AskModifPlanning", AskModifPlanning},
        {"AskModifFabrication", AskModifFabrication},
        {"AskModifFabrications", AskModifFabrications},
        {"AskModifCommande", AskModifCommande},
        {"AskImportFormules", AskImportFormules},
        {"AskTarifFormules", AskTarifFormules},
        {"PrintUnplannedLines", PrintUnplannedLines},
        {"PrintLinesWithoutBL", PrintLinesWithoutBL},
        {"PrintFormulaList", PrintFormulaList},
        {"PrintBonusList", PrintBonusList},
        {"AskPeriodLines", AskPeriodLines},
        {"AskPeriodBatches", AskPeriodBatches},
        {"StatsCommandesCommand", PrintStatsCommandes},
    };
    for (const auto& [name, fn] : commands) CommandRegistry::add(KorvaneMain::Target<const QString&>{name}, fn);
}

}  // namespace KorvaneMain
