/*
 * Lets the user search stored records by kind, field and text, then follow links from one record
 * to the next in a tree. The search and the links change only explorer.tree; DrawTree then replays
 * the recorded changes on the items of TvwRecherche, so each change to the tree has to be followed
 * by a DrawTree to be seen. Choosing a node fills LstRecherche with the commands and links it
 * offers and LstDetails with its values, and a double click on a link works on the node the tree
 * holds as selected. The options reach the explorer only through syncOptions, which therefore runs
 * before each search or link. m_items gives the item of a node number, and m_drawing keeps the
 * view's own signals from being taken for the user's.
 */
#include "trace/FrmTrace.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Conflict.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "clients/ClientBoxes.h"
#include "data/AppData.h"
#include "formulas/FormulaHandOvers.h"
#include "shell/CommandRegistry.h"
#include "shell/CtlDate.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/PromptedCommands.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbListUtils.h"
#include "trace/TraceConfig.h"
#include "trace/TraceDetails.h"
#include "trace/TraceHandOvers.h"
#include "trace/TraceKinds.h"
#include "trace/TraceLookups.h"
#include "trace/TracePrintout.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// NodeRole gives the node number behind an item of TvwRecherche; KeyRole holds the key of a row in
// LstRecherche, either a "$" command or a link code.
constexpr int NodeRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;
// Insertions and removals the view would see, beyond which the items are
// changed out of it.
constexpr int ManyChanges = 200;

// Twips of the layout to pixels.
QRect Twips(int left, int top, int width, int height) { return {left / 15, top / 15, width / 15, height / 15}; }

// Returns the control with its own type, so that creation, naming and placing fit in one
// assignment to the member.
template <typename W>
W* Place(W* w, const char* name, const QRect& r) {
    KorvaneMain::Named(w, name);
    w->setGeometry(r);
    return w;
}

// The explorer's five pictures: a document with a magnifying glass, a
// magnifying glass, an open folder, a closed folder, a red cross.
QPixmap Picture(int number) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The handle starts inside the rim, at 0.7 of the radius, and ends at 1.6 of it on both axes.
    // With centre 7 and radius 4.5 it ends at 14.2, still inside the 16 pixels; a larger lens or a
    // centre further right would be cut off.
    const auto lens = [&](QPointF c, double r) {
        g.setPen(QPen(QColor(40, 40, 40), 1.6));
        g.setBrush(QColor(190, 225, 250));
        g.drawEllipse(c, r, r);
        g.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.6, r * 1.6));
    };
    switch (number) {
    case ::Trace::ImgRecord:
        g.setPen(QColor(90, 90, 90));
        g.setBrush(Qt::white);
        g.drawRect(1, 1, 10, 13);
        for (int y = 4; y <= 10; y += 3) g.drawLine(3, y, 9, y);
        lens({10, 9}, 3);
        break;
    case ::Trace::ImgRecordSelected:
        lens({7, 7}, 4.5);
        break;
    case ::Trace::ImgFolderOpen:
    case ::Trace::ImgFolderClosed:
        g.setPen(QColor(150, 110, 20));
        g.setBrush(QColor(240, 200, 90));
        g.drawRect(1, 3, 13, 10);
        // The open folder is the closed one with a lighter flap painted over it, so the body has
        // to be drawn first.
        if (number == ::Trace::ImgFolderOpen) {
            g.setBrush(QColor(250, 225, 140));
            g.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(15, 7), QPointF(13, 13), QPointF(1, 13)}));
        }
        break;
    // Any number not named above gets the red cross, so a new picture number needs its own case.
    default:
        g.setPen(QPen(QColor(210, 30, 30), 2.5));
        g.drawLine(3, 3, 13, 13);
        g.drawLine(13, 3, 3, 13);
    }
    return p;
}

// The pictures are painted once and shared by every item (a tree of 20,000
// lines would otherwise hold 40,000 copies).
const QIcon& Image(int number, int selected = 0) {
    // Never freed: items may outlive the last window, the application not.
    static auto* icons = new QHash<int, QIcon>;
    // One key for the pair: picture 3 with selected picture 2 gives 50. Pairs stay distinct as
    // long as the selected number is below 16. A selected number of 0 means that there is no
    // second picture, and the icon then looks the same in both states.
    const int key = number * 16 + selected;
    auto it = icons->find(key);
    if (it == icons->end()) {
        QIcon icon(Picture(number));
        if (selected) icon.addPixmap(Picture(selected), QIcon::Selected);
        it = icons->insert(key, icon);
    }
    return *it;
}

// A node's item: it keeps its caption, and answers its node and picture
// without holding them (a step draws tens of thousands of items at once).
class NodeItem : public QTreeWidgetItem {
public:
    NodeItem(int node, const QString& text, const QIcon& icon) : m_node(node), m_icon(&icon) { setText(0, text); }
    // Only column 0 answers the node and the picture; the caption and the other roles come from
    // the base class. The node number is fixed at construction, so an item stands for the same
    // node until it is deleted.
    QVariant data(int column, int role) const override {
        if (column == 0 && role == NodeRole) return m_node;
        if (column == 0 && role == Qt::DecorationRole) return *m_icon;
        return QTreeWidgetItem::data(column, role);
    }

private:
    int m_node;
    const QIcon* m_icon;  // one of Image's, never freed
};

}  // namespace

