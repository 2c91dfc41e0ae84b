/*
 * Answers how much raw material was ordered over a period, for one depot or all of them. The user
 * picks either a raw material or a cereal; the two radio buttons enable one combo and disable the
 * other. BtnOK_Click checks the criteria, makes sure the period has order lines, then either hands
 * those lines to the printing service or shows totals in a message box. The raw-material list
 * depends on the depot and is rebuilt by CmbDepot_Change, whose connection must exist before
 * Form_Load selects the first depot.
 */
#include "stock/FrmMPStats.h"

#include "stock/MPStats.h"
#include "stock/StockHandOvers.h"

#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"

#include "data/AppData.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/UiServices.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Serves both as the first entry of CmbMP and as the text BtnOK_Click compares with, so the two
// cannot drift apart.
const QString Toutes = QStringLiteral("[Toutes]");

QString dayLabel(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Kilograms as every window writes them.
QString kg(qint64 q) {
    // A double holds whole numbers exactly up to 2^53, so the cast loses nothing below that.
    return KorvaneFunctions::Format(double(q), "##,##0");
}

// Takes the outcome of a print request. False covers both a service that is not installed and one
// that did not do the job, as callers pass "reports && ...".
void setUnavailable(bool fait) {
    if (!fait) KorvaneMain::FonctionNonDispo();
}

}  // namespace

// Builds the window, connects it and loads it, in that order: Form_Load counts on the connections.
FrmMPStats::FrmMPStats(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMPStats"));
    setWindowTitle(QStringLiteral("Statistiques matières premières"));
    setAttribute(Qt::WA_DeleteOnClose);

    CmbDepot = KorvaneMain::Named(new CtlListe(this), "CmbDepot");
    auto* frameMP = KorvaneMain::Named(new QGroupBox(QStringLiteral("Matière première"), this), "FrameMP");
    // Both radio buttons have the frame as parent, which is what makes them exclusive.
    OptMP = KorvaneMain::Named(new QRadioButton(QStringLiteral("M&P : "), frameMP), "OptMP");
    CmbMP = KorvaneMain::Named(new QComboBox(frameMP), "CmbMP");
    OptEchange = KorvaneMain::Named(new QRadioButton(QStringLiteral("&Céréale :"), frameMP), "OptEchange");
    CmbEchange = KorvaneMain::Named(new QComboBox(frameMP), "CmbEchange");
    ChkDetail = KorvaneMain::Named(new QCheckBox(QStringLiteral("A&fficher détail"), frameMP), "ChkDetail");
    // Names can be typed as well as picked, so BtnOK_Click has to look them up and refuse unknown
    // ones.
    for (QComboBox* c : {CmbMP, CmbEchange}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(220);
    }
    auto* framePeriode = KorvaneMain::Named(new QGroupBox(QStringLiteral("Période : sélectionner un intervalle de dates"), this), "FramePeriode");
    framePeriode->setToolTip(QStringLiteral("Maintenir le clic gauche pour sélectionner une période"));
    MvwDebut = KorvaneMain::Named(new QCalendarWidget(framePeriode), "MvwDebut");
    MvwFin = KorvaneMain::Named(new QCalendarWidget(framePeriode), "MvwFin");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");

    auto* depot = new QHBoxLayout;
    auto* lblDepot = KorvaneMain::Named(new QLabel(QStringLiteral("Dépô&t :"), this), "LblDepot");
    lblDepot->setBuddy(CmbDepot);
    depot->addWidget(lblDepot);
    depot->addWidget(CmbDepot, 1);
    auto* mp = new QGridLayout(frameMP);
    mp->addWidget(OptMP, 0, 0);
    mp->addWidget(CmbMP, 0, 1);
    mp->addWidget(OptEchange, 1, 0);
    mp->addWidget(CmbEchange, 1, 1);
    mp->addWidget(ChkDetail, 2, 1);
    auto* periode = new QHBoxLayout(framePeriode);
    periode->addWidget(MvwDebut);
    periode->addWidget(MvwFin);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    auto* v = new QVBoxLayout(this);
    v->addLayout(depot);
    v->addWidget(frameMP);
    v->addWidget(framePeriode);
    v->addLayout(boutons);

    // Form_Load does not fill CmbMP itself; it counts on the depot's Change signal for that, so
    // this line must stay before it.
    connect(CmbDepot, &CtlListe::Change, this, &FrmMPStats::CmbDepot_Change);
    // clicked reacts to the user only, not to setChecked, hence the direct call to OptMP_Click in
    // Form_Load.
    connect(OptMP, &QRadioButton::clicked, this, &FrmMPStats::OptMP_Click);
    connect(OptEchange, &QRadioButton::clicked, this, &FrmMPStats::OptEchange_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmMPStats::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmMPStats::BtnFermer_Click);
    Form_Load();
}

// Proposes the current month, the default depot and the raw-material choice.
void FrmMPStats::Form_Load() {
    Trap("FrmMPStats.Form_Load", Report, {}, [&] {
        const QDate today = KorvaneFunctions::SysClock().today();
        const QDate premier(today.year(), today.month(), 1);
        MvwDebut->setSelectedDate(premier);
        // First of the next month less one day gives the last day for any month length: 01/02/2024
        // leads to 01/03/2024, then 29/02/2024.
        MvwFin->setSelectedDate(premier.addMonths(1).addDays(-1));
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        // Id "0" stands for all depots; it passes unchanged as the number 0 into the raw-material
        // list and the order search.
        CmbDepot->AddItemOnTop(QStringLiteral("0"), QStringLiteral("[tous]"));
        CmbDepot->SetID(QString::number(KorvaneData::GetDepotDefaultID()));
        ShellDb::FillCombo(CmbEchange, KorvaneData::GetEchangeMPList());
        OptMP->setChecked(true);
        OptMP_Click();
        CmbMP->setCurrentIndex(0);
        // With an empty list the index is -1, no selection, and the cereal check in BtnOK_Click
        // then refuses the blank text.
        CmbEchange->setCurrentIndex(CmbEchange->count() > 0 ? 0 : -1);
        KorvaneMain::InitForm(this);
    });
}

