/*
 * Asks for a raw material and a range of months, and on OK exports where that material's receipts
 * went to a file, which is then opened. The constructor builds the controls and ends with
 * Form_Load, which sets the pickers to the current month and fills the combo. BtnOK_Click takes
 * its checks and its whole-month dates from the helpers defined with the stock report window, so
 * both windows read a period alike. A successful export closes the window; a failed check, an
 * empty result or a stop leaves it open with its choices.
 */
#include "trace/FrmTraceMP.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"
#include "trace/FrmTraceStocks.h"
#include "trace/TraceReports.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmTraceMP::FrmTraceMP(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmTraceMP"));
    setWindowTitle(QStringLiteral("Traçabilité des entrées de MP"));
    LblMP = KorvaneMain::Named(new QLabel(QStringLiteral("Matière première :"), this), "LblMP");
    CmbMP = KorvaneMain::Named(new QComboBox(this), "CmbMP");
    CmbMP->setEditable(true);
    // Typed text is not added to the list; BtnOK_Click resolves whatever the edit field holds
    // through Trace::CheckedMP.
    CmbMP->setInsertPolicy(QComboBox::NoInsert);
    LblDebut = KorvaneMain::Named(new QLabel(QStringLiteral("Période : du"), this), "LblDebut");
    DtpDebut = KorvaneMain::Named(new QDateEdit(this), "DtpDebut");
    LblFin = KorvaneMain::Named(new QLabel(QStringLiteral("au"), this), "LblFin");
    DtpFin = KorvaneMain::Named(new QDateEdit(this), "DtpFin");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnOK->setDefault(true);

    auto* grille = new QGridLayout(this);
    grille->addWidget(LblMP, 0, 0);
    grille->addWidget(CmbMP, 0, 1, 1, 3);
    grille->addWidget(LblDebut, 1, 0);
    grille->addWidget(DtpDebut, 1, 1);
    grille->addWidget(LblFin, 1, 2);
    grille->addWidget(DtpFin, 1, 3);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnFermer);
    grille->addLayout(boutons, 2, 0, 1, 4);
    resize(420, 130);

    connect(BtnOK, &QPushButton::clicked, this, &FrmTraceMP::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmTraceMP::BtnFermer_Click);
    // Runs last because it uses the pickers and the combo created above.
    Form_Load();
}

void FrmTraceMP::Form_Load() {
    Trap("FrmTraceMP.Form_Load", Report, {}, [&] {
        Trace::SetUpMonthPickers(DtpDebut, DtpFin);
        ShellDb::FillCombo(CmbMP, KorvaneData::GetMPList(false, 0));
        if (CmbMP->count() > 0) CmbMP->setCurrentIndex(0);
        KorvaneMain::InitForm(this);
    });
}

void FrmTraceMP::BtnOK_Click() {
    Trap("FrmTraceMP.BtnOK_Click", Report, {}, [&] {
        const qint32 idmp = Trace::CheckedMP(DtpDebut, DtpFin, CmbMP);
        if (idmp == 0) return;
        {
            KorvaneFunctions::LongWork work;
            // A false result covers two cases, told apart by work.Stopped(): no receipt to write,
            // which needs a message here, and a stop by the user. The enclosing block destroys the
            // LongWork before the window is closed and the file opened.
            if (!Trace::ExportEntreeMP(idmp, CmbMP->currentText(), Trace::FirstDayShown(DtpDebut), Trace::LastDayShown(DtpFin), &work)) {
                // Stopped with Escape: the bar already says so.
                if (!work.Stopped()) Trace::StatusText(Trace::NoReceiptText, 6);
                return;
            }
        }
        BtnFermer_Click();
        // The file is closed, whole: it opens at once.
        Trace::StatusText(QStringLiteral("Exportation terminée !"), 9);
        KorvaneFunctions::SysShell().open(Trace::EntreeMPFile());
    });
}

void FrmTraceMP::BtnFermer_Click() { KorvaneMain::FormFrame(this)->close(); }

void FrmTraceMP::keyPressEvent(QKeyEvent* event) {
    // Escape is handled here and not passed on to QWidget; other keys keep the default handling.
    if (event->key() == Qt::Key_Escape) return BtnFermer_Click();
    QWidget::keyPressEvent(event);
}