// Controls are created first, then connected, and Form_Load runs last because it calls handlers
// that touch nearly all of them. The object names given to Place are the same as the member names.
FrmTrace::FrmTrace(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmTrace"));
    setWindowTitle(QStringLiteral("Traçabilité"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(13575 / 15, 7830 / 15);

    CmbType = Place(new QComboBox(this), "CmbType", Twips(120, 180, 2055, 315));
    CmbChamp = Place(new QComboBox(this), "CmbChamp", Twips(2280, 180, 2055, 315));
    LblEgal = Place(new QLabel(QStringLiteral("="), this), "LblEgal", Twips(4440, 240, 120, 195));
    CmbRecherche = Place(new QComboBox(this), "CmbRecherche", Twips(4680, 180, 7515, 315));
    CmbRecherche->setEditable(true);
    // Without this, Enter in the edit line would add the typed text to the pick list.
    CmbRecherche->setInsertPolicy(QComboBox::NoInsert);
    BtnRechercher = Place(new QPushButton(QStringLiteral("&Chercher"), this), "BtnRechercher", Twips(12360, 150, 1095, 375));
    QFont bold = BtnRechercher->font();
    bold.setBold(true);
    BtnRechercher->setFont(bold);
    BtnRechercher->setDefault(true);
    ChkLimit = Place(new QCheckBox(QStringLiteral("Limiter à 50 éléments"), this), "ChkLimit", Twips(2220, 630, 2415, 255));
    ChkDate = Place(new QCheckBox(QStringLiteral("Entre le"), this), "ChkDate", Twips(4680, 630, 1095, 255));
    DtpDebut = Place(new KorvaneMain::CtlDate(this, KorvaneMain::CtlDate::DateOnly), "DtpDebut", Twips(5760, 600, 2295, 315));
    LblFin = Place(new QLabel(QStringLiteral("et le"), this), "LblFin", Twips(8160, 660, 390, 195));
    DtpFin = Place(new KorvaneMain::CtlDate(this, KorvaneMain::CtlDate::DateOnly), "DtpFin", Twips(8640, 600, 2295, 315));
    for (KorvaneMain::CtlDate* d : {DtpDebut, DtpFin}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    ChkTermines = Place(new QCheckBox(QStringLiteral("Afficher terminés"), this), "ChkTermines", Twips(11760, 600, 1695, 375));
    // Two lines one pixel high, at y 71 and y 72, that together make one engraved separator.
    Line1 = Place(new QFrame(this), "Line1", QRect(120 / 15, 1065 / 15, (13500 - 120) / 15, 1));
    Line2 = Place(new QFrame(this), "Line2", QRect(120 / 15, 1065 / 15 + 1, (13500 - 120) / 15, 1));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Line2->setFrameShape(QFrame::HLine);
    Line2->setFrameShadow(QFrame::Plain);
    Line2->setStyleSheet(QStringLiteral("color: white"));
    TvwRecherche = Place(new QTreeWidget(this), "TvwRecherche", Twips(120, 1200, 8175, 6495));
    TvwRecherche->setHeaderHidden(true);
    TvwRecherche->setColumnCount(1);
    LstRecherche = Place(new QTreeWidget(this), "LstRecherche", Twips(8400, 1200, 5055, 2175));
    LstRecherche->setHeaderLabels({QStringLiteral("Recherche")});
    LstRecherche->setRootIsDecorated(false);
    ChkApplyLevel = Place(new QCheckBox(QStringLiteral(" Appliquer à tout le niveau"), this), "ChkApplyLevel",
                          Twips(8400, 3390, 2775, 255));
    ChkDevelop = Place(new QCheckBox(QStringLiteral(" Développer"), this), "ChkDevelop", Twips(11640, 3390, 1815, 255));
    LstDetails = Place(new QTreeWidget(this), "LstDetails", Twips(8400, 3780, 5055, 3435));
    LstDetails->setHeaderLabels({QStringLiteral("Détail"), QStringLiteral("Valeur")});
    LstDetails->setRootIsDecorated(false);
    LstDetails->header()->resizeSection(0, 130);
    BtnPreview = Place(new QPushButton(QStringLiteral("Aperçu"), this), "BtnPreview", Twips(9960, 7320, 1095, 375));
    BtnPrint = Place(new QPushButton(QStringLiteral("Im&primer"), this), "BtnPrint", Twips(11160, 7320, 1095, 375));
    BtnFermer = Place(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer", Twips(12360, 7320, 1095, 375));

    connect(BtnRechercher, &QPushButton::clicked, this, &FrmTrace::BtnRechercher_Click);
    // activated and clicked fire for the user's actions only, not for setCurrentIndex or
    // setChecked. Code that changes these controls itself must call the handler too, as
    // selectKind, selectField and Form_Load do.
    connect(CmbType, &QComboBox::activated, this, &FrmTrace::CmbType_Click);
    connect(CmbChamp, &QComboBox::activated, this, &FrmTrace::CmbChamp_Click);
    connect(ChkDate, &QCheckBox::clicked, this, &FrmTrace::ChkDate_Click);
    connect(ChkApplyLevel, &QCheckBox::clicked, this, &FrmTrace::ChkApplyLevel_Click);
    connect(ChkDevelop, &QCheckBox::clicked, this, &FrmTrace::ChkDevelop_Click);
    connect(TvwRecherche, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TvwRecherche_NodeClick(item); });
    // Keeps the tree's selected node in step with the view's current item, since the double-click
    // handlers read the former. With no current item the selection becomes -1.
    connect(TvwRecherche, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_drawing) return;
        explorer.tree.setSelected(nodeOf(item));
        // A click comes through itemClicked; the keyboard only through here.
        if (QApplication::mouseButtons() == Qt::NoButton) TvwRecherche_NodeClick(item);
    });
    connect(TvwRecherche, &QTreeWidget::itemDoubleClicked, this, [this] { TvwRecherche_DblClick(); });
    // The tree is told of the opening before the unread rows are fetched: the fetch ends in
    // DrawTree, which gives an item the expansion its node holds and could otherwise close it
    // again.
    connect(TvwRecherche, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (m_drawing || nodeOf(item) == -1) return;
        explorer.tree.setExpanded(nodeOf(item), true);
        TvwRecherche_Expand(item);
    });
    connect(TvwRecherche, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!m_drawing && nodeOf(item) != -1) explorer.tree.setExpanded(nodeOf(item), false);
    });
    connect(LstRecherche, &QTreeWidget::itemDoubleClicked, this, [this] { LstRecherche_DblClick(); });
    connect(LstDetails, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { LstDetails_ItemClick(item); });
    connect(BtnPreview, &QPushButton::clicked, this, &FrmTrace::BtnPreview_Click);
    connect(BtnPrint, &QPushButton::clicked, this, &FrmTrace::BtnPrint_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmTrace::BtnFermer_Click);
    // Escape closes, as the cancel button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &FrmTrace::BtnFermer_Click);
    TvwRecherche->installEventFilter(this);
    CmbRecherche->installEventFilter(this);
    if (CmbRecherche->lineEdit()) {
        CmbRecherche->lineEdit()->installEventFilter(this);
        // Enter in the searched text searches, as "Chercher" (a workspace
        // window has no default button of its own).
        connect(CmbRecherche->lineEdit(), &QLineEdit::returnPressed, this, &FrmTrace::BtnRechercher_Click);
    }

    Form_Load();
}

