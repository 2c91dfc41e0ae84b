/*
 * Collects the criteria of the contract statistics and passes them to the clientReports service.
 * The end date drives the period: each change of DtpFin recomputes DtpDebut through
 * DebutStatsContrats. OK turns the selected names into ids and calls ImprimerStatsContrats without
 * closing the window, so the criteria can be changed and printed again.
 */
#include "clients/FrmStatsContrat.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "clients/ClientPanel.h"
#include "clients/ClientServices.h"
#include "clients/FrmCompte.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "shell/CtlDate.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmStatsContrat::FrmStatsContrat(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmStatsContrat"));
    setWindowTitle(QStringLiteral("Statistiques sur les contrats"));
    // Closing destroys the widget: it has to be created with new, and no pointer to it may be used
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    DtpDebut = KorvaneMain::Named(new KorvaneMain::CtlDate(this, KorvaneMain::CtlDate::DateOnly), "DtpDebut");
    DtpFin = KorvaneMain::Named(new KorvaneMain::CtlDate(this, KorvaneMain::CtlDate::DateOnly), "DtpFin");
    for (KorvaneMain::CtlDate* d : {DtpDebut, DtpFin}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    LstCommerciaux = KorvaneMain::Named(new QListWidget(this), "LstCommerciaux");
    // Each click toggles one row and keeps the others, so several representatives can be picked
    // without holding a key.
    LstCommerciaux->setSelectionMode(QAbstractItemView::MultiSelection);
    ChkTous = KorvaneMain::Named(new QCheckBox(QStringLiteral("Tous"), this), "ChkTous");
    OptClientsFormules = KorvaneMain::Named(new QRadioButton(QStringLiteral("Clients + formules"), this), "OptClientsFormules");
    OptFormules = KorvaneMain::Named(new QRadioButton(QStringLiteral("Formules"), this), "OptFormules");
    ChkGrouper = KorvaneMain::Named(new QCheckBox(QStringLiteral("Grouper par commercial"), this), "ChkGrouper");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnOK->setDefault(true);

    auto* grille = new QGridLayout(this);
    grille->addWidget(new QLabel(QStringLiteral("De"), this), 0, 0);
    grille->addWidget(DtpDebut, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("à"), this), 0, 2);
    grille->addWidget(DtpFin, 0, 3);
    grille->addWidget(new QLabel(QStringLiteral("Commerciaux :"), this), 1, 0, 1, 2);
    grille->addWidget(ChkTous, 1, 3);
    grille->addWidget(LstCommerciaux, 2, 0, 1, 4);
    grille->addWidget(OptClientsFormules, 3, 0, 1, 2);
    grille->addWidget(OptFormules, 3, 2, 1, 2);
    grille->addWidget(ChkGrouper, 4, 0, 1, 4);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    grille->addLayout(boutons, 5, 0, 1, 4);

    // clicked, not toggled: checking the box from code with setChecked does not run the handler,
    // and such code would have to enable or disable the list itself.
    connect(ChkTous, &QCheckBox::clicked, this, &FrmStatsContrat::ChkTous_Click);
    connect(DtpFin, &QDateTimeEdit::dateChanged, this, &FrmStatsContrat::DtpFin_Change);
    connect(BtnOK, &QPushButton::clicked, this, &FrmStatsContrat::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmStatsContrat::BtnFermer_Click);
    Form_Load();
}

void FrmStatsContrat::Form_Load() {
    Trap("FrmStatsContrat.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        const QDate today = KorvaneFunctions::SysClock().today();
        // DtpFin goes first because its change handler writes DtpDebut; the next line then puts
        // today there. On 15 March the period shown is 15 March to 15 August, six calendar months
        // counting both ends. addMonths falls back to the last day of a shorter month: 30
        // September gives the end of February.
        DtpFin->setDate(today.addMonths(5));
        DtpDebut->setDate(today);
        KorvaneMain::DisableDate(DtpDebut);
        // The list holds names only; BtnOK_Click looks the ids up again when it needs them.
        ShellDb::FillCombo(LstCommerciaux, KorvaneData::GetCommercialList());
        OptClientsFormules->setChecked(true);
        ChkGrouper->setChecked(true);
    });
}

void FrmStatsContrat::ChkTous_Click() {
    Trap("FrmStatsContrat.ChkTous_Click", Report, {}, [&] {
        if (ChkTous->isChecked()) KorvaneMain::DisableField(LstCommerciaux);
        else KorvaneMain::EnableField(LstCommerciaux);
    });
}

void FrmStatsContrat::DtpFin_Change() {
    Trap("FrmStatsContrat.DtpFin_Change", Report, {}, [&] {
        // The start follows the end at each change, whether the user or Form_Load made it.
        DtpDebut->setDate(Clients::DebutStatsContrats(DtpFin->dateTime()).date());
    });
}

void FrmStatsContrat::BtnOK_Click() {
    Trap("FrmStatsContrat.BtnOK_Click", Report, {}, [&] {
        QStringList ids;
        if (!ChkTous->isChecked()) {
            // Builds a list of ids such as 3,7. A name that is no longer in the table gives 0, as
            // GetCommercialID does for an unknown name.
            for (int i = 0; i < LstCommerciaux->count(); ++i)
                if (LstCommerciaux->item(i)->isSelected())
                    ids << QString::number(KorvaneData::GetCommercialID(LstCommerciaux->item(i)->text()));
            // Without "Tous" at least one name is required, so an empty id list reaches the report
            // only together with the flag that means everyone.
            if (ids.isEmpty()) return KorvaneMain::ErreurInvalide(LstCommerciaux, QStringLiteral("La liste des commerciaux"));
        }
        Clients::ClientReports* r = Clients::services::clientReports.get();
        if (!r || !r->Available()) return Clients::ClientFonctionNonDispo();
        // With "Tous" checked ids stays empty and the flag stands for the whole list. The layout
        // goes as a number: 2 for clients with formulas, 1 for formulas alone.
        r->ImprimerStatsContrats(QStringLiteral("A"), KorvaneData::DateToStr(DtpDebut->dateTime(), 6),
                                 KorvaneData::DateToStr(DtpFin->dateTime(), 6), ChkTous->isChecked(),
                                 OptClientsFormules->isChecked() ? 2 : 1, ChkGrouper->isChecked(), ids.join(QLatin1Char(',')));
    });
}

void FrmStatsContrat::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}

void FrmStatsContrat::keyPressEvent(QKeyEvent* e) {
    // A plain QWidget, unlike a QDialog, does not close on Escape. Going through the button keeps
    // a single way out.
    if (e->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(e);
}

void FrmStatsContrat::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    AjusterCadre(this, m_cadre);
}
