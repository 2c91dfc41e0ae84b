/*
 * Shows the order lines still to make for a depot and turns the selected ones into one batch. A
 * click on a row decides whether the host's creation button is enabled, and that state steers the
 * rest: a double-click either creates the batch or goes to the host's edit action, and modify does
 * nothing while creation is possible. A successful creation ends with the host refilling its
 * lists.
 */
#include "planning/PlanningsFabFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "manufacturing/FrmFabricationCreer.h"
#include "planning/BoardActions.h"
#include "planning/BoardLists.h"
#include "planning/CtlBoardList.h"
#include "planning/FrmPlanningsHost.h"
#include "shell/DeclaredLists.h"
#include "shell/PromptedCommands.h"
#include "shell/WindowProcs.h"

#include <QHeaderView>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

PlanningsFabFrame::PlanningsFabFrame(FrmPlanningsHost& host, QWidget* frame) : QWidget(frame), m_host(host), m_frame(frame) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    Planning::KeepRowsShown(LstFab, 6);
    connect(LstFab, &QTreeWidget::itemClicked, this, &PlanningsFabFrame::LstFab_ItemClick);
    connect(LstFab, &QTreeWidget::itemDoubleClicked, this, &PlanningsFabFrame::LstFab_DblClick);
    connect(LstFab->header(), &QHeaderView::sectionClicked, this, [this](int c) { m_host.LstDate_ColumnClick(LstFab, c); });
}

void PlanningsFabFrame::list(qint32 depot) {
    Planning::FillBoardList(LstFab, Planning::ListerFab(depot), Planning::BoardRefill::Reselect, {3});
}

void PlanningsFabFrame::modify() {
    QTreeWidgetItem* it = Planning::BoardSelection(LstFab);
    if (m_host.CreerBFEnabled() || !it || !KorvaneFunctions::IsNumeric(it->text(0))) return;
    // An order line may have several batches; each one is opened in turn, and with none nothing
    // opens.
    for (qint32 idfab : Planning::FabsDuProduit(KorvaneFunctions::CLng(it->text(0)))) KorvaneMain::ModifFabrication(idfab);
}

void PlanningsFabFrame::LstFab_ItemClick() {
    Trap("FrmPlannings.LstFab_ItemClick", Report, {}, [&] {
        // Switched off before the query, so a failure in ResteAFabriquer leaves the button off
        // instead of keeping the answer for the previous selection.
        m_host.SetCreerBFEnabled(false);
        QList<qint32> ids;
        for (int i = 0; i < LstFab->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = LstFab->topLevelItem(i);
            if (it->isSelected() && KorvaneFunctions::IsNumeric(it->text(0))) ids << KorvaneFunctions::CLng(it->text(0));
        }
        if (Planning::BoardSelection(LstFab)) m_host.SetCreerBFEnabled(Planning::ResteAFabriquer(ids));
    });
}

void PlanningsFabFrame::LstFab_DblClick() {
    if (m_host.CreerBFEnabled())
        BtnCreerBF_Click();
    else
        m_host.BtnModif_Click();
}

void PlanningsFabFrame::BtnCreerBF_Click() {
    Trap("FrmPlannings.BtnCreerBF_Click", Report, {}, [&] {
        // Rows can stay selected in a hidden frame, so the request is dropped then. isHidden looks
        // at this frame's own flag, not at whether its parents are shown.
        if (m_frame->isHidden()) return;
        QList<qint32> ids;
        for (int i = 0; i < LstFab->topLevelItemCount(); ++i)
            if (LstFab->topLevelItem(i)->isSelected()) ids << KorvaneFunctions::CLng(LstFab->topLevelItem(i)->text(0));
        if (ids.isEmpty()) return;
        // When the lines are refused, the lists are not refilled, so the selection is still there
        // to be corrected.
        if (Manufacturing::Fabriquer(ids)) return m_host.Lister();
        KorvaneFunctions::Ui().beep();
        KorvaneFunctions::StatusText(QStringLiteral("Les formules ne correspondent pas !"), KorvaneFunctions::IconError1, Planning::BoardStatusMs);
    });
}
