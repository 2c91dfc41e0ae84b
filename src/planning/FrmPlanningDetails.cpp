/*
 * Completes one load of a trip: weighed quantity, orders, cleanings, and the details of each
 * batch. The constructor builds the fixed fields and a hidden element 0 for each per-batch set,
 * then SetIDCommandePlanning fills them and appends one button and two lists per batch; it is
 * meant to run once per window, since nothing removes those widgets. One group of fields serves
 * all batches: BtnFab_Click swaps its content with InfosFab as the user changes batch. Enreg
 * checks the numbers, stores the batch on screen, and hands everything to
 * Planning::EnregistrerDetailsCharge.
 */
#include "planning/FrmPlanningDetails.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "planning/LoadDetails.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QLocale>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Entry 0 of both cleaning combos. It is also the text Enreg passes on when no cleaning is chosen.
const QString kAucun = QStringLiteral("[aucun]");
// Highest loading or delivery order Enreg accepts; 0 is accepted too, and is what an empty field
// gives.
constexpr int OrdreMax = 255;

// In-place editing of the first column only; the window checks the typed text
// before it reaches the row and may change it or refuse it.
class PremiereColonne : public QStyledItemDelegate {
public:
    using Check = std::function<bool(int row, QString& text)>;
    PremiereColonne(QObject* parent, Check check) : QStyledItemDelegate(parent), m_check(std::move(check)) {}

    // Item flags cover a whole row, so an editable row would open an editor in any column;
    // returning null here keeps the others closed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return index.column() == 0 ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
    }
    // The check works on a copy of the typed text. When it refuses, the model is not touched and
    // the cell shows its former value again; when it accepts, the text it may have altered is what
    // gets written.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) return;
        QString text = line->text();
        if (m_check(index.row(), text)) model->setData(index, text, Qt::EditRole);
    }

private:
    Check m_check;
};

// "0" followed by the field's text as a whole number from 0 to max; none when
// it is no number or out of range.
// An empty field is 0; anything else a whole number from 0 to max, never rounded.
std::optional<qint32> boundedWhole(const QString& text, qint32 max) {
    // Blanks alone count as empty, so "   " gives 0 and not a refusal.
    if (text.trimmed().isEmpty()) return 0;
    const std::optional<qint32> v = KorvaneFunctions::WholeEntry(text);
    // Only the upper bound is tested here; the lower one rests on WholeEntry being called without
    // AnySign. With max 255, "255" gives 255 and "256" gives none.
    if (!v || *v > max) return std::nullopt;
    return v;
}

void detailsStatus(const QString& text, int icon) {
    KorvaneFunctions::StatusText(text, icon, 5000);
}

// Searches from entry 1 after selecting entry 0, so an empty or unknown name ends on "[aucun]".
// The match is exact, case included.
void choisir(QComboBox* combo, const QString& nom) {
    combo->setCurrentIndex(0);
    for (int i = 1; i < combo->count(); ++i)
        if (combo->itemText(i) == nom) return combo->setCurrentIndex(i);
}

// Selects a row once the edit now ending has closed: moving the current row
// while it closes would close its editor twice.
void selectLater(QTreeWidget* list, int row) {
    // The list is the timer's context object, so the call is dropped if the list is destroyed
    // first. The row is looked up again when the timer fires, as it may be gone by then.
    QTimer::singleShot(0, list, [list, row] {
        if (QTreeWidgetItem* item = list->topLevelItem(row)) list->setCurrentItem(item);
    });
}

QString ligneTexte(const QTreeWidget* list, int row) { return list->topLevelItem(row)->text(0); }

}  // namespace