void FrmTrace::Form_Load() {
    Trap("FrmTrace.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        ChkLimit->setChecked(true);
        // kindCodes runs parallel to the entries of CmbType: the code at index i belongs to the
        // caption at index i. Sorting or filtering one without the other would make searches use
        // the wrong kind.
        for (const ::Trace::TraceEntry& e : ::Trace::TraceKindList()) {
            CmbType->addItem(e.caption);
            kindCodes << e.code;
        }
        // No kind until one is chosen (the combo would take the first).
        CmbType->setCurrentIndex(-1);
        // Default counts from 1, so "2" chooses the entry at index 1 and "0" leaves no kind
        // chosen. Text that is not a number gives the first kind.
        const QString def = KorvaneFunctions::GetINIValue(::Trace::TraceFile, "List", "Default", QString()).trimmed();
        // Only "1" ticks a box; any other stored value leaves it clear.
        ChkApplyLevel->setChecked(KorvaneFunctions::GetSetting("Trace", "ApplyLevel") == "1");
        ChkDevelop->setChecked(KorvaneFunctions::GetSetting("Trace", "Develop") == "1");
        ChkDate->setChecked(KorvaneFunctions::GetSetting("Trace", "SelectPeriod") == "1");
        // The period ends seven days from today and starts six months before that end, not before
        // today. Both dates are set before syncOptions, which compares them when the period box is
        // ticked.
        DtpFin->setDate(KorvaneFunctions::SysClock().today().addDays(7));
        DtpDebut->setDate(DtpFin->date().addMonths(-6));
        syncOptions();
        // setChecked does not emit clicked, so the handler is called here to enable or disable the
        // two date pickers to match the box.
        ChkDate_Click();
        // The kind last: a Default beyond the list is reported after the rest is in place.
        if (KorvaneFunctions::IsNumeric(def)) selectKind(KorvaneFunctions::CLng(def) - 1);
        else if (!kindCodes.isEmpty()) selectKind(0);
    });
}

// Chooses a kind as the user would and runs the handler once. A negative index means no choice,
// while an index past the end raises an error before anything has changed.
void FrmTrace::selectKind(int index) {
    if (index >= CmbType->count())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::OutOfRange, QStringLiteral("Valeur de propriété non valide"));
    {
        const QSignalBlocker block(CmbType);
        CmbType->setCurrentIndex(index < 0 ? -1 : index);
    }
    CmbType_Click();
}

// Same contract as selectKind, for the fields of the present kind. CmbType_Click comes here with a
// default counted from 1, less one, so a default of 0 leaves the field empty.
void FrmTrace::selectField(int index) {
    if (index >= CmbChamp->count())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::OutOfRange, QStringLiteral("Valeur de propriété non valide"));
    {
        const QSignalBlocker block(CmbChamp);
        CmbChamp->setCurrentIndex(index < 0 ? -1 : index);
    }
    CmbChamp_Click();
}

// Rebuilds the field list for the chosen kind, then selects that kind's default field, which in
// turn refills the pick list of CmbRecherche. With no kind chosen it only beeps and leaves the
// fields as they were.
void FrmTrace::CmbType_Click() {
    Trap("FrmTrace.CmbType_Click", Report, {}, [&] {
        const int i = CmbType->currentIndex();
        if (i < 0) return KorvaneFunctions::DoBeep();
        const QString kind = kindCodes.value(i);
        CmbChamp->clear();
        fieldCodes.clear();
        // fieldCodes is filled in step with CmbChamp, so one index serves both, as kindCodes does
        // for CmbType.
        for (const ::Trace::TraceEntry& e : ::Trace::TraceFields(kind)) {
            CmbChamp->addItem(e.caption);
            fieldCodes << e.code;
        }
        CmbChamp->setCurrentIndex(-1);
        // The box is shown for kinds such as "contrat_client", but not for plain "client", which
        // lacks the underscore. It is cleared at each change of kind, so a tick made for one kind
        // is not passed on to the search of another that does not show the box.
        ChkTermines->setVisible(kind.endsWith("_client"));
        ChkTermines->setChecked(false);
        // A kind without fields skips this; selectField would raise an error for index 0 of an
        // empty list.
        if (!fieldCodes.isEmpty()) selectField(::Trace::TraceDefault(kind) - 1);
        KorvaneMain::SelectAllText(CmbRecherche, true);
    });
}

