/*
 * Builds one pane of Qt controls for a formula and moves data between them and the Formulas
 * functions. ChargerListes fills the pick lists first, then Modif loads a stored record, or
 * Effacer empties the pane for a new one. The controls themselves hold the data being edited:
 * lignes() and input() read them back, and Enregistrer passes the result to the domain code and
 * shows its answer. Two members carry state between calls: nouvelle, which marks a new formula,
 * and m_decided, the record state that a later save hands back. Handlers that change a line or its
 * quantity finish with CalcPourcent, so that the total follows the list.
 */
#include "formulas/FormuleFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/SiteSettings.h"
#include "formulas/FormulaHandOvers.h"
#include "shell/CtlDate.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/FieldLengths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
using Formulas::LigneCompo;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

constexpr int Margin = 8;
constexpr int FrameRowStep = 24;
constexpr int FrameFieldHeight = 21;
constexpr int LabelWidth = 120;
constexpr int LeftWidth = 310;       // the header column
constexpr int FieldLeft = Margin + LabelWidth;
// 310 - 128 = 182, so the fields end at x = 310, the same right edge as the pair of lists below
// them.
constexpr int FieldWidth = LeftWidth - FieldLeft;
// Six code rows and the check box row make seven: 7 * 24 + 4 = 172 pixels. A new code row must
// raise the 7, or the check box falls outside the block.
constexpr int LowerBlockHeight = 7 * FrameRowStep + 4;  // the codes and "Modifier la composition"
// (310 - 8 - 6) / 2 = 148: the first list covers x = 8 to 156, the second starts after a gap of 6
// at 162 and ends at 310.
constexpr int LinkListWidth = (LeftWidth - Margin - 6) / 2;  // cahiers des charges and depots side by side
constexpr int FrameButtonHeight = 25;

// Rows count from 0: rowY(0) is 8 and rowY(8), the top of the two lists, is 8 + 8 * 24 = 200.
int rowY(int row) { return Margin + row * FrameRowStep; }

// The present time to the minute.
QDateTime presentMinute() {
    // The clock is read once and both parts come from that reading, so the date and the time
    // cannot fall on either side of midnight. 10:42:37 gives 10:42:00, which matches the HH:mm
    // format of DtpDateHeure.
    const QDateTime now = KorvaneFunctions::SysClock().now();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
}

}  // namespace

// The print button must exist before build(), which moves it into the composition area and lays it
// out. Without withPrintButton the pointer stays null, so each use of it has to be tested.
FormuleFrame::FormuleFrame(const QString& owner, bool withPrintButton, QWidget* parent) : QWidget(parent), m_owner(owner) {
    setObjectName(QStringLiteral("PctFormule1"));
    if (withPrintButton) BtnImprimerCompo = KorvaneMain::Named(new QPushButton(QStringLiteral("Imprimer composition"), this), "BtnImprimerCompo");
    build();
    resize(PaneWidth, 560);
}

// Gives for example "FrmFormule.Modif". Callers pass the bytes of a temporary to Trap; that
// temporary lives until the whole call expression ends, so the pointer stays valid while the
// trapped body runs.
QString FormuleFrame::proc(const char* name) const { return m_owner + QLatin1Char('.') + QLatin1String(name); }