// Rebuilds the raw materials for the chosen depot. A name picked earlier is dropped and "[Toutes]"
// selected, as the name may not exist in the new depot.
void FrmMPStats::CmbDepot_Change() {
    Trap("FrmMPStats.CmbDepot_Change", Report, {}, [&] {
        CmbMP->clear();
        CmbMP->addItem(Toutes);
        ShellDb::FillCombo(CmbMP, KorvaneData::GetMPList(false, CmbDepot->GetID().toInt()), false);
        CmbMP->setCurrentIndex(0);
    });
}

// The combo is enabled before it gets the focus, since a disabled widget cannot take it.
// processEvents lets waiting events run first, so other handlers may run inside this one.
void FrmMPStats::OptMP_Click() {
    KorvaneMain::EnableField(CmbMP);
    KorvaneMain::DisableField(CmbEchange);
    QApplication::processEvents();
    CmbMP->setFocus();
}

// The mirror of OptMP_Click: exactly one of the two combos is left enabled.
void FrmMPStats::OptEchange_Click() {
    KorvaneMain::EnableField(CmbEchange);
    KorvaneMain::DisableField(CmbMP);
    QApplication::processEvents();
    CmbEchange->setFocus();
}

// Leads to one of four results: a detailed cereal list, the cereal totals, the list of all raw
// materials, or the total of one raw material.
void FrmMPStats::BtnOK_Click() {
    Trap("FrmMPStats.BtnOK_Click", Report, {}, [&] {
        const QDate debut = MvwDebut->selectedDate(), fin = MvwFin->selectedDate();
        // Equal dates pass, so a single day is a valid period.
        if (fin < debut) return KorvaneMain::ErreurInvalide(MvwFin, QStringLiteral("La date de fin"));
        if (OptEchange->isChecked() && CmbEchange->currentText().trimmed().isEmpty())
            return KorvaneMain::Erreur(CmbEchange, QStringLiteral("Matière première"));
        if (OptMP->isChecked() && CmbMP->currentText().trimmed().isEmpty())
            return KorvaneMain::Erreur(CmbMP, QStringLiteral("Matière première"));
        const Stock::PeriodeCommandes periode{debut, fin, CmbDepot->GetID().toInt()};
        // The search knows only dates and depot. A raw material without orders thus gets past this
        // test when others were ordered, and its total is still shown.
        const QList<qint32> lignes = Stock::LignesCommandesPeriode(periode);
        if (lignes.isEmpty())
            return KorvaneFunctions::StatusText(QStringLiteral("Impossible de trouver des commandes avec ces critères"),
                                           KorvaneFunctions::IconError2, 5000);
        // May be null, so both uses test it first.
        Stock::RawMaterialStatsPrinting* reports = Stock::services::rawMaterialStatsPrint.get();
        // Closes the bracket opened by the titles: "Liste des commandes de matières premières ["
        // becomes "... [ du 01/03/2024 au 31/03/2024 ]".
        const QString periodeTexte = QStringLiteral(" du ") + dayLabel(debut) + QStringLiteral(" au ") + dayLabel(fin) + QStringLiteral(" ]");
        if (OptEchange->isChecked()) {
            const QString cereale = CmbEchange->currentText();
            // An id of 0 means the typed name matches no cereal.
            const qint32 idechangemp = KorvaneData::GetEchangeMPID(cereale);
            if (idechangemp == 0) return KorvaneMain::ErreurInvalide(CmbEchange, QStringLiteral("Le nom de la céréale"));
            // The detail box matters only for a cereal; the raw-material branch does not read it.
            if (ChkDetail->isChecked())
                return setUnavailable(reports && reports->ImprimerListeEchanges(
                                                    QStringLiteral("A"),
                                                    QStringLiteral("Liste des produits commandés [") + periodeTexte +
                                                        QStringLiteral(" + échange ") + cereale,
                                                    lignes, true, idechangemp));
            const Stock::QuantitesCereale q = Stock::QuantitesCerealeCommandee(periode, idechangemp);
            KorvaneFunctions::MsgBox(QStringLiteral("Quantité utilisée en commande : ") + kg(q.commandee) +
                           QStringLiteral(" kg\n\nQuantité en échange : ") + kg(q.echange) +
                           QStringLiteral(" kg\n\nQuantité sans échange : ") + kg(q.sansEchange) +
                           QStringLiteral(" kg"),
                       KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, cereale);
            return;
        }
        const QString nom = CmbMP->currentText();
        // Tested before the id lookup, because "[Toutes]" is a choice and not the name of a raw
        // material.
        if (nom == Toutes)
            return setUnavailable(reports && reports->ImprimerListeMP(
                                                QStringLiteral("A"),
                                                QStringLiteral("Liste des commandes de matières premières [") + periodeTexte, lignes));
        const qint32 idmp = KorvaneData::GetMPID(nom);
        if (idmp == 0) return KorvaneMain::ErreurInvalide(CmbMP, QStringLiteral("Le nom de la matière première"));
        KorvaneFunctions::MsgBox(QStringLiteral("Quantité utilisée en commande : ") +
                       kg(Stock::QuantiteCommandeeMP(periode, idmp)) + QStringLiteral(" kg"),
                   KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, nom);
    });
}

// Closes what FormFrame returns for this window, not the widget directly.
void FrmMPStats::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}