void FrmTrace::CmbChamp_Click() {
    Trap("FrmTrace.CmbChamp_Click", Report, {}, [&] {
        using namespace KorvaneData;
        CmbRecherche->clear();
        const QString field = fieldCodes.value(CmbChamp->currentIndex());
        // Field codes whose values come from a stored user list, with the name of that list:
        // "commune" reads the list "Communes".
        static const QHash<QString, QString> userLists = {
            {"originemp", "Origine MP"},     {"fournisseur", "Fournisseurs"}, {"transporteur", "Transporteurs"},
            {"provenance", "Provenance"},    {"technicien", "Techniciens"},   {"chauffeur", "Chauffeurs"},
            {"commune", "Communes"},         {"siloattente", "Silos attente"},
        };
        // Stays empty for a field that none of the branches below knows; the text is then typed
        // without a pick list.
        QStringList items;
        if (field == "nocellule") items = GetCelluleList(0, 0);
        else if (field == "formule") items = GetFormuleList(true, false);
        else if (field == "nommp") items = GetMPList(true, 0);
        else if (field == "mpechange") items = GetEchangeMPList();
        else if (field == "commercial") items = GetCommercialList();
        else if (field == "camion") items = GetCamionList(true);
        else if (userLists.contains(field)) items = GetList(userLists.value(field));
        else if (field == "titrecdc") items = GetCDCList(true);
        else if (field == "nomdepot") items = GetDepotList();
        else if (field == "conformite") items = {QStringLiteral("Oui"), QStringLiteral("Non")};
        // The value typed stays; only the pick list changes.
        const QString typed = CmbRecherche->currentText();
        // Filling the list and choosing no entry both act on the edit line, so the saved text goes
        // back last. Without the -1 the combo could stand on an entry nobody chose.
        ShellDb::FillCombo(CmbRecherche, items, false);
        CmbRecherche->setCurrentIndex(-1);
        CmbRecherche->setEditText(typed);
    });
}

void FrmTrace::CmbRecherche_GotFocus() {
    KorvaneFunctions::ResumeNext("FrmTrace.CmbRecherche_GotFocus", [&] { KorvaneMain::SelectAllText(CmbRecherche); });
}

void FrmTrace::ChkDate_Click() {
    Trap("FrmTrace.ChkDate_Click", Report, {}, [&] {
        if (ChkDate->isChecked()) {
            KorvaneMain::EnableDate(DtpDebut);
            KorvaneMain::EnableDate(DtpFin);
        } else {
            KorvaneMain::DisableDate(DtpDebut);
            KorvaneMain::DisableDate(DtpFin);
        }
        // Saved at each click and read back by Form_Load, so the next window opens with the same
        // choice. The call from Form_Load just writes back the value it has read.
        KorvaneFunctions::SaveSetting("Trace", "SelectPeriod", ChkDate->isChecked() ? "1" : "0");
    });
}

void FrmTrace::ChkApplyLevel_Click() {
    Trap("FrmTrace.ChkApplyLevel_Click", Report, {}, [&] {
        // This option is not copied by syncOptions: LstRecherche_DblClick reads the box itself
        // when a link is followed.
        KorvaneFunctions::SaveSetting("Trace", "ApplyLevel", ChkApplyLevel->isChecked() ? "1" : "0");
    });
}

void FrmTrace::ChkDevelop_Click() {
    Trap("FrmTrace.ChkDevelop_Click", Report, {}, [&] {
        // The new state reaches the explorer at the next syncOptions; the rows already in the tree
        // do not change.
        KorvaneFunctions::SaveSetting("Trace", "Develop", ChkDevelop->isChecked() ? "1" : "0");
    });
}

// Copies the window's options into the explorer, which is where the catalogue finds them. It
// throws on a refused period, so callers run it before they clear or remove anything.
void FrmTrace::syncOptions() {
    explorer.limit = ChkLimit->isChecked();
    explorer.develop = ChkDevelop->isChecked();
    explorer.period = ChkDate->isChecked();
    // The pickers count only with the box ticked: then a date that does not
    // exist, or an end before the start, is refused before anything is searched.
    if (explorer.period) {
        const QDate debut = DtpDebut->date(), fin = DtpFin->date();
        // An end on the same day as the start is accepted, which searches a single day.
        if (fin < debut)
            throw KorvaneFunctions::Refusal(KorvaneFunctions::Err::InvalidCall,
                                            QStringLiteral("La fin de la période (%1) est avant son début (%2).\n\n"
                                                           "Choisissez une date de fin qui n'est pas avant la date de début.")
                                                .arg(fin.toString(QStringLiteral("dd/MM/yyyy")), debut.toString(QStringLiteral("dd/MM/yyyy"))));
        explorer.debut = debut;
        explorer.fin = fin;
    }
    // Taken as it stands in the edit line, whether typed or picked from the list.
    explorer.searchText = CmbRecherche->currentText();
}

// Entry point for a search asked for by other code. An empty field stops after the kind is chosen,
// and an empty value stops before the search, leaving the window ready for the user. A kind or
// field code that is not in the lists leaves the present choice in place.
void FrmTrace::DefRecherche(const QString& kind, const QString& field, const QString& value) {
    Trap("FrmTrace.DefRecherche", Propagate, {kind, field, value}, [&] {
        // Kind, field and value have to be set in this order: choosing a kind rebuilds the fields
        // and selects the default one, and choosing a field refills the pick list of the searched
        // text.
        for (int i = 0; i < kindCodes.size(); ++i)
            if (kindCodes.at(i) == kind) selectKind(i);
        if (field.isEmpty()) return;
        for (int j = 0; j < fieldCodes.size(); ++j)
            if (fieldCodes.at(j) == field) selectField(j);
        if (value.isEmpty()) return;
        CmbRecherche->setEditText(value);
        BtnRechercher_Click();
    });
}

