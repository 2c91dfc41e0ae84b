#include "planning/FrmPlanning.h"

#include "base/Compat.h"
#include "base/Conflict.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/SiteSettings.h"
#include "manufacturing/BatchHandOvers.h"
#include "planning/BoardActions.h"
#include "planning/FrmPlanningCommandes.h"
#include "planning/TripActions.h"
#include "planning/TripGrid.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/CtlDate.h"
#include "shell/DeclaredLists.h"
#include "shell/PromptedCommands.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using Planning::PlanningGridModel;

namespace {

constexpr int MinWidthTwips = 16500;
constexpr int MinHeightTwips = 3000;
constexpr int DesignHeightTwips = 7800;
constexpr int DeleteKey = 46;

const QString kVidangeNonEquipe = QStringLiteral(
    "Impossible de finaliser : la case « Vidange intégrale camion effectuée » est obligatoire mais le camion n'est pas équipé.");

// Column widths in pixels, in column order; the SMS column's depends on the site.
constexpr int kLargeurs[Planning::NbColonnes] = {0, 0, 0, 65, 67, 165, 230, 69, 80, 80, 75, 52, 52, 68, 50, 90};

// Several lines wrapped at words, or one line cut at a word, per cell.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The icon beside the first line of the text, not halfway down the row.
        option->decorationAlignment = Qt::AlignLeft | Qt::AlignTop;
        if (index.data(PlanningGridModel::SingleLineRole).toBool()) {
            option->features &= ~QStyleOptionViewItem::WrapText;
            option->textElideMode = Qt::ElideRight;
        } else {
            option->features |= QStyleOptionViewItem::WrapText;
        }
    }
};

// The grid's six icons: to do, done, problem, no mobile number, waiting, processed.
QList<QIcon> imagesGrille() {
    struct Dessin {
        QColor fond;
        QString signe;
    };
    const Dessin dessins[] = {{QColor(200, 200, 200), QStringLiteral("…")}, {QColor(46, 160, 67), QStringLiteral("✓")},
                              {QColor(207, 34, 46), QStringLiteral("!")},   {QColor(140, 140, 140), QStringLiteral("✗")},
                              {QColor(230, 150, 20), QStringLiteral("⧗")},  {QColor(33, 110, 200), QStringLiteral("✓")}};
    QList<QIcon> icons;
    for (const Dessin& d : dessins) {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(d.fond);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 14, 14);
        painter.setPen(Qt::white);
        QFont f = painter.font();
        f.setPixelSize(11);
        f.setBold(true);
        painter.setFont(f);
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, d.signe);
        painter.end();
        icons << QIcon(p);
    }
    return icons;
}

void setBold(QWidget* w, bool bold) {
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

QPushButton* bouton(QWidget* parent, const QString& text, const char* name) {
    return KorvaneMain::Named(new QPushButton(text, parent), name);
}

}  // namespace