FrmPlanningDetails::FrmPlanningDetails(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmPlanningDetails"));
    setWindowTitle(QStringLiteral("Détails"));

    // These helpers create each field on the window itself; the field moves into its frame when
    // that frame's layout takes it. The event filter they install is what drives the focus
    // handling in eventFilter.
    auto combo = [this](const char* name, bool editable) {
        auto* c = KorvaneMain::Named(new QComboBox(this), name);
        c->setEditable(editable);
        c->setMinimumWidth(190);
        c->installEventFilter(this);
        return c;
    };
    auto champ = [this](const char* name) {
        auto* t = KorvaneMain::Named(new QLineEdit(this), name);
        t->setAlignment(Qt::AlignRight);
        t->setFixedWidth(90);
        t->installEventFilter(this);
        return t;
    };

    FrameProduit = KorvaneMain::Named(new QGroupBox(QStringLiteral("Produit commandé"), this), "FrameProduit");
    LblQuantitePesee = KorvaneMain::Named(new QLabel(QStringLiteral("Quantité pesée :"), FrameProduit), "LblQuantitePesee");
    TxtQuantitePesee = champ("TxtQuantitePesee");
    LblNoCellule = KorvaneMain::Named(new QLabel(QStringLiteral("N° de cellule :"), FrameProduit), "LblNoCellule");
    CmbNoCellule = combo("CmbNoCellule", true);
    auto* gProduit = new QGridLayout(FrameProduit);
    gProduit->addWidget(LblQuantitePesee, 0, 0);
    gProduit->addWidget(TxtQuantitePesee, 0, 1, Qt::AlignLeft);
    gProduit->addWidget(LblNoCellule, 1, 0);
    gProduit->addWidget(CmbNoCellule, 1, 1);
    gProduit->setColumnStretch(1, 1);
    // Shown again only by SetIDCommandePlanning, for a raw material delivered without any batch.
    LblNoCellule->hide();
    CmbNoCellule->hide();

    FrameFab = KorvaneMain::Named(new QGroupBox(QStringLiteral("Fabrication(s)"), this), "FrameFab");
    PctFab = KorvaneMain::Named(new QWidget(FrameFab), "PctFab");
    auto* vFab = new QVBoxLayout(FrameFab);
    vFab->addWidget(PctFab);
    auto* vPct = new QVBoxLayout(PctFab);
    vPct->setContentsMargins(0, 0, 0, 0);
    m_boutonsFab = new QHBoxLayout;
    m_boutonsFab->setSpacing(4);
    // The template takes index 0 so that BtnFab[i] is batch i without any offset. It stays hidden
    // and is not connected to a handler.
    auto* modele = KorvaneMain::Named(new QPushButton(QStringLiteral("N°"), PctFab), "BtnFab");
    modele->setProperty("Index", 0);
    modele->hide();
    BtnFab << modele;
    // The template holds position 0 of the row and the stretch closes it, so inserting at position
    // i puts batch i in between: with two batches the row is template, 1, 2, stretch.
    m_boutonsFab->addWidget(modele);
    m_boutonsFab->addStretch();
    vPct->addLayout(m_boutonsFab);
    LblNomTechnicien = KorvaneMain::Named(new QLabel(QStringLiteral("Nom technicien :"), PctFab), "LblNomTechnicien");
    CmbNomTechnicien = combo("CmbNomTechnicien", true);
    LblNettMel = KorvaneMain::Named(new QLabel(QStringLiteral("Nett. mélangeuse :"), PctFab), "LblNettMel");
    CmbNettMel = combo("CmbNettMel", false);
    LblSiloAttente = KorvaneMain::Named(new QLabel(QStringLiteral("Silo d'attente :"), PctFab), "LblSiloAttente");
    CmbSiloAttente = combo("CmbSiloAttente", true);
    auto* gFab = new QGridLayout;
    gFab->addWidget(LblNomTechnicien, 0, 0);
    gFab->addWidget(CmbNomTechnicien, 0, 1);
    gFab->addWidget(LblNettMel, 1, 0);
    gFab->addWidget(CmbNettMel, 1, 1);
    gFab->addWidget(LblSiloAttente, 2, 0);
    gFab->addWidget(CmbSiloAttente, 2, 1);
    gFab->setColumnStretch(1, 1);
    vPct->addLayout(gFab);
    m_listes = new QVBoxLayout;
    m_listes->setSpacing(4);
    vPct->addLayout(m_listes);
    // Placeholders for index 0, hidden and left out of the layout, which keep both sets aligned
    // with BtnFab.
    LstMP << nouvelleListe({QStringLiteral("Pesée"), QStringLiteral("Quantité"), QStringLiteral("Nom MP")}, "LstMP", 0);
    LstSacs << nouvelleListe({QStringLiteral("N° de lot"), QStringLiteral("MP en sacs")}, "LstSacs", 0);

    FrameCamion = KorvaneMain::Named(new QGroupBox(QStringLiteral("Case du camion"), this), "FrameCamion");
    CmbNettCase = combo("CmbNettCase", false);
    TxtOrdreChargement = champ("TxtOrdreChargement");
    TxtOrdreLivraison = champ("TxtOrdreLivraison");
    auto* gCamion = new QGridLayout(FrameCamion);
    gCamion->addWidget(new QLabel(QStringLiteral("Nett. case camion :"), FrameCamion), 0, 0);
    gCamion->addWidget(CmbNettCase, 0, 1);
    gCamion->addWidget(new QLabel(QStringLiteral("Ordre chargement :"), FrameCamion), 1, 0);
    gCamion->addWidget(TxtOrdreChargement, 1, 1, Qt::AlignLeft);
    gCamion->addWidget(new QLabel(QStringLiteral("Ordre livraison :"), FrameCamion), 2, 0);
    gCamion->addWidget(TxtOrdreLivraison, 2, 1, Qt::AlignLeft);
    gCamion->setColumnStretch(1, 1);

    BtnOKStock = KorvaneMain::Named(new QPushButton(QStringLiteral("OK+stock"), this), "BtnOKStock");
    BtnAnnuler = KorvaneMain::Named(new QPushButton(QStringLiteral("&Annuler"), this), "BtnAnnuler");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    // Dialog buttons are auto-default in Qt and would become the default on taking the focus. With
    // that off, Enter in a field goes to BtnOKStock, the button that also posts to stock.
    for (QPushButton* b : {BtnOKStock, BtnAnnuler, BtnOK}) b->setAutoDefault(false);
    BtnOKStock->setDefault(true);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOKStock);
    boutons->addWidget(BtnAnnuler);
    boutons->addWidget(BtnOK);

    auto* tout = new QVBoxLayout(this);
    tout->addWidget(FrameProduit);
    tout->addWidget(FrameFab);
    tout->addWidget(FrameCamion);
    tout->addLayout(boutons);
    // The window keeps to its size hint: it grows and shrinks as fields and batch lists are shown
    // or hidden, and the user cannot resize it.
    tout->setSizeConstraint(QLayout::SetFixedSize);
    ShellDb::LimitFields(this, {{"CmbNoCellule", "commande_mp_produit", "nocellule"},
                                    {"CmbNomTechnicien", "fab", "nomtechnicien"},
                                    {"CmbSiloAttente", "fab", "siloattente"}});

    TmrLabelEditMP = KorvaneMain::Named(new QTimer(this), "TmrLabelEditMP");
    TmrLabelEditSacs = KorvaneMain::Named(new QTimer(this), "TmrLabelEditSacs");
    // The short delay lets the edit that has just ended close, and lets the zero-delay timer of
    // selectLater move the current row, before the next edit opens.
    for (QTimer* t : {TmrLabelEditMP, TmrLabelEditSacs}) {
        t->setInterval(50);
        t->setSingleShot(true);
    }

    connect(BtnOK, &QPushButton::clicked, this, &FrmPlanningDetails::BtnOK_Click);
    connect(BtnOKStock, &QPushButton::clicked, this, &FrmPlanningDetails::BtnOKStock_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmPlanningDetails::BtnAnnuler_Click);
    connect(TmrLabelEditMP, &QTimer::timeout, this, &FrmPlanningDetails::TmrLabelEditMP_Timer);
    connect(TmrLabelEditSacs, &QTimer::timeout, this, &FrmPlanningDetails::TmrLabelEditSacs_Timer);
    // Until this point eventFilter must not look at the widget members, as some of them have no
    // value while the fields are being built one after another.
    m_ready = true;
    Form_Load();
}