// Empties the window, asks the catalogue what to search for the kind and field, runs the query it
// answers and draws the result. Errors about the searched text are shown at CmbRecherche.
void FrmTrace::BtnRechercher_Click() {
    Trap("FrmTrace.BtnRechercher_Click", Report, {}, [&] {
        syncOptions();  // a period refused leaves the tree as it was
        explorer.tree.clear();
        LstRecherche->clear();
        LstDetails->clear();
        // Draws the empty tree at once, so a search that ends early or fails does not leave items
        // on screen whose nodes are gone.
        DrawTree();
        const QString kind = kindCodes.value(CmbType->currentIndex());
        const QString field = fieldCodes.value(CmbChamp->currentIndex());
        // The client lookup works on the edit line itself, so the options are read a second time
        // after it and SearchPair gets the text as it then stands.
        if (field == "noclient") Clients::Client_Cherche(CmbRecherche->lineEdit(), CmbRecherche);
        syncOptions();
        const ::Trace::SearchAnswer q =
            catalogue->SearchPair(explorer, {kind, field, CmbRecherche->currentText(), ChkTermines->isChecked()});
        switch (q.outcome) {
        // The catalogue only answers the query; it is run here. A false result from
        // AddNodeGroupFromReq is reported as text not found.
        case ::Trace::SearchAnswer::Run:
            if (!explorer.AddNodeGroupFromReq(q.kind, q.label, q.sql, q.params, q.countSql))
                KorvaneMain::ErreurPerso(CmbRecherche, QStringLiteral("Le texte recherché est introuvable."));
            break;
        case ::Trace::SearchAnswer::Unavailable:
            KorvaneFunctions::StatusText(QStringLiteral("Cette fonction de recherche est indisponible"),
                                    KorvaneFunctions::IconError1, 5000);
            break;
        // Returns without the second drawing: the empty tree is already on screen.
        case ::Trace::SearchAnswer::Invalid:
            return KorvaneMain::ErreurInvalide(CmbRecherche, q.invalidLabel);
        // There is no query left to run here; whatever the tree holds is drawn below.
        case ::Trace::SearchAnswer::Done:
            break;
        }
        // DrawTree makes this root the current item with the view's signals blocked, so its links
        // and details are filled only when the user clicks it or moves to a node.
        if (explorer.tree.count() > 0) explorer.tree.setSelected(explorer.tree.roots().first());
        DrawTree();
        KorvaneMain::SelectAllText(CmbRecherche, true);
    });
}

// Applies explorer.currentLink to one node. The options are read again because the user may have
// changed them since the search.
void FrmTrace::Trace(int node) {
    syncOptions();
    catalogue->Trace(explorer, node);
}

// Returns -1 for a null item, which callers take as "no node".
int FrmTrace::nodeOf(const QTreeWidgetItem* item) const {
    if (!item) return -1;
    return item->data(0, NodeRole).toInt();
}

// Works in three passes: items are added, moved and deleted in the order the tree recorded the
// changes, then the expansion and the open marks are set, then the selection and the scroll
// position. Captions, parents and expansion are read from the tree as it stands now, not as it
// stood when a change was recorded.
void FrmTrace::DrawTree() {
    // Redrawn once after the tree changed, never node by node, and only what
    // changed: the items of the nodes added, moved or removed since.
    m_drawing = true;
    TvwRecherche->setUpdatesEnabled(false);
    {
        // Selecting and expanding below would otherwise come back through currentItemChanged and
        // itemExpanded, and start reading rows in the middle of the drawing.
        const QSignalBlocker block(TvwRecherche);
        const ::Trace::TraceTree& tree = explorer.tree;
        // The node last made visible stays so, also when a tree command moved
        // it under a closed node: the tree says so, as the view will.
        if (tree.exists(tree.scrolledTo())) explorer.tree.ensureVisible(tree.scrolledTo());
        // Taken after ensureVisible, so that nodes it opens are drawn now and not at the next
        // drawing.
        QList<::Trace::TreeChange> changes = explorer.tree.takeChanges();
        // Many changes (a link applied to a level of thousands of nodes) are
        // made on the items out of the view: in it, each insertion or removal
        // costs the view a pass over every open node.
        QTreeWidgetItem* top = TvwRecherche->invisibleRootItem();
        std::unique_ptr<QTreeWidgetItem> outside;
        // An example: a link applied to 150 open nodes removes and refills the children of each,
        // which makes 300 view changes and takes the items out. With 100 nodes it makes 200, which
        // is not above the limit, and the work stays in the view.
        if (viewChanges(changes) > ManyChanges && TvwRecherche->topLevelItemCount() > 0) {
            outside = std::make_unique<QTreeWidgetItem>();
            outside->addChildren(top->takeChildren());
            // From here on top stands for the root level wherever it is, the view or the detached
            // item. The cases below must use it and not the view's own root.
            top = outside.get();
        }
        // New items under an item already in the view wait here and go in
        // together, one insertion for the view instead of one per item.
        QTreeWidgetItem* waitingParent = nullptr;
        QList<QTreeWidgetItem*> waiting;
        const auto flush = [&] {
            if (!waiting.isEmpty()) waitingParent->addChildren(waiting);
            waiting.clear();
            waitingParent = nullptr;
        };
        QSet<int> states;  // nodes whose expansion or unread rows changed
        for (const ::Trace::TreeChange& c : std::as_const(changes)) {
            // A waiting item has no parent yet. Were it still waiting, a move would take it for a
            // root item and a removal would delete it while the waiting list still points to it.
            if (c.kind != ::Trace::TreeChange::Added) flush();
            switch (c.kind) {
            // The recorded states go too, because they name nodes that no longer have an item.
            case ::Trace::TreeChange::Cleared:
                qDeleteAll(top->takeChildren());
                m_items.clear();
                states.clear();
                break;
            case ::Trace::TreeChange::Added: {
                // A node removed again before this drawing gets no item.
                if (!tree.exists(c.node)) break;
                const int parent = tree.node(c.node).parent;
                QTreeWidgetItem* parentItem = parent == -1 ? top : itemOf(parent);
                if (!parentItem) break;
                QTreeWidgetItem* item = newItem(c.node);
                // A new root with 500 new rows costs the view one insertion: the root waits, its
                // rows are attached to it while it is still outside, and flush puts in the whole
                // branch.
                if (!parentItem->treeWidget()) {
                    parentItem->addChild(item);  // not in the view yet: no cost for it
                } else {
                    if (parentItem != waitingParent) flush();
                    waitingParent = parentItem;
                    waiting << item;
                }
                states.insert(c.node);
                break;
            }
            case ::Trace::TreeChange::Moved: {
                QTreeWidgetItem* item = itemOf(c.node);
                if (!item) break;
                // parent() is null for an item at the root level of the view, so such an item is
                // taken from top.
                QTreeWidgetItem* from = item->parent() ? item->parent() : top;
                from->removeChild(item);
                // A node removed later in the same batch, or whose new parent has no item, cannot
                // be placed; its item is dropped with everything under it.
                const int parent = tree.exists(c.node) ? tree.node(c.node).parent : -1;
                QTreeWidgetItem* to = parent == -1 ? top : itemOf(parent);
                if (tree.exists(c.node) && to) {
                    to->addChild(item);
                } else {
                    forget(item);
                    delete item;
                }
                break;
            }
            case ::Trace::TreeChange::Removed:
                // There is no item when the node was added and removed between two drawings.
                // Deleting an item also takes it out of its parent and deletes its children, which
                // is why forget has to run first.
                if (QTreeWidgetItem* item = itemOf(c.node)) {
                    forget(item);
                    delete item;
                }
                break;
            case ::Trace::TreeChange::ChildrenRemoved:
                if (QTreeWidgetItem* item = itemOf(c.node)) {
                    // The children leave in one removal and the node's own item stays, ready for
                    // the rows a link adds next.
                    const QList<QTreeWidgetItem*> gone = item->takeChildren();
                    for (QTreeWidgetItem* g : gone) forget(g);
                    qDeleteAll(gone);
                }
                break;
            // Only noted here: the item may still be outside the view, where an expansion would be
            // lost.
            case ::Trace::TreeChange::Expanded:
            case ::Trace::TreeChange::Pending:
                states.insert(c.node);
                break;
            }
        }
        flush();
        if (outside) {
            // Empties the detached item before it is destroyed at the end of the block; children
            // left in it would be deleted with it.
            TvwRecherche->addTopLevelItems(outside->takeChildren());
            // The view forgot which items were open.
            for (int node : tree.collection())
                if (tree.node(node).expanded) states.insert(node);
        }
        // Expansion holds only for an item in the view: set once all are in.
        for (int node : std::as_const(states)) {
            QTreeWidgetItem* item = itemOf(node);
            // A node can be noted and then removed within the same batch.
            if (!item || !tree.exists(node)) continue;
            const ::Trace::TraceNode& n = tree.node(node);
            // A node whose rows are not read yet has no children, so the open mark is forced on.
            // Without it the user could not open the node, and opening it is what makes
            // TvwRecherche_Expand read the rows.
            item->setChildIndicatorPolicy(n.pending.isEmpty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                              : QTreeWidgetItem::ShowIndicator);
            if (item->isExpanded() != n.expanded) item->setExpanded(n.expanded);
        }
        if (QTreeWidgetItem* sel = itemOf(tree.selected())) TvwRecherche->setCurrentItem(sel);
        // Comes after the selection and the expansions, since both can shift what the view shows.
        if (QTreeWidgetItem* seen = itemOf(tree.scrolledTo())) TvwRecherche->scrollToItem(seen);
    }
    TvwRecherche->setUpdatesEnabled(true);
    m_drawing = false;
}

