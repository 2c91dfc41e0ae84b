/*
 * Collects a sales representative, a truck and either a month or a date range, then shows the
 * single total that Stock::QuantiteLivree returns for them. The constructor ends with Form_Load,
 * which fills both lists, sets the default dates and starts in month mode. The two option slots
 * keep only the chosen mode's pickers enabled, and BtnOK_Click reads that same choice to decide
 * which dates count.
 */
#include "stock/FrmStatsLivraison.h"

#include "stock/StatsLivraison.h"

#include "shelldb/CtlListe.h"
#include "shell/CtlDate.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmStatsLivraison::FrmStatsLivraison(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmStatsLivraison"));
    setWindowTitle(QStringLiteral("Statistiques livraisons"));
    // Qt destroys the widget once its closing is accepted, so a pointer kept to it must not be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* frameLivraison = KorvaneMain::Named(new QGroupBox(QStringLiteral("Livraison"), this), "FrameLivraison");
    CmbCommercial = KorvaneMain::Named(new CtlListe(frameLivraison), "CmbCommercial");
    CmbCamion = KorvaneMain::Named(new CtlListe(frameLivraison), "CmbCamion");
    auto* framePeriode = KorvaneMain::Named(new QGroupBox(QStringLiteral("Période"), this), "FramePeriode");
    // This button and OptPeriode must keep the same parent: that is what makes them exclusive
    // without a button group.
    OptMois = KorvaneMain::Named(new QRadioButton(QStringLiteral("Mois :"), framePeriode), "OptMois");
    DtpMois = KorvaneMain::Named(new KorvaneMain::CtlDate(framePeriode, KorvaneMain::CtlDate::DateOnly), "DtpMois");
    OptPeriode = KorvaneMain::Named(new QRadioButton(QStringLiteral("Du"), framePeriode), "OptPeriode");
    DtpDebut = KorvaneMain::Named(new KorvaneMain::CtlDate(framePeriode, KorvaneMain::CtlDate::DateOnly), "DtpDebut");
    DtpFin = KorvaneMain::Named(new KorvaneMain::CtlDate(framePeriode, KorvaneMain::CtlDate::DateOnly), "DtpFin");
    // The month picker also shows a full date; BtnOK_Click passes that day on unchanged and marks
    // it as standing for a month.
    for (KorvaneMain::CtlDate* d : {DtpMois, DtpDebut, DtpFin}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    ChkDetail = KorvaneMain::Named(new QCheckBox(QStringLiteral("A&fficher détail"), this), "ChkDetail");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");

    auto* livraison = new QGridLayout(frameLivraison);
    auto* lblClient = KorvaneMain::Named(new QLabel(QStringLiteral("Commercial :"), frameLivraison), "LblClient");
    auto* lblCamion = KorvaneMain::Named(new QLabel(QStringLiteral("Camion :"), frameLivraison), "LblCamion");
    livraison->addWidget(lblClient, 0, 0);
    livraison->addWidget(CmbCommercial, 0, 1);
    livraison->addWidget(lblCamion, 1, 0);
    livraison->addWidget(CmbCamion, 1, 1);
    auto* periode = new QGridLayout(framePeriode);
    periode->addWidget(OptMois, 0, 0);
    periode->addWidget(DtpMois, 0, 1);
    periode->addWidget(OptPeriode, 1, 0);
    periode->addWidget(DtpDebut, 1, 1);
    periode->addWidget(KorvaneMain::Named(new QLabel(QStringLiteral("au"), framePeriode), "LblAu"), 1, 2);
    periode->addWidget(DtpFin, 1, 3);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(ChkDetail);
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    auto* v = new QVBoxLayout(this);
    v->addWidget(frameLivraison);
    v->addWidget(framePeriode);
    v->addLayout(boutons);

    connect(OptMois, &QRadioButton::clicked, this, &FrmStatsLivraison::OptMois_Click);
    connect(OptPeriode, &QRadioButton::clicked, this, &FrmStatsLivraison::OptPeriode_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmStatsLivraison::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmStatsLivraison::BtnFermer_Click);
    // Needs the widgets above, since it fills the lists and moves the focus.
    Form_Load();
}