FrmPlanning::FrmPlanning(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmPlanning"));
    setWindowTitle(QStringLiteral("Planning de chargement/livraison"));
    setAttribute(Qt::WA_DeleteOnClose);

    LblNoInt = KorvaneMain::Named(new QLabel(QStringLiteral("N°"), this), "LblNoInt");
    TxtNoInt = KorvaneMain::Named(new QLineEdit(this), "TxtNoInt");
    TxtNoInt->setReadOnly(true);
    TxtNoInt->setAlignment(Qt::AlignRight);
    TxtNoInt->setFixedWidth(70);
    QFont gros = TxtNoInt->font();
    gros.setBold(true);
    gros.setPointSize(gros.pointSize() + 2);
    TxtNoInt->setFont(gros);
    CmbDepot = KorvaneMain::Named(new CtlListe(this), "CmbDepot");
    LblCamion = KorvaneMain::Named(new QLabel(QStringLiteral("Camion :"), this), "LblCamion");
    CmbCamion = KorvaneMain::Named(new CtlListe(this), "CmbCamion");
    CmbChauffeur = KorvaneMain::Named(new QComboBox(this), "CmbChauffeur");
    CmbChauffeur->setEditable(true);
    CmbChauffeur->setMinimumWidth(130);
    ShellDb::LimitFields(this, {{"CmbChauffeur", "planning", "nomchauffeur"}});
    DtpDateHeure = KorvaneMain::Named(new KorvaneMain::CtlDate(this), "DtpDateHeure");
    DtpDateHeure->setCalendarPopup(true);
    // Day and month names in French, whatever the workstation's language.
    DtpDateHeure->setLocale(QLocale(QLocale::French, QLocale::France));
    DtpDateHeure->setDisplayFormat(QStringLiteral("dddd dd MMM yyyy  -  HH:mm"));
    DtpDateHeure->setMinimumWidth(230);
    ChkTraceOK = KorvaneMain::Named(new QCheckBox(QStringLiteral("Traçabilité OK"), this), "ChkTraceOK");
    ChkFactOK = KorvaneMain::Named(new QCheckBox(QStringLiteral("Facturation OK"), this), "ChkFactOK");
    ChkVidangeCamion = KorvaneMain::Named(new QCheckBox(QStringLiteral("Vidange intégrale camion effectuée"), this), "ChkVidangeCamion");
    Line1 = KorvaneMain::Named(new QFrame(this), "Line1");
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    BtnActualiser = bouton(this, QStringLiteral("&Actualiser"), "BtnActualiser");
    BtnAjout = bouton(this, QStringLiteral("A&jouter"), "BtnAjout");
    BtnSuppr = bouton(this, QStringLiteral("&Supprimer"), "BtnSuppr");
    BtnDeplacer = bouton(this, QStringLiteral("&Déplacer"), "BtnDeplacer");
    BtnPlus = bouton(this, QStringLiteral("▲"), "BtnPlus");
    BtnPlus->setToolTip(QStringLiteral("Monter"));
    BtnMoins = bouton(this, QStringLiteral("▼"), "BtnMoins");
    BtnMoins->setToolTip(QStringLiteral("Descendre"));
    for (QPushButton* b : {BtnPlus, BtnMoins}) b->setFixedWidth(32);
    BtnCreerBL = bouton(this, QStringLiteral("Créer BL"), "BtnCreerBL");
    BtnImprimerBL = bouton(this, QStringLiteral("Impr. BL"), "BtnImprimerBL");
    BtnImprimer = bouton(this, QStringLiteral("&Imprimer"), "BtnImprimer");
    BtnFin = bouton(this, QStringLiteral("Finaliser"), "BtnFin");
    BtnEnvoiPyxolde = bouton(this, QStringLiteral("Envoi Pyxolde"), "BtnEnvoiPyxolde");
    BtnOK = bouton(this, QStringLiteral("OK"), "BtnOK");
    BtnFermer = bouton(this, QStringLiteral("X"), "BtnFermer");
    BtnFermer->setFixedWidth(32);
    for (QPushButton* b : {BtnAjout, BtnSuppr, BtnDeplacer, BtnPlus, BtnMoins, BtnCreerBL, BtnImprimerBL}) b->setEnabled(false);

    Grid = new PlanningGridModel(this);
    LstPlanning = KorvaneMain::Named(new QTableView(this), "LstPlanning");
    LstPlanning->setModel(Grid);
    LstPlanning->setItemDelegate(new CellDelegate(LstPlanning));
    LstPlanning->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstPlanning->setSelectionMode(QAbstractItemView::SingleSelection);
    LstPlanning->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstPlanning->setWordWrap(true);
    LstPlanning->setAlternatingRowColors(true);
    LstPlanning->verticalHeader()->hide();
    LstPlanning->horizontalHeader()->setHighlightSections(false);
    LstPlanning->setIconSize(QSize(16, 16));
    QPalette pal = LstPlanning->palette();
    pal.setColor(QPalette::AlternateBase, QColor(0xF3, 0xF3, 0xF3));
    LstPlanning->setPalette(pal);
    LstPlanning->installEventFilter(this);
    LstPlanning->viewport()->installEventFilter(this);

    MnuCases = KorvaneMain::Named(new QMenu(QStringLiteral("Cases"), this), "MnuCases");
    QAction* entete = MnuCases->addAction(QStringLiteral("Déplacer vers :"));
    entete->setObjectName(QStringLiteral("CmdCase"));
    entete->setEnabled(false);
    CmdCase << entete;
    CmdAutrePlanning = new QAction(QStringLiteral("Autre planning"), this);
    CmdAutrePlanning->setObjectName(QStringLiteral("CmdAutrePlanning"));
    CmdAutrePlanning->setEnabled(false);
    connect(CmdAutrePlanning, &QAction::triggered, this, [this] { CmdAutrePlanning_Click(); });

    auto* entete1 = new QHBoxLayout;
    entete1->addWidget(LblNoInt);
    entete1->addWidget(TxtNoInt);
    entete1->addSpacing(8);
    entete1->addWidget(new QLabel(QStringLiteral("Dépôt :"), this));
    entete1->addWidget(CmbDepot);
    entete1->addWidget(LblCamion);
    entete1->addWidget(CmbCamion);
    entete1->addWidget(new QLabel(QStringLiteral("Chauffeur :"), this));
    entete1->addWidget(CmbChauffeur);
    auto* lblDate = new QLabel(QStringLiteral("Date et heure :"), this);
    // The label a refusal of the date names.
    lblDate->setBuddy(DtpDateHeure);
    entete1->addWidget(lblDate);
    entete1->addWidget(DtpDateHeure);
    entete1->addStretch();
    entete1->addWidget(BtnOK);
    entete1->addWidget(BtnFermer);
    auto* entete2 = new QHBoxLayout;
    entete2->addWidget(ChkTraceOK);
    entete2->addWidget(ChkFactOK);
    entete2->addWidget(ChkVidangeCamion);
    entete2->addStretch();
    auto* boutons = new QHBoxLayout;
    for (QPushButton* b : {BtnActualiser, BtnAjout, BtnSuppr, BtnDeplacer, BtnPlus, BtnMoins, BtnCreerBL, BtnImprimerBL, BtnEnvoiPyxolde})
        boutons->addWidget(b);
    boutons->addStretch();
    boutons->addWidget(BtnImprimer);
    boutons->addWidget(BtnFin);
    auto* tout = new QVBoxLayout(this);
    tout->setContentsMargins(8, 6, 8, 8);
    tout->addLayout(entete1);
    tout->addLayout(entete2);
    tout->addWidget(Line1);
    tout->addLayout(boutons);
    tout->addWidget(LstPlanning, 1);

    connect(BtnActualiser, &QPushButton::clicked, this, &FrmPlanning::BtnActualiser_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmPlanning::BtnFermer_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmPlanning::BtnOK_Click);
    connect(CmbCamion, &CtlListe::Change, this, &FrmPlanning::CmbCamion_Change);
    connect(BtnAjout, &QPushButton::clicked, this, &FrmPlanning::BtnAjout_Click);
    connect(BtnSuppr, &QPushButton::clicked, this, &FrmPlanning::BtnSuppr_Click);
    connect(BtnDeplacer, &QPushButton::clicked, this, &FrmPlanning::BtnDeplacer_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &FrmPlanning::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &FrmPlanning::BtnMoins_Click);
    connect(BtnCreerBL, &QPushButton::clicked, this, &FrmPlanning::BtnCreerBL_Click);
    connect(BtnImprimerBL, &QPushButton::clicked, this, &FrmPlanning::BtnImprimerBL_Click);
    connect(BtnImprimer, &QPushButton::clicked, this, &FrmPlanning::BtnImprimer_Click);
    connect(BtnFin, &QPushButton::clicked, this, &FrmPlanning::BtnFin_Click);
    connect(BtnEnvoiPyxolde, &QPushButton::clicked, this, &FrmPlanning::BtnEnvoiPyxolde_Click);
    connect(LstPlanning, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { LstPlanning_DblClick(index.row() + 1, index.column() + 1); });

    resize(MinWidthTwips / KorvaneMain::TwipsPerPixel, DesignHeightTwips / KorvaneMain::TwipsPerPixel);
    Form_Load();
}

