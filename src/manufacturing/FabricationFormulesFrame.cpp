/*
 * Edits the list of formulas a batch is made from, each with its share in percent. As with the
 * composition, the rows are the data: Rows() reads them out and Show() rebuilds them. Adding or
 * removing a formula ends with the host's FormulesChanged(), whereas Show() does not notify it, so
 * a caller that fills the list must see to what follows. An event filter on the two entry boxes
 * keeps track of when Enter adds a formula.
 */
#include "manufacturing/FabricationFormulesFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "manufacturing/BatchRecord.h"
#include "manufacturing/OrderLineComposition.h"
#include "manufacturing/FrmFabricationHost.h"
#include "shell/DeclaredLists.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"

#include <QApplication>
#include <QEvent>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using namespace KorvaneData;
using namespace Manufacturing;

FabricationFormulesFrame::FabricationFormulesFrame(FrmFabricationHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    connect(BtnAjoutFormule, &QPushButton::clicked, this, &FabricationFormulesFrame::BtnAjoutFormule_Click);
    connect(BtnSupprFormule, &QPushButton::clicked, this, &FabricationFormulesFrame::BtnSupprFormule_Click);
    // The casts give the list one element type, which the loop needs for two different widget
    // classes.
    for (QWidget* w : {static_cast<QWidget*>(CmbFormule), static_cast<QWidget*>(TxtPourcent)}) w->installEventFilter(this);
}

bool FabricationFormulesFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CmbFormule || watched == TxtPourcent) {
        if (event->type() == QEvent::FocusIn) {
            m_enterAddsFormula = true;
            KorvaneMain::SelectAllText(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::FocusOut) {
            // From the formula to its share Enter still adds the formula.
            const QWidget* vers = QApplication::focusWidget();
            // Moving the other way, from share to formula, clears the flag, and the FocusIn that
            // follows sets it again.
            if (!(watched == CmbFormule && vers == TxtPourcent)) m_enterAddsFormula = false;
        }
    }
    // The event is only observed, never swallowed, so the boxes keep their normal focus behaviour.
    return QWidget::eventFilter(watched, event);
}

FormuleListe FabricationFormulesFrame::Rows() const {
    FormuleListe f{2, {}};
    for (int i = 0; i < LstFormules->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = LstFormules->topLevelItem(i);
        f.lignes.append(FormuleLigne{r->text(0), r->data(0, KorvaneMain::TagRole).toString(), r->text(1), {}, {}});
    }
    return f;
}

void FabricationFormulesFrame::Show(const FormuleListe& f) {
    LstFormules->clear();
    for (const FormuleLigne& l : f.lignes) {
        auto* r = new QTreeWidgetItem(LstFormules, {l.nom, l.pourcent});
        r->setData(0, KorvaneMain::TagRole, l.tag);
        r->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void FabricationFormulesFrame::BtnAjoutFormule_Click() {
    Trap("FrmFabrication.BtnAjoutFormule_Click", Report, {CmbFormule->currentText(), TxtPourcent->text()}, [&] {
        if (!m_host.QuantityIsValid()) return;
        // The share is checked before the formula, and both before a row is created, so a refused
        // entry leaves the list untouched.
        const std::optional<qint32> part = Manufacturing::PartFormuleFab(TxtPourcent->text());
        if (!part) return KorvaneMain::ErreurPerso(TxtPourcent, QStringLiteral("Le pourcentage accepte un nombre entier de 1 à 100."));
        // The name leads to the formula, then to its composition. The composition's number is what
        // the row's tag keeps; 0 is treated as an unknown formula.
        const qint32 version = GetFormuleCompoID(GetFormuleID(CmbFormule->currentText()));
        if (version == 0) return KorvaneMain::ErreurExistePas(CmbFormule, QStringLiteral("Cette formule"));
        auto* r = new QTreeWidgetItem(LstFormules, {CmbFormule->currentText(), QString::number(*part)});
        r->setData(0, KorvaneMain::TagRole, QString::number(version));
        r->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // Called once the row is complete, tag included, so that Rows() gives the new formula to
        // the host.
        m_host.FormulesChanged();
    });
}

void FabricationFormulesFrame::BtnSupprFormule_Click() {
    Trap("FrmFabrication.BtnSupprFormule_Click", Report, {}, [&] {
        if (LstFormules->topLevelItemCount() == 0) return;
        if (QTreeWidgetItem* r = LstFormules->currentItem()) delete r;
        // Reached even when no row was current and nothing was deleted.
        m_host.FormulesChanged();
    });
}
