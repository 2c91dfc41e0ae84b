/*
 * Runs the orders part of the planning board: a list of orders and their lines, and a strip of
 * pre-planning panels built at run time. list() fills both for a depot, and the slots act on the
 * selected row or panel through the Planning functions. Creations, deletions and drops then call
 * the host's Lister. Panels are known by a position counted from 1 in Panneaux, checked again in
 * each slot because the panels are rebuilt. The panel menu's commands depend on the choice that
 * BtnPrePlanning_Click stores first.
 */
#include "planning/PlanningsCommandeFrame.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "planning/BoardActions.h"
#include "planning/BoardLists.h"
#include "planning/CtlBoardList.h"
#include "planning/FrmCommandePlanning.h"
#include "planning/FrmPlanningsHost.h"
#include "planning/PrePlannings.h"
#include "planning/TripActions.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/DeclaredLists.h"
#include "shell/ListUtils.h"
#include "shell/PromptedCommands.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <utility>

using KorvaneFunctions::Report;
using KorvaneMain::TagRole;
using KorvaneFunctions::Trap;
using Planning::BoardSelection;

namespace {

// Panels are laid out by hand, so the second starts at 230 + 6 = 236.
constexpr int PanelWidth = 230;
constexpr int PanelGap = 6;

void status(const QString& text, int icon, int ms = Planning::BoardStatusMs) { KorvaneFunctions::StatusText(text, icon, ms); }

}  // namespace

PlanningsCommandeFrame::PlanningsCommandeFrame(FrmPlanningsHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    // Must come first: it creates the widgets that the rest of the constructor sets up.
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);
    KorvaneMain::ApplyColumnWidths(this);
    // Rows of this list are dragged under the number in their first column, whereas the panels'
    // rows use their TagRole value.
    LstProduits->dragKey = [](QTreeWidgetItem* it) { return it->text(0); };
    LstProduits->onDrop = [this](QTreeWidget* source) { LstProduits_DragDrop(source); };
    Planning::KeepRowsShown(LstProduits, 6);
    HScroll1->setMinimumHeight(6 * fontMetrics().height());

    connect(BtnAjoutPlanning, &QPushButton::clicked, this, &PlanningsCommandeFrame::BtnAjoutPlanning_Click);
    connect(BtnAjoutPrePlanning, &QPushButton::clicked, this, &PlanningsCommandeFrame::BtnAjoutPrePlanning_Click);
    connect(CmdEnvoiPlanning, &QAction::triggered, this, &PlanningsCommandeFrame::CmdEnvoiPlanning_Click);
    connect(CmdSupprPrePlanning, &QAction::triggered, this, &PlanningsCommandeFrame::CmdSupprPrePlanning_Click);
    connect(LstProduits, &QTreeWidget::itemClicked, this, &PlanningsCommandeFrame::LstProduits_ItemClick);
    // A double click goes through the host's modify handler, not straight to modify() here.
    connect(LstProduits, &QTreeWidget::itemDoubleClicked, this, [this] { m_host.BtnModif_Click(); });
    // Headers that ignore clicks keep the user from sorting, so the rows stay in the order in
    // which they were filled.
    LstProduits->header()->setSectionsClickable(false);
}

// Adds one menu entry per depot for the case where no depot filter is set. Entries are appended
// without clearing, so a second call would double the menu.
void PlanningsCommandeFrame::load() {
    for (KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT * FROM depot")); !rs.Eof(); rs.MoveNext()) {
        QAction* a = MnuCreerPrePlanning->addAction(KorvaneData::ValueText(rs.Field(QStringLiteral("nomdepot"))));
        a->setObjectName(QStringLiteral("CmdDepot"));
        a->setData(KorvaneData::ValueWhole(rs.Field(QStringLiteral("iddepot"))));
        // Taken before the append below, so it is the entry's own position, counted from 0 unlike
        // the panels' positions.
        const int index = int(CmdDepot.size());
        connect(a, &QAction::triggered, this, [this, index] { CmdDepot_Click(index); });
        CmdDepot << a;
    }
}

void PlanningsCommandeFrame::list(qint32 depot, qint32 limite) {
    Planning::FillBoardList(LstProduits, Planning::ListerProduits(depot, limite), Planning::BoardRefill::SelectShow, {2});
    listPanels(depot);
}

