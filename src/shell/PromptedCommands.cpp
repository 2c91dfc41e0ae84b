#include "shell/PromptedCommands.h"

#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/Compat.h"
#include "shell/ErrorHandler.h"
#include "shell/InputBoxes.h"
#include "shell/Platform.h"
#include "shell/Saisie.h"
#include "shell/StatusBar.h"
#include "shell/TextUtils.h"
#include "shell/UiServices.h"
#include "shell/WindowProcs.h"

#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using qv::CommandRegistry;

namespace KorvaneAppFunctions {

namespace {

const QString kFormulaFileTitle = QStringLiteral("Sélectionnez un fichier de formules");
const QString kAllFiles = QStringLiteral("Tous les fichiers (*.*)");

// Tells whether a window was closed while it is watched, e.g. by its own
// loading of a record that does not exist.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(QWidget* window) : m_window(window) {
        if (window) window->installEventFilter(this);
    }
    ~CloseWatch() override {
        if (m_window) m_window->removeEventFilter(this);
    }
    // The window is gone or was closed.
    bool closed() const { return !m_window || m_closed; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) m_closed = true;
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_closed = false;
};

// Shows a new editor unless it closed itself; unloads it when it did.
void showChildUnlessClosed(QWidget* window, const CloseWatch& watch) {
    if (!window) return;
    if (watch.closed()) CommandRegistry::unloadForm(window);
    else KorvaneMain::ShowChildForm(window);
}

qint32 numberOf(const QVariant& value) { return value.isNull() ? 0 : Compat::CLng(value); }

}  // namespace

std::optional<qint32> AskNumber(const QString& title, const QString& prompt) {
    const QString answer = qv::InputBox(prompt, title).value_or(QString());
    if (!Compat::IsNumeric(answer)) return std::nullopt;
    return Compat::CLng(answer);
}

void OpenWithModifier(const QString& form) {
    QPointer<QWidget> w = CommandRegistry::newForm(form);
    CloseWatch watch(w);
    qv::CallByName(w, "BtnModifier_Click");
    showChildUnlessClosed(w, watch);
}

void ModifPlanning(qint32 idplanning) {
    Trap("AppFunctions.ModifPlanning", Propagate, {idplanning}, [&] {
        if (!Available(QStringLiteral("FrmPlanning"))) return;
        QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmPlanning"));
        CloseWatch watch(w);
        const bool found = qv::CallByNameBool(w, "Modif", idplanning);
        if (w && !found) CommandRegistry::unloadForm(w);
        else showChildUnlessClosed(w, watch);
    });
}

void ModifFabrication(qint32 idfab) {
    Trap("AppFunctions.ModifFabrication", Propagate, {idfab}, [&] {
        if (!Available(QStringLiteral("FrmFabrication"))) return;
        QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmFabrication"));
        CloseWatch watch(w);
        qv::CallByName(w, "Modif", idfab);
        showChildUnlessClosed(w, watch);
    });
}

void ModifProduitCommande(qint32 idproduit) {
    Trap("AppFunctions.ModifProduitCommande", Propagate, {idproduit}, [&] {
        if (!Available(QStringLiteral("FrmCommande"))) return;
        const qint32 idcommande = numberOf(KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("idcommande"),
                                                                 QStringLiteral("idproduit"), idproduit, 0));
        QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmCommande"));
        CloseWatch watch(w);
        qv::CallByName(w, "ModifCommande", idcommande);
        if (w) qv::CallByName(w, "ModifProduit", idproduit);
        showChildUnlessClosed(w, watch);
    });
}

void ImprimerBonLivraison(qint32 idbl, const QString& mode) {
    Trap("AppFunctions.ImprimerBonLivraison", Propagate, {idbl, mode}, [&] {
        if (!Available(QStringLiteral("FrmImprimerBL"))) return;
        QWidget* dialog = CommandRegistry::sharedForm(QStringLiteral("FrmImprimerBL"));
        dialog->setProperty("ModeImpression", mode);
        qv::CallByName(dialog, "ChargerBL", idbl);
    });
}

void AskBonLivraison(const QString& mode) {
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
    CommandRegistry::call(qv::targets::ImprimerBonFabrication, *n, mode, false);
}

void AskPlanningSheet(const QString& mode) {
    const bool print = mode == QLatin1String("P");
    // The preview asks for a "livraison" number: the prompt as the users know it.
    const auto n = print ? AskNumber(QStringLiteral("Impression planning de livraison"), QStringLiteral("Numéro de planning :"))
                         : AskNumber(QStringLiteral("Aperçu planning de livraison"), QStringLiteral("Numéro de livraison :"));
    if (!n) return KorvaneFunctions::DoBeep();
    CommandRegistry::call(qv::targets::ImprimerPlanningLivraison, *n, mode);
}

void AskModifPlanning() {
    const auto n = AskNumber(QStringLiteral("Modifier planning"), QStringLiteral("Numéro de planning :"));
    if (!n) return KorvaneFunctions::DoBeep();
    QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmPlanning"));
    CloseWatch watch(w);
    if (qv::CallByNameBool(w, "Modif", *n)) showChildUnlessClosed(w, watch);
    else CommandRegistry::unloadForm(w);
}

void AskModifFabrication() {
    const auto n = AskNumber(QStringLiteral("Modification de fabrication"), QStringLiteral("Entrez le numéro de fabrication :"));
    if (!n) return KorvaneFunctions::DoBeep();
    ModifFabrication(*n);
}