// Builds one hidden list for batch index. The name decides which check its edits go through, and
// the index is captured with it, so the handler knows which batch the edited row belongs to.
QTreeWidget* FrmPlanningDetails::nouvelleListe(const QStringList& headers, const char* name, int index) {
    auto* l = KorvaneMain::Named(new QTreeWidget(PctFab), name);
    l->setProperty("Index", index);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setHeaderLabels(headers);
    // No gesture opens an editor by itself; edits start only through editItem, called on a click
    // below and by the two timers.
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setFixedHeight(110);
    l->header()->setStretchLastSection(true);
    l->setColumnWidth(0, 80);
    if (headers.size() > 2) l->setColumnWidth(1, 80);
    l->hide();
    l->installEventFilter(this);
    const bool pesees = QByteArray(name) == "LstMP";
    // The list is the delegate's parent because a view does not take ownership of its delegate.
    l->setItemDelegate(new PremiereColonne(l, [this, pesees, index](int row, QString& text) {
        return pesees ? LstMP_AfterLabelEdit(index, row, text) : LstSacs_AfterLabelEdit(index, row, text);
    }));
    // A click on a row starts editing its first column.
    connect(l, &QTreeWidget::itemClicked, this, [l](QTreeWidgetItem* item) {
        if (item && item->isSelected()) l->editItem(item, 0);
    });
    if (index > 0) m_listes->addWidget(l);
    return l;
}