// Rebuilds the whole strip: old panels are removed, then one is created per pre-planning of the
// depot, left to right. Positions captured by earlier slots mean nothing afterwards, which is why
// Panneaux is emptied before the old widgets go: a late call finds a size of 0 and returns.
void PlanningsCommandeFrame::listPanels(qint32 depot) {
    // Out of the list first: a name box losing the focus as it goes saves itself.
    const QList<PanneauUi> anciens = std::exchange(Panneaux, {});
    for (const PanneauUi& p : anciens) {
        // Cut before the delete, since a field that loses the focus while being destroyed can
        // still emit editingFinished.
        p.TxtPrePlanning->disconnect(this);
        p.DtpPrePlanning->disconnect(this);
        // Deleting the frame deletes its child widgets too, so the other pointers held in p are
        // dead from here on.
        delete p.PctPrePlanning;
    }
    // Shrunk to almost nothing first, so that with no pre-planning there is nothing to scroll; the
    // strip is widened again as panels are added.
    PctListePrePlanning->resize(1, HScroll1->viewport()->height());
    const Planning::PrePlanningsLus lus = Planning::ListerPrePlannings(depot);
    const int hauteur = std::max(120, HScroll1->viewport()->height());
    int gauche = 0;
    for (const Planning::PanneauPrePlanning& p : lus.panneaux) {
        // The panel is appended at the end of the loop body, so the size plus 1 is the position it
        // will have. The slots subtract 1 to find it again.
        const int index = int(Panneaux.size()) + 1;
        PanneauUi ui;
        ui.idpreplanning = p.idpreplanning;
        ui.PctPrePlanning = new QFrame(PctListePrePlanning);
        ui.setupUi(ui.PctPrePlanning);
        KorvaneMain::ApplyColumnWidths(ui.LstPrePlanning);
        ui.PctPrePlanning->setProperty("Tag", QString::number(p.idpreplanning));
        ui.PctPrePlanning->setGeometry(gauche, 0, PanelWidth, hauteur);
        ui.TxtPrePlanning->setText(p.nom);
        if (p.iddepot) {
            QPalette pal = ui.TxtPrePlanning->palette();
            pal.setColor(QPalette::Text, Planning::BoardColour(KorvaneData::GetDepotColor(*p.iddepot)));
            ui.TxtPrePlanning->setPalette(pal);
        }
        ShellDb::LimitFields(ui.PctPrePlanning, {{"TxtPrePlanning", "preplanning", "nompreplanning"}});
        ui.DtpPrePlanning->setDateTime(KorvaneData::StrToDate(p.date + QStringLiteral("00")));
        CtlBoardList* lst = ui.LstPrePlanning;
        // The list carries its pre-planning's number so that a drop can tell which panel the row
        // came from.
        lst->setProperty("Tag", QString::number(p.idpreplanning));
        // In a panel, TagRole holds the order line's number; in LstProduits the same role holds
        // the order's number. The two must not be mixed up when a row is handled.
        lst->dragKey = [](QTreeWidgetItem* it) { return it->data(0, TagRole).toString(); };
        lst->onDrop = [this, index](QTreeWidget* source) { LstPrePlanning_DragDrop(index, source); };
        Planning::FillBoardList(lst, p.lignes, Planning::BoardRefill::Reselect);
        lst->clearSelection();
        connect(ui.TxtPrePlanning, &QLineEdit::editingFinished, this, [this, index] { TxtPrePlanning_LostFocus(index); });
        connect(ui.DtpPrePlanning, &QDateTimeEdit::editingFinished, this, [this, index] { DtpPrePlanning_LostFocus(index); });
        connect(ui.BtnPrePlanning, &QPushButton::clicked, this, [this, index] { BtnPrePlanning_Click(index); });
        connect(lst, &QTreeWidget::itemDoubleClicked, this, [this, index] { LstPrePlanning_DblClick(index); });
        connect(lst, &QTreeWidget::itemPressed, this, [](QTreeWidgetItem* it) { status(it->text(0), KorvaneFunctions::IconOK); });
        // A widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        ui.PctPrePlanning->show();
        Panneaux << ui;
        // Leaves 8 past the last panel: with two panels the strip is 236 + 230 + 8 = 474 wide.
        PctListePrePlanning->resize(gauche + PanelWidth + 8, hauteur);
        gauche += PanelWidth + PanelGap;
    }
    for (qint32 id : lus.produitsSupprimes) status(Planning::MessageProduitSupprime(id), KorvaneFunctions::IconError1);
}

// ---- Commands on orders and lines ------------------------------------------------

void PlanningsCommandeFrame::BtnAjoutPlanning_Click() {
    Trap("FrmPlannings.BtnAjoutPlanning_Click", Report, {}, [&] { KorvaneMain::Exec(QStringLiteral("ajout planning")); });
}

