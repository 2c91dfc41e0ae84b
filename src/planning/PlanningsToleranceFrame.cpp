#include "planning/PlanningsToleranceFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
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
    LstTolerance->header()->setSectionsClickable(false);
}

void PlanningsToleranceFrame::list() {
    Planning::FillBoardList(LstTolerance, Planning::ListerTolerance(), Planning::BoardRefill::Reselect, {3});
}

void PlanningsToleranceFrame::LstTolerance_DblClick() {
    Trap("FrmPlannings.LstTolerance_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = Planning::BoardSelection(LstTolerance);
        if (!it || !KorvaneMain::Available(QString::fromLatin1(KorvaneMain::targets::ImprimerBonFabrication.name))) return;
        KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerBonFabrication, KorvaneFunctions::CLng(it->text(0)), QStringLiteral("A"), true);
    });
}
