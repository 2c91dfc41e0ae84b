/*
 * Runs the order statistics window, from its first filling to the print request. The end date
 * drives the period: the start date is derived from it and stays locked, and both go out as month
 * texts when OK is pressed. The list of representatives counts only while the all box is unticked.
 * The layout is left to the service in the orderStatsPrint slot, and the user is told when there
 * is none or it answers no.
 */
#include "orders/FrmCommandeStats.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "orders/OrderHandOvers.h"
#include "orders/OrderStatsCriteria.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QKeyEvent>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmCommandeStats::FrmCommandeStats(QWidget* parent) : QWidget(parent) {
    setupUi(this);

    connect(DtpFin, &QDateEdit::dateChanged, this, &FrmCommandeStats::DtpFin_Change);
    // setChecked does not emit clicked, so ticking the box in Form_Load does not run
    // ChkTous_Click.
    connect(ChkTous, &QCheckBox::clicked, this, &FrmCommandeStats::ChkTous_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmCommandeStats::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmCommandeStats::BtnFermer_Click);
    Form_Load();
}

void FrmCommandeStats::Form_Load() {
    Trap("FrmCommandeStats.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        const QDate today = KorvaneFunctions::SysClock().today();
        {
            // Without the blocker the new date would run DtpFin_Change. The start date is set
            // explicitly below instead, which also covers an end date already at today, for which
            // Qt emits no dateChanged.
            const QSignalBlocker bloque(DtpFin);
            DtpFin->setDate(today);
        }
        DtpDebut->setDate(Orders::DebutStatsCommandes(today));
        KorvaneMain::DisableDate(DtpDebut);
        ChkTous->setChecked(true);
        LstCommerciaux->clear();
        ShellDb::FillCombo(LstCommerciaux, KorvaneData::GetCommercialList());
    });
}

void FrmCommandeStats::DtpFin_Change() {
    DtpDebut->setDate(Orders::DebutStatsCommandes(DtpFin->date()));
}

void FrmCommandeStats::ChkTous_Click() {
    Trap("FrmCommandeStats.ChkTous_Click", Report, {}, [&] {
        if (ChkTous->isChecked()) KorvaneMain::DisableField(LstCommerciaux);
        else KorvaneMain::EnableField(LstCommerciaux);
    });
}

void FrmCommandeStats::BtnOK_Click() {
    Trap("FrmCommandeStats.BtnOK_Click", Report, {}, [&] {
        QString choisis;
        // With the box ticked, choisis stays empty and the flag alone stands for everyone;
        // unticked, an empty selection is refused before anything is sent.
        if (!ChkTous->isChecked()) {
            QStringList noms;
            for (int i = 0; i < LstCommerciaux->count(); ++i)
                if (LstCommerciaux->item(i)->isSelected()) noms << LstCommerciaux->item(i)->text();
            if (noms.isEmpty()) return KorvaneMain::ErreurInvalide(LstCommerciaux, QStringLiteral("La liste des commerciaux"));
            choisis = Orders::CommerciauxChoisis(noms);
        }
        const QString debut = KorvaneData::DateToStr(DtpDebut->date().startOfDay(), 6);
        const QString fin = KorvaneData::DateToStr(DtpFin->date().startOfDay(), 6);
        Orders::OrderStatsPrinting* stats = Orders::services::orderStatsPrint.get();
        // An empty slot and a service answering no end in the same message; the null test has to
        // come first.
        if (!stats || !stats->ImprimerStatsCommandes(QStringLiteral("A"), debut, fin, ChkTous->isChecked(), ChkDetail->isChecked(),
                                                     choisis, QString()))
            KorvaneMain::FonctionNonDispo();
    });
}

void FrmCommandeStats::BtnFermer_Click() { KorvaneMain::FormFrame(this)->close(); }

void FrmCommandeStats::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return BtnFermer_Click();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return BtnOK_Click();
    QWidget::keyPressEvent(event);
}

namespace Orders {

void InstallOrderStatsWindow() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmCommandeStats"), [] { return new FrmCommandeStats; });
}

}  // namespace Orders