// Opens what the selected row stands for. An order row has a numeric TagRole value and opens the
// order form; otherwise a number in the first column marks an order line. The tag is tested first,
// and a row with neither does nothing.
void PlanningsCommandeFrame::modify() {
    QTreeWidgetItem* it = BoardSelection(LstProduits);
    if (!it) return;
    const QString tag = it->data(0, TagRole).toString();
    if (KorvaneFunctions::IsNumeric(tag)) {
        if (!KorvaneMain::Available(QStringLiteral("FrmCommande"))) return;
        // The QPointer turns null if the form is destroyed while it loads.
        QPointer<QWidget> w = KorvaneMain::CommandRegistry::newForm(QStringLiteral("FrmCommande"));
        // Set up before ModifCommande runs, so that a form closed during that call can be
        // recognised and is not shown afterwards.
        KorvaneMain::CloseWatch watch(w);
        KorvaneMain::CallByName(w, "ModifCommande", KorvaneFunctions::CLng(tag));
        KorvaneMain::ShowChildUnlessClosed(w, watch);
    } else if (KorvaneFunctions::IsNumeric(it->text(0))) {
        ShellDb::ModifProduitCommande(KorvaneFunctions::CLng(it->text(0)));
    }
}

// Deletes the selected order. A line row has no numeric tag and is ignored without a message.
void PlanningsCommandeFrame::remove() {
    QTreeWidgetItem* it = BoardSelection(LstProduits);
    if (!it || !KorvaneFunctions::IsNumeric(it->data(0, TagRole).toString())) return;
    const qint32 idcommande = KorvaneFunctions::CLng(it->data(0, TagRole).toString());
    // Checked before asking, so the user is not made to confirm a deletion that would be refused.
    if (Planning::NbLignesCommande(idcommande) > 0) {
        KorvaneFunctions::Ui().beep();
        return status(QStringLiteral("Vous devez supprimer tous les produits d'une commande avant de la supprimer."), KorvaneFunctions::IconError1);
    }
    if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer cette commande ?"), KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo,
                   QStringLiteral("Supprimer commande"), 2) != KorvaneFunctions::MsgAnswer::Yes)
        return;
    // Checked again with the order locked: another workstation may have added a line or deleted it since.
    if (const Planning::RefusCommande refus = Planning::SupprimerCommande(idcommande); refus != Planning::RefusCommande::Aucune) {
        KorvaneFunctions::Ui().beep();
        status(Planning::MessageRefusSuppressionCommande(refus), KorvaneFunctions::IconError1);
    }
    // Reached after a refusal as well: the order may have changed since the list was read, so the
    // rows are read again either way.
    m_host.Lister();
}

// Updates the status text and the comment for the clicked row. Column 6 serves as a cache for the
// client's summary: once it has text, later clicks skip the query, while a summary that came back
// empty is asked for again.
void PlanningsCommandeFrame::LstProduits_ItemClick() {
    Trap("FrmPlannings.LstProduits_ItemClick", Report, {}, [&] {
        QTreeWidgetItem* it = BoardSelection(LstProduits);
        if (!it) {
            KorvaneFunctions::StatusNormal();
            return KorvaneFunctions::ShowComment(QString());
        }
        if (KorvaneFunctions::IsNumeric(it->text(0)))
            status(it->text(1), KorvaneFunctions::IconOK);
        else
            KorvaneFunctions::StatusNormal();
        // The client's summary is read when the row is first shown.
        if (it->text(6).isEmpty() && it->data(0, Qt::UserRole + 20).toInt() != 0)
            it->setText(6, Planning::CommentaireCommande(it->data(0, Qt::UserRole + 20).toInt(), it->data(0, Qt::UserRole + 21).toString(),
                                                         it->data(0, Qt::UserRole + 22).toString()));
        // Runs for rows without a summary too, so the comment of the row clicked before does not
        // stay on display.
        KorvaneFunctions::ShowComment(it->text(6));
    });
}

// ---- Pre-plannings ----------------------------------------------------------

void PlanningsCommandeFrame::BtnAjoutPrePlanning_Click() {
    Trap("FrmPlannings.BtnAjoutPrePlanning_Click", Report, {}, [&] {
        // A filter of 0 means no depot is chosen. The depot menu is then opened under the button,
        // and the creation happens in CmdDepot_Click once an entry is picked.
        const qint32 depot = m_host.DepotFiltre();
        if (depot != 0) {
            Planning::CreerPrePlanning(depot);
            return m_host.Lister();
        }
        MnuCreerPrePlanning->popup(BtnAjoutPrePlanning->mapToGlobal(QPoint(0, BtnAjoutPrePlanning->height())));
    });
}

