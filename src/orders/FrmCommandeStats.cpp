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

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmCommandeStats::FrmCommandeStats(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCommandeStats"));
    setWindowTitle(QStringLiteral("Statistiques de commande"));
    Label1 = qv::Named(new QLabel(QStringLiteral("De"), this), "Label1");
    Label2 = qv::Named(new QLabel(QStringLiteral("à"), this), "Label2");
    Label3 = qv::Named(new QLabel(QStringLiteral("Commerciaux :"), this), "Label3");
    DtpDebut = qv::Named(new QDateEdit(this), "DtpDebut");
    DtpFin = qv::Named(new QDateEdit(this), "DtpFin");
    for (QDateEdit* d : {DtpDebut, DtpFin}) {
        d->setLocale(QLocale(QLocale::French, QLocale::France));
        d->setDisplayFormat(QStringLiteral("MMMM yyyy"));
    }
    LstCommerciaux = qv::Named(new QListWidget(this), "LstCommerciaux");
    LstCommerciaux->setSelectionMode(QAbstractItemView::MultiSelection);
    ChkTous = qv::Named(new QCheckBox(QStringLiteral("Tous"), this), "ChkTous");
    ChkDetail = qv::Named(new QCheckBox(QStringLiteral("Afficher le détail"), this), "ChkDetail");
    BtnOK = qv::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = qv::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnOK->setDefault(true);

    auto* grille = new QGridLayout(this);
    grille->addWidget(Label1, 0, 0);
    grille->addWidget(DtpDebut, 0, 1);
    grille->addWidget(Label2, 0, 2);
    grille->addWidget(DtpFin, 0, 3);
    grille->addWidget(Label3, 1, 0, 1, 2);
    grille->addWidget(ChkTous, 1, 3);
    grille->addWidget(LstCommerciaux, 2, 0, 1, 4);
    grille->addWidget(ChkDetail, 3, 0, 1, 4);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    grille->addLayout(boutons, 4, 0, 1, 4);
    resize(380, 320);

    connect(DtpFin, &QDateEdit::dateChanged, this, &FrmCommandeStats::DtpFin_Change);
    connect(ChkTous, &QCheckBox::clicked, this, &FrmCommandeStats::ChkTous_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmCommandeStats::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmCommandeStats::BtnFermer_Click);
    Form_Load();
}

void FrmCommandeStats::Form_Load() {
    Trap("FrmCommandeStats.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        const QDate today = qv::SysClock().today();
        {
            const QSignalBlocker bloque(DtpFin);
            DtpFin->setDate(today);
        }
        DtpDebut->setDate(KorvaneAppData::DebutStatsCommandes(today));
        KorvaneMain::DisableDate(DtpDebut);
        ChkTous->setChecked(true);
        LstCommerciaux->clear();
        KorvaneAppConfig::FillCombo(LstCommerciaux, KorvaneAppData::GetCommercialList());
    });
}

void FrmCommandeStats::DtpFin_Change() {
    DtpDebut->setDate(KorvaneAppData::DebutStatsCommandes(DtpFin->date()));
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
        if (!ChkTous->isChecked()) {
            QStringList noms;
            for (int i = 0; i < LstCommerciaux->count(); ++i)
                if (LstCommerciaux->item(i)->isSelected()) noms << LstCommerciaux->item(i)->text();
            if (noms.isEmpty()) return KorvaneMain::ErreurInvalide(LstCommerciaux, QStringLiteral("La liste des commerciaux"));
            choisis = KorvaneAppData::CommerciauxChoisis(noms);
        }
        const QString debut = KorvaneData::DateToStr(DtpDebut->date().startOfDay(), 6);
        const QString fin = KorvaneData::DateToStr(DtpFin->date().startOfDay(), 6);
        qv::OrderStatsPrinting* stats = qv::services::orderStatsPrint.get();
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

namespace KorvaneAppData {

void InstallOrderStatsWindow() {
    qv::CommandRegistry::addForm(QStringLiteral("FrmCommandeStats"), [] { return new FrmCommandeStats; });
}

}  // namespace KorvaneAppData