// Creates the controls once, in fixed columns; heights that depend on the window are left to
// layOut. The member pointers have no value before this runs, so no other method may be called
// earlier.
void FormuleFrame::build() {
    auto label = [](QWidget* parent, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, parent);
        l->setGeometry(x, y, w, FrameFieldHeight);
        return l;
    };
    auto edit = [](QWidget* parent, const char* name, int x, int y, int w, int maxLength) {
        auto* e = KorvaneMain::Named(new QLineEdit(parent), name);
        e->setGeometry(x, y, w, FrameFieldHeight);
        // A maxLength of 0 keeps the default limit of QLineEdit, as for TxtNoInt, which is filled
        // by code and not typed in.
        if (maxLength > 0) e->setMaxLength(maxLength);
        return e;
    };
    auto check = [](QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
        auto* c = KorvaneMain::Named(new QCheckBox(text, parent), name);
        c->setGeometry(x, y, w, FrameFieldHeight);
        return c;
    };
    auto pick = [](QWidget* parent, const char* name, int y) {
        auto* p = KorvaneMain::Named(new CtlListe(parent), name);
        p->setGeometry(FieldLeft, y, FieldWidth, FrameFieldHeight);
        return p;
    };

    // Header column.
    label(this, QStringLiteral("N° interne :"), Margin, rowY(0), LabelWidth);
    TxtNoInt = edit(this, "TxtNoInt", FieldLeft, rowY(0), 80, 0);
    TxtNoInt->setReadOnly(true);
    KorvaneMain::DisableField(TxtNoInt);
    label(this, QStringLiteral("Nom formule :"), Margin, rowY(1), LabelWidth);
    TxtNomFormule = edit(this, "TxtNomFormule", FieldLeft, rowY(1), FieldWidth, 50);
    label(this, QStringLiteral("Complément :"), Margin, rowY(2), LabelWidth);
    CmbComplement = pick(this, "CmbComplement", rowY(2));
    label(this, QStringLiteral("Mode d'emploi :"), Margin, rowY(3), LabelWidth);
    CmbModeEmploi = pick(this, "CmbModeEmploi", rowY(3));
    label(this, QStringLiteral("Famille de fab :"), Margin, rowY(4), LabelWidth);
    CmbFamilleFab = pick(this, "CmbFamilleFab", rowY(4));
    ChkEchange = check(this, "ChkEchange", QStringLiteral("Formule échange"), Margin, rowY(5), 150);
    ChkBoni = check(this, "ChkBoni", QStringLiteral("Formule boni"), FieldLeft + 40, rowY(5), 150);
    ChkAfficher = check(this, "ChkAfficher", QStringLiteral("Active"), Margin, rowY(6), 150);
    ChkFabricable = check(this, "ChkFabricable", QStringLiteral("Fabricable"), FieldLeft + 40, rowY(6), 150);
    label(this, QStringLiteral("Cahiers des charges :"), Margin, rowY(7), LinkListWidth);
    LstCDC = KorvaneMain::Named(new QListWidget(this), "LstCDC");
    // In this mode each click switches one entry on or off without a modifier key. The selection
    // itself is the data: Modif sets it and input() reads it.
    LstCDC->setSelectionMode(QAbstractItemView::MultiSelection);
    LstCDC->move(Margin, rowY(8));
    label(this, QStringLiteral("Dépôts"), Margin + LinkListWidth + 6, rowY(7), LinkListWidth);
    LstDepot = KorvaneMain::Named(new QListWidget(this), "LstDepot");
    LstDepot->setSelectionMode(QAbstractItemView::MultiSelection);
    LstDepot->move(Margin + LinkListWidth + 6, rowY(8));

    // The lower block: the codes and "Modifier la composition".
    PctFormule2 = KorvaneMain::Named(new QWidget(this), "PctFormule2");
    PctFormule2->resize(LeftWidth, LowerBlockHeight);
    QWidget* low = PctFormule2;
    const int codesTop = 2;
    // Holds the address of the member pointer, so that the loop below can create the field and
    // store it in the right member.
    struct Code {
        QLineEdit** field;
        const char* name;
        const char* label;
        int max;
    };
    // The order here is the order on screen. A row added here also needs its place in Effacer,
    // Modif, input() and SetFormuleEnabled, as well as in LowerBlockHeight.
    const Code codes[] = {{&TxtCodeFacture, "TxtCodeFacture", "Code facturation :", 15},
                          {&TxtCodeFactureBig, "TxtCodeFactureBig", "Code fact. big :", 15},
                          {&TxtCodeFactureSac, "TxtCodeFactureSac", "Code fact. sac :", 15},
                          {&TxtCodeFactureContrat, "TxtCodeFactureContrat", "Code fact. contrat :", 15},
                          {&TxtCodeFormulation, "TxtCodeFormulation", "Code formulation :", 13},
                          {&TxtCodeEAN, "TxtCodeEAN", "Code EAN-13 :", 13}};
    int y = codesTop;
    for (const Code& c : codes) {
        label(low, QString::fromUtf8(c.label), Margin, y, LabelWidth);
        *c.field = edit(low, c.name, FieldLeft, y, FieldWidth, c.max);
        y += FrameRowStep;
    }
    // After six rows y is 2 + 6 * 24 = 146, so the box ends at 167, inside the 172 pixels of the
    // block.
    ChkCompo = check(low, "ChkCompo", QStringLiteral("Modifier la composition"), Margin, y, 250);
    // The first string of each entry repeats the name given to the field above, followed by a
    // table and a column; the names must be kept in step.
    ShellDb::LimitFields(this, {{"TxtNomFormule", "formule", "nomformule"},
                                    {"TxtCodeFacture", "formule", "codefacture"},
                                    {"TxtCodeFactureBig", "formule", "codefacturebig"},
                                    {"TxtCodeFactureSac", "formule", "codefacturesac"},
                                    {"TxtCodeFactureContrat", "formule", "codefacturecontrat"},
                                    {"TxtCodeFormulation", "formule", "codeformulation"},
                                    {"TxtCodeEAN", "formule", "codeean"}});
    // Stays hidden for a new formula, whose composition is open from the start. Modif shows it,
    // Effacer hides it again.
    ChkCompo->hide();

    // The composition.
    FrameComposants = KorvaneMain::Named(new QGroupBox(QStringLiteral("Composition"), this), "FrameComposants");
    FrameComposants->move(LeftWidth + Margin, 0);
    // An inner widget holds the controls, so their coordinates start below the title of the group
    // box, 18 pixels down.
    PctComposants = KorvaneMain::Named(new QWidget(FrameComposants), "PctComposants");
    PctComposants->move(4, 18);
    QWidget* cp = PctComposants;
    // 630 - 310 - 8 - 12 = 300 pixels for the composition controls; the name box takes 200 of
    // them, from x = 96 to 296.
    const int compoWidth = PaneWidth - LeftWidth - Margin - 12;
    label(cp, QStringLiteral("Nom MP :"), 4, 4, 90);
    CmbNomMP = KorvaneMain::Named(new QComboBox(cp), "CmbNomMP");
    CmbNomMP->setEditable(true);
    // The user may type freely, but Enter does not add the typed text to the list. currentText()
    // can therefore be a name that does not exist, which BtnAjout_Click has to check.
    CmbNomMP->setInsertPolicy(QComboBox::NoInsert);
    CmbNomMP->setGeometry(96, 4, compoWidth - 100, FrameFieldHeight);
    label(cp, QStringLiteral("Quantité (%) :"), 4, 4 + FrameRowStep, 90);
    TxtQuantite = edit(cp, "TxtQuantite", 96, 4 + FrameRowStep, 60, 10);
    BtnAjout = KorvaneMain::Named(new QPushButton(QStringLiteral("+"), cp), "BtnAjout");
    BtnSuppr = KorvaneMain::Named(new QPushButton(QStringLiteral("-"), cp), "BtnSuppr");
    BtnPlus = KorvaneMain::Named(new QPushButton(QString::fromUtf8("\u2191"), cp), "BtnPlus");
    BtnMoins = KorvaneMain::Named(new QPushButton(QString::fromUtf8("\u2193"), cp), "BtnMoins");
    int bx = 160;
    // The four buttons stand at x = 160, 194, 228 and 262, beside the quantity field, which ends
    // at 156.
    for (QPushButton* b : {BtnAjout, BtnSuppr, BtnPlus, BtnMoins}) {
        b->setGeometry(bx, 3 + FrameRowStep, 30, 24);
        // In a dialog an auto-default button takes over the Enter key when it gets the focus. With
        // this off, the default button changes only through setDefaultButton.
        b->setAutoDefault(false);
        bx += 34;
    }
    LstComposants = KorvaneMain::Named(new QTreeWidget(cp), "LstComposants");
    LstComposants->setColumnCount(2);
    LstComposants->setHeaderLabels({QStringLiteral("Nom MP"), QStringLiteral("Quantité")});
    LstComposants->setRootIsDecorated(false);
    LstComposants->setAllColumnsShowFocus(true);
    LstComposants->setSelectionMode(QAbstractItemView::SingleSelection);
    LstComposants->move(4, 4 + 2 * FrameRowStep + 4);
    // The names take the width, the percentages a fixed column: never a scroll bar across.
    LstComposants->header()->setStretchLastSection(false);
    LstComposants->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LstComposants->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    LstComposants->header()->resizeSection(1, 70);
    LstComposants->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LblPourcentage = KorvaneMain::Named(new QLabel(cp), "LblPourcentage");
    LblDateHeure = KorvaneMain::Named(new QLabel(QStringLiteral("Date et heure :"), cp), "LblDateHeure");
    DtpDateHeure = KorvaneMain::Named(new KorvaneMain::CtlDate(cp), "DtpDateHeure");
    DtpDateHeure->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    DtpDateHeure->setCalendarPopup(true);
    BtnAfficherPourcent = KorvaneMain::Named(new QPushButton(QStringLiteral("Afficher %..."), cp), "BtnAfficherPourcent");
    BtnSMS = KorvaneMain::Named(new QPushButton(QStringLiteral("&SMS"), cp), "BtnSMS");
    BtnSMS->setToolTip(QStringLiteral("Envoyer la formule par SMS"));
    // Gives the button the same parent as its neighbours, because layOut places it in the
    // coordinates of PctComposants.
    if (BtnImprimerCompo) BtnImprimerCompo->setParent(cp);
    for (QPushButton* b : {BtnAfficherPourcent, BtnSMS, BtnImprimerCompo})
        if (b) b->setAutoDefault(false);
    // ChargerListes enables this button when a sender is set, and CalcPourcent enables the next
    // one once there are two lines.
    BtnSMS->setEnabled(false);
    BtnAfficherPourcent->setEnabled(false);

    // clicked fires only on a user's action, not on setChecked(). That is why Modif calls
    // ChkCompo_Click itself after unchecking the box.
    connect(ChkCompo, &QCheckBox::clicked, this, &FormuleFrame::ChkCompo_Click);
    connect(BtnAjout, &QPushButton::clicked, this, &FormuleFrame::BtnAjout_Click);
    connect(BtnSuppr, &QPushButton::clicked, this, &FormuleFrame::BtnSuppr_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &FormuleFrame::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &FormuleFrame::BtnMoins_Click);
    connect(LstComposants, &QTreeWidget::itemDoubleClicked, this, [this] { LstComposants_DblClick(); });
    connect(BtnSMS, &QPushButton::clicked, this, &FormuleFrame::BtnSMS_Click);
    connect(BtnAfficherPourcent, &QPushButton::clicked, this, &FormuleFrame::BtnAfficherPourcent_Click);

    // The filter selects the text of these fields on entry. It also watches CmbNomMP, which is no
    // QLineEdit and needs its own branch there.
    for (QLineEdit* e : {TxtNomFormule, TxtCodeFacture, TxtCodeFactureBig, TxtCodeFactureSac, TxtCodeFactureContrat,
                         TxtCodeFormulation, TxtCodeEAN, TxtQuantite})
        e->installEventFilter(this);
    CmbNomMP->installEventFilter(this);
    // A hidden widget gets its resize event only when it is about to be shown, so the first
    // placement is done here.
    layOut();
}

void FormuleFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

// The header column keeps its fields; the cahiers-des-charges list and the
// composition lines take the height that is left.
void FormuleFrame::layOut() {
    // At the initial height of 560 the lower block starts at 560 - 172 = 388 and the two lists get
    // 388 - 200 - 6 = 182 pixels.
    const int h = height();
    // The block sticks to the bottom but never rises above 240. At a height of 300 it stays at 240
    // instead of 128, which leaves 34 pixels to the lists and cuts off the end of the block.
    PctFormule2->move(0, std::max(rowY(8) + 40, h - LowerBlockHeight));
    LstCDC->resize(LinkListWidth, std::max(20, PctFormule2->y() - LstCDC->y() - 6));
    LstDepot->resize(LinkListWidth, LstCDC->height());
    FrameComposants->resize(PaneWidth - LeftWidth - Margin - 2, std::max(200, h - 4));
    PctComposants->resize(FrameComposants->width() - 8, FrameComposants->height() - 24);
    // The composition is placed from the bottom up: buttons, date, total, then the lines take the
    // rest. With a height of 560, inner is 532, the buttons are at 503, the date at 474, the total
    // at 450, and the lines get 450 - 4 - 56 = 390 pixels. The steps must keep this order, since
    // each reads the position set before it.
    const int inner = PctComposants->height();
    const int buttonsTop = inner - FrameButtonHeight - 4;
    BtnAfficherPourcent->setGeometry(4, buttonsTop, 90, FrameButtonHeight);
    BtnSMS->setGeometry(98, buttonsTop, 50, FrameButtonHeight);
    if (BtnImprimerCompo) BtnImprimerCompo->setGeometry(152, buttonsTop, 140, FrameButtonHeight);
    DtpDateHeure->setGeometry(100, buttonsTop - 8 - FrameFieldHeight, 150, FrameFieldHeight);
    LblDateHeure->setGeometry(4, DtpDateHeure->y() + 4, 92, 16);
    LblPourcentage->setGeometry(4, DtpDateHeure->y() - 24, PctComposants->width() - 8, 18);
    LstComposants->resize(PctComposants->width() - 8, std::max(40, LblPourcentage->y() - 4 - LstComposants->y()));
}

