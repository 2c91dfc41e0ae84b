/*
 * Collects a depot, a set of checked raw materials and a range of days, then hands them to one of
 * two reports. Choosing a depot refills the raw-material list, and the checked rows are turned
 * into a selection text that serves the reports, the remembered last selection and the named
 * filters. The calendar selects one day at a time, so the window builds the range itself from an
 * anchor day and paints it with date formats. The load and delete menus are kept as two parallel
 * action lists, rebuilt together by RefreshMenu, where one index means the same filter in both.
 */
#include "stock/FrmMPConso.h"

#include "stock/MPConso.h"
#include "stock/StockHandOvers.h"

#include "shelldb/CtlListe.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"

#include "data/AppData.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// The saved selection's name, apart from the caption where "&" would mark a
// shortcut.
const char* const NomSelection = "nomSelection";

// Doubles each ampersand so the menu shows it literally: "Sel & sucre" becomes "Sel && sucre" and
// is displayed as "Sel & sucre". The result is for display; look a selection up by its
// NomSelection property.
QString legendOf(const QString& nom) {
    QString t = nom;
    return t.replace(u'&', QStringLiteral("&&"));
}

}  // namespace

FrmMPConso::FrmMPConso(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMPConso"));
    setWindowTitle(QStringLiteral("Conso matières premières"));
    setAttribute(Qt::WA_DeleteOnClose);

    CmbDepot = KorvaneMain::Named(new CtlListe(this), "CmbDepot");
    auto* frameMP = KorvaneMain::Named(new QGroupBox(QStringLiteral("Matière première"), this), "FrameMP");
    LstMP = KorvaneMain::Named(new QListWidget(frameMP), "LstMP");
    LstMP->setMinimumWidth(240);
    BtnSelectAll = KorvaneMain::Named(new QPushButton(QStringLiteral("Tout &cocher"), frameMP), "BtnSelectAll");
    BtnUnselectAll = KorvaneMain::Named(new QPushButton(QStringLiteral("&Tout décocher"), frameMP), "BtnUnselectAll");
    auto* framePeriode =
        KorvaneMain::Named(new QGroupBox(QStringLiteral("Période : sélectionner un intervalle de dates"), this), "FramePeriode");
    MonthViewPeriode = KorvaneMain::Named(new QCalendarWidget(framePeriode), "MonthViewPeriode");
    MonthViewPeriode->setToolTip(QStringLiteral("Maintenir le clic gauche pour sélectionner une période"));
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnPrevisions = KorvaneMain::Named(new QPushButton(QStringLiteral("Prévisions (test)"), this), "BtnPrevisions");
    BtnFiltres = KorvaneMain::Named(new QPushButton(QStringLiteral("&Filtres"), this), "BtnFiltres");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("Ferme&r"), this), "BtnFermer");

    MnuFiltres = KorvaneMain::Named(new QMenu(QStringLiteral("Filtres"), this), "MnuFiltres");
    CmdEnregSelection = MnuFiltres->addAction(QStringLiteral("&Enregistrer cette sélection sous"));
    CmdEnregSelection->setObjectName(QStringLiteral("CmdEnregSelection"));
    MnuChargerSelection = KorvaneMain::Named(MnuFiltres->addMenu(QStringLiteral("&Charger une sélection")), "MnuChargerSelection");
    MnuSupprSelection = KorvaneMain::Named(MnuFiltres->addMenu(QStringLiteral("&Supprimer la sélection")), "MnuSupprSelection");
    // Entry 0 of each list carries no selection and stays while no other does.
    CmdCharger << MnuChargerSelection->addAction(QString());
    // Both lists must hold this entry before Form_Load runs, because RefreshMenu calls first() on
    // them without testing for an empty list.
    CmdSuppr << MnuSupprSelection->addAction(QString());

    auto* depot = new QHBoxLayout;
    auto* lblDepot = KorvaneMain::Named(new QLabel(QStringLiteral("Dépô&t :"), this), "LblDepot");
    lblDepot->setBuddy(CmbDepot);
    depot->addWidget(lblDepot);
    depot->addWidget(CmbDepot, 1);
    auto* mp = new QVBoxLayout(frameMP);
    mp->addWidget(LstMP, 1);
    auto* coches = new QHBoxLayout;
    coches->addWidget(BtnSelectAll);
    coches->addWidget(BtnUnselectAll);
    mp->addLayout(coches);
    auto* periode = new QVBoxLayout(framePeriode);
    periode->addWidget(MonthViewPeriode);
    periode->addStretch();
    auto* milieu = new QHBoxLayout;
    milieu->addWidget(frameMP, 1);
    milieu->addWidget(framePeriode);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(BtnFiltres);
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnPrevisions);
    boutons->addWidget(BtnFermer);
    auto* v = new QVBoxLayout(this);
    v->addLayout(depot);
    v->addLayout(milieu, 1);
    v->addLayout(boutons);

    // A press starts a new period; dragging with the button held, or a
    // click with Shift, stretches it from there.
    if (auto* vue = MonthViewPeriode->findChild<QTableView*>()) vue->viewport()->installEventFilter(this);
    connect(MonthViewPeriode, &QCalendarWidget::selectionChanged, this, &FrmMPConso::calendarChanged);

    // Connected before Form_Load, which sets the depot and then needs the list that
    // CmbDepot_Change fills.
    connect(CmbDepot, &CtlListe::Change, this, &FrmMPConso::CmbDepot_Change);
    connect(BtnOK, &QPushButton::clicked, this, &FrmMPConso::BtnOK_Click);
    connect(BtnPrevisions, &QPushButton::clicked, this, &FrmMPConso::BtnPrevisions_Click);
    connect(BtnSelectAll, &QPushButton::clicked, this, &FrmMPConso::BtnSelectAll_Click);
    connect(BtnUnselectAll, &QPushButton::clicked, this, &FrmMPConso::BtnUnselectAll_Click);
    connect(BtnFiltres, &QPushButton::clicked, this, &FrmMPConso::BtnFiltres_Click);
    connect(CmdEnregSelection, &QAction::triggered, this, &FrmMPConso::CmdEnregSelection_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmMPConso::BtnFermer_Click);
    Form_Load();
}

