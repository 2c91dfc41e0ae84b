// The trip editor's double-click on a load, by column, and its sendings to
// the production program.
#include "planning/FrmPlanning.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "manufacturing/BatchHandOvers.h"
#include "manufacturing/FrmFabricationCreer.h"
#include "planning/FrmPlanningDetails.h"
#include "planning/PyxoldeSend.h"
#include "planning/TripActions.h"
#include "planning/TripHandOvers.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/PromptedCommands.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using namespace Planning;

namespace {

const QString kErreurEnvoi = QStringLiteral("Erreur d'envoi à Pyxolde");

// The batch numbers of a "Fab" cell, one per line.
QStringList pieces(const QString& cell) { return cell.split(QRegularExpression(QStringLiteral("\r?\n"))); }

// A whole number of the grid or a box; the empty text reads as 0.
qint32 wholeEmptyAsZero(const QString& text) { return KorvaneFunctions::CLng(QStringLiteral("0") + text); }

// One sending; a failure shows its box. The window waits for the reply
// without handling other events, so no second click can start another.
bool envoyer(const QString& chemin) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        // The destructor runs on every way out, an exception included, so each cursor pushed above
        // is popped once and the wait cursor cannot stay stuck.
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The box for a failed sending is shown here, so callers only test the result and need no
    // message of their own.
    const EnvoiPyxolde e = EnvoyerPyxolde(chemin);
    if (!e.ok) KorvaneFunctions::MsgBox(e.message, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, kErreurEnvoi);
    return e.ok;
}

// Prints the order form of one product through the registered print service; when none is
// registered, the user gets the "not available" message instead.
void bonCommande(qint32 idproduit) {
    if (Manufacturing::OrderFormPrint* print = Manufacturing::services::orderFormPrint.get()) print->ImprimerBonCommande(idproduit, QStringLiteral("A"));
    else KorvaneMain::FonctionNonDispo();
}

}  // namespace