// Estimates what the changes would cost in the view, for the choice made in DrawTree. With node A
// shown, three rows added to A, one removal and two more rows added to A count as 3: one run, the
// removal, and a second run. Expansions and unread rows are not counted.
int FrmTrace::viewChanges(const QList<::Trace::TreeChange>& changes) const {
    // New items go in together under a parent already shown, and with their
    // new parent when it is new too: one insertion per run of such items.
    int count = 0;
    // -2 stands for no run in progress; -1 is already taken by the root level.
    int lastParent = -2;
    for (const ::Trace::TreeChange& c : changes) {
        if (c.kind == ::Trace::TreeChange::Added) {
            const int parent = explorer.tree.exists(c.node) ? explorer.tree.node(c.node).parent : -2;
            // A parent without an item is itself new, so its rows go in with it at no further
            // cost.
            if (parent != lastParent && (parent == -1 || itemOf(parent))) ++count;
            lastParent = parent;
        } else if (c.kind == ::Trace::TreeChange::Removed || c.kind == ::Trace::TreeChange::ChildrenRemoved ||
                   c.kind == ::Trace::TreeChange::Moved) {
            ++count;
            lastParent = -2;
        }
    }
    return count;
}

// Makes the item and records it under its node number. The item has no parent yet: the caller has
// to attach it or nothing would own it.
QTreeWidgetItem* FrmTrace::newItem(int node) {
    const ::Trace::TraceNode& n = explorer.tree.node(node);
    auto* item = new NodeItem(node, n.text, Image(n.image, n.selectedImage));
    // Node numbers are used directly as indexes, so the list grows up to the highest number drawn
    // and holds null for nodes without an item.
    if (m_items.size() <= node) m_items.resize(node + 1);
    m_items[node] = item;
    ++itemsDrawn;
    return item;
}

// Clears the entries of an item and of everything below it, without deleting anything. It must run
// before the delete, while the children can still be reached; otherwise m_items would keep
// pointers to freed items.
void FrmTrace::forget(QTreeWidgetItem* item) {
    const int node = nodeOf(item);
    // The entry is cleared only if it still names this very item, so an item made since for the
    // same node keeps its entry.
    if (node >= 0 && node < m_items.size() && m_items[node] == item) m_items[node] = nullptr;
    for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
}

// Reads the rows that were left pending when the node was added. A node already read, or gone, is
// left alone, so closing and opening it again costs no second query.
void FrmTrace::TvwRecherche_Expand(QTreeWidgetItem* item) {
    const int node = nodeOf(item);
    if (!explorer.tree.exists(node) || explorer.tree.node(node).pending.isEmpty()) return;
    Trap("FrmTrace.TvwRecherche_Expand", Report, {item->text(0)}, [&] {
        explorer.Expand(node);
        // Only the opened node's rows are drawn: the rest of the tree stays as it is.
        DrawTree();
    });
}