void PlanningsCommandeFrame::CmdDepot_Click(int index) {
    Trap("FrmPlannings.CmdDepot_Click", Report, {index}, [&] {
        if (index < 0 || index >= CmdDepot.size()) return;
        Planning::CreerPrePlanning(CmdDepot[index]->data().toInt());
        m_host.Lister();
    });
}

// Saves the name whenever editing ends, even if the text is unchanged, and does not relist, so the
// panels stay in place while the user moves between fields.
void PlanningsCommandeFrame::TxtPrePlanning_LostFocus(int index) {
    Trap("FrmPlannings.TxtPrePlanning_LostFocus", Report, {index}, [&] {
        // Positions run from 1 to the size: with 3 panels, 3 is valid and reads Panneaux[2]. After
        // a rebuild with fewer panels a stale position is refused.
        if (index < 1 || index > Panneaux.size()) return;
        const PanneauUi& p = Panneaux[index - 1];
        Planning::RenommerPrePlanning(p.idpreplanning, p.TxtPrePlanning->text());
    });
}

void PlanningsCommandeFrame::DtpPrePlanning_LostFocus(int index) {
    Trap("FrmPlannings.DtpPrePlanning_LostFocus", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size()) return;
        const PanneauUi& p = Panneaux[index - 1];
        Planning::DaterPrePlanning(p.idpreplanning, p.DtpPrePlanning->dateTime());
    });
}

void PlanningsCommandeFrame::BtnPrePlanning_Click(int index) {
    Trap("FrmPlannings.BtnPrePlanning_Click", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size()) return;
        const PanneauUi& p = Panneaux[index - 1];
        // The menu's actions carry no argument and fire after popup() has returned, so the panel
        // they apply to is kept in these two members.
        IndexPrePlanningChoisi = index;
        IDPrePlanningChoisi = p.idpreplanning;
        // Set at each opening, because the one menu action is shared by all panels and an empty
        // pre-planning has nothing to send.
        CmdEnvoiPlanning->setEnabled(p.LstPrePlanning->topLevelItemCount() > 0);
        MnuPrePlanning->popup(p.BtnPrePlanning->mapToGlobal(QPoint(0, p.BtnPrePlanning->height())));
    });
}

void PlanningsCommandeFrame::CmdSupprPrePlanning_Click() {
    Trap("FrmPlannings.CmdSupprPrePlanning_Click", Report, {}, [&] {
        if (IDPrePlanningChoisi <= 0) return;
        if (const QString refus = Planning::SupprimerPrePlanning(IDPrePlanningChoisi); !refus.isEmpty())
            KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
        // Cleared whether or not the deletion was refused, so that the command does nothing until
        // a panel's menu is opened again.
        IDPrePlanningChoisi = 0;
        m_host.Lister();
    });
}