void FrmPlanningDetails::Form_Load() {
    Trap("FrmPlanningDetails.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        ShellDb::FillCombo(CmbNomTechnicien, KorvaneData::GetList(QStringLiteral("Techniciens")));
        ShellDb::FillCombo(CmbSiloAttente, KorvaneData::GetList(QStringLiteral("Silos attente")));
        // No entry is preselected, so a technician or silo appears only once it is loaded or
        // typed.
        CmbNomTechnicien->setCurrentIndex(-1);
        CmbSiloAttente->setCurrentIndex(-1);
        CmbNettCase->clear();
        // Added first so that it holds index 0, the entry choisir falls back to.
        CmbNettCase->addItem(kAucun);
        ShellDb::FillCombo(CmbNettCase, KorvaneData::GetNettoyageList(), false);
        CmbNettCase->setCurrentIndex(0);
        // Both cleaning combos offer the same entries, "[aucun]" included, from a single read of
        // the list.
        KorvaneMain::CopyList(CmbNettCase, CmbNettMel);
        CmbNettMel->setCurrentIndex(0);
    });
}

// Fills the window from the stored load in one of three ways: with batches, with a raw material
// delivered as such, or with neither. The first builds widgets per batch, the second shows the
// cell field, the third locks the technician and the silo.
bool FrmPlanningDetails::SetIDCommandePlanning(int idcommandeplanning) {
    bool answer = false;
    Trap("FrmPlanningDetails.SetIDCommandePlanning", Report, {idcommandeplanning}, [&] {
        IDCommandePlanning = idcommandeplanning;
        IDMP = 0;
        AvecSacs = false;
        const Planning::LoadDetails d = Planning::LireDetailsCharge(idcommandeplanning);
        IDProduit = d.idproduit;
        // Leaves answer at false, and the fields as Form_Load set them, when there is no load to
        // show.
        if (!d.found) return;
        // Kept as read and handed back by Enreg together with the entries.
        m_decided = d.decided;
        setWindowTitle(d.nomproduit);
        TxtQuantitePesee->setText(d.quantitepesee);
        choisir(CmbNettCase, d.nettcase);
        TxtOrdreChargement->setText(d.ordrechargement);
        TxtOrdreLivraison->setText(d.ordrelivraison);
        // Set before the branches below, because they leave the lambda early and those loads count
        // as found too.
        answer = true;

        m_editionPesees = d.editionPesees;
        // Without a batch there is no mixer to clean, so that field goes. The technician and the
        // silo stay usable only for a raw material delivery.
        if (d.batches.isEmpty()) {
            LblNettMel->hide();
            CmbNettMel->hide();
            if (!d.livraisonMP) {
                KorvaneMain::DisableField(CmbNomTechnicien);
                KorvaneMain::DisableField(CmbSiloAttente);
                return;
            }
            LblNoCellule->show();
            CmbNoCellule->show();
            // Stays 0 on the other paths, where Enreg passes it on as such.
            IDMP = d.idmp;
            ShellDb::FillCombo(CmbNoCellule, d.cellules);
            CmbNoCellule->setCurrentText(d.nocellule);
            CmbNomTechnicien->setCurrentText(d.nomtechnicien);
            CmbSiloAttente->setCurrentText(d.siloattente);
            if (d.celluleFixe) KorvaneMain::DisableField(CmbNoCellule);
            if (d.quantiteFixe) KorvaneMain::DisableField(TxtQuantitePesee);
            return;
        }

        // One blank entry for index 0, so InfosFab[i] lines up with BtnFab[i]: two batches give
        // three entries.
        InfosFab = {{}};
        for (int i = 1; i <= d.batches.size(); ++i) {
            const Planning::BatchDetails& b = d.batches[i - 1];
            InfosFab.append({b.nomtechnicien, b.nettmelangeuse, b.siloattente});
            // The caption is also data: Enreg reads the batch number back from it, so it has to
            // remain a plain number.
            auto* bouton = KorvaneMain::Named(new QPushButton(QString::number(b.idfab), PctFab), "BtnFab");
            bouton->setProperty("Index", i);
            bouton->setAutoDefault(false);
            m_boutonsFab->insertWidget(i, bouton);
            connect(bouton, &QPushButton::clicked, this, [this, i] { BtnFab_Click(i); });
            BtnFab << bouton;

            QTreeWidget* pesees = nouvelleListe({QStringLiteral("Pesée"), QStringLiteral("Quantité"), QStringLiteral("Nom MP")}, "LstMP", i);
            LstMP << pesees;
            for (const Planning::WeighingRow& r : b.pesees) {
                auto* item = new QTreeWidgetItem(pesees, {r.pesee, r.quantite, r.nommp});
                // The row carries its own identifier, as the visible columns do not show it. Enreg
                // drops the leading letter to get it back: "k57" gives 57.
                item->setData(0, KorvaneMain::KeyRole, QStringLiteral("k%1").arg(r.idfabmp));
                // Needed for editItem to open an editor at all; the delegate then limits it to the
                // first column.
                item->setFlags(item->flags() | Qt::ItemIsEditable);
                item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
                item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            }
            QTreeWidget* sacs = nouvelleListe({QStringLiteral("N° de lot"), QStringLiteral("MP en sacs")}, "LstSacs", i);
            LstSacs << sacs;
            for (const Planning::BagRow& r : b.sacs) {
                auto* item = new QTreeWidgetItem(sacs, {r.nosac, r.nommp});
                item->setData(0, KorvaneMain::KeyRole, QStringLiteral("k%1").arg(r.idfabmp));
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            }
        }
        // Must be set before the first batch is selected, since BtnFab_Click reads it to decide
        // whether to show a bag list.
        AvecSacs = d.avecSacs;
        // With 0 as the current batch, the call below stores nothing and only loads batch 1;
        // otherwise the still empty fields would overwrite its details.
        FabCourante = 0;
        BtnFab_Click(1);
    });
    return answer;
}