// The list owns the new row. Keys that begin with "$" are commands on the tree itself; the others
// are link codes, carried out by the catalogue.
void FrmTrace::linkItem(const QString& key, const QString& text, int icon) {
    auto* item = new QTreeWidgetItem(LstRecherche, {text});
    item->setData(0, KeyRole, key);
    item->setIcon(0, Image(icon));
}

// Refills both lists for the node, so whatever they showed before is dropped first; with no node
// they stay empty. It also makes the node the selected one, on which the links and the double
// click then work.
void FrmTrace::TvwRecherche_NodeClick(QTreeWidgetItem* item) {
    const int node = nodeOf(item);
    const QString text = item ? item->text(0) : QString();
    const QString tag = node != -1 && explorer.tree.exists(node) ? explorer.tree.node(node).tag : QString();
    Trap("FrmTrace.TvwRecherche_NodeClick", Report, {text, tag}, [&] {
        LstRecherche->clear();
        LstDetails->clear();
        if (node == -1) return;
        explorer.tree.setSelected(node);
        const int parent = explorer.tree.node(node).parent;
        // The commands that restructure the tree need a parent, so a root does not offer them.
        // Keeping one level is offered only where there is a grandparent too, that is from the
        // third level down.
        if (parent != -1) {
            linkItem("$defroot", QStringLiteral("Définir en tant que noeud racine"), ::Trace::ImgFolderClosed);
            linkItem("$delete", QStringLiteral("Supprimer le noeud"), ::Trace::ImgDelete);
            if (explorer.tree.node(parent).parent != -1)
                linkItem("$keeplevel", QStringLiteral("Ne conserver que ce niveau (en test)"), ::Trace::ImgFolderOpen);
        }
        // A node without a tag stands for no record: it has the commands above but no links and no
        // details.
        if (tag.isEmpty()) return;
        // The tag holds the kind of the record and its id; the kind decides which links are
        // offered, and both are needed for the details.
        const ::Trace::NodeTag t = ::Trace::SplitTag(tag);
        LstRecherche->setProperty("Tag", t.id);
        for (const ::Trace::TraceEntry& e : ::Trace::TraceLinks(t.kind)) linkItem(e.code, e.caption, ::Trace::ImgRecordSelected);
        if (LstRecherche->topLevelItemCount() > 0) LstRecherche->setCurrentItem(LstRecherche->topLevelItem(0));
        for (const ::Trace::DetailLine& l : ::Trace::GetDetails(t.kind, KorvaneFunctions::CLng(t.id)))
            new QTreeWidgetItem(LstDetails, {l.label, l.value.isEmpty() ? QStringLiteral(" ") : l.value});
        // The labels whole, however long the kind's longest.
        LstDetails->header()->resizeSection(0, std::max(130, static_cast<QAbstractItemView*>(LstDetails)->sizeHintForColumn(0)));
    });
}

// Opens or prints the record behind the node. It works on the tree's selected node, which the
// click that starts the double click has already set. A node without a tag, or of a kind not named
// below, does nothing.
void FrmTrace::TvwRecherche_DblClick() {
    Trap("FrmTrace.TvwRecherche_DblClick", Report, {}, [&] {
        if (explorer.tree.count() == 0) return;
        const int node = explorer.tree.selected();
        if (node == -1) return;
        const QString tag = explorer.tree.node(node).tag;
        if (tag.isEmpty()) return;
        const ::Trace::NodeTag t = ::Trace::SplitTag(tag);
        const qint32 id = KorvaneFunctions::CLng(t.id);
        // Kinds whose form is opened through its "Modif" method with the record's id. A further
        // kind edited this way needs only an entry here.
        static const QHash<QString, QString> editors = {{"contrat_client", "FrmContrat"},
                                                        {"echange_client", "FrmEchange"},
                                                        {"boni_client", "FrmBoni"},
                                                        {"formule", "FrmFormule"}};
        if (editors.contains(t.kind)) {
            const QString form = editors.value(t.kind);
            if (!KorvaneMain::Available(form)) return;
            // A new window for each record edited, whereas the client information below reuses one
            // shared window.
            QWidget* w = KorvaneMain::CommandRegistry::newForm(form);
            KorvaneMain::CallByName(w, "Modif", id);
            KorvaneMain::ShowChildForm(w);
        } else if (t.kind == "fab") {
            KorvaneMain::ModifFabrication(id);
        } else if (t.kind == "formule_compo") {
            // The service pointer can be null; the double click then has no effect.
            if (Formulas::CompositionSheetServices* sheet = Formulas::services::compositionSheet.get())
                sheet->ImprimerCompoFormule(id, QStringLiteral("A"));
        } else if (t.kind == "commande_produit") {
            ShellDb::ModifProduitCommande(id);
        } else if (t.kind == "planning") {
            KorvaneMain::ModifPlanning(id);
        } else if (t.kind == "bl") {
            KorvaneMain::ImprimerBonLivraison(id, QStringLiteral("A"));
        } else if (t.kind == "client") {
            if (!KorvaneMain::Available(QStringLiteral("FrmInfoClient"))) return;
            QWidget* w = KorvaneMain::CommandRegistry::sharedForm(QStringLiteral("FrmInfoClient"));
            // The form is called with the client's number, not with the id that the tag holds.
            KorvaneMain::CallByNameBool(w, "AfficherInfos", KorvaneData::GetClientNo(id));
            KorvaneMain::ShowForm(w);
        }
    });
}

// F4 repeats the last link on the node now selected, so one link can be followed from node to node
// without going back to the list. Other key codes are ignored.
void FrmTrace::TvwRecherche_KeyUp(int keyCode, int shift) {
    Trap("FrmTrace.TvwRecherche_KeyUp", Report, {keyCode, shift}, [&] {
        if (keyCode != 115) return;
        for (int i = 0; i < LstRecherche->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = LstRecherche->topLevelItem(i);
            // The row is looked up by key because each kind has its own links. If the present node
            // does not offer the last one, nothing happens.
            if (item->data(0, KeyRole).toString() != explorer.currentLink) continue;
            LstRecherche->setCurrentItem(item);
            LstRecherche_DblClick();
        }
    });
}