// Notes that a plain left press begins a new period, then lets the event continue so the calendar
// still changes its date. The filter sees the press before the view does, so the flag is ready
// when calendarChanged runs. A press with Shift leaves the flag alone and so can extend the
// period.
bool FrmMPConso::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        !(static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier))
        m_nouvelleAncre = true;
    return QWidget::eventFilter(watched, event);
}

// Turns the calendar's single-day change into a period. The change extends from the anchor if the
// left button or Shift is held and no new press was flagged; otherwise the day becomes the new
// anchor and a one-day period. The anchor stays put while extending, so dragging back and forth
// across it works in both directions.
void FrmMPConso::calendarChanged() {
    const QDate jour = MonthViewPeriode->selectedDate();
    const bool etendre = !m_nouvelleAncre && ((QApplication::mouseButtons() & Qt::LeftButton) ||
                                              (QApplication::keyboardModifiers() & Qt::ShiftModifier));
    // The flag serves one change: the following ones in the same drag must extend the period
    // instead of restarting it.
    m_nouvelleAncre = false;
    if (!etendre || !m_ancre.isValid()) {
        m_ancre = jour;
        SetPeriode(jour, jour);
    } else if (jour >= m_ancre) {
        SetPeriode(m_ancre, jour);
    } else {
        // Going backwards, the start is limited here because SetPeriode cuts the end, which would
        // drop the anchor. If the limit were 5 days, an anchor on the 20th and a drag to the 10th
        // would give the 16th to the 20th.
        SetPeriode(qMax(jour, m_ancre.addDays(1 - JoursMax)), m_ancre);
    }
}

// Sets both bounds, inclusive. An end before the start becomes the start, and the end is cut so
// that the period covers at most JoursMax days; hence the - 1. The old bounds are kept aside
// because markPeriod must clear their highlighting after the fields have changed.
void FrmMPConso::SetPeriode(const QDate& debut, const QDate& fin) {
    const QDate ancienDebut = m_debut, ancienFin = m_fin;
    m_debut = debut;
    m_fin = qMin(qMax(fin, debut), debut.addDays(JoursMax - 1));
    markPeriod(ancienDebut, ancienFin);
}

// Clears the old days before painting the new ones; in the reverse order, days common to both
// periods would lose their highlight. On the first call the old start is invalid and nothing is
// cleared.
void FrmMPConso::markPeriod(const QDate& ancienDebut, const QDate& ancienFin) {
    if (ancienDebut.isValid())
        for (QDate d = ancienDebut; d <= ancienFin; d = d.addDays(1)) MonthViewPeriode->setDateTextFormat(d, {});
    QTextCharFormat marque;
    marque.setBackground(MonthViewPeriode->palette().highlight());
    marque.setForeground(MonthViewPeriode->palette().highlightedText());
    for (QDate d = m_debut; d <= m_fin; d = d.addDays(1)) MonthViewPeriode->setDateTextFormat(d, marque);
}