// Stores the shared fields in the batch being left, then loads those of batch index. Enreg calls
// it with the current index to store what is on screen without changing batch.
void FrmPlanningDetails::BtnFab_Click(int index) {
    Trap("FrmPlanningDetails.BtnFab_Click", Report, {index}, [&] {
        // Refuses the template at 0 and anything past the last batch; with two batches only 1 and
        // 2 pass.
        if (index < 1 || index >= BtnFab.size()) return;
        if (FabCourante >= 1) {
            InfosFab[FabCourante] = {CmbNomTechnicien->currentText(), CmbNettMel->currentText(), CmbSiloAttente->currentText()};
            // Skipped when the batch stays the same, so that saving does not move the focus. It
            // comes before the clicked button is disabled, as Qt would otherwise pass the focus on
            // by itself.
            if (index != FabCourante) KorvaneMain::SelectAllText(CmbNomTechnicien, true);
            BtnFab[FabCourante]->setEnabled(true);
        }
        if (m_editionPesees) {
            // The old list is hidden before the new one is shown, so the order also works when
            // both are the same list.
            if (FabCourante >= 1) LstMP[FabCourante]->hide();
            LstMP[index]->show();
        }
        if (AvecSacs) {
            if (FabCourante >= 1) LstSacs[FabCourante]->hide();
            LstSacs[index]->show();
        }
        FabCourante = index;
        CmbNomTechnicien->setCurrentText(InfosFab[index][0]);
        // This combo is not editable, so setCurrentText would leave the previous batch's choice in
        // place for a name it lacks; choisir falls back to "[aucun]" instead.
        choisir(CmbNettMel, InfosFab[index][1]);
        CmbSiloAttente->setCurrentText(InfosFab[index][2]);
        BtnFab[index]->show();
        // The disabled button marks the batch on screen; it is enabled again when another batch is
        // chosen.
        BtnFab[index]->setEnabled(false);
    });
}

