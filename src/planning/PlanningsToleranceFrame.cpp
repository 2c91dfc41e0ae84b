/*
 * Shows the batches made outside tolerance and opens the batch sheet of the one double-clicked. It
 * needs no host: the refill takes no depot, and the sheet is reached through the command registry.
 * The refill also warns when the site has no tolerance recorded.
 */
#include "planning/PlanningsToleranceFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "data/SqlRunner.h"
#include "planning/BoardLists.h"
#include "planning/CtlBoardList.h"
#include "shell/CommandRegistry.h"
#include "shell/DeclaredLists.h"
#include "shell/Commands.h"
#include "shell/WindowProcs.h"

#include <QHeaderView>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

PlanningsToleranceFrame::PlanningsToleranceFrame(QWidget* frame) : QWidget(frame) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    Planning::KeepRowsShown(LstTolerance, 6);
    connect(LstTolerance, &QTreeWidget::itemDoubleClicked, this, &PlanningsToleranceFrame::LstTolerance_DblClick);
    // There is no host here to pass a column sort to, so the headers do not react to clicks.
    LstTolerance->header()->setSectionsClickable(false);
}

void PlanningsToleranceFrame::list() {
    // The count that follows runs at every refill, so the warning comes back until the tolerance
    // table holds at least one row.
    Planning::FillBoardList(LstTolerance, Planning::ListerTolerance(), Planning::BoardRefill::Reselect, {3});
    // Without bands every weighing that differs at all is outside tolerance:
    // a new site is told why, and where to enter them.
    if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM tolerance")) == 0)
        KorvaneFunctions::StatusText(QStringLiteral("Aucune tolérance n'est enregistrée : toute différence de pesée est hors "
                                                    "tolérance. Saisissez-les dans Références > Tolérances."),
                                     KorvaneFunctions::IconError2, 0);
}

void PlanningsToleranceFrame::LstTolerance_DblClick() {
    Trap("FrmPlannings.LstTolerance_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = Planning::BoardSelection(LstTolerance);
        // The command is looked up by name first, so a double-click does nothing when batch sheet
        // printing is not available, instead of calling a missing target.
        if (!it || !KorvaneMain::Available(QString::fromLatin1(KorvaneMain::targets::ImprimerBonFabrication.name))) return;
        KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerBonFabrication, KorvaneFunctions::CLng(it->text(0)), QStringLiteral("A"), true);
    });
}