void FrmStatsLivraison::Form_Load() {
    Trap("FrmStatsLivraison.Form_Load", Report, {}, [&] {
        CmbCamion->SetList(QStringLiteral("camion"), QStringLiteral("idcamion"), QStringLiteral("nomcamion"));
        CmbCamion->SetID(QStringLiteral("1"));
        CmbCommercial->SetList(QStringLiteral("commercial"), QStringLiteral("idcommercial"), QStringLiteral("nomcommercial"));
        CmbCommercial->SetID(QStringLiteral("1"));
        // The clock is read once, so the three default dates agree even if midnight passes
        // meanwhile.
        const QDate today = KorvaneFunctions::SysClock().today();
        const QDate premier(today.year(), today.month(), 1);
        DtpMois->setDate(today);
        DtpDebut->setDate(premier);
        // Stepping to the next month's first day and back one finds the month's end whatever its
        // length: on 17/02/2024, premier is 01/02/2024, a month later is 01/03/2024, and the day
        // before is 29/02/2024. December works the same way, through 1 January.
        DtpFin->setDate(premier.addMonths(1).addDays(-1));
        OptMois->setChecked(true);
        // setChecked does not emit clicked, so the slot is called by hand to enable and disable
        // the pickers.
        OptMois_Click();
        KorvaneMain::InitForm(this);
    });
}

// The month picker is enabled before it gets the focus, because a disabled widget cannot take it.
void FrmStatsLivraison::OptMois_Click() {
    KorvaneMain::EnableDate(DtpMois);
    KorvaneMain::DisableDate(DtpDebut);
    KorvaneMain::DisableDate(DtpFin);
    // Pending events are handled here, so other slots may run before the focus moves. This also
    // happens during construction, through Form_Load.
    QApplication::processEvents();
    DtpMois->setFocus();
}

// The mirror of OptMois_Click: both ends of the range open, the month closes, and the focus goes
// to the start date.
void FrmStatsLivraison::OptPeriode_Click() {
    KorvaneMain::EnableDate(DtpDebut);
    KorvaneMain::EnableDate(DtpFin);
    KorvaneMain::DisableDate(DtpMois);
    QApplication::processEvents();
    DtpDebut->setFocus();
}

// Works inside Trap, so an error raised while reading the criteria or counting is handled there. A
// plain return from the lambda ends the click without a result box.
void FrmStatsLivraison::BtnOK_Click() {
    Trap("FrmStatsLivraison.BtnOK_Click", Report, {}, [&] {
        // Tested on OptPeriode, so month mode also applies if neither button is checked.
        const bool parMois = !OptPeriode->isChecked();
        // Only the pickers of the chosen mode are read: a date typed in the other counts for nothing.
        const QDate debut = parMois ? DtpMois->date() : DtpDebut->date();
        // In month mode both bounds are the same day. In period mode they may be equal, for a
        // single day, but 05/03 to 04/03 is refused with the error on the end date.
        const QDate fin = parMois ? debut : DtpFin->date();
        if (!parMois && debut > fin)
            return KorvaneMain::ErreurInvalide(DtpFin, QStringLiteral("La date de fin"));
        // The ids are tested as text before conversion, because toInt turns an empty text into 0,
        // which would pass for an id.
        const QString commercial = CmbCommercial->GetID(), camion = CmbCamion->GetID();
        // No entry chosen (no id 1 and none picked): nothing to count on.
        if (commercial.isEmpty() || camion.isEmpty())
            KorvaneFunctions::RaiseOutOfRange();
        const Stock::CriteresLivraison c{commercial.toInt(), camion.toInt(), parMois,
                                                  debut, fin};
        const qint32 total = Stock::QuantiteLivree(c);
        KorvaneFunctions::MsgBox(QStringLiteral("Clients de ") + CmbCommercial->GetDesc() + QStringLiteral("\nLivrés avec le camion ") +
                       CmbCamion->GetDesc() + QStringLiteral(" :\n\n") + KorvaneFunctions::Format(double(total), "##,##0") +
                       QStringLiteral(" kg"),
                   KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::OK);
    });
}

// Closes what FormFrame returns for this widget rather than the widget directly.
void FrmStatsLivraison::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}
