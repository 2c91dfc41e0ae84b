/*
 * Lists a depot's trips and lets the user open, delete or sort them. A double-click goes through
 * the host's edit action, while modify opens the selected trip directly. Deletion is checked
 * twice, once before the question and once by the deletion itself, because the trip can change
 * while the user is answering.
 */
#include "planning/PlanningsLivraisonFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "manufacturing/Deletions.h"
#include "planning/BoardActions.h"
#include "planning/BoardLists.h"
#include "planning/CtlBoardList.h"
#include "planning/FrmPlanningsHost.h"
#include "shell/DeclaredLists.h"
#include "shell/ListUtils.h"
#include "shell/PromptedCommands.h"
#include "shell/WindowProcs.h"

#include <QHeaderView>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

PlanningsLivraisonFrame::PlanningsLivraisonFrame(FrmPlanningsHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    Planning::KeepRowsShown(LstPlannings, 6);
    connect(LstPlannings, &QTreeWidget::itemDoubleClicked, this, [this] { m_host.BtnModif_Click(); });
    connect(LstPlannings->header(), &QHeaderView::sectionClicked, this, &PlanningsLivraisonFrame::LstPlannings_ColumnClick);
}

void PlanningsLivraisonFrame::list(qint32 depot) {
    Planning::FillBoardList(LstPlannings, Planning::ListerPlannings(depot), Planning::BoardRefill::SelectShow);
}

void PlanningsLivraisonFrame::modify() {
    QTreeWidgetItem* it = Planning::BoardSelection(LstPlannings);
    if (it && KorvaneFunctions::IsNumeric(it->text(0))) KorvaneMain::ModifPlanning(KorvaneFunctions::CLng(it->text(0)));
}

void PlanningsLivraisonFrame::remove() {
    QTreeWidgetItem* it = Planning::BoardSelection(LstPlannings);
    if (!it || !KorvaneFunctions::IsNumeric(it->text(0))) return;
    const qint32 idplanning = KorvaneFunctions::CLng(it->text(0));
    // Shared by both checks, so a refusal sounds and reads the same whether it comes before or
    // after the question.
    const auto refuse = [&](const QString& texte) {
        KorvaneFunctions::Ui().beep();
        KorvaneFunctions::StatusText(texte, KorvaneFunctions::IconError1, Planning::BoardStatusMs);
    };
    // Checked before asking, so the user does not confirm a deletion that is already impossible.
    // These refusals leave the list as it is; other answers go on to the question, and the
    // deletion has the last word.
    switch (Manufacturing::RefusSuppressionPlanning(idplanning)) {
    case Manufacturing::RefusPlanning::NonVide:
        return refuse(QStringLiteral("Vous devez supprimer tous les produits d'un planning avant de le supprimer."));
    case Manufacturing::RefusPlanning::BL:
        return refuse(QStringLiteral("Vous devez supprimer les bons de livraison d'un planning avant de le supprimer."));
    default: break;
    }
    if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer ce planning ?"), KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo,
                   QStringLiteral("Supprimer planning"), 2) != KorvaneFunctions::MsgAnswer::Yes)
        return;
    // Checked again with the trip locked: another workstation may have loaded or deleted it since.
    if (const Manufacturing::RefusPlanning refus = Manufacturing::SupprimerPlanning(idplanning); refus != Manufacturing::RefusPlanning::Aucun)
        refuse(Manufacturing::MessageRefusSuppressionPlanning(refus));
    // Refilled even after a late refusal, since that refusal means the displayed trip is out of
    // date.
    m_host.Lister();
}

// A click on column 1 sorts on column 4, and a click on column 3 sorts on column 3 itself.
void PlanningsLivraisonFrame::LstPlannings_ColumnClick(int column) {
    Trap("FrmPlannings.LstPlannings_ColumnClick", Report, {column}, [&] {
        // "Date & heure" sorts on the stored date-time of the hidden column.
        KorvaneMain::SortListView(LstPlannings, column == 1 ? 4 : column);
    });
}