// Only tidies the display; the range is checked in Enreg, so leaving the field never blocks the
// user.
void FrmPlanningDetails::TxtQuantitePesee_LostFocus() {
    Trap("FrmPlanningDetails.TxtQuantitePesee_LostFocus", Report, {}, [&] {
        if (TxtQuantitePesee->text().isEmpty()) return;
        // Written plainly when it is a whole number; anything else stays as typed and saving says why.
        if (const std::optional<qint32> q = KorvaneFunctions::WholeEntry(TxtQuantitePesee->text(), KorvaneFunctions::AnySign))
            TxtQuantitePesee->setText(QString::number(*q));
    });
}

// Called by the delegate before the text reaches the row. An accepted weighing above zero also
// moves on to the next row, so a column can be typed in one go.
bool FrmPlanningDetails::LstMP_AfterLabelEdit(int index, int row, QString& text) {
    return Trap("FrmPlanningDetails.LstMP_AfterLabelEdit", Report, {index, row, text}, [&]() -> bool {
        if (!Planning::PeseeAcceptable(text)) return false;
        QTreeWidget* l = LstMP[index];
        // The last row has no successor: with three rows, row 1 leads to row 2 and row 2 ends the
        // run. A weighing of zero is kept but the edit does not move on.
        if (KorvaneFunctions::Val(KorvaneFunctions::Decimales(text)) > 0 && row < l->topLevelItemCount() - 1) {
            selectLater(l, row + 1);
            // One timer serves the lists of all batches, so the batch index travels with it as a
            // property.
            TmrLabelEditMP->setProperty("Tag", index);
            TmrLabelEditMP->start();
        }
        return true;
    });
}

// Unlike a weighing, a lot number is never refused here, and even an empty one leads on to the
// next row.
bool FrmPlanningDetails::LstSacs_AfterLabelEdit(int index, int row, QString& text) {
    return Trap("FrmPlanningDetails.LstSacs_AfterLabelEdit", Report, {index, row, text}, [&]() -> bool {
        if (text.size() > Planning::LongueurNoSac) {
            // Changes the caller's text, so the shortened number is what the delegate writes to
            // the row.
            text = text.left(Planning::LongueurNoSac);
            detailsStatus(QStringLiteral("Le numéro de lot du sac est trop long et a été tronqué (20 car. max)"), KorvaneFunctions::IconError1);
        }
        QTreeWidget* l = LstSacs[index];
        if (row < l->topLevelItemCount() - 1) {
            selectLater(l, row + 1);
            TmrLabelEditSacs->setProperty("Tag", index);
            TmrLabelEditSacs->start();
        }
        return true;
    });
}

