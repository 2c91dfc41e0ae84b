/*
 * Handles the two steps of stock on the board: order lines whose batches are ready are put in a
 * waiting silo, and batches in stock are taken out again. The upper list drives the silo box and
 * the stock button, which follow the clicked row; the lower list serves removal and opens a batch
 * on double-click. Both changes go through the planning procedures and are followed by a refill
 * from the host, so rows must be read before that refill.
 */
#include "planning/PlanningsFabStockFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "planning/BoardActions.h"
#include "planning/BoardLists.h"
#include "planning/CtlBoardList.h"
#include "planning/FrmPlanningsHost.h"
#include "shell/DeclaredLists.h"
#include "shell/ListUtils.h"
#include "shell/PromptedCommands.h"
#include "shell/WindowProcs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using Planning::BoardIconOf;
using Planning::BoardSelection;

PlanningsFabStockFrame::PlanningsFabStockFrame(FrmPlanningsHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    for (QTreeWidget* list : {LstProduitFabStock, LstFabStock}) Planning::KeepRowsShown(list, 6);
    connect(BtnFabStock, &QPushButton::clicked, this, &PlanningsFabStockFrame::BtnFabStock_Click);
    connect(BtnEnleverFabStock, &QPushButton::clicked, this, &PlanningsFabStockFrame::BtnEnleverFabStock_Click);
    connect(LstProduitFabStock, &QTreeWidget::itemClicked, this, &PlanningsFabStockFrame::LstProduitFabStock_ItemClick);
    connect(LstFabStock, &QTreeWidget::itemDoubleClicked, this, &PlanningsFabStockFrame::LstFabStock_DblClick);
    connect(LstProduitFabStock->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { m_host.LstDate_ColumnClick(LstProduitFabStock, c); });
    // Only the upper list has its header clicks wired to the host's sort, so the headers of this
    // one do not react at all.
    LstFabStock->header()->setSectionsClickable(false);
}

void PlanningsFabStockFrame::load() {
    CmbSiloDest->clear();
    for (const QString& s : KorvaneData::GetList(QStringLiteral("Silos attente")))
        if (!s.isEmpty()) CmbSiloDest->addItem(s);
    // Qt selects the first item added to an empty combo box, so the choice is cleared explicitly;
    // otherwise a silo nobody picked would look chosen.
    CmbSiloDest->setCurrentIndex(-1);
}

void PlanningsFabStockFrame::list(qint32 depot, qint32 limite) {
    Planning::FillBoardList(LstProduitFabStock, Planning::ListerProduitFabStock(depot, limite), Planning::BoardRefill::SelectShow, {3});
    Planning::FillBoardList(LstFabStock, Planning::ListerFabStock(depot), Planning::BoardRefill::Reselect, {3, 4, 5});
}

// A line can be put in stock only when the icons of columns 5 and 6 are both Done. The silo box is
// then prefilled from the line; with one icon missing, or no selection, it is emptied and the
// button goes off.
void PlanningsFabStockFrame::LstProduitFabStock_ItemClick() {
    Trap("FrmPlannings.LstProduitFabStock_ItemClick", Report, {}, [&] {
        QTreeWidgetItem* it = BoardSelection(LstProduitFabStock);
        if (it && BoardIconOf(it, 5) == Planning::BoardIcon::Done && BoardIconOf(it, 6) == Planning::BoardIcon::Done) {
            BtnFabStock->setEnabled(true);
            CmbSiloDest->setEditText(Planning::SiloLivraison(KorvaneFunctions::CLng(it->text(0))));
        } else {
            BtnFabStock->setEnabled(false);
            CmbSiloDest->setEditText(QString());
        }
    });
}

void PlanningsFabStockFrame::BtnFabStock_Click() {
    Trap("FrmPlannings.BtnFabStock_Click", Report, {}, [&] {
        QTreeWidgetItem* it = BoardSelection(LstProduitFabStock);
        if (!it) return;
        // The conditions of the click are tested again on the current selection. If they no longer
        // hold, nothing is put in stock, but the controls are still reset and the lists refilled.
        if (BoardIconOf(it, 5) == Planning::BoardIcon::Done && BoardIconOf(it, 6) == Planning::BoardIcon::Done && KorvaneFunctions::IsNumeric(it->text(0)))
            Planning::MettreEnStock(KorvaneFunctions::CLng(it->text(0)), CmbSiloDest->currentText());
        // Reset only after currentText has been passed on, since emptying the box first would lose
        // the chosen silo.
        BtnFabStock->setEnabled(false);
        CmbSiloDest->setEditText(QString());
        m_host.Lister();
    });
}

void PlanningsFabStockFrame::BtnEnleverFabStock_Click() {
    Trap("FrmPlannings.BtnEnleverFabStock_Click", Report, {}, [&] {
        if (!BoardSelection(LstFabStock)) return;
        if (KorvaneFunctions::MsgBox(QStringLiteral("Supprimer la ou les fabrications sélectionnées de la liste ? Leur stock restant sera mis à 0."),
                       KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Supprimer du stock"), 1) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        QList<std::pair<qint32, qint64>> restants;
        // Each selected row gives a pair: the batch number of column 0 and the whole number kept
        // in that cell's tag, which reads as 0 when the tag holds no number. The rows are read
        // after the confirmation and before the refill.
        for (int i = 0; i < LstFabStock->topLevelItemCount(); ++i)
            if (const QTreeWidgetItem* it = LstFabStock->topLevelItem(i); it->isSelected())
                restants.append({KorvaneFunctions::CLng(it->text(0)), it->data(0, KorvaneMain::TagRole).toLongLong()});
        const int n = Planning::EnleverDuStock(restants);
        m_host.Lister();
        KorvaneFunctions::StatusText(Planning::MessageEnleves(n), KorvaneFunctions::IconOK, Planning::BoardStatusMs);
    });
}

void PlanningsFabStockFrame::LstFabStock_DblClick() {
    Trap("FrmPlannings.LstFabStock_DblClick", Report, {}, [&] {
        if (QTreeWidgetItem* it = BoardSelection(LstFabStock)) KorvaneMain::ModifFabrication(KorvaneFunctions::CLng(it->text(0)));
    });
}