// Only observes the focus changes and lets every event go on to its widget.
bool FormuleFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The selection waits for the next turn of the event loop, because the mouse press that
        // gave the focus would otherwise clear it. Passing field as the context drops the timer if
        // the field is deleted first.
        if (auto* field = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, field, [field] { KorvaneMain::SelectAllText(field); });
        if (watched == CmbNomMP || watched == TxtQuantite) {
            // Enter adds the line while the line is being typed.
            if (setDefaultButton) setDefaultButton(BtnAjout);
            if (watched == CmbNomMP) KorvaneMain::SelectAllText(CmbNomMP);
        }
    } else if (event->type() == QEvent::FocusOut && (watched == CmbNomMP || watched == TxtQuantite)) {
        // Going from the name to the quantity gives the window its default back for a moment; the
        // FocusIn that follows sets "+" again. windowDefault may be null, so the hook has to
        // accept that.
        if (setDefaultButton) setDefaultButton(windowDefault);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Loading, showing, clearing --------------------------------------------------

void FormuleFrame::ChargerListes() {
    // Propagate is used by the methods that the windows call, Report by the handlers of the user's
    // clicks.
    Trap(proc("Form_Load").toLatin1().constData(), Propagate, {}, [&] {
        nouvelle = true;
        CmbNomMP->clear();
        CmbNomMP->addItems(KorvaneData::GetMPList(false, 0));
        // Filling an empty combo box makes its first entry current, so the text is emptied
        // afterwards to avoid proposing a raw material.
        CmbNomMP->setEditText(QString());
        LstCDC->clear();
        LstCDC->addItems(KorvaneData::GetCDCList(false));
        LstDepot->clear();
        LstDepot->addItems(KorvaneData::GetDepotList());
        CmbComplement->SetList(QStringLiteral("complement"), QStringLiteral("idcomplement"), QStringLiteral("titrecomplement"),
                               QStringLiteral("titrecomplement"));
        CmbComplement->SetID(QStringLiteral("1"));
        CmbModeEmploi->SetList(QStringLiteral("modeemploi"), QStringLiteral("idmodeemploi"), QStringLiteral("titremodeemploi"),
                               QStringLiteral("titremodeemploi"));
        CmbModeEmploi->SetID(QStringLiteral("1"));
        CmbFamilleFab->SetList(QStringLiteral("fab_famille"), QStringLiteral("idfabfamille"), QStringLiteral("nomfamille"));
        // Provides an entry for id "0", so it must come before SetID("0") and after SetList.
        CmbFamilleFab->AddItem(QStringLiteral("0"), QStringLiteral("[aucune]"));
        CmbFamilleFab->SetID(QStringLiteral("0"));
        DtpDateHeure->setDateTime(presentMinute());
        ChkAfficher->setChecked(true);
        ChkFabricable->setChecked(true);
        // Read at loading only: a change of this option shows after the next ChargerListes.
        BtnSMS->setEnabled(!KorvaneData::GetBaseOption(QStringLiteral("SMSExpediteur"), QString()).isEmpty());
    });
}

bool FormuleFrame::Modif(qint32 idformule) {
    return Trap(proc("Modif").toLatin1().constData(), Propagate, {idformule}, [&] {
        const auto f = Formulas::LireFormule(idformule);
        // Tested before any control is touched, so an unknown id leaves the pane and the nouvelle
        // flag as they were.
        if (!f) {
            KorvaneFunctions::DoBeep();
            return false;
        }
        nouvelle = false;
        // Kept apart from the controls, because input() must hand back the state as it was read
        // and not as the user has edited it.
        m_decided = f->decided;
        TxtNoInt->setText(QString::number(f->idformule));
        TxtNomFormule->setText(f->nomformule);
        CmbComplement->SetID(f->idcomplement);
        CmbModeEmploi->SetID(f->idmodeemploi);
        ChkEchange->setChecked(f->echange);
        ChkBoni->setChecked(f->boni);
        ChkAfficher->setChecked(f->afficher);
        ChkFabricable->setChecked(f->fabricable);
        TxtCodeFacture->setText(f->codefacture);
        TxtCodeFactureBig->setText(f->codefacturebig);
        TxtCodeFactureSac->setText(f->codefacturesac);
        TxtCodeFactureContrat->setText(f->codefacturecontrat);
        TxtCodeFormulation->setText(f->codeformulation);
        TxtCodeEAN->setText(f->codeean);
        CmbFamilleFab->SetID(f->idfabfamille);
        // Emptied first and set further down only when there is a composition id, so the tag of
        // the formula shown before cannot remain.
        if (BtnImprimerCompo) BtnImprimerCompo->setProperty("tag", QString());

        // setSelected() adds to what is selected in this mode, so without clearing, the links of
        // the previous formula would stay on.
        LstCDC->clearSelection();
        LstDepot->clearSelection();
        CmbNomMP->setEditText(QString());
        TxtQuantite->clear();
        DtpDateHeure->setDateTime(presentMinute());
        // Entries are matched by their exact text, not by an id.
        for (int i = 0; i < LstCDC->count(); ++i)
            if (f->cdc.contains(LstCDC->item(i)->text())) LstCDC->item(i)->setSelected(true);
        for (int i = 0; i < LstDepot->count(); ++i)
            if (f->depots.contains(LstDepot->item(i)->text())) LstDepot->item(i)->setSelected(true);

        LstComposants->clear();
        // The lines are added without computing the total each time; one CalcPourcent at the end
        // does it for all of them.
        for (const LigneCompo& l : f->lignes) addLine(l.nommp, l.pourcent);
        if (BtnImprimerCompo && f->idformulecompo != 0) BtnImprimerCompo->setProperty("tag", QString::number(f->idformulecompo));
        // A loaded composition starts locked: the unchecked box leads ChkCompo_Click to
        // DesactiverCompo until the user ticks it.
        ChkCompo->setChecked(false);
        ChkCompo->show();
        ChkCompo_Click();
        CalcPourcent();
        return true;
    });
}

// The presets match those of ChargerListes: complement and mode d'emploi "1", family "0", active
// and fabricable checked. TxtNoInt is left to Activer, and m_decided needs no reset since input()
// ignores it for a new formula.
void FormuleFrame::Effacer() {
    Trap(proc("BtnEffacer_Click").toLatin1().constData(), Propagate, {}, [&] {
        nouvelle = true;
        for (QLineEdit* e : {TxtNomFormule, TxtCodeFacture, TxtCodeFactureBig, TxtCodeFactureSac, TxtCodeFactureContrat,
                             TxtCodeFormulation, TxtCodeEAN})
            e->clear();
        CmbComplement->SetID(QStringLiteral("1"));
        CmbModeEmploi->SetID(QStringLiteral("1"));
        CmbFamilleFab->SetID(QStringLiteral("0"));
        ChkBoni->setChecked(false);
        ChkEchange->setChecked(false);
        ChkAfficher->setChecked(true);
        ChkFabricable->setChecked(true);
        ChkCompo->hide();
        LstCDC->clearSelection();
        LstDepot->clearSelection();
        CmbNomMP->setEditText(QString());
        TxtQuantite->clear();
        LblPourcentage->clear();
        LstComposants->clear();
        DtpDateHeure->setDateTime(presentMinute());
        // With the check box hidden, this call is what opens the composition of a new formula to
        // editing, also after a loaded one had locked it.
        ActiverCompo();
    });
}

void FormuleFrame::Activer() {
    // Errors ignored: the next number is only a hint.
    KorvaneFunctions::ResumeNext(proc("Form_Activate").toLatin1().constData(), [&] {
        // Limited to a new formula: for a loaded one TxtNoInt holds its real id, which input()
        // passes to the save.
        if (nouvelle) TxtNoInt->setText(QString::number(KorvaneData::GetAutoIncrement(QStringLiteral("formule"), QStringLiteral("idformule"))));
        KorvaneMain::SelectAllText(TxtNomFormule, true);
    });
}

// Covers the header only. The composition has its own switch in ActiverCompo and DesactiverCompo,
// and TxtNoInt stays disabled in both states.
void FormuleFrame::SetFormuleEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{TxtNomFormule, LstCDC, LstDepot, TxtCodeFacture, TxtCodeFactureBig,
                                                      TxtCodeFactureSac, TxtCodeFactureContrat, TxtCodeFormulation, TxtCodeEAN}) {
        if (on) KorvaneMain::EnableField(w);
        else KorvaneMain::DisableField(w);
    }
    for (CtlListe* l : {CmbComplement, CmbModeEmploi, CmbFamilleFab}) {
        if (on) l->Enable();
        else l->Disable();
    }
    for (QCheckBox* c : {ChkEchange, ChkBoni, ChkFabricable, ChkAfficher, ChkCompo}) c->setEnabled(on);
}