void FrmMPConso::Form_Load() {
    Trap("FrmMPConso.Form_Load", Report, {}, [&] {
        const QDate today = KorvaneFunctions::SysClock().today();
        {
            // Blocks selectionChanged so that setting the date in code doesn't pass through
            // calendarChanged, which reads the live mouse and keyboard state.
            const QSignalBlocker calme(MonthViewPeriode);
            MonthViewPeriode->setSelectedDate(today);
        }
        // With today as anchor, a Shift+click made before any plain click extends from today.
        m_ancre = today;
        // Both ends count, so this asks for nine days: opened on 10 March, it gives 10 to 18
        // March, subject to SetPeriode's limit.
        SetPeriode(today, today.addDays(8));
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepot->SetID(QString::number(KorvaneData::GetDepotDefaultID()));
        // Must follow the choice of depot: SetMPSelection checks rows already in the list and adds
        // none.
        SetMPSelection(Stock::LastConsoSelection());
        KorvaneMain::InitForm(this);
        RefreshMenu();
    });
}

// Refills the list for the chosen depot with unchecked rows, so earlier checks don't survive a
// change of depot. Each row keeps its raw-material id as user data, which is what selections are
// built from and matched against.
void FrmMPConso::CmbDepot_Change() {
    Trap("FrmMPConso.CmbDepot_Change", Report, {}, [&] {
        LstMP->clear();
        for (const Stock::MPDepot& mp : Stock::MPDuDepot(CmbDepot->GetID().toInt())) {
            auto* item = new QListWidgetItem(mp.nommp, LstMP);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setData(Qt::UserRole, mp.idmp);
        }
    });
}

QString FrmMPConso::GetMPSelection() const {
    QList<qint32> ids;
    for (int i = 0; i < LstMP->count(); ++i)
        if (LstMP->item(i)->checkState() == Qt::Checked) ids << LstMP->item(i)->data(Qt::UserRole).toInt();
    return Stock::SelectionText(ids);
}

// Replaces the current checks instead of adding to them. Ids absent from the current depot's list
// are passed over without a message. Errors propagate, leaving the calling handler's Trap to
// report them.
void FrmMPConso::SetMPSelection(const QString& selection) {
    Trap("FrmMPConso.SetMPSelection", KorvaneFunctions::Propagate, {selection}, [&] {
        for (int i = 0; i < LstMP->count(); ++i) LstMP->item(i)->setCheckState(Qt::Unchecked);
        for (const QString& piece : Stock::SelectionPieces(selection))
            for (int i = 0; i < LstMP->count(); ++i)
                if (QString::number(LstMP->item(i)->data(Qt::UserRole).toInt()) == piece)
                    LstMP->item(i)->setCheckState(Qt::Checked);
    });
}

// Rebuilds both submenus from the saved selections. Entry 0 is shown again first, the others are
// removed, and it is hidden once at least one saved selection is present.
void FrmMPConso::RefreshMenu() {
    Trap("FrmMPConso.RefreshMenu", Report, {}, [&] {
        for (auto [menu, entrees] : {std::pair{MnuChargerSelection, &CmdCharger}, std::pair{MnuSupprSelection, &CmdSuppr}}) {
            entrees->first()->setVisible(true);
            // Later: the entry being handled may be one of them.
            while (entrees->size() > 1) {
                QAction* a = entrees->takeLast();
                menu->removeAction(a);
                a->deleteLater();
            }
        }
        for (const auto& [nom, valeur] : Stock::SavedConsoSelections()) {
            // Taken before the two appends, so it is the position the new action gets in both
            // lists: 1 for the first saved selection, 2 for the second. The handlers capture it by
            // value, which holds because a refresh replaces all these actions together.
            const int index = CmdCharger.size();
            for (auto [menu, entrees] : {std::pair{MnuChargerSelection, &CmdCharger}, std::pair{MnuSupprSelection, &CmdSuppr}}) {
                QAction* a = menu->addAction(legendOf(nom));
                a->setData(valeur);
                // Keeps the exact name for deletion, since the caption may contain doubled
                // ampersands.
                a->setProperty(NomSelection, nom);
                entrees->append(a);
            }
            connect(CmdCharger.last(), &QAction::triggered, this, [this, index] { CmdCharger_Click(index); });
            connect(CmdSuppr.last(), &QAction::triggered, this, [this, index] { CmdSuppr_Click(index); });
        }
        for (auto [menu, entrees] : {std::pair{MnuChargerSelection, &CmdCharger}, std::pair{MnuSupprSelection, &CmdSuppr}}) {
            // A size of 1 means that only the placeholder is left; the submenu and its entry in
            // the filter menu are then disabled.
            const bool vide = entrees->size() == 1;
            menu->setEnabled(!vide);
            menu->menuAction()->setEnabled(!vide);
            if (!vide) entrees->first()->setVisible(false);
        }
    });
}