// Loads the chosen pre-planning into a trip picked in a modal dialog. Each outcome decides three
// things: whether the stored choice is forgotten, what the user is told, and whether the lists are
// read again or the trip is opened.
void PlanningsCommandeFrame::CmdEnvoiPlanning_Click() {
    Trap("FrmPlannings.CmdEnvoiPlanning_Click", Report, {}, [&] {
        if (IDPrePlanningChoisi < 1 || IndexPrePlanningChoisi < 1) return;
        qint32 idplanning = 0;
        {
            // The inner block destroys the dialog before the loading starts; only the trip's
            // number is carried out of it.
            FrmCommandePlanning picker;
            KorvaneFunctions::ShowModal(picker);
            idplanning = picker.IDPlanningChoisi;
        }
        if (idplanning == 0) return KorvaneFunctions::Ui().beep();
        using O = Planning::ChargementPrePlanning::Outcome;
        const Planning::ChargementPrePlanning r = Planning::ChargerPrePlanning(IDPrePlanningChoisi, idplanning);
        // Tested before the choice is cleared, so after this refusal the stored pre-planning
        // remains chosen.
        if (r.outcome == O::VidangeRefusee) {
            KorvaneFunctions::MsgBox(Planning::MessageVidangePrePlanning(), KorvaneFunctions::MsgIcon::Critical);
            return;
        }
        IDPrePlanningChoisi = 0;
        IndexPrePlanningChoisi = 0;
        // In these three cases the trip or the pre-planning is no longer what the board shows, so
        // the lists are read again after the message.
        if (r.outcome == O::PlanningSupprime || r.outcome == O::PlanningArchive || r.outcome == O::PrePlanningParti) {
            KorvaneFunctions::MsgBox(r.outcome == O::PlanningSupprime  ? Planning::MessagePlanningSupprime()
                                     : r.outcome == O::PlanningArchive ? Planning::MessagePlanningArchive()
                                                                       : Planning::MessagePrePlanningParti(),
                                     KorvaneFunctions::MsgIcon::Exclamation);
            return m_host.Lister();
        }
        if (r.outcome == O::PasAssezDeCases) {
            KorvaneFunctions::Ui().beep();
            // Shown for 7000 ms in place of the default BoardStatusMs; nothing is relisted.
            return status(Planning::MessagePasAssezDeCases(), KorvaneFunctions::IconError2, 7000);
        }
        // Lines left aside do not stop the command: each non-empty list gets its own message, then
        // the trip is opened as after a full load.
        if (!r.dejaCharges.isEmpty()) KorvaneFunctions::MsgBox(Planning::MessageDejaCharges(r.dejaCharges), KorvaneFunctions::MsgIcon::Exclamation);
        if (!r.supprimes.isEmpty()) KorvaneFunctions::MsgBox(Planning::MessageLignesSupprimees(r.supprimes), KorvaneFunctions::MsgIcon::Exclamation);
        status(QStringLiteral("Planning complété !"), KorvaneFunctions::IconOK);
        KorvaneMain::ModifPlanning(idplanning);
    });
}

// Takes a row dropped on a panel. The source's object name tells an order line being added from
// one moving between panels; drops from other lists are ignored.
void PlanningsCommandeFrame::LstPrePlanning_DragDrop(int index, QTreeWidget* source) {
    Trap("FrmPlannings.LstPrePlanning_DragDrop", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size() || !source) return;
        QTreeWidgetItem* it = BoardSelection(source);
        if (!it) return;
        const qint32 cible = Panneaux[index - 1].idpreplanning;
        if (source->objectName() == QLatin1String("LstProduits")) {
            // An order row has no number in its first column, so whole orders cannot be dropped
            // here.
            if (!KorvaneFunctions::IsNumeric(it->text(0))) return;
            if (const QString refus = Planning::AjouterAuPrePlanning(cible, KorvaneFunctions::CLng(it->text(0))); !refus.isEmpty())
                KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
            m_host.Lister();
        } else if (source->objectName() == QLatin1String("LstPrePlanning")) {
            const QString origine = source->property("Tag").toString();
            const QString tag = it->data(0, TagRole).toString();
            // A drop on the panel the row came from changes nothing and is ignored, without
            // relisting.
            if (!KorvaneFunctions::IsNumeric(origine) || !KorvaneFunctions::IsNumeric(tag) || KorvaneFunctions::CLng(origine) == cible) return;
            if (const QString refus = Planning::DeplacerVersPrePlanning(cible, KorvaneFunctions::CLng(tag)); !refus.isEmpty())
                KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation);
            m_host.Lister();
        }
    });
}

// Dropping a panel's row back on the orders list takes the line out of its pre-planning. Rows
// dragged within LstProduits itself fail the name test.
void PlanningsCommandeFrame::LstProduits_DragDrop(QTreeWidget* source) {
    Trap("FrmPlannings.LstProduits_DragDrop", Report, {}, [&] {
        if (!source || source->objectName() != QLatin1String("LstPrePlanning")) return;
        QTreeWidgetItem* it = BoardSelection(source);
        if (!it || !KorvaneFunctions::IsNumeric(it->data(0, TagRole).toString())) return;
        Planning::RetirerDuPrePlanning(KorvaneFunctions::CLng(it->data(0, TagRole).toString()));
        m_host.Lister();
    });
}

void PlanningsCommandeFrame::LstPrePlanning_DblClick(int index) {
    Trap("FrmPlannings.LstPrePlanning_DblClick", Report, {index}, [&] {
        if (index < 1 || index > Panneaux.size()) return;
        QTreeWidgetItem* it = BoardSelection(Panneaux[index - 1].LstPrePlanning);
        // The tag is the order line's number here, so it goes to the line editor and not to the
        // order form as in modify().
        if (it && KorvaneFunctions::IsNumeric(it->data(0, TagRole).toString()))
            ShellDb::ModifProduitCommande(KorvaneFunctions::CLng(it->data(0, TagRole).toString()));
    });
}
