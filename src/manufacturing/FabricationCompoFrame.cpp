/*
 * Holds the batch's composition directly in the rows of LstCompo, with no separate model behind
 * them. Rows() copies the rows into a CompoListe and Show() rebuilds them from one, so work on the
 * whole list goes out through the first and back through the second. Single lines are edited in
 * place on their tree item. Show() destroys the existing items, so a row pointer taken before it
 * must not be used afterwards. Calc() refreshes the total from the rows and has to be called after
 * they change.
 */
#include "manufacturing/FabricationCompoFrame.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "data/SqlRunner.h"
#include "manufacturing/BatchRecord.h"
#include "manufacturing/FrmFabricationHost.h"
#include "manufacturing/FrmFabricationMP.h"
#include "manufacturing/OrderLineComposition.h"
#include "shell/DeclaredLists.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"

using KorvaneFunctions::DebugFab;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using namespace Manufacturing;

namespace {

// The composition's columns after the cell.
constexpr int ColPesee = 4;
// These positions follow the order of `autres` in Rows() and Show(); a column moved here must move
// there too.
constexpr int ColID = 5;
constexpr int ColStock = 6;
constexpr int ColSource = 7;

}  // namespace

FabricationCompoFrame::FabricationCompoFrame(FrmFabricationHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    connect(BtnAjoutCompo, &QPushButton::clicked, this, &FabricationCompoFrame::BtnAjoutCompo_Click);
    connect(BtnSupprCompo, &QPushButton::clicked, this, &FabricationCompoFrame::BtnSupprCompo_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &FabricationCompoFrame::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &FabricationCompoFrame::BtnMoins_Click);
    connect(LstCompo, &QTreeWidget::itemDoubleClicked, this, &FabricationCompoFrame::LstCompo_DblClick);
}

void FabricationCompoFrame::ShowDebugColumns(bool debug) {
    LstCompo->setColumnHidden(ColID, !debug);
    LstCompo->setColumnHidden(ColSource, !debug);
    // Hidden even in debugging, yet still filled: the double-click reads it to know whether the
    // line's stock was done.
    LstCompo->setColumnHidden(ColStock, true);
    if (debug) {
        LstCompo->setColumnWidth(ColID, 80);
        LstCompo->setColumnWidth(ColSource, 50);
    }
}

CompoListe FabricationCompoFrame::Rows() const {
    CompoListe c{8, {}};
    for (int i = 0; i < LstCompo->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = LstCompo->topLevelItem(i);
        // The tag sits on column 0 only and travels with the line; without it, a Rows() and Show()
        // round trip would lose it.
        c.lignes.append(CompoLigne{r->text(0), r->data(0, KorvaneMain::TagRole).toString(), r->text(1), r->text(2), r->text(3),
                                   {r->text(ColPesee), r->text(ColID), r->text(ColStock), r->text(ColSource)}, false});
    }
    return c;
}

