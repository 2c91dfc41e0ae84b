/*
 * Lists the stock movements of one raw material over whole months, and holds the period and
 * raw-material helpers that the receipt export window uses too. In both windows Form_Load calls
 * SetUpMonthPickers and fills the combo, and the OK handler calls CheckedMP, stops on 0, then
 * widens the pickers' dates with FirstDayShown and LastDayShown before querying. Here the query is
 * TraceStocks, whose lines become rows of LstStocks. InstallTraceReportWindows registers a factory
 * for each window under its class name.
 */
#include "trace/FrmTraceStocks.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "data/AppData.h"
#include "shell/CommandRegistry.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"
#include "trace/FrmTraceMP.h"
#include "trace/TraceReports.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace Trace {

// The month pickers of both reports: French month names, "MMMM yyyy".
void SetUpMonthPickers(QDateEdit* debut, QDateEdit* fin) {
    for (QDateEdit* d : {debut, fin}) {
        d->setLocale(QLocale(QLocale::French, QLocale::France));
        d->setDisplayFormat(QStringLiteral("MMMM yyyy"));
    }
    // Both dates come from one reading of the clock, so they fall in the same month. Adding a
    // month to the 1st and taking off a day gives the last day: on 10/02/2024, first is
    // 01/02/2024, then 01/03/2024, then 29/02/2024.
    const QDate today = KorvaneFunctions::SysClock().today();
    const QDate first(today.year(), today.month(), 1);
    debut->setDate(first);
    fin->setDate(first.addMonths(1).addDays(-1));
}

// The raw material of the combo, after the period check; 0 when a check failed
// (its message is shown).
qint32 CheckedMP(QDateEdit* debut, QDateEdit* fin, QComboBox* mp) {
    if (debut->date() > fin->date()) {
        KorvaneMain::ErreurInvalide(fin, QStringLiteral("La date de fin"));
        return 0;
    }
    // A blank field gives 0 without a lookup, and a name GetMPID answers with 0 is treated the
    // same way, so callers need only test for 0.
    const qint32 idmp = mp->currentText().trimmed().isEmpty() ? 0 : KorvaneData::GetMPID(mp->currentText());
    if (idmp == 0) KorvaneMain::Erreur(mp, QStringLiteral("Matière première"));
    return idmp;
}

QDate FirstDayShown(const QDateEdit* debut) {
    const QDate d = debut->date();
    return QDate(d.year(), d.month(), 1);
}

// The picker shows no day, so its own day is replaced: an end date of 28/02 stepped forward a
// month is 28/03, and this gives 31/03.
QDate LastDayShown(const QDateEdit* fin) {
    const QDate d = fin->date();
    return QDate(d.year(), d.month(), d.daysInMonth());
}

void StatusText(const QString& text, int icon) { KorvaneFunctions::StatusText(text, icon, 5000); }

}  // namespace Trace

FrmTraceStocks::FrmTraceStocks(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmTraceStocks"));
    setWindowTitle(QStringLiteral("Traçabilité des opérations de stocks"));
    LblMP = KorvaneMain::Named(new QLabel(QStringLiteral("Matière première :"), this), "LblMP");
    CmbMP = KorvaneMain::Named(new QComboBox(this), "CmbMP");
    CmbMP->setEditable(true);
    CmbMP->setInsertPolicy(QComboBox::NoInsert);
    LblDebut = KorvaneMain::Named(new QLabel(QStringLiteral("Période : du"), this), "LblDebut");
    DtpDebut = KorvaneMain::Named(new QDateEdit(this), "DtpDebut");
    LblFin = KorvaneMain::Named(new QLabel(QStringLiteral("au"), this), "LblFin");
    DtpFin = KorvaneMain::Named(new QDateEdit(this), "DtpFin");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnOK->setDefault(true);
    LstStocks = KorvaneMain::Named(new QTreeWidget(this), "LstStocks");
    LstStocks->setRootIsDecorated(false);
    LstStocks->setUniformRowHeights(true);
    LstStocks->setAllColumnsShowFocus(true);
    LstStocks->setHeaderLabels({QStringLiteral("Opération"), QStringLiteral("Quantité"), QStringLiteral("Cell."),
                                QStringLiteral("N° entrée"), QStringLiteral("Date/heure")});
    LstStocks->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // One width per header label above; the loop's 5 has to change with them.
    const int widths[] = {170, 90, 60, 80, 120};
    for (int c = 0; c < 5; ++c) LstStocks->setColumnWidth(c, widths[c]);

    auto* grille = new QGridLayout(this);
    grille->addWidget(LblMP, 0, 0);
    grille->addWidget(CmbMP, 0, 1, 1, 3);
    grille->addWidget(LblDebut, 1, 0);
    grille->addWidget(DtpDebut, 1, 1);
    grille->addWidget(LblFin, 1, 2);
    grille->addWidget(DtpFin, 1, 3);
    grille->addWidget(BtnOK, 1, 4);
    grille->addWidget(LstStocks, 2, 0, 1, 5);
    resize(620, 460);

    connect(BtnOK, &QPushButton::clicked, this, &FrmTraceStocks::BtnOK_Click);
    Form_Load();
}

void FrmTraceStocks::Form_Load() {
    Trap("FrmTraceStocks.Form_Load", Report, {}, [&] {
        Trace::SetUpMonthPickers(DtpDebut, DtpFin);
        ShellDb::FillCombo(CmbMP, KorvaneData::GetMPList(false, 0));
        if (CmbMP->count() > 0) CmbMP->setCurrentIndex(0);
        KorvaneMain::InitForm(this);
    });
}

void FrmTraceStocks::BtnOK_Click() {
    Trap("FrmTraceStocks.BtnOK_Click", Report, {}, [&] {
        const qint32 idmp = Trace::CheckedMP(DtpDebut, DtpFin, CmbMP);
        if (idmp == 0) return;
        // Cleared only once the checks have passed, so a refused period or raw material leaves the
        // previous result on screen. When no line is found the list stays empty.
        LstStocks->clear();
        const QList<Trace::StockLotLine> lines = Trace::TraceStocks(idmp, Trace::FirstDayShown(DtpDebut), Trace::LastDayShown(DtpFin));
        if (lines.isEmpty()) return Trace::StatusText(Trace::NoReceiptText, 6);
        for (const Trace::StockLotLine& l : lines) {
            auto* item = new QTreeWidgetItem(LstStocks, {l.operation, l.quantite, l.cellule, l.entree, l.dateheure});
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            // Operation rows carry their idstockop under Qt::UserRole twice: in column 0 as text,
            // such as "Op12" for 12, and in column 1 as the number. Other rows have neither.
            if (l.kind == Trace::StockLotLine::Operation) {
                item->setData(0, Qt::UserRole, QStringLiteral("Op") + QString::number(l.idstockop));
                item->setData(1, Qt::UserRole, l.idstockop);
            } else if (l.kind == Trace::StockLotLine::Reste) {
                // The Reste rows stand out by bold text in the operation, quantity and date
                // columns.
                QFont bold = item->font(0);
                bold.setBold(true);
                for (int c : {0, 1, 4}) item->setFont(c, bold);
            }
        }
    });
}

namespace Trace {

void InstallTraceReportWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmTraceStocks"), [] { return new FrmTraceStocks; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmTraceMP"), [] { return new FrmTraceMP; });
}

}  // namespace Trace