void FrmPlanning::Form_Load() {
    Trap("FrmPlanning.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Grid->setIcons(imagesGrille());
        ShellDb::FillCombo(CmbChauffeur, KorvaneData::GetList(QStringLiteral("Chauffeurs")));
        CmbCamion->SetList(QStringLiteral("camion"), QStringLiteral("idcamion"), QStringLiteral("nomcamion"));
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepot->SetID(KorvaneData::GetDepotDefaultID());
        AvecPyxolde = KorvaneFunctions::Val(KorvaneData::GetBaseOption(QStringLiteral("PyxoldeActive"), QStringLiteral("0"))) == 1;
        BtnEnvoiPyxolde->setVisible(AvecPyxolde);
        InitCases();
        LstPlanning->setUpdatesEnabled(false);
        const bool sms = !KorvaneData::GetBaseOption(QStringLiteral("SMSExpediteur"), QString()).isEmpty();
        for (int col = 1; col <= Planning::NbColonnes; ++col) {
            const int largeur = col == Planning::ColSMS && !sms ? 0 : kLargeurs[col - 1];
            LstPlanning->setColumnWidth(col - 1, largeur);
            LstPlanning->setColumnHidden(col - 1, largeur == 0);
        }
        KorvaneMain::FitHeaderTexts(LstPlanning->horizontalHeader());
        LstPlanning->setUpdatesEnabled(true);
        RecalcRowsAndColumns();
    });
}

qint32 FrmPlanning::trip() const { return KorvaneFunctions::CLng(QStringLiteral("0") + TxtNoInt->text()); }