// Carries out the chosen row on the selected node, either a "$" command that reshapes the tree or
// a link that looks up further records, and then draws the result.
void FrmTrace::LstRecherche_DblClick() {
    Trap("FrmTrace.LstRecherche_DblClick", Report, {}, [&] {
        if (LstRecherche->topLevelItemCount() == 0) return;
        ::Trace::TraceTree& tree = explorer.tree;
        const int sel = tree.selected();
        const int level = GetNodeLevel(sel);
        QTreeWidgetItem* item = LstRecherche->currentItem() ? LstRecherche->currentItem() : LstRecherche->topLevelItem(0);
        const QString key = item->data(0, KeyRole).toString();
        // Kept in the explorer for two uses: the catalogue finds there which link to follow, and
        // F4 finds there which one to repeat.
        explorer.currentLink = key;
        // Read before any change, since after a removal the node can no longer be asked for its
        // parent.
        const int parent = sel == -1 ? -1 : tree.node(sel).parent;
        if (key == "$defroot" && parent != -1) {
            ::Trace::DefRoot(tree, sel);
            tree.setSelected(tree.findKey("$ROOT"));
        } else if (key == "$delete" && parent != -1) {
            // The selected node goes away with its branch, so the selection moves up to the
            // parent.
            tree.remove(sel);
            tree.setSelected(parent);
        } else if (key == "$keeplevel" && level >= 3) {
            ::Trace::KeepLevel(tree, level);
            tree.setSelected(tree.findKey("$ROOT"));
        } else if (sel != -1) {
            if (!ChkApplyLevel->isChecked()) {
                syncOptions();  // a period refused leaves the node's children
                // The rows of an earlier link are replaced, not added to.
                tree.removeChildren(sel);
                Trace(sel);
            } else {
                TvwRecherche->hide();
                // One set of names and clients serves the whole level.
                syncOptions();
                catalogue->FollowLevel(explorer, sel);
                TvwRecherche->show();
            }
        }
        DrawTree();
        // The event filter sees F4 only while the tree has the focus, and the double click has
        // moved it to the list of links.
        TvwRecherche->setFocus();
    });
}

void FrmTrace::LstDetails_ItemClick(QTreeWidgetItem* item) {
    const QString label = item ? item->text(0) : QString();
    Trap("FrmTrace.LstDetails_ItemClick", Report, {label}, [&] {
        if (!item) return;
        KorvaneFunctions::StatusText(label + " : " + item->text(1), KorvaneFunctions::IconSearch, 5000);
    });
}

void FrmTrace::BtnPrint_Click() {
    Trap("FrmTrace.BtnPrint_Click", Report, {}, [&] {
        // The printout shows every row, the groups not opened yet included.
        explorer.ExpandAll();
        // The printout is made from explorer.tree, not from the items; this drawing brings the
        // window in line with the rows just read.
        DrawTree();
        ::Trace::PrintTree(explorer.tree);
    });
}

void FrmTrace::BtnPreview_Click() {
    Trap("FrmTrace.BtnPreview_Click", Report, {}, [&] {
        // Reads the pending rows as printing does, so that preview and printout show the same
        // rows.
        explorer.ExpandAll();
        DrawTree();
        ::Trace::PreviewTree(explorer.tree);
    });
}

void FrmTrace::BtnFermer_Click() { KorvaneMain::FormFrame(this)->close(); }

// A kind "Formule" with a field "Commune" gives "Traçabilité (formule; commune)". A part that is
// not chosen is left out, so with neither the brackets stay empty.
QString FrmTrace::sideBarLabel() const {
    QString label = QStringLiteral("Traçabilité (");
    if (CmbType->currentIndex() >= 0) label += CmbType->currentText().toLower();
    if (CmbChamp->currentIndex() >= 0) label += "; " + CmbChamp->currentText().toLower();
    return label + ")";
}

// Runs when the window is minimised, queued by showEvent or changeEvent, and saves it under a
// label that tells several such windows apart by their kind and field.
void FrmTrace::Form_Resize() {
    Trap("FrmTrace.Form_Resize", Report, {}, [&] { KorvaneMain::SaveWindow(this, sideBarLabel()); });
}

void FrmTrace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the window again must not connect a second time, or each minimising would save it
    // twice.
    if (m_shown) return;
    m_shown = true;
    // Done at the first showing and not in the constructor, where the workspace frame may not be
    // the parent yet.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
            // The zero delay lets Qt finish the change of state before the window is saved. With
            // this as context, the call is dropped if the window is destroyed first.
            if (now & Qt::WindowMinimized) QTimer::singleShot(0, this, &FrmTrace::Form_Resize);
        });
}

// Covers the window's own change of state; the connection made in showEvent covers that of the
// workspace frame around it.
void FrmTrace::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, &FrmTrace::Form_Resize);
}

// Only watches: the event then goes on to the control, so the normal handling of keys and focus is
// kept.
bool FrmTrace::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TvwRecherche && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The shift brings Qt's modifier bits down to small numbers: Shift 0x02000000 becomes 1,
        // Ctrl 0x04000000 becomes 2 and Alt 0x08000000 becomes 4. 115 is the code
        // TvwRecherche_KeyUp tests for F4.
        if (key->key() == Qt::Key_F4) TvwRecherche_KeyUp(115, int(key->modifiers() >> 25));
    } else if ((watched == CmbRecherche || watched == CmbRecherche->lineEdit()) && event->type() == QEvent::FocusIn) {
        CmbRecherche_GotFocus();
    }
    return QWidget::eventFilter(watched, event);
}