void AskModifFabrications() {
    const QString answer = qv::InputBox(QStringLiteral("Entrez les numéros de fabrication séparés par des virgules :"),
                                        QStringLiteral("Modification de fabrications"))
                               .value_or(QString());
    for (const QString& piece : answer.split(QLatin1Char(',')))
        if (Compat::IsNumeric(piece)) ModifFabrication(Compat::CLng(piece));
}

void AskModifCommande() {
    const auto n = AskNumber(QStringLiteral("Modification de commande"), QStringLiteral("Entrez le numéro de commande :"));
    if (!n) return KorvaneFunctions::DoBeep();
    QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmCommande"));
    CloseWatch watch(w);
    qv::CallByName(w, "ModifCommande", *n);
    showChildUnlessClosed(w, watch);
}

void AskModifProduit() {
    const auto n = AskNumber(QStringLiteral("Modification de produit"), QStringLiteral("Entrez le numéro de produit :"));
    if (n) ModifProduitCommande(*n);
}

void AskModifFormule(bool all) {
    const QStringList formulas = KorvaneAppData::GetFormuleList(all, false);
    const QString answer =
        KorvaneMain::InputComboBox(QStringLiteral("Choisissez une formule :"), QStringLiteral("Modification de formule"), QVariant(),
                                   formulas);
    if (answer.isEmpty()) return;
    const qint32 idformule = KorvaneAppData::GetFormuleID(answer);
    if (idformule == 0) return;
    QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmFormule"));
    CloseWatch watch(w);
    qv::CallByName(w, "Modif", idformule);
    showChildUnlessClosed(w, watch);
}

void AskImportFormules() {
    const QString file = qv::Ui().openFileName({kFormulaFileTitle, QString(), QString(), kAllFiles});
    if (file.isEmpty()) return;
    QPointer<QWidget> w = CommandRegistry::sharedForm(QStringLiteral("FrmFormuleImport"));
    if (qv::CallByNameBool(w, "Import", file) && w) KorvaneMain::ShowForm(w);
    else CommandRegistry::unloadForm(w);
}

void AskTarifFormules() {
    const QString formulaFile = qv::Ui().openFileName({kFormulaFileTitle, QString(), QString(), kAllFiles});
    if (formulaFile.isEmpty()) return;
    QPointer<QWidget> w = CommandRegistry::sharedForm(QStringLiteral("FrmFormuleImportTarif"));
    const QString workbook = qv::Ui().openFileName({QStringLiteral("Sélectionnez le fichier de tarification"), QString(),
                                                    QString(), QStringLiteral("Fichiers Excel (*.xls, *.xlsm) (*.xls *.xlsm)")});
    if (workbook.isEmpty()) {
        // Not shown: a loaded window nobody sees would only linger.
        if (w && !w->isVisible()) CommandRegistry::unloadForm(w);
        return;
    }
    if (qv::CallByNameBool(w, "Import", formulaFile, workbook) && w) KorvaneMain::ShowForm(w);
    else CommandRegistry::unloadForm(w);
}

void AjoutPlanning() {
    using namespace KorvaneAppData;
    using namespace KorvaneData;
    Saisie dlg;
    dlg.setWindowTitle(QStringLiteral("Ajouter un planning"));
    const QDateTime now = qv::SysClock().now();
    dlg.Add(QStringLiteral("N° interne"), Saisie::ReadOnlyText, GetAutoIncrement(QStringLiteral("planning"), QStringLiteral("idplanning")));
    dlg.Add(QStringLiteral("Date et heure"), Saisie::Date, StrToDate(DateToStr(now, 10) + QStringLiteral("00")), 0,
            QStringLiteral("noempty longdate"));
    dlg.Add(QStringLiteral("Dépôt"), Saisie::DropDownList,
            GetField(QStringLiteral("depot"), QStringLiteral("nomdepot"), QStringLiteral("iddepot"), GetDepotDefaultID(), QString()), 0,
            QStringLiteral("noempty"), GetDepotList());
    dlg.Add(QStringLiteral("Camion"), Saisie::DropDownList, QVariant(), 0, QStringLiteral("noempty"), GetCamionList(false));
    dlg.Add(QStringLiteral("Chauffeur"), Saisie::EditableList, QVariant(), 0, QString(), GetList(QStringLiteral("Chauffeurs")));
    dlg.SetFocusField(dlg.Control(4));
    qv::ShowModal(dlg);
    if (!dlg.OK()) return;
    const QString depot = dlg.Value(3).toString();
    const QString camion = dlg.Value(4).toString();
    const QDateTime date = dlg.Value(2).toDateTime();
    if (!date.isValid() || depot.isEmpty() || camion.isEmpty()) return;

    qv::RecordSet rs = InsertReq(QStringLiteral("planning"));
    rs.SetField(QStringLiteral("nomchauffeur"), dlg.Value(5).toString().left(30));
    rs.SetField(QStringLiteral("idcamion"),
                numberOf(GetField(QStringLiteral("camion"), QStringLiteral("idcamion"), QStringLiteral("nomcamion"), camion, 0)));
    rs.SetField(QStringLiteral("iddepot"),
                numberOf(GetField(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"), depot, 0)));
    rs.SetField(QStringLiteral("statutplanning"), QStringLiteral("0"));
    rs.SetField(QStringLiteral("dateheureplanning"), DateToStr(date, 12));
    rs.Update();
    CloseRs(rs);
    KorvaneMain::StatusText(QStringLiteral("Planning enregistré !"), KorvaneMain::IconSave1, 5000);
    ModifPlanning(GetLastInsertID());
}

}  // namespace KorvaneAppFunctions