// Common path of the two report buttons; source names the calling handler for error reports and
// previsions picks the report. Each return leaves the lambda, ending the run.
void FrmMPConso::runReport(const char* source, bool previsions) {
    Trap(source, Report, {}, [&] {
        if (GetMPSelection().isEmpty()) return KorvaneMain::Erreur(LstMP, QStringLiteral("Aucune MP n'a été sélectionnée"));
        if (m_debut.daysTo(m_fin) > JoursMax)
            return KorvaneFunctions::StatusText(QStringLiteral("La période ne doit pas excéder 31 jours"), KorvaneFunctions::IconError1, 5000);
        const QString selection = GetMPSelection();
        const qint32 iddepot = CmbDepot->GetID().toInt();
        // Remembered before printing, so the selection comes back at the next opening even when
        // the report turns out to be unavailable.
        Stock::SaveLastConsoSelection(selection);
        Stock::RawMaterialConsumptionPrinting* reports = Stock::services::rawMaterialConsumptionPrint.get();
        const QList<qint32> ids = Stock::SelectionIds(selection);
        const QString mode = QStringLiteral("A");
        const bool fait = reports && (previsions ? reports->ImprimerPrevisionsMP(mode, iddepot, ids, m_debut, m_fin)
                                                 : reports->ImprimerConsoMP(mode, iddepot, ids, m_debut, m_fin));
        if (!fait) KorvaneMain::FonctionNonDispo();
    });
}

void FrmMPConso::BtnOK_Click() { runReport("FrmMPConso.BtnOK_Click", false); }

void FrmMPConso::BtnPrevisions_Click() { runReport("FrmMPConso.BtnPrevisions_Click", true); }

void FrmMPConso::BtnSelectAll_Click() {
    for (int i = LstMP->count() - 1; i >= 0; --i) LstMP->item(i)->setCheckState(Qt::Checked);
}

void FrmMPConso::BtnUnselectAll_Click() {
    for (int i = 0; i < LstMP->count(); ++i) LstMP->item(i)->setCheckState(Qt::Unchecked);
}

void FrmMPConso::BtnFiltres_Click() {
    // The button is a direct child of this window, so its coordinates can be mapped from here;
    // adding its height opens the menu just below it. popup() returns at once, without waiting for
    // a choice.
    MnuFiltres->popup(mapToGlobal(QPoint(BtnFiltres->x(), BtnFiltres->y() + BtnFiltres->height())));
}

void FrmMPConso::CmdEnregSelection_Click() {
    Trap("FrmMPConso.CmdEnregSelection_Click", Report, {}, [&] {
        // Cancelling the box yields no value, which becomes an empty name and is dropped by the
        // same test as a blank one.
        const QString nom = KorvaneFunctions::InputBox(QStringLiteral("Enregistrer cette sélection sous le nom :"),
                                         QStringLiteral("Filtre de MP"), QString())
                                .value_or(QString());
        // Blanks only name no filter: nothing typed.
        if (nom.trimmed().isEmpty()) return;
        Stock::SaveConsoSelection(nom, GetMPSelection());
        RefreshMenu();
    });
}

// Applies a saved selection to the rows of the depot now shown; the depot itself is not changed.
void FrmMPConso::CmdCharger_Click(int index) {
    Trap("FrmMPConso.CmdCharger_Click", Report, {index}, [&] { SetMPSelection(CmdCharger.at(index)->data().toString()); });
}

void FrmMPConso::CmdSuppr_Click(int index) {
    Trap("FrmMPConso.CmdSuppr_Click", Report, {index}, [&] {
        // The name is read before RefreshMenu, which removes the very action whose signal is being
        // handled. Its deferred deletion there keeps the action alive until this handler has
        // returned.
        Stock::DeleteConsoSelection(CmdSuppr.at(index)->property(NomSelection).toString());
        RefreshMenu();
    });
}

void FrmMPConso::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}