void FabricationCompoFrame::Show(const CompoListe& c) {
    LstCompo->clear();
    for (const CompoLigne& l : c.lignes) {
        QStringList cells{l.nom, l.pourcent, l.quantite, l.cellule};
        // Pads to eight cells: with two entries in `autres`, columns 4 and 5 are filled and 6 and
        // 7 are empty.
        for (int i = 0; i < 4; ++i) cells << (i < l.autres.size() ? l.autres.at(i) : QString());
        auto* r = new QTreeWidgetItem(LstCompo, cells);
        r->setData(0, KorvaneMain::TagRole, l.tag);
        for (int col : {1, 2, ColPesee}) r->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Replaces the lines listed, including any edited by hand, and leaves the total label alone until
// Calc() runs.
void FabricationCompoFrame::Compose(const FormuleListe& f, qint32 quantite) {
    CompoListe c{8, {}};
    MakeCompoList(f, c, quantite, ChkRegrouperMP->isChecked(), nullptr);
    if (ChkALFin->isChecked()) VerifAL(c);
    Show(c);
}

void FabricationCompoFrame::Calc() {
    const TotalCompo t = CalcTotal(Rows());
    LabelPourcent->setText(t.texte);
    QPalette p = LabelPourcent->palette();
    // Black is set explicitly, otherwise the label would stay red once the total is right again.
    p.setColor(QPalette::WindowText, t.rouge ? QColor(255, 0, 0) : QColor(0, 0, 0));
    LabelPourcent->setPalette(p);
}

void FabricationCompoFrame::BtnAjoutCompo_Click() {
    Trap("FrmFabrication.BtnAjoutCompo_Click", Report, {}, [&] {
        if (!m_host.QuantityIsValid()) return;
        // The row exists before the dialog opens because ModifMPF edits a tree item, not a value.
        auto* r = new QTreeWidgetItem(LstCompo, {QString(), QStringLiteral("0"), QStringLiteral("0"), QString(), QString(), QString(), QString(), QString()});
        LstCompo->setCurrentItem(r);
        Manufacturing::ModifMPF(m_host.Locked(), m_host.BatchQuantity(), r);
        // A name still empty means no raw material was chosen, so the provisional row is taken out
        // again.
        if (r->text(0).isEmpty()) delete r;
        CompoListe c = Rows();
        // Applied here whatever ChkALFin says, unlike in Compose().
        VerifAL(c);
        Show(c);
        m_host.ActiverControles();
        Calc();
    });
}

void FabricationCompoFrame::LstCompo_DblClick() {
    Trap("FrmFabrication.LstCompo_DblClick", Report, {}, [&] {
        QTreeWidgetItem* r = LstCompo->currentItem();
        if (LstCompo->topLevelItemCount() == 0 || !r) return;
        // A number in the stock column marks a line whose stock operation is done: editing it is
        // refused with a beep, except in debugging.
        if (KorvaneFunctions::IsNumeric(r->text(ColStock)) && !DebugFab) {
            KorvaneFunctions::DoBeep();
            KorvaneFunctions::StatusText(QStringLiteral("Le stock de ce composant a déjà été effectué !"), 6, 5000);
        } else {
            Manufacturing::ModifMPF(m_host.Locked(), m_host.BatchQuantity(), r);
        }
        Calc();
    });
}

void FabricationCompoFrame::BtnSupprCompo_Click() {
    Trap("FrmFabrication.BtnSupprCompo_Click", Report, {}, [&] {
        if (LstCompo->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* r = LstCompo->currentItem();
        if (!r) return;
        // A stored line of a locked batch goes at once; a line never saved has nothing to delete.
        if (m_host.Locked() && DebugFab && KorvaneFunctions::IsNumeric(r->text(ColID)))
            Manufacturing::SupprimerLigneFab(m_host.BatchNumber(), KorvaneFunctions::CLng(r->text(ColID)), r->text(ColPesee), r->text(ColStock));
        // Deleting the item also removes it from the tree. It comes after the database deletion,
        // so an exception there leaves the line listed.
        delete r;
        Calc();
    });
}

void FabricationCompoFrame::BtnPlus_Click() {
    Trap("FrmFabrication.BtnPlus_Click", Report, {}, [&] {
        if (LstCompo->topLevelItemCount() == 0) return;
        QTreeWidgetItem* r = LstCompo->currentItem();
        const int i = r ? LstCompo->indexOfTopLevelItem(r) : -1;
        // Covers both no current row (-1) and the first row (0), which has nothing above it.
        if (i <= 0) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* dessus = LstCompo->topLevelItem(i - 1);
        KorvaneMain::SwapListItems(r, dessus);
        // The rows trade contents, so the selection moves up to stay with the line, and repeated
        // clicks keep raising it.
        LstCompo->setCurrentItem(dessus);
    });
}

void FabricationCompoFrame::BtnMoins_Click() {
    Trap("FrmFabrication.BtnMoins_Click", Report, {}, [&] {
        QTreeWidgetItem* r = LstCompo->currentItem();
        const int i = r ? LstCompo->indexOfTopLevelItem(r) : -1;
        // With three lines, indexes 0 and 1 can go down and 2 beeps.
        if (LstCompo->topLevelItemCount() == 0 || i < 0 || i >= LstCompo->topLevelItemCount() - 1) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* dessous = LstCompo->topLevelItem(i + 1);
        KorvaneMain::SwapListItems(r, dessous);
        LstCompo->setCurrentItem(dessous);
    });
}