// Row and column count from 1, while the grid model counts its rows from 0: a double-click on the
// first row reads model row 0, with the column constants used as they are. Columns with an action
// of their own return from their case; the others fall through to the load's details.
void FrmPlanning::LstPlanning_DblClick(int row, int col) {
    Trap("FrmPlanning.LstPlanning_DblClick", Report, {row, col}, [&] {
        auto cell = [&](int c) { return Grid->cell(row - 1, c); };
        // A row without a load number is an empty compartment: whatever the column, the
        // double-click then acts as the add button, and only while that button is enabled.
        if (cell(ColIdCommandePlanning).text.isEmpty()) {
            if (BtnAjout->isEnabled()) BtnAjout_Click();
            return;
        }
        const QString idproduit = cell(ColIdProduit).text;
        // The calls below can open windows or handle events, and this window may be destroyed
        // meanwhile. The pointer then turns null, so test it before touching the window again.
        QPointer<FrmPlanning> self(this);
        switch (col) {
        case ColIdProduit:
            ShellDb::ModifProduitCommande(KorvaneFunctions::CLng(idproduit));
            return;
        case ColClient: {
            if (!KorvaneMain::Available(QStringLiteral("FrmInfoClient"))) return;
            QWidget* w = KorvaneMain::CommandRegistry::sharedForm(QStringLiteral("FrmInfoClient"));
            // The grid holds the client's id but the client window is given the number GetClientNo
            // finds for it. The call goes by name, so the window's class need not be known here.
            KorvaneMain::CallByNameBool(w, "AfficherInfos", KorvaneData::GetClientNo(KorvaneFunctions::CLng(cell(ColIdClient).text)));
            KorvaneMain::ShowForm(w);
            return;
        }
        case ColFab: {
            const GridCell fab = cell(ColFab);
            // The icon decides: 1 opens the existing batches, 0, 2, 3 or 4 starts a new one, and
            // other values do nothing.
            if (fab.icon == 1) {
                if (fab.text.isEmpty()) return;
                // A cell reading "120", line break, "121" opens both batches in turn; lines that
                // are not numeric are skipped.
                for (const QString& p : pieces(fab.text))
                    if (KorvaneFunctions::IsNumeric(p)) KorvaneMain::ModifFabrication(wholeEmptyAsZero(p));
            } else if (fab.icon == 0 || fab.icon == 2 || fab.icon == 3 || fab.icon == 4) {
                if (!KorvaneFunctions::IsNumeric(idproduit)) return;
                if (Manufacturing::Fabriquer({KorvaneFunctions::CLng(idproduit)})) {
                    if (self) BtnActualiser_Click();
                } else {
                    KorvaneFunctions::DoBeep();
                    status(QStringLiteral("Les formules ne correspondent pas !"), KorvaneFunctions::IconError1);
                }
            }
            return;
        }
        case ColBL: {
            // The note is looked up by client and trip, not by load. A result above 0 is an
            // existing note, which is printed; otherwise one is created, provided its button is
            // enabled.
            const qint32 note = KorvaneData::GetBLID(wholeEmptyAsZero(cell(ColIdClient).text), wholeEmptyAsZero(TxtNoInt->text()));
            if (note > 0) {
                KorvaneMain::ImprimerBonLivraison(note, QStringLiteral("P"));
            } else if (BtnCreerBL->isEnabled()) {
                BtnCreerBL_Click();
            }
            return;
        }
        case ColSMS:
            if (Planning::PlanningSms* sms = Planning::services::planningSms.get()) {
                // The number is copied now because the callback may run later: it reloads the trip
                // the message was sent for, whatever the box shows by then.
                const qint32 idplanning = wholeEmptyAsZero(TxtNoInt->text());
                sms->EnvoyerSMSPlanning(wholeEmptyAsZero(cell(ColIdClient).text), idplanning, DtpDateHeure->dateTime(),
                                        [self, idplanning] {
                                            if (self) self->Modif(idplanning);
                                        });
            } else {
                KorvaneMain::FonctionNonDispo();
            }
            return;
        case ColEnvoiFab: {
            const int icon = cell(ColEnvoiFab).icon;
            if (icon != 0 && icon != 2 && icon != 4 && icon != 5) return;
            // Only digits go into the address.
            if (!Chiffres(idproduit) || !AvecPyxolde) return;
            // The state is read from the database, since the grid may be older than the last
            // sending. Without a value the default matches neither "1" nor "2", and no question is
            // asked.
            const QString etat = KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("statutenvoi"),
                                                       QStringLiteral("idproduit"), KorvaneFunctions::CLng(idproduit), QString())
                                     .toString();
            bool confirme = true;
            if (etat == QLatin1String("1"))
                confirme = KorvaneFunctions::MsgBox(QStringLiteral("La commande a déjà été envoyée. La renvoyer quand même ?"), KorvaneFunctions::MsgIcon::Question,
                                      KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Commande déjà envoyée"), 2) == KorvaneFunctions::MsgAnswer::Yes;
            else if (etat == QLatin1String("2"))
                confirme = KorvaneFunctions::MsgBox(QStringLiteral("La commande a déjà été envoyée et traitée par Pyxolde. La renvoyer quand même ?"),
                                      KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Commande déjà envoyée et traitée"),
                                      2) == KorvaneFunctions::MsgAnswer::Yes;
            const QString fabs = cell(ColFab).text;
            if (!fabs.isEmpty()) {
                // With batches present, a refusal ends everything here; without any, it still
                // prints the order form below.
                if (!confirme) return;
                // One failure does not stop the remaining batches: if the first of two fails, the
                // second is still sent, but the grid is not refreshed.
                bool tous = true;
                for (const QString& p : pieces(fabs))
                    if (Chiffres(p) && !envoyer(CheminFab(p, idproduit))) tous = false;
                if (tous && self) BtnActualiser_Click();
                return;
            }
            if (!confirme) return bonCommande(KorvaneFunctions::CLng(idproduit));
            // A failed sending leaves before the order form is printed and the grid refreshed.
            if (!envoyer(CheminProduit(idproduit))) return;
            bonCommande(KorvaneFunctions::CLng(idproduit));
            if (self) BtnActualiser_Click();
            return;
        }
        default:
            break;
        }

        // Load details, the field of the column taking the focus.
        QPointer<FrmPlanningDetails> details = new FrmPlanningDetails(this);
        // When the load cannot be set, the dialog is deleted without being shown.
        if (details->SetIDCommandePlanning(wholeEmptyAsZero(cell(ColIdCommandePlanning).text))) {
            // The casts give the branches one common type, which the conditional operator needs.
            // Columns not named here focus the weighed quantity.
            details->ChampFocus = col == ColSiloChargement    ? static_cast<QWidget*>(details->CmbSiloAttente)
                                  : col == ColOrdreChargement ? static_cast<QWidget*>(details->TxtOrdreChargement)
                                  : col == ColOrdreLivraison  ? static_cast<QWidget*>(details->TxtOrdreLivraison)
                                                              : static_cast<QWidget*>(details->TxtQuantitePesee);
            KorvaneFunctions::ShowModal(*details);
            delete details.data();
            if (self) BtnActualiser_Click();
        } else {
            delete details.data();
        }
    });
}

void FrmPlanning::BtnEnvoiPyxolde_Click() {
    Trap("FrmPlanning.BtnEnvoiPyxolde_Click", Report, {}, [&] {
        // The number becomes part of the request, so without Pyxolde or with a box that fails the
        // digit test the click does nothing.
        if (!AvecPyxolde || !Chiffres(TxtNoInt->text())) return;
        // The trip shown, still there: the production program would get a trip no workstation has.
        if (!Planning::PlanningExiste(KorvaneFunctions::CLng(TxtNoInt->text()))) {
            KorvaneFunctions::MsgBox(Planning::MessagePlanningSupprime() + QStringLiteral(" Il n'a pas été envoyé à Pyxolde."),
                                     KorvaneFunctions::MsgIcon::Information);
            return;
        }
        if (!envoyer(CheminPlanning(TxtNoInt->text()))) return;
        BtnActualiser_Click();
        // Set after the refresh, so that this is the last message written.
        status(QStringLiteral("Planning envoyé à Pyxolde avec succès."), KorvaneFunctions::IconOK);
    });
}