// ---- The composition lines ---------------------------------------------------------

QList<LigneCompo> FormuleFrame::lignes() const {
    QList<LigneCompo> out;
    for (int i = 0; i < LstComposants->topLevelItemCount(); ++i)
        out.append({LstComposants->topLevelItem(i)->text(0), LstComposants->topLevelItem(i)->text(1)});
    return out;
}

// Building the item with the tree as its parent appends it and gives the tree ownership. The same
// raw material can be added twice, and the caller has to run CalcPourcent.
void FormuleFrame::addLine(const QString& nommp, const QString& pourcent) {
    auto* item = new QTreeWidgetItem(LstComposants);
    item->setText(0, nommp);
    item->setText(1, pourcent);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

// Adds up the list afresh each time instead of keeping a running total, so it is right after any
// kind of change.
void FormuleFrame::CalcPourcent() {
    Trap(proc("CalcPourcent").toLatin1().constData(), Propagate, {}, [&] {
        LblPourcentage->setText(Formulas::TexteTotal(lignes()));
        BtnAfficherPourcent->setEnabled(LstComposants->topLevelItemCount() >= 2);
        // Called last, so that the window sees the new total and button state.
        if (afterCalcPourcent) afterCalcPourcent();
    });
}

// Must mirror DesactiverCompo control for control, or one would stay locked or open after a
// switch. The hook comes last and can thus override what was just set.
void FormuleFrame::ActiverCompo() {
    for (QWidget* w : std::initializer_list<QWidget*>{CmbNomMP, TxtQuantite, LstComposants}) KorvaneMain::EnableField(w);
    for (QPushButton* b : {BtnAjout, BtnSuppr, BtnPlus, BtnMoins}) b->setEnabled(true);
    KorvaneMain::EnableDate(DtpDateHeure);
    if (afterActiverCompo) afterActiverCompo();
}

void FormuleFrame::DesactiverCompo() {
    for (QWidget* w : std::initializer_list<QWidget*>{CmbNomMP, TxtQuantite, LstComposants}) KorvaneMain::DisableField(w);
    for (QPushButton* b : {BtnAjout, BtnSuppr, BtnPlus, BtnMoins}) b->setEnabled(false);
    KorvaneMain::DisableDate(DtpDateHeure);
    if (afterDesactiverCompo) afterDesactiverCompo();
}

void FormuleFrame::ChkCompo_Click() {
    Trap(proc("ChkCompo_Click").toLatin1().constData(), Report, {}, [&] {
        if (ChkCompo->isChecked()) ActiverCompo();
        else DesactiverCompo();
    });
}

void FormuleFrame::BtnAjout_Click() {
    Trap(proc("BtnAjout_Click").toLatin1().constData(), Report, {}, [&] {
        const QString name = CmbNomMP->currentText();
        // An id of 0 means that the name is unknown. The empty name is tested first, which spares
        // the lookup.
        if (name.isEmpty() || KorvaneData::GetMPID(name) == 0) {
            KorvaneMain::Erreur(CmbNomMP, QStringLiteral("Nom MP"));
            return;
        }
        // The line receives the text returned by PourcentLigne, not the raw input; an empty result
        // means the quantity was refused, and nothing is added.
        const auto pourcent = Formulas::PourcentLigne(TxtQuantite->text());
        if (!pourcent) {
            KorvaneMain::ErreurInvalide(TxtQuantite, QStringLiteral("La quantité"));
            return;
        }
        addLine(name, *pourcent);
        CalcPourcent();
        // Back in the name field, the focus filter selects the old name and makes "+" the default
        // again, so lines can be entered one after another from the keyboard.
        CmbNomMP->setFocus();
    });
}

void FormuleFrame::BtnSuppr_Click() {
    Trap(proc("BtnSuppr_Click").toLatin1().constData(), Report, {}, [&] {
        if (LstComposants->topLevelItemCount() == 0) {
            KorvaneMain::FlashField(LstComposants);
            return;
        }
        QTreeWidgetItem* item = LstComposants->currentItem();
        // Lines may exist without one being current; then there is nothing to remove.
        if (!item) return;
        // Deleting a QTreeWidgetItem also takes it out of its tree, so the total computed next no
        // longer counts it.
        delete item;
        CalcPourcent();
    });
}

// Exchanges the texts and leaves the items in place, then makes line b current. The highlight
// follows the moved line, so pressing the same button again moves it further. Both indexes must
// exist; the two callers check that. The total does not depend on the order and is not recomputed.
void FormuleFrame::swapLines(int a, int b) {
    QTreeWidgetItem* ia = LstComposants->topLevelItem(a);
    QTreeWidgetItem* ib = LstComposants->topLevelItem(b);
    for (int col = 0; col < 2; ++col) {
        const QString t = ia->text(col);
        ia->setText(col, ib->text(col));
        ib->setText(col, t);
    }
    LstComposants->setCurrentItem(ib);
}

void FormuleFrame::BtnPlus_Click() {
    Trap(proc("BtnPlus_Click").toLatin1().constData(), Report, {}, [&] {
        if (LstComposants->topLevelItemCount() == 0) return;
        const int i = LstComposants->indexOfTopLevelItem(LstComposants->currentItem());
        // The index is -1 when no line is current and 0 for the top line; neither can move up.
        if (i <= 0) {
            KorvaneFunctions::DoBeep();
            return;
        }
        swapLines(i, i - 1);
    });
}

void FormuleFrame::BtnMoins_Click() {
    Trap(proc("BtnMoins_Click").toLatin1().constData(), Report, {}, [&] {
        const int n = LstComposants->topLevelItemCount();
        const int i = LstComposants->indexOfTopLevelItem(LstComposants->currentItem());
        // With three lines the last index is 2, and 2 >= 3 - 1 beeps, while index 1 is exchanged
        // with 2. A missing current line gives -1 and beeps too.
        if (n == 0 || i < 0 || i >= n - 1) {
            KorvaneFunctions::DoBeep();
            return;
        }
        swapLines(i, i + 1);
    });
}

void FormuleFrame::LstComposants_DblClick() {
    Trap(proc("LstComposants_DblClick").toLatin1().constData(), Report, {}, [&] {
        QTreeWidgetItem* item = LstComposants->currentItem();
        if (LstComposants->topLevelItemCount() == 0 || !item) return;
        const auto answer = KorvaneFunctions::InputBox(QStringLiteral("Entrez le nouveau pourcentage :"), QStringLiteral("Changer la quantité"), item->text(1));
        // No answer means the box was cancelled. An answer that PourcentModifie rejects leaves the
        // line at its old value without a message.
        if (answer) {
            if (const auto pourcent = Formulas::PourcentModifie(*answer)) item->setText(1, *pourcent);
        }
        CalcPourcent();
    });
}

void FormuleFrame::BtnSMS_Click() {
    Trap(proc("BtnSMS_Click").toLatin1().constData(), Report, {}, [&] {
        if (TxtNomFormule->text().isEmpty()) {
            KorvaneMain::Erreur(TxtNomFormule, QStringLiteral("Le nom de la formule"));
            return;
        }
        if (LstComposants->topLevelItemCount() == 0) {
            KorvaneMain::FlashField(LstComposants);
            return;
        }
        // The text is made from what the pane shows, including changes not yet saved.
        const QString message = Formulas::TexteSMS(TxtNomFormule->text(), lignes());
        // The service is looked up at each click; when there is none, the click ends here.
        if (Formulas::FormulaSmsServices* sms = Formulas::services::formulaSms.get()) sms->EnvoyerSMSFormule(message);
    });
}

void FormuleFrame::BtnAfficherPourcent_Click() {
    Trap(proc("BtnAfficherPourcent_Click").toLatin1().constData(), Report, {}, [&] {
        const auto composants = Formulas::ComposantsDesLignes(lignes());
        // No result at all beeps, whereas a result with an empty list is a valid answer and shows
        // "Aucun composant."
        if (!composants) {
            KorvaneFunctions::DoBeep();
            return;
        }
        // What the original only read, shown: the components the lines' raw materials carry.
        QString text = composants->isEmpty() ? QStringLiteral("Aucun composant.")
                                             : QStringLiteral("Composants des matières premières :\n\n") + composants->join(QLatin1Char('\n'));
        KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Formule"));
    });
}

// ---- The save -------------------------------------------------------------------------

Formulas::FormuleInput FormuleFrame::input() const {
    Formulas::FormuleInput in;
    in.nouvelle = nouvelle;
    in.noInt = TxtNoInt->text();
    in.nomformule = TxtNomFormule->text();
    in.idcomplement = CmbComplement->GetID();
    in.idmodeemploi = CmbModeEmploi->GetID();
    in.idfabfamille = CmbFamilleFab->GetID();
    in.echange = ChkEchange->isChecked();
    in.boni = ChkBoni->isChecked();
    in.afficher = ChkAfficher->isChecked();
    in.fabricable = ChkFabricable->isChecked();
    in.codefacture = TxtCodeFacture->text();
    in.codefacturebig = TxtCodeFactureBig->text();
    in.codefacturesac = TxtCodeFactureSac->text();
    in.codefacturecontrat = TxtCodeFactureContrat->text();
    in.codeformulation = TxtCodeFormulation->text();
    in.codeean = TxtCodeEAN->text();
    for (int i = 0; i < LstCDC->count(); ++i)
        if (LstCDC->item(i)->isSelected()) in.cdc << LstCDC->item(i)->text();
    for (int i = 0; i < LstDepot->count(); ++i)
        if (LstDepot->item(i)->isSelected()) in.depots << LstDepot->item(i)->text();
    in.lignes = lignes();
    in.modifierCompo = ChkCompo->isChecked();
    in.dateHeure = DtpDateHeure->dateTime();
    // Only an update has an earlier state to hand over; for a new formula the field keeps its
    // default, even if m_decided still holds that of a formula loaded before.
    if (!nouvelle) in.decided = m_decided;
    return in;
}

bool FormuleFrame::Enregistrer() {
    // One call does the checks and the save, and refus tells which rule stopped it. On success
    // with an existing formula the record is read again to renew m_decided; otherwise the next
    // save would hand back the state from before this one. The nouvelle flag is not changed here,
    // so moving on to the saved formula is up to the caller.
    const Formulas::SaveResult r = Formulas::EnregistrerFormule(input());
    using Formulas::Refus;
    switch (r.refus) {
    case Refus::Aucun:
        // What the window shows now is what it saved: a second save compares with that.
        if (!nouvelle)
            if (const auto f = Formulas::LireFormule(r.idformule)) m_decided = f->decided;
        KorvaneFunctions::StatusText(QStringLiteral("Formule enregistrée !"), KorvaneFunctions::IconSave1, 5000);
        return true;
    // Refusals tied to one control point at it, while those about the total or a raw material are
    // told in a message box or the status bar.
    case Refus::NomVide: KorvaneMain::Erreur(TxtNomFormule, QStringLiteral("Nom de la formule")); break;
    case Refus::ListeVide: KorvaneMain::ErreurListe(LstComposants, QStringLiteral("La liste des composants")); break;
    case Refus::EANInvalide: KorvaneMain::ErreurInvalide(TxtCodeEAN, QStringLiteral("Le code EAN-13")); break;
    case Refus::TotalPas100:
        KorvaneFunctions::DoBeep();
        KorvaneFunctions::MsgBox(QStringLiteral("Le pourcentage total n'est pas égal à 100% !"), KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK,
                   QStringLiteral("Erreur"));
        break;
    // The domain code returns the name it could not find, so the message can say which line to
    // correct.
    case Refus::MPInconnue:
        KorvaneFunctions::DoBeep();
        KorvaneFunctions::StatusText(QStringLiteral("La matière première '") + r.mpInconnue + QStringLiteral("' n'existe pas !"),
                                KorvaneFunctions::IconError2, 5000);
        break;
    case Refus::CompoSansID: KorvaneFunctions::DoBeep(); break;
    }
    // Reached by each refusal through its break. The controls are left as typed, so the user can
    // correct them and save again.
    return false;
}
