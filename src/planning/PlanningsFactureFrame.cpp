/*
 * Lists the delivered lines awaiting an invoice and settles each one, either by pricing it or by
 * marking it as not to be invoiced. Each row carries a tag with the delivery note first and the
 * order line second, and both actions work from that tag rather than from the displayed text. A
 * double-click asks for the price, invoices, exports the note to the active accounting programs
 * when that is possible, then reports and refills the list.
 */
#include "planning/PlanningsFactureFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "manufacturing/BatchHandOvers.h"
#include "planning/BoardActions.h"
#include "planning/BoardLists.h"
#include "planning/CtlBoardList.h"
#include "planning/FrmPlanningsHost.h"
#include "planning/TripActions.h"
#include "shell/Commands.h"
#include "shell/DeclaredLists.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"

#include <QHeaderView>

using KorvaneFunctions::Report;
using KorvaneMain::TagRole;
using KorvaneFunctions::Trap;

PlanningsFactureFrame::PlanningsFactureFrame(FrmPlanningsHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    Planning::KeepRowsShown(LstFactures, 6);
    connect(LstFactures, &QTreeWidget::itemDoubleClicked, this, &PlanningsFactureFrame::LstFactures_DblClick);
    connect(LstFactures->header(), &QHeaderView::sectionClicked, this, [this](int c) { m_host.LstDate_ColumnClick(LstFactures, c); });
}

void PlanningsFactureFrame::list(qint32 depot) {
    Planning::FillBoardList(LstFactures, Planning::ListerFactures(depot), Planning::BoardRefill::Reselect, {4});
}

void PlanningsFactureFrame::remove() {
    QTreeWidgetItem* it = Planning::BoardSelection(LstFactures);
    if (!it) return;
    // Takes the part of the tag before the first comma: "812,4450" gives 812. An empty tag gives
    // an empty text, which the numeric test rejects.
    const QString idbl = it->data(0, TagRole).toString().section(QLatin1Char(','), 0, 0);
    if (!KorvaneFunctions::IsNumeric(idbl)) return;
    if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr(e) de ne pas vouloir facturer ce produit ?"), KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo,
                   QStringLiteral("Supprimer facture"), 2) != KorvaneFunctions::MsgAnswer::Yes)
        return;
    // A false answer means the note could not be marked any more. The list is refilled in both
    // cases, so the row shows its present state.
    if (!Planning::NePasFacturer(KorvaneFunctions::CLng(idbl)))
        KorvaneFunctions::MsgBox(Planning::MessageBLDejaSorti(), KorvaneFunctions::MsgIcon::Information);
    m_host.Lister();
}

void PlanningsFactureFrame::LstFactures_DblClick() {
    Trap("FrmPlannings.LstFactures_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = Planning::BoardSelection(LstFactures);
        if (!it) return;
        const QStringList tag = it->data(0, TagRole).toString().split(QLatin1Char(','));
        // Both numbers are needed here: "812,4450" passes, while "812" splits into one part and
        // stops before tag[1] is read.
        if (tag.size() < 2 || !KorvaneFunctions::IsNumeric(tag[0]) || !KorvaneFunctions::IsNumeric(tag[1])) return;
        const qint32 idbl = KorvaneFunctions::CLng(tag[0]);
        const qint32 idproduit = KorvaneFunctions::CLng(tag[1]);
        // A price refused is said, and asked again as typed.
        std::optional<double> prix;
        const std::optional<QString> saisie = KorvaneFunctions::InputBoxUntilTaken(
            QStringLiteral("Veuillez saisir le prix de vente de ce produit en €/tonne :"), QStringLiteral("Saisie du prix"),
            KorvaneData::ValueText(Planning::PrixProduit(idproduit)), [&](const QString& typed) {
                prix = Planning::LirePrix(typed);
                return true;
            });
        // Cancelling leaves saisie empty, and an entry that yields no price leaves prix empty;
        // either way nothing is invoiced.
        if (!saisie || !prix) return;
        const QList<Planning::Comptabilite> programmes = Planning::ComptabilitesActives(Planning::Comptabilite::Projection);
        Manufacturing::DeliveryNoteExports* exports = Manufacturing::services::deliveryNoteExports.get();
        // Decided before invoicing: a send needs an active program, a registered export service
        // and that service being available.
        const bool envoi = !programmes.isEmpty() && exports && exports->Available();
        QList<Planning::StatutFacturation> dits;
        // The export runs as a callback of FacturerAuPrix, and its statuses are only collected in
        // dits; they are shown once the call has returned.
        const bool fait = Planning::FacturerAuPrix(idbl, idproduit, *prix, [&] {
            if (envoi) dits = Planning::ExporterBL(*exports, idbl, programmes);
        });
        if (!fait) {
            // With active programs but no usable export, the line is still invoiced and the user
            // is told that the function is unavailable. With no active program, nothing is said.
            KorvaneFunctions::MsgBox(Planning::MessageDejaFacture(), KorvaneFunctions::MsgIcon::Exclamation);
        } else if (!programmes.isEmpty() && !envoi) {
            KorvaneMain::FonctionNonDispo();
        }
        for (const Planning::StatutFacturation& s : dits)
            KorvaneFunctions::StatusText(s.texte, s.erreur ? KorvaneFunctions::IconError1 : KorvaneFunctions::IconOK, Planning::BoardStatusMs);
        m_host.Lister();
    });
}