void FrmPlanningDetails::TmrLabelEditMP_Timer() {
    Trap("FrmPlanningDetails.TmrLabelEditMP_Timer", Report, {}, [&] {
        TmrLabelEditMP->stop();
        // value() gives null for an index outside the set, which the next test catches.
        QTreeWidget* l = LstMP.value(TmrLabelEditMP->property("Tag").toInt());
        // The current row is already the next one here, because selectLater fired during the
        // interval.
        if (l && l->currentItem()) l->editItem(l->currentItem(), 0);
    });
}

// Same continuation for the bag lists, with its own timer so that the two kinds of list do not
// overwrite each other's batch index.
void FrmPlanningDetails::TmrLabelEditSacs_Timer() {
    Trap("FrmPlanningDetails.TmrLabelEditSacs_Timer", Report, {}, [&] {
        TmrLabelEditSacs->stop();
        QTreeWidget* l = LstSacs.value(TmrLabelEditSacs->property("Tag").toInt());
        if (l && l->currentItem()) l->editItem(l->currentItem(), 0);
    });
}

// Checks the three numbers before anything is gathered, so a refused value leaves nothing half
// saved. False tells the buttons to keep the window open.
bool FrmPlanningDetails::Enreg(bool sortieStock) {
    return Trap("FrmPlanningDetails.Enreg", Propagate, {}, [&]() -> bool {
        struct Champ {
            QLineEdit* field;
            QString label;
            qint32 max;
        };
        const Champ champs[] = {{TxtQuantitePesee, QStringLiteral("Quantité pesée"), std::numeric_limits<qint32>::max()},
                                {TxtOrdreChargement, QStringLiteral("Ordre de chargement"), OrdreMax},
                                {TxtOrdreLivraison, QStringLiteral("Ordre de livraison"), OrdreMax}};
        // Filled in the order of champs: quantity, loading order, delivery order. The indexes used
        // further down depend on it.
        qint32 valeurs[3] = {};
        for (int i = 0; i < 3; ++i) {
            // Stops at the first refused field: "300" as a loading order is above 255, so the user
            // gets the message for that field and the delivery order is not looked at yet.
            const std::optional<qint32> v = boundedWhole(champs[i].field->text(), champs[i].max);
            if (!v) {
                // Filled, but no count the field takes: said as such, never "not filled".
                KorvaneMain::ErreurPerso(champs[i].field, QStringLiteral("La valeur « %1 » est refusée : « %2 » accepte un nombre entier de 0 à %3.")
                                                              .arg(champs[i].field->text().trimmed(), champs[i].label,
                                                                   QLocale(QLocale::French).toString(champs[i].max).replace(QChar(0x202F), QChar(KorvaneFunctions::ThousandsSeparator))));
                return false;
            }
            valeurs[i] = *v;
        }
        Planning::DetailsSaisis s;
        s.idcommandeplanning = IDCommandePlanning;
        s.idproduit = IDProduit;
        s.nettcase = CmbNettCase->currentText();
        s.quantitepesee = valeurs[0];
        s.ordrechargement = valeurs[1];
        s.ordrelivraison = valeurs[2];
        // Tells a field left blank from a typed 0, since both give 0 in valeurs[0].
        s.quantiteSaisie = !TxtQuantitePesee->text().trimmed().isEmpty();
        // What was typed for the batch on screen is not in InfosFab until the user changes batch;
        // without this call the loop below would send its former details.
        if (FabCourante >= 1) BtnFab_Click(FabCourante);
        for (int i = 1; i < BtnFab.size(); ++i)
            s.batches.append({KorvaneFunctions::CLng(BtnFab[i]->text()), InfosFab[i][0], InfosFab[i][1], InfosFab[i][2]});
        // Gathers the rows of every batch, hidden lists included, as pairs of identifier and
        // first-column text. Starting at 1 skips the placeholder list.
        auto rows = [](const QList<QTreeWidget*>& lists, QList<std::pair<qint32, QString>>& out) {
            for (int i = 1; i < lists.size(); ++i)
                for (int r = 0; r < lists[i]->topLevelItemCount(); ++r)
                    out.append({KorvaneFunctions::CLng(lists[i]->topLevelItem(r)->data(0, KorvaneMain::KeyRole).toString().mid(1)),
                                ligneTexte(lists[i], r)});
        };
        // Rows are sent only for the kinds of list the user could see; otherwise the collection
        // stays empty.
        if (m_editionPesees) rows(LstMP, s.pesees);
        if (AvecSacs) rows(LstSacs, s.sacs);
        s.idmp = IDMP;
        s.nocellule = CmbNoCellule->currentText();
        // With batches, this and the silo below repeat the batch on screen, whose values are also
        // in s.batches. Without batches they are the only place these two entries are passed on.
        s.nomtechnicien = CmbNomTechnicien->currentText();
        s.siloattente = CmbSiloAttente->currentText();
        s.decided = m_decided;
        Planning::EnregistrerDetailsCharge(s, sortieStock);
        return true;
    });
}