int FrmPlanning::SelectedRow() const {
    const QModelIndexList rows = LstPlanning->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString FrmPlanning::Cell(int col) const {
    return Trap("FrmPlanning.Cell", Propagate, {col}, [&] { return Grid->cell(SelectedRow(), col).text; });
}

void FrmPlanning::status(const QString& text, int icon) {
    KorvaneFunctions::StatusText(text, icon, 5000);
}

void FrmPlanning::unload() { KorvaneMain::FormFrame(this)->close(); }

bool FrmPlanning::Modif(int idplanning) {
    return Trap("FrmPlanning.Modif", Propagate, {idplanning}, [&]() -> bool {
        m_readUnshown = !isVisible();
        Grid->clearRows();
        TxtNoInt->setText(QString::number(idplanning));
        Planning::TripOptions options;
        options.smsExpediteur = KorvaneData::GetBaseOption(QStringLiteral("SMSExpediteur"), QString());
        options.avecPyxolde = AvecPyxolde;
        setBold(ChkVidangeCamion, false);
        // Drawing comes back on whatever way the reading ends.
        LstPlanning->setUpdatesEnabled(false);
        struct Redraw {
            QWidget* w;
            ~Redraw() { w->setUpdatesEnabled(true); }
        } redraw{LstPlanning};

        m_decidedEntete = Planning::DecisionEntete(idplanning);
        m_decidedFin = Planning::DecisionFinalisation(idplanning);
        const Planning::TripView v = Planning::LireTrip(idplanning, options);
        if (v.outcome == Planning::TripView::Outcome::NotFound) {
            KorvaneFunctions::DoBeep();
            unload();
            return false;
        }
        if (v.outcome == Planning::TripView::Outcome::NeedsRepair) {
            KorvaneFunctions::MsgBox(Planning::MessageReparation(v.reparerProduit), KorvaneFunctions::MsgIcon::Exclamation);
            Planning::ReparerCase(v.reparerCharge, v.header.nbcases);
            unload();
            return false;
        }
        const Planning::TripHeader& h = v.header;
        QPalette pal = TxtNoInt->palette();
        if (h.couleurDepot)
            pal.setColor(QPalette::Text, QColor(*h.couleurDepot & 0xFF, (*h.couleurDepot >> 8) & 0xFF, (*h.couleurDepot >> 16) & 0xFF));
        else
            pal.setColor(QPalette::Text, palette().color(QPalette::Text));
        TxtNoInt->setPalette(pal);
        for (QPushButton* b : {BtnAjout, BtnSuppr, BtnDeplacer, BtnPlus, BtnMoins, BtnImprimerBL, BtnCreerBL}) b->setEnabled(false);

        DtpDateHeure->setDateTime(h.dateheure);
        CmbChauffeur->setCurrentText(h.nomchauffeur);
        CmbCamion->SetID(h.idcamion);
        if (h.iddepot) CmbDepot->SetID(*h.iddepot);
        ChkTraceOK->setChecked(h.trace);
        ChkFactOK->setChecked(h.fact);
        ChkVidangeCamion->setChecked(h.vidange);
        NbCases = h.nbcases;
        AfficherCases();
        Grid->setRows(v.rows);
        if (v.vidangeObligatoire) setBold(ChkVidangeCamion, true);
        RecalcRowsAndColumns();
        // The truck to mend first: without its capacities no compartment is checked.
        if (!v.capacitesIllisibles.isEmpty()) status(v.capacitesIllisibles, KorvaneFunctions::IconError1);
        else if (!v.surcharge.isEmpty()) status(v.surcharge, KorvaneFunctions::IconError1);
        return true;
    });
}

void FrmPlanning::InitCases() {
    Trap("FrmPlanning.InitCases", Propagate, {}, [&] {
        while (CmdCase.size() <= 10) {
            const int n = int(CmdCase.size());
            QAction* a = MnuCases->addAction(QStringLiteral("Case %1").arg(n));
            a->setObjectName(QStringLiteral("CmdCase"));
            a->setData(n);
            connect(a, &QAction::triggered, this, [this, n] { CmdCase_Click(n); });
            CmdCase << a;
        }
        if (!MnuCases->actions().contains(CmdAutrePlanning)) MnuCases->addAction(CmdAutrePlanning);
    });
}

void FrmPlanning::AfficherCases() {
    Trap("FrmPlanning.AfficherCases", Propagate, {}, [&] {
        // A truck of more than ten compartments gets its further entries here.
        while (CmdCase.size() <= NbCases) {
            const int n = int(CmdCase.size());
            QAction* a = new QAction(QStringLiteral("Case %1").arg(n), MnuCases);
            a->setObjectName(QStringLiteral("CmdCase"));
            a->setData(n);
            MnuCases->insertAction(CmdAutrePlanning, a);
            connect(a, &QAction::triggered, this, [this, n] { CmdCase_Click(n); });
            CmdCase << a;
        }
        for (int i = 1; i < CmdCase.size(); ++i) {
            CmdCase[i]->setVisible(i <= NbCases);
            CmdCase[i]->setEnabled(i <= NbCases);
        }
    });
}

void FrmPlanning::InverseCase(int caseA, int caseB) {
    Trap("FrmPlanning.InverseCase", Propagate, {caseA, caseB}, [&] {
        if (const QString refus = Planning::InverseCase(trip(), caseA, caseB); !refus.isEmpty())
            KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
        BtnActualiser_Click();
    });
}

void FrmPlanning::RecalcRowsAndColumns() {
    Trap("FrmPlanning.RecalcRowsAndColumns", Propagate, {}, [&] {
        LstPlanning->setUpdatesEnabled(false);
        const int lignes = Grid->rowCount();
        if (lignes > 0) {
            const int hauteur = std::max(20, qRound(double(LstPlanning->viewport()->height() - 4) / lignes));
            for (int r = 0; r < lignes; ++r) LstPlanning->setRowHeight(r, hauteur);
        }
        int total = 30;
        for (int col = 1; col <= Planning::NbColonnes; ++col)
            if (col != Planning::ColFormule && col != Planning::ColEnvoiFab && !LstPlanning->isColumnHidden(col - 1))
                total += LstPlanning->columnWidth(col - 1);
        total += LstPlanning->columnWidth(Planning::ColEnvoiFab - 1);
        if (LstPlanning->viewport()->width() - total > 0)
            LstPlanning->setColumnWidth(Planning::ColFormule - 1, LstPlanning->viewport()->width() - total);
        LstPlanning->setUpdatesEnabled(true);
    });
}

void FrmPlanning::BtnActualiser_Click() {
    Trap("FrmPlanning.BtnActualiser_Click", Report, {}, [&] {
        QPointer<FrmPlanning> self(this);
        Modif(trip());
        if (self) LstPlanning_MouseUp(1, 0, 0, 0);
    });
}

void FrmPlanning::Form_Activate() {
    // The activation that shows the window follows its opening's reading of
    // the trip: read again, the grid would be emptied, filled and drawn twice.
    if (std::exchange(m_readUnshown, false)) return LstPlanning_MouseUp(1, 0, 0, 0);
    BtnActualiser_Click();
}

void FrmPlanning::LstPlanning_MouseUp(int button, int shift, int x, int y) {
    Trap("FrmPlanning.LstPlanning_MouseUp", Report, {button, shift, x, y}, [&] {
        const int row = SelectedRow();
        if (row < 0) return;
        if (Cell(1).isEmpty() || !KorvaneFunctions::IsNumeric(Cell(2))) {
            BtnAjout->setEnabled(true);
            for (QPushButton* b : {BtnSuppr, BtnDeplacer, BtnPlus, BtnMoins, BtnImprimerBL, BtnCreerBL}) b->setEnabled(false);
            return;
        }
        for (QPushButton* b : {BtnAjout, BtnSuppr, BtnDeplacer}) b->setEnabled(true);
        BtnPlus->setEnabled(row >= 1);
        BtnMoins->setEnabled(row < Grid->rowCount() - 1);
        const qint32 idclient = KorvaneFunctions::CLng(QStringLiteral("0") + Cell(2));
        const Planning::LignesClient lignes = Planning::LireLignesClient(idclient, trip());
        m_decidedBL = lignes.decided;
        if (lignes.any) KorvaneFunctions::ShowComment(lignes.commentaire);
        const qint32 note = lignes.idbl;
        if (!lignes.any) {
            BtnImprimerBL->setEnabled(false);
            BtnCreerBL->setEnabled(false);
        } else if (note < 1) {
            BtnImprimerBL->setEnabled(false);
            BtnCreerBL->setEnabled(lignes.toutesPesees);
        } else {
            BtnImprimerBL->setEnabled(true);
            BtnCreerBL->setEnabled(false);
        }
        if (button == 2 && BtnDeplacer->isEnabled()) {
            enableCases(Cell(3));
            MnuCases->popup(LstPlanning->viewport()->mapToGlobal(QPoint(x, y)));
        }
    });
}

void FrmPlanning::LstPlanning_KeyUp(int keyCode, int shift) {
    Trap("FrmPlanning.LstPlanning_KeyUp", Report, {keyCode, shift}, [&] {
        if (keyCode == DeleteKey && BtnSuppr->isEnabled()) BtnSuppr_Click();
    });
}

void FrmPlanning::enableCases(const QString& own) {
    for (int i = 1; i < CmdCase.size(); ++i) CmdCase[i]->setEnabled(QString::number(i) != own && i <= NbCases);
    // A load (not an empty compartment) can go to another trip.
    CmdAutrePlanning->setEnabled(SelectedRow() >= 0 && !Cell(Planning::ColIdCommandePlanning).isEmpty() &&
                                 !Cell(Planning::ColIdProduit).isEmpty());
}

void FrmPlanning::BtnFermer_Click() { KorvaneMain::FormFrame(this)->close(); }

// ---- Header ------------------------------------------------------------------------

void FrmPlanning::BtnOK_Click() {
    Trap("FrmPlanning.BtnOK_Click", Report, {}, [&] {
        if (ChkVidangeCamion->font().bold() && !ChkVidangeCamion->isEnabled()) {
            KorvaneFunctions::MsgBox(kVidangeNonEquipe, KorvaneFunctions::MsgIcon::Exclamation);
            return;
        }
        const qint32 idcamion = KorvaneFunctions::CLng(CmbCamion->GetID());
        const qint32 iddepot = KorvaneFunctions::CLng(CmbDepot->GetID());
        // Kept even when the change is refused, until the next reload.
        NbCases = Planning::NbCasesCamion(idcamion);
        if (Planning::CaseAuDela(trip(), NbCases)) {
            KorvaneFunctions::MsgBox(Planning::MessageChangementCamion(), KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Changement de camion"));
            return;
        }
        Planning::HeaderValues h;
        h.iddepot = iddepot;
        h.idcamion = idcamion;
        h.nomchauffeur = CmbChauffeur->currentText();
        h.dateheure = DtpDateHeure->dateTime();
        h.trace = ChkTraceOK->isChecked();
        h.fact = ChkFactOK->isChecked();
        h.vidange = ChkVidangeCamion->isChecked();
        if (const QString refus = Planning::EnregistrerEntete(trip(), h, m_decidedEntete); !refus.isEmpty()) {
            KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
            return;
        }
        BtnActualiser_Click();
    });
}

void FrmPlanning::CmbCamion_Change() {
    Trap("FrmPlanning.CmbCamion_Change", Report, {}, [&] {
        const QString id = CmbCamion->GetID();
        const bool equipe = !id.isEmpty() && Planning::CamionEquipe(KorvaneFunctions::CLng(id));
        ChkVidangeCamion->setEnabled(equipe);
        QPalette pal = LblCamion->palette();
        pal.setColor(QPalette::WindowText, ChkVidangeCamion->font().bold() && !equipe ? QColor(255, 0, 0)
                                                                                      : LblNoInt->palette().color(QPalette::WindowText));
        LblCamion->setPalette(pal);
    });
}

// ---- Loads -------------------------------------------------------------------------

void FrmPlanning::BtnAjout_Click() {
    Trap("FrmPlanning.BtnAjout_Click", Report, {}, [&] {
        if (SelectedRow() < 0) return;
        const qint32 nocase = KorvaneFunctions::CInt(Cell(Planning::ColNoCase));
        qint32 id = 0;
        {
            FrmPlanningCommandes picker(this);
            picker.SetCase(trip(), nocase);
            KorvaneFunctions::ShowModal(picker);
            id = picker.IDProduitChoisi;
        }
        if (id == 0) return;
        const KorvaneData::Precondition decided = Planning::DecisionCharge(trip(), id);
        if (Planning::VidangeRequise(id)) {
            BtnActualiser_Click();
            if (!ChkVidangeCamion->isEnabled()) {
                KorvaneFunctions::MsgBox(Planning::MessageVidangeRequise(), KorvaneFunctions::MsgIcon::Critical);
                return;
            }
        }
        if (const QString refus = Planning::AjouterCharge(trip(), id, nocase, decided); !refus.isEmpty())
            KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
        BtnActualiser_Click();
    });
}

void FrmPlanning::BtnSuppr_Click() {
    Trap("FrmPlanning.BtnSuppr_Click", Report, {}, [&] {
        if (SelectedRow() < 0 || Cell(Planning::ColIdCommandePlanning).isEmpty() || Cell(Planning::ColIdProduit).isEmpty()) return;
        const qint32 idcommandeplanning = KorvaneFunctions::CLng(Cell(Planning::ColIdCommandePlanning));
        const qint32 idproduit = KorvaneFunctions::CLng(Cell(Planning::ColIdProduit));
        const bool surBL = !Cell(Planning::ColBL).isEmpty();
        if (surBL &&
            KorvaneFunctions::MsgBox(QStringLiteral("Ce produit fait déjà partie d'un bon de livraison. Vous ne devriez pas le supprimer.\n\n"
                                      "Voulez-vous continuer ?"),
                       KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::YesNo, QString(), 2) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        if (const QString refus = Planning::SupprimerCharge(idcommandeplanning, idproduit, surBL); !refus.isEmpty())
            KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
        BtnActualiser_Click();
    });
}

void FrmPlanning::BtnDeplacer_Click() {
    Trap("FrmPlanning.BtnDeplacer_Click", Report, {}, [&] {
        if (SelectedRow() < 0) return;
        enableCases(Cell(Planning::ColNoCase));
        MnuCases->popup(mapToGlobal(QPoint(BtnDeplacer->x(), BtnDeplacer->y() + BtnDeplacer->height())));
    });
}

void FrmPlanning::CmdCase_Click(int index) {
    Trap("FrmPlanning.CmdCase_Click", Report, {index}, [&] {
        if (SelectedRow() < 0) return;
        const QString n = Cell(Planning::ColNoCase);
        if (KorvaneFunctions::IsNumeric(n) && KorvaneFunctions::CLng(n) != index) InverseCase(KorvaneFunctions::CLng(n), index);
    });
}

// The load moved to the same compartment of the trip the user names, in one
// action: taken off this trip only once it is on the other, so that a refusal
// (the other trip archived or deleted, the line gone) leaves it where it was.
void FrmPlanning::CmdAutrePlanning_Click() {
    Trap("FrmPlanning.CmdAutrePlanning_Click", Report, {}, [&] {
        if (SelectedRow() < 0 || Cell(Planning::ColIdCommandePlanning).isEmpty() || Cell(Planning::ColIdProduit).isEmpty()) return;
        const qint32 idcommandeplanning = KorvaneFunctions::CLng(Cell(Planning::ColIdCommandePlanning));
        const qint32 idproduit = KorvaneFunctions::CLng(Cell(Planning::ColIdProduit));
        const qint32 nocase = KorvaneFunctions::CInt(Cell(Planning::ColNoCase));
        const std::optional<QString> saisi =
            KorvaneFunctions::InputBox(QStringLiteral("Numéro du planning vers lequel déplacer ce produit :"), QStringLiteral("Autre planning"));
        if (!saisi || saisi->trimmed().isEmpty()) return;
        const std::optional<qint32> vers = KorvaneFunctions::WholeEntry(saisi->trimmed());
        if (!vers || *vers <= 0 || !Planning::PlanningExiste(*vers)) {
            KorvaneFunctions::MsgBox(QStringLiteral("Ce numéro de planning n'existe pas."), KorvaneFunctions::MsgIcon::Exclamation);
            return;
        }
        if (*vers == trip()) return;
        if (const QString refus = Planning::DeplacerCharge(idcommandeplanning, idproduit, *vers, nocase); !refus.isEmpty())
            KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
        BtnActualiser_Click();
    });
}

void FrmPlanning::BtnPlus_Click() {
    Trap("FrmPlanning.BtnPlus_Click", Report, {}, [&] {
        const QString n = Cell(Planning::ColNoCase);
        if (SelectedRow() >= 1 && KorvaneFunctions::IsNumeric(n) && KorvaneFunctions::CLng(n) >= 2) InverseCase(KorvaneFunctions::CLng(n), KorvaneFunctions::CLng(n) - 1);
    });
}

void FrmPlanning::BtnMoins_Click() {
    Trap("FrmPlanning.BtnMoins_Click", Report, {}, [&] {
        const int row = SelectedRow();
        const QString n = Cell(Planning::ColNoCase);
        if (row >= 0 && row < Grid->rowCount() - 1 && KorvaneFunctions::IsNumeric(n) && KorvaneFunctions::CLng(n) < NbCases)
            InverseCase(KorvaneFunctions::CLng(n), KorvaneFunctions::CLng(n) + 1);
    });
}

// ---- Delivery notes and finalising -------------------------------------------------

void FrmPlanning::BtnCreerBL_Click() {
    Trap("FrmPlanning.BtnCreerBL_Click", Report, {}, [&] {
        if (SelectedRow() < 0) return;
        if (Cell(Planning::ColIdClient).isEmpty()) return KorvaneFunctions::DoBeep();
        if (CmbChauffeur->currentText().isEmpty()) {
            KorvaneFunctions::DoBeep();
            status(QStringLiteral("Vous devez préciser le nom du chauffeur."), KorvaneFunctions::IconError2);
            return;
        }
        Planning::BLCree bl;
        try {
            bl = Planning::CreerBL(KorvaneFunctions::CLng(Cell(Planning::ColIdClient)), trip(), DtpDateHeure->dateTime(), m_decidedBL);
        } catch (const KorvaneFunctions::Refusal&) {
            // The grid shows what the other workstation left; the trap tells why.
            BtnActualiser_Click();
            throw;
        }
        if (bl.outcome == Planning::BLCree::Outcome::NoRepresentative) return KorvaneFunctions::DoBeep();
        if (bl.outcome == Planning::BLCree::Outcome::TripGone) {
            KorvaneFunctions::MsgBox(Planning::MessagePlanningSupprime() + QStringLiteral(" Le bon de livraison n'a pas été créé."),
                                     KorvaneFunctions::MsgIcon::Exclamation);
            return;
        }
        if (bl.outcome == Planning::BLCree::Outcome::AlreadyThere) {
            KorvaneFunctions::DoBeep();
            KorvaneFunctions::MsgBox(QStringLiteral("Ce client a déjà un bon de livraison sur ce planning."), KorvaneFunctions::MsgIcon::Exclamation);
            BtnActualiser_Click();
            return;
        }
        // The header's own refusal does not stop the printing and the exports.
        BtnOK_Click();
        KorvaneMain::ImprimerBonLivraison(bl.idbl, QStringLiteral("P"));
        const QList<Planning::Comptabilite> programmes = Planning::ComptabilitesActives(Planning::Comptabilite::Ceres);
        if (programmes.isEmpty()) return;
        Manufacturing::DeliveryNoteExports* exports = Manufacturing::services::deliveryNoteExports.get();
        if (!exports || !exports->Available()) return KorvaneMain::FonctionNonDispo();
        QList<Planning::StatutFacturation> dits;
        if (!Planning::FacturerBL(bl.idbl, [&] { dits = Planning::ExporterBL(*exports, bl.idbl, programmes); })) {
            KorvaneFunctions::MsgBox(Planning::MessageDejaFacture(), KorvaneFunctions::MsgIcon::Exclamation);
            return;
        }
        for (const Planning::StatutFacturation& s : dits)
            status(s.texte, s.erreur ? KorvaneFunctions::IconError1 : KorvaneFunctions::IconOK);
    });
}

void FrmPlanning::BtnImprimerBL_Click() {
    Trap("FrmPlanning.BtnImprimerBL_Click", Report, {}, [&] {
        if (Cell(Planning::ColIdCommandePlanning).isEmpty() || !KorvaneFunctions::IsNumeric(Cell(Planning::ColIdClient))) return;
        const qint32 note = KorvaneData::GetBLID(KorvaneFunctions::CLng(Cell(Planning::ColIdClient)), trip());
        if (note <= 0) return;
        KorvaneMain::ImprimerBonLivraison(note, QStringLiteral("P"));
    });
}

void FrmPlanning::BtnImprimer_Click() {
    Trap("FrmPlanning.BtnImprimer_Click", Report, {}, [&] {
        if (!KorvaneMain::Available(QString::fromLatin1(KorvaneMain::targets::ImprimerPlanningLivraison.name))) return;
        KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerPlanningLivraison, trip(), QStringLiteral("A"));
    });
}

void FrmPlanning::BtnFin_Click() {
    Trap("FrmPlanning.BtnFin_Click", Report, {}, [&] {
        const bool obligatoire = ChkVidangeCamion->font().bold();
        QString refus;
        if (!ChkTraceOK->isChecked())
            refus = QStringLiteral("Impossible de finaliser : la case « Traçabilité OK » n'est pas cochée.");
        else if (!ChkFactOK->isChecked())
            refus = QStringLiteral("Impossible de finaliser : la case « Facturation OK » n'est pas cochée.");
        else if (obligatoire && !ChkVidangeCamion->isChecked())
            refus = QStringLiteral("Impossible de finaliser : la case « Vidange intégrale camion effectuée » n'est pas cochée.");
        else if (obligatoire && !ChkVidangeCamion->isEnabled())
            refus = kVidangeNonEquipe;
        if (!refus.isEmpty()) {
            KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
            return;
        }
        const qint32 n = trip();
        // Asked before anything is written: finalising is one commit, and "Non" confirms the boxes alone.
        if (Planning::BLManquants(n) &&
            KorvaneFunctions::MsgBox(QStringLiteral("Il manque des bons de livraison pour le planning en cours. Voulez-vous le finaliser quand-même ?"),
                       KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Finaliser le planning"), 2) != KorvaneFunctions::MsgAnswer::Yes) {
            Planning::ConfirmerTraceFact(n);
            return;
        }
        Planning::Archiver(n, ChkVidangeCamion->isChecked(), m_decidedFin);
        status(QStringLiteral("Planning archivé"), KorvaneFunctions::IconSave1);
        unload();
    });
}

// ---- Window ------------------------------------------------------------------------

QString FrmPlanning::LibelleReduit() const {
    QString label = QStringLiteral("Planning ") + KorvaneFunctions::Format(DtpDateHeure->dateTime(), QStringLiteral("dd/mm/yyyy hh\"h\"")) +
                    QStringLiteral(" - ") + CmbCamion->GetDesc();
    if (!CmbChauffeur->currentText().isEmpty()) label += QStringLiteral(" - ") + CmbChauffeur->currentText();
    return label;
}

void FrmPlanning::Form_Resize() {
    Trap("FrmPlanning.Form_Resize", Report, {}, [&] {
        QWidget* frame = KorvaneMain::FormFrame(this);
        if (frame->isMinimized()) return KorvaneMain::SaveWindow(this, LibelleReduit());
        if (frame->isMaximized()) return;
        KorvaneMain::KeepLeastSize(*this, QSize(MinWidthTwips / KorvaneMain::TwipsPerPixel, MinHeightTwips / KorvaneMain::TwipsPerPixel), m_resizing);
        RecalcRowsAndColumns();
    });
}

void FrmPlanning::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FrmPlanning::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_sizeApplied) return;
    m_sizeApplied = true;
    // The designed size first: the workspace frame does not take it from the
    // window. Wider by what the headers took beyond their designed widths, so
    // that the product keeps its column (within the workspace).
    int elargi = 0;
    for (int col = 1; col <= Planning::NbColonnes; ++col)
        if (col != Planning::ColFormule && !LstPlanning->isColumnHidden(col - 1))
            elargi += std::max(0, LstPlanning->columnWidth(col - 1) - kLargeurs[col - 1]);
    KorvaneMain::SetOuterSize(*this, QSize(MinWidthTwips / KorvaneMain::TwipsPerPixel + elargi, DesignHeightTwips / KorvaneMain::TwipsPerPixel)
                                         .boundedTo(KorvaneMain::RoomFor(*this)));
    KorvaneMain::ApplyStoredSize(*this, QStringLiteral("Planning"), "FrmPlanning.Form_Load");
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
            // Once the workspace has finished minimising it.
            if (now & Qt::WindowMinimized) QTimer::singleShot(0, this, &FrmPlanning::Form_Resize);
        });
        // Brought to the front among the workspace's windows, not each time a
        // box of its own closes (that would drop the selected row mid-command).
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &FrmPlanning::Form_Activate);
    }
    Form_Resize();
}

bool FrmPlanning::event(QEvent* event) {
    // The window's own handling first: an activation repaints it when the
    // palette differs, and Form_Activate processes events (a paint) itself.
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && isVisible() && !qobject_cast<QMdiSubWindow*>(parentWidget())) Form_Activate();
    // Left before it was ever active: its next activation reads the trip again.
    if (event->type() == QEvent::WindowDeactivate) m_readUnshown = false;
    return done;
}

bool FrmPlanning::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LstPlanning->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        const int button = m->button() == Qt::RightButton ? 2 : m->button() == Qt::MiddleButton ? 4 : 1;
        const QPoint p = m->position().toPoint();
        QTimer::singleShot(0, this, [this, button, p] { LstPlanning_MouseUp(button, 0, p.x(), p.y()); });
    } else if (watched == LstPlanning && event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Delete) LstPlanning_KeyUp(DeleteKey, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void FrmPlanning::Form_Unload() {
    if (m_unloaded) return;
    m_unloaded = true;
    KorvaneMain::StoreSize(*this, QStringLiteral("Planning"), "FrmPlanning.Form_Unload");
}

void FrmPlanning::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

namespace Planning {

void InstallPlanningWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmPlanning"), [] { return new FrmPlanning; });
}

}  // namespace Planning