void FrmPlanningDetails::BtnOK_Click() {
    Trap("FrmPlanningDetails.BtnOK_Click", Report, {}, [&] {
        // The window closes only after a completed save; after a refused value it stays open with
        // the entries intact.
        if (Enreg()) accept();
    });
}

// Same save and same checks as BtnOK_Click, but with the stock posting asked for.
void FrmPlanningDetails::BtnOKStock_Click() {
    Trap("FrmPlanningDetails.BtnOKStock_Click", Report, {}, [&] {
        if (!Enreg(true)) return;
        accept();
    });
}

void FrmPlanningDetails::BtnAnnuler_Click() { reject(); }

void FrmPlanningDetails::Form_Activate() {
    // No field named, or one that cannot take the focus: nothing happens.
    KorvaneFunctions::ResumeNext("FrmPlanningDetails.Form_Activate", [&] {
        // Null unless the caller named a field before showing the window.
        if (ChampFocus) KorvaneMain::SelectAllText(ChampFocus, true);
    });
}

void FrmPlanningDetails::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Deferred to the event loop because the window is not yet on screen and active inside
    // showEvent, when a request for the focus could be lost.
    QTimer::singleShot(0, this, &FrmPlanningDetails::Form_Activate);
}

bool FrmPlanningDetails::eventFilter(QObject* watched, QEvent* event) {
    if (!m_ready) return QDialog::eventFilter(watched, event);
    // The handler runs first and the event still goes on to the field, which needs it for its own
    // focus handling.
    if (event->type() == QEvent::FocusOut && watched == TxtQuantitePesee) {
        TxtQuantitePesee_LostFocus();
    } else if (event->type() == QEvent::FocusIn) {
        // Covers the fields that can be typed in; the two cleaning combos are left out because
        // they have no text to select.
        for (QWidget* w : {static_cast<QWidget*>(TxtQuantitePesee), static_cast<QWidget*>(TxtOrdreChargement),
                           static_cast<QWidget*>(TxtOrdreLivraison), static_cast<QWidget*>(CmbNomTechnicien),
                           static_cast<QWidget*>(CmbSiloAttente), static_cast<QWidget*>(CmbNoCellule)})
            if (watched == w) KorvaneMain::SelectAllText(w);
    } else if (event->type() == QEvent::KeyPress &&
               (LstMP.contains(qobject_cast<QTreeWidget*>(watched)) || LstSacs.contains(qobject_cast<QTreeWidget*>(watched)))) {
        // Escape in a list cancels an edit there, and Enter ends one: neither
        // reaches the window's own buttons.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true ends the event here. Without it, Enter would reach the default button and
        // save with stock posting, and Escape would close the dialog.
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QDialog::eventFilter(watched, event);
}
