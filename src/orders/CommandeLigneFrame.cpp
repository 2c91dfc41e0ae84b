/*
 * Edits one order line: its quantity, formula mix, composition, depots and raw material delivery.
 * The widgets hold the working state; formulas(), compo() and editedLine() copy it into plain
 * structures, functions of Orders check or rework the copies, and showFormulas and showComposition
 * write them back. ActiverControles must follow a change to the lists or options, as it derives
 * what is enabled from them. Saving goes through LigneVerifiee and then EnregProduit, whose
 * callback does the stock and account work with the line's key. IDProduit and NouveauProduit
 * decide whether a save adds a line or rewrites one.
 */
#include "orders/CommandeLigneFrame.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "clients/AccountLedger.h"
#include "data/AppData.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "manufacturing/BatchHandOvers.h"
#include "orders/FrmCommandeHost.h"
#include "orders/FrmCommandeMP.h"
#include "orders/OrderInvoicing.h"
#include "orders/OrderLineEditing.h"
#include "orders/OrderLineSave.h"
#include "orders/OrderLines.h"
#include "shell/FieldValidation.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/DeclaredLists.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"
#include "stock/StockConsumption.h"
#include "stock/StockLedger.h"

#include <QEvent>
#include <QHeaderView>

using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using namespace Clients;
using namespace KorvaneData;
using namespace Manufacturing;
using namespace Orders;
using namespace Stock;
using KorvaneFunctions::TypedWhole;

namespace {

// Role of the hidden tag kept on column 0 in both lists. It has to survive each round trip between
// rows and structures, so the readers and writers of the lists all carry it.
constexpr int TagRole = Qt::UserRole;

// Clears the chosen entry and the typed text: editedLine and addFormula read currentText, which
// must be empty afterwards.
void clearCombo(QComboBox* c) {
    c->setCurrentIndex(-1);
    c->setEditText(QString());
}

void champ(QWidget* w, bool actif) {
    if (actif) KorvaneMain::EnableField(w);
    else KorvaneMain::DisableField(w);
}


// Widget on which a refusal from the formula functions is shown. Formule leaves the switch for the
// final return; with no default case, a compiler that checks enum switches can point out an
// enumerator added later.
QWidget* windowField(CommandeLigneFrame* w, ChampFormule c) {
    switch (c) {
    case ChampFormule::Quantite: return w->TxtQuantite;
    case ChampFormule::Pourcent: return w->TxtPourcent;
    case ChampFormule::Kg: return w->TxtKg;
    case ChampFormule::QuantiteSac: return w->TxtQuantiteSac;
    case ChampFormule::Formule: break;
    }
    return w->CmbFormule;
}

// The same for refusals of the whole line, chosen by the enum type. Prix takes the final return.
QWidget* windowField(CommandeLigneFrame* w, ChampLigne c) {
    switch (c) {
    case ChampLigne::Quantite: return w->TxtQuantite;
    case ChampLigne::QuantitePesee: return w->TxtQuantitePesee;
    case ChampLigne::Designation: return w->TxtDesignation;
    case ChampLigne::QuantiteSac: return w->TxtQuantiteSac;
    // A formula row: the value is in the list, whose entry fields may be disabled.
    case ChampLigne::Pourcent:
    case ChampLigne::Kg: return w->LstFormules;
    case ChampLigne::Compo: return w->LstCompo;
    case ChampLigne::Prix: break;
    }
    return w->TxtPrix;
}

}  // namespace

CommandeLigneFrame::CommandeLigneFrame(FrmCommandeHost& host, QWidget* frame) : QWidget(frame), m_host(host) {
    setupUi(this);
    KorvaneMain::FillFrame(frame, this);

    KorvaneMain::ApplyColumnWidths(this);
    // A raw material's name takes what the percentage and quantity leave.
    LstCompo->header()->setStretchLastSection(false);
    LstCompo->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    connect(BtnOKProduit, &QPushButton::clicked, this, &CommandeLigneFrame::BtnOKProduit_Click);
    connect(BtnOKBon, &QPushButton::clicked, this, &CommandeLigneFrame::BtnOKBon_Click);
    connect(BtnAnnulerProduit, &QPushButton::clicked, this, &CommandeLigneFrame::BtnAnnulerProduit_Click);
    connect(BtnInfosMP, &QPushButton::clicked, this, &CommandeLigneFrame::BtnInfosMP_Click);
    // clicked fires for the user only, not for setChecked. Code that sets one of these options
    // therefore has to call its handler itself, as AjoutProduit, EffacerProduit and showLine do.
    connect(OptFormule, &QRadioButton::clicked, this, &CommandeLigneFrame::OptFormule_Click);
    connect(OptMP, &QRadioButton::clicked, this, &CommandeLigneFrame::OptMP_Click);
    connect(OptSacs, &QRadioButton::clicked, this, &CommandeLigneFrame::OptSacs_Click);
    connect(OptVrac, &QRadioButton::clicked, this, &CommandeLigneFrame::OptVrac_Click);
    connect(ChkDateHeureMP, &QCheckBox::clicked, this, &CommandeLigneFrame::ChkDateHeureMP_Click);
    connect(BtnAjoutFormule, &QPushButton::clicked, this, &CommandeLigneFrame::BtnAjoutFormule_Click);
    connect(BtnAjoutFormuleKg, &QPushButton::clicked, this, &CommandeLigneFrame::BtnAjoutFormuleKg_Click);
    connect(BtnSupprFormule, &QPushButton::clicked, this, &CommandeLigneFrame::BtnSupprFormule_Click);
    connect(LstFormules, &QTreeWidget::itemDoubleClicked, this, &CommandeLigneFrame::LstFormules_DblClick);
    connect(BtnModifQuantite, &QPushButton::clicked, this, &CommandeLigneFrame::BtnModifQuantite_Click);
    connect(BtnAjoutCompo, &QPushButton::clicked, this, &CommandeLigneFrame::BtnAjoutCompo_Click);
    connect(LstCompo, &QTreeWidget::itemDoubleClicked, this, &CommandeLigneFrame::LstCompo_DblClick);
    connect(BtnSupprCompo, &QPushButton::clicked, this, &CommandeLigneFrame::BtnSupprCompo_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &CommandeLigneFrame::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &CommandeLigneFrame::BtnMoins_Click);
    // toggled, unlike the options above: the price field also follows when showLine sets the box.
    connect(ChkCeres, &QCheckBox::toggled, this, &CommandeLigneFrame::ChkCeres_Click);
    // The three formula fields need the filter to move the default button; TxtPrix needs it only
    // to have its text selected on focus.
    for (QWidget* w : {static_cast<QWidget*>(CmbFormule), static_cast<QWidget*>(TxtPourcent), static_cast<QWidget*>(TxtKg),
                       static_cast<QWidget*>(TxtPrix)})
        w->installEventFilter(this);
}

// ---- The lists as the editor's rules see them ------------------------------------

FormuleListe CommandeLigneFrame::formulas() const {
    // Columns 0 to 3 are name, percentage, kg and real value, all kept as text. The values are
    // given by position, so their order must match the fields of FormuleLigne, where the tag comes
    // second.
    FormuleListe f;
    f.colonnes = 4;
    for (int i = 0; i < LstFormules->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = LstFormules->topLevelItem(i);
        f.lignes.append({it->text(0), it->data(0, TagRole).toString(), it->text(1), it->text(2), it->text(3)});
    }
    return f;
}

void CommandeLigneFrame::showFormulas(const FormuleListe& f) {
    // The same rows rewritten in place keep the selection.
    if (LstFormules->topLevelItemCount() != f.lignes.size()) {
        // A different number of rows means new items: the selection is lost and pointers to the
        // old rows are dangling.
        LstFormules->clear();
        for (qsizetype i = 0; i < f.lignes.size(); ++i) new QTreeWidgetItem(LstFormules);
    }
    for (int i = 0; i < f.lignes.size(); ++i) {
        QTreeWidgetItem* it = LstFormules->topLevelItem(i);
        const FormuleLigne& l = f.lignes[i];
        it->setText(0, l.nom);
        it->setText(1, l.pourcent);
        it->setText(2, l.kg);
        it->setText(3, l.reel);
        it->setData(0, TagRole, l.tag);
        for (int c = 1; c < 4; ++c) it->setTextAlignment(c, Qt::AlignRight);
    }
}

CompoListe CommandeLigneFrame::compo() const {
    CompoListe c;
    c.colonnes = 4;
    for (int i = 0; i < LstCompo->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = LstCompo->topLevelItem(i);
        CompoLigne l;
        l.nom = it->text(0);
        // The tag is read from the row itself; dropping it here would lose it at the next
        // showComposition.
        l.tag = it->data(0, TagRole).toString();
        l.pourcent = it->text(1);
        l.quantite = it->text(2);
        l.cellule = it->text(3);
        // Read from the font, which showComposition derives from column 3. The flag is thus a
        // result of that column and is not used when the rows are written.
        l.gras = it->font(0).bold();
        c.lignes << l;
    }
    return c;
}

// Rebuilds the rows each time, unlike showFormulas: item pointers taken earlier are invalid
// afterwards and the user's current row gives way to the first one.
void CommandeLigneFrame::showComposition(const CompoListe& c) {
    LstCompo->clear();
    for (const CompoLigne& l : c.lignes) {
        auto* it = new QTreeWidgetItem(LstCompo, {l.nom, l.pourcent, l.quantite, l.cellule});
        it->setData(0, TagRole, l.tag);
        for (int col = 1; col < 4; ++col) it->setTextAlignment(col, Qt::AlignRight);
        // Bold: the raw material carries a price of its own.
        QFont f = it->font(0);
        f.setBold(!l.cellule.isEmpty());
        for (int col = 0; col < 4; ++col) it->setFont(col, f);
    }
    // As a new list shows it: the first row selected.
    if (LstCompo->topLevelItemCount() > 0) LstCompo->setCurrentItem(LstCompo->topLevelItem(0));
}

// Raw copy of the editor: quantities, weight and price stay texts as typed, and nothing is
// checked. LigneVerifiee passes the result to ValiderLigne before it is stored.
LigneEditee CommandeLigneFrame::editedLine() const {
    LigneEditee l;
    l.idcommande = TypedWhole(m_host.OrderNumber());
    l.idproduit = IDProduit;
    l.fabrique = ProduitFabrique;
    l.facture = ProduitFacture;
    l.facturationActive = FacturationActive;
    l.quantite = TxtQuantite->text();
    l.quantitePesee = TxtQuantitePesee->text();
    l.designation = TxtDesignation->text();
    l.sacs = OptSacs->isChecked();
    l.quantiteSac = TxtQuantiteSac->text();
    l.siloLivraison = TxtSiloLivraison->text();
    l.ceres = ChkCeres->isChecked();
    l.prix = TxtPrix->text();
    // Without a choice the source depot stays unset, whereas the destination depot becomes 0.
    if (!CmbDepot->GetID().isEmpty()) l.iddepot = KorvaneFunctions::CLng(CmbDepot->GetID());
    l.iddepotdest = CmbDepotDest->GetID().isEmpty() ? 0 : KorvaneFunctions::CLng(CmbDepotDest->GetID());
    l.mp = OptMP->isChecked();
    l.nocellule = CmbNoCellule->currentText();
    l.nomtechnicien = CmbNomTechnicien->currentText();
    l.siloattente = CmbSiloAttente->currentText();
    // The date is taken only when its box is ticked. The field always shows some date, often just
    // the current time, which must not be stored as a delivery time.
    if (ChkDateHeureMP->isChecked()) l.dateheure = DtpDateHeureMP->dateTime();
    l.formules = formulas();
    l.compo = compo();
    return l;
}

// ---- Opening and closing the editor --------------------------------------------

void CommandeLigneFrame::AjoutProduit() {
    // Opens the editor on an empty line. The state flags are set first because ActiverControles,
    // further down, works out the controls from them.
    Trap("FrmCommande.AjoutProduit", Propagate, {}, [&] {
        NouveauProduit = true;
        ProduitFabrique = false;
        ProduitFacture = false;
        IDProduit = 0;
        m_host.Resize(true);
        m_host.DesactiverProduits();
        LstFormules->clear();
        LstCompo->clear();
        for (QLineEdit* t : {TxtQuantite, TxtQuantiteSac, TxtSiloLivraison, TxtQuantitePesee, TxtDesignation}) t->clear();
        OptVrac->setChecked(true);
        // setChecked does not emit clicked, so the handler is called to switch the bag weight
        // field off.
        OptVrac_Click();
        TxtPourcent->setText(QStringLiteral("100"));
        TxtKg->clear();
        ActiverControles();
        PctProduit->setEnabled(true);
        m_host.LineOpened();
        // Enter saves the line and the cancel key closes it. The event filter lends Enter to the
        // add buttons while a formula field has the focus.
        m_host.SetDefaultButton(BtnOKProduit);
        m_host.SetCancelButton(BtnAnnulerProduit);
        TxtPrix->clear();
    });
}

// Empties the fields only: IDProduit, NouveauProduit and the made and invoiced flags keep their
// values, so the caller stays in charge of which line the editor stands for.
void CommandeLigneFrame::EffacerProduit() {
    Trap("FrmCommande.EffacerProduit", Propagate, {}, [&] {
        for (QLineEdit* t : {TxtQuantite, TxtSiloLivraison, TxtQuantitePesee, TxtDesignation}) t->clear();
        clearCombo(CmbFormule);
        TxtKg->clear();
        TxtPourcent->setText(QStringLiteral("100"));
        LstFormules->clear();
        LstCompo->clear();
        OptVrac->setChecked(true);
        ChkALFin->setChecked(true);
        OptFormule->setChecked(true);
        OptFormule_Click();
        for (QComboBox* c : {CmbNoCellule, CmbNomTechnicien, CmbSiloAttente}) clearCombo(c);
        ChkDateHeureMP->setChecked(false);
        DtpDateHeureMP->setDateTime(KorvaneFunctions::SysClock().now());
        // Needed although OptFormule_Click has already called it: the date box was unticked since
        // then, and its state is one of the inputs.
        ActiverControles();
    });
}

void CommandeLigneFrame::showLine(qint32 idproduit, const LigneChargee& line) {
    NouveauProduit = false;
    // Held at false while the fields are filled. For a made line ActiverControles only disables
    // controls and does not choose between FrameCompo and FrameMP; the option handlers called
    // below must go through the other branch once, so that the right frame is visible. The real
    // value is set near the end.
    ProduitFabrique = false;
    IDProduit = idproduit;
    ProduitFacture = EstFacture(IDProduit);

    TxtDesignation->setText(line.nomproduit);
    TxtSiloLivraison->setText(line.silolivraison);
    // A line stored without a depot is shown with the default one, which editedLine then takes at
    // the next save.
    CmbDepot->SetID(line.iddepot ? *line.iddepot : GetDepotDefaultID());
    CmbDepotDest->SetID(line.iddepotdest);
    TxtQuantite->setText(line.quantite);
    TxtQuantitePesee->setText(line.quantitePesee);
    TxtQuantiteSac->setText(line.quantiteSac);
    if (line.sacs) {
        OptSacs->setChecked(true);
        OptSacs_Click();
    } else {
        OptVrac->setChecked(true);
        OptVrac_Click();
    }
    ChkCeres->setChecked(line.ceres);
    if (line.ceres) TxtPrix->setText(line.prix);

    // The presence of line.mp decides the mode. Without it the raw material fields are reset, so
    // that nothing of the line shown before stays in them.
    if (!line.mp) {
        OptFormule->setChecked(true);
        for (QComboBox* c : {CmbNoCellule, CmbNomTechnicien, CmbSiloAttente}) clearCombo(c);
        ChkDateHeureMP->setChecked(false);
        DtpDateHeureMP->setDateTime(KorvaneFunctions::SysClock().now());
        OptFormule_Click();
    } else {
        OptMP->setChecked(true);
        CmbNoCellule->setEditText(line.mp->nocellule);
        CmbNomTechnicien->setEditText(line.mp->nomtechnicien);
        CmbSiloAttente->setEditText(line.mp->siloattente);
        ChkDateHeureMP->setChecked(line.mp->dateheure.has_value());
        // Without a stored time the field shows the current one, but its box is unticked and
        // editedLine leaves the value out.
        DtpDateHeureMP->setDateTime(line.mp->dateheure.value_or(KorvaneFunctions::SysClock().now()));
        OptMP_Click();
    }
    // From here the flag is the line's own. The last ActiverControles must come after it and after
    // both lists, since it reads all three.
    ProduitFabrique = line.fabrique;
    showFormulas(line.formules);
    showComposition(line.compo);
    ActiverControles();
}

// Closes the editor without undoing anything, which is why afterSave uses it too. The lines are
// listed again, so the list shows what is stored.
void CommandeLigneFrame::BtnAnnulerProduit_Click() {
    Trap("FrmCommande.BtnAnnulerProduit_Click", Report, {}, [&] {
        PctProduit->setEnabled(false);
        m_host.LineClosed();
        PctProduit->setEnabled(true);
        m_host.ActiverProduits();
        m_host.ListerProduits();
    });
}

// ---- Enabling rules --------------------------------------------------------------

void CommandeLigneFrame::ActiverControles() {
    // The rules themselves are in EtatControlesLigne; this method gives it the flags, options and
    // both lists and applies the answer. As the lists are read from the widgets, they must be
    // shown before the call.
    Trap("FrmCommande.ActiverControles", Propagate, {}, [&] {
        const EtatLigne ligne{ProduitFabrique, ProduitFacture, OptMP->isChecked(), ChkCeres->isChecked(), ChkDateHeureMP->isChecked()};
        const EtatControles e = Orders::EtatControlesLigne(ligne, formulas(), compo());
        // A made line: this branch only disables. It enables nothing and leaves the visible frame
        // alone, so a control added to the editor must be put in one of these lists to be locked
        // as well.
        if (e.fabrique) {
            for (QWidget* w : std::initializer_list<QWidget*>{TxtQuantite, TxtQuantiteSac, CmbFormule, TxtPourcent, TxtKg, CmbNoCellule})
                KorvaneMain::DisableField(w);
            KorvaneMain::DisableDate(DtpDateHeureMP);
            for (QWidget* w : std::initializer_list<QWidget*>{BtnModifQuantite, OptVrac, OptSacs, OptFormule, BtnAjoutFormule, BtnAjoutFormuleKg,
                                                               BtnSupprFormule, OptMP, ChkDateHeureMP, BtnMoins, BtnPlus, BtnAjoutCompo,
                                                               BtnSupprCompo, ChkALFin, ChkRegrouperMP})
                w->setEnabled(false);
        } else {
            // Set by code, so no clicked signal comes back and the method does not call itself.
            if (e.choisirFormule) OptFormule->setChecked(true);
            champ(CmbNoCellule, e.noCellule);
            champ(TxtPourcent, e.pourcent);
            champ(TxtKg, e.kg);
            champ(LstFormules, e.lstFormules);
            champ(LstCompo, e.lstCompo);
            BtnAjoutFormuleKg->setEnabled(e.ajoutFormuleKg);
            OptVrac->setEnabled(e.optVrac);
            OptSacs->setEnabled(e.optSacs);
            ChkDateHeureMP->setEnabled(e.dateHeure);
            if (e.dtpDateHeure) KorvaneMain::EnableDate(DtpDateHeureMP);
            else KorvaneMain::DisableDate(DtpDateHeureMP);
            BtnAjoutFormule->setEnabled(e.ajoutFormule);
            BtnSupprFormule->setEnabled(e.supprFormule);
            champ(CmbFormule, e.cmbFormule);
            for (QWidget* w : std::initializer_list<QWidget*>{BtnPlus, BtnMoins, ChkALFin, ChkRegrouperMP, BtnAjoutCompo, BtnSupprCompo})
                w->setEnabled(e.ajoutCompo);
            champ(TxtQuantite, e.quantite);
            BtnModifQuantite->setEnabled(e.modifQuantite);
            OptMP->setEnabled(e.optMP);
            OptFormule->setEnabled(e.optFormule);
            FrameCompo->setVisible(!e.frameMP);
            FrameMP->setVisible(e.frameMP);
            // The raw material mode works with a share of 100 %, put back at each pass whatever
            // was in the field.
            if (e.frameMP) TxtPourcent->setText(QStringLiteral("100"));
        }
        LabelPourcent->setText(e.labelPourcent);
        // An empty composition is never red, whatever its total. The result is kept because
        // BtnOKProduit_Click asks for a confirmation when it is set.
        m_totalRouge = !compo().lignes.isEmpty() && e.totalRouge;
        QPalette pal = LabelPourcent->palette();
        pal.setColor(QPalette::WindowText, m_totalRouge ? QColor(255, 0, 0) : QColor(0, 0, 0));
        LabelPourcent->setPalette(pal);
        ChkCeres->setEnabled(e.ceres);
        // Where the box may be used, the price field depends on the box and on the invoiced flag;
        // elsewhere it is switched off whatever the box says.
        if (e.ceres) ChkCeres_Click();
        else KorvaneMain::DisableField(TxtPrix);
    });
}

void CommandeLigneFrame::ChkCeres_Click() {
    Trap("FrmCommande.ChkCeres_Click", Report, {}, [&] {
        // The price can be typed only with the box ticked and the line not invoiced: an invoiced
        // line keeps its price even when ticked.
        if (ChkCeres->isChecked() && !ProduitFacture) KorvaneMain::EnableField(TxtPrix);
        else KorvaneMain::DisableField(TxtPrix);
    });
}

void CommandeLigneFrame::OptFormule_Click() {
    // The option's new state is already in the widget when clicked arrives, so working out all the
    // controls again is enough; the two handlers below rely on the same.
    Trap("FrmCommande.OptFormule_Click", Report, {}, [&] { ActiverControles(); });
}

void CommandeLigneFrame::OptMP_Click() {
    Trap("FrmCommande.OptMP_Click", Report, {}, [&] { ActiverControles(); });
}

void CommandeLigneFrame::ChkDateHeureMP_Click() {
    Trap("FrmCommande.ChkDateHeureMP_Click", Report, {}, [&] { ActiverControles(); });
}

void CommandeLigneFrame::OptSacs_Click() {
    Trap("FrmCommande.OptSacs_Click", Report, {}, [&] {
        KorvaneMain::EnableField(TxtQuantiteSac);
        KorvaneMain::SelectAllText(TxtQuantiteSac, true);
    });
}

void CommandeLigneFrame::OptVrac_Click() {
    Trap("FrmCommande.OptVrac_Click", Report, {}, [&] { KorvaneMain::DisableField(TxtQuantiteSac); });
}

// ---- The formula mix -------------------------------------------------------------

void CommandeLigneFrame::RecalcPourcentAvecKg() {
    // Reworks a copy of the rows and writes it back. As long as the number of rows is unchanged
    // the items are reused, so the current row is still current for BtnSupprFormule_Click.
    Trap("FrmCommande.RecalcPourcentAvecKg", Propagate, {}, [&] {
        FormuleListe f = formulas();
        Orders::RecalcPourcentAvecKg(f);
        showFormulas(f);
    });
}

// Works out everything that depends on the mix after a change of formulas or quantity.
// RafraichirMelange gets copies of both lists, which are then shown before ActiverControles reads
// the widgets. The designation is replaced only when one is returned, so a typed text otherwise
// stays.
void CommandeLigneFrame::refreshMix(qint32 quantite) {
    FormuleListe f = formulas();
    CompoListe c = compo();
    QString prix = LabelPrix->text();
    // isVisibleTo asks whether the label would be visible with the frame shown, so the test also
    // holds while the window is hidden. Without the label no price is asked for, and its text is
    // written back unchanged.
    const std::optional<QString> designation = RafraichirMelange(f, c, quantite, ChkRegrouperMP->isChecked(), ChkALFin->isChecked(),
                                                                 LabelPrix->isVisibleTo(this) ? &prix : nullptr, ProduitFabrique);
    showFormulas(f);
    showComposition(c);
    LabelPrix->setText(prix);
    ActiverControles();
    if (designation) TxtDesignation->setText(*designation);
}

// Adds the formula typed, by weight or by percentage. There are three outcomes: an error, shown on
// its field, which ends the method; an addition, after which the mix is refreshed and the entry
// cleared; or neither, where the entry keeps its text and is only selected.
void CommandeLigneFrame::addFormula(bool parKg) {
    SaisieFormule s;
    s.quantite = TxtQuantite->text();
    s.pourcent = TxtPourcent->text();
    s.kg = TxtKg->text();
    s.sacs = OptSacs->isChecked();
    s.quantiteSac = TxtQuantiteSac->text();
    s.ceres = ChkCeres->isChecked();
    s.formule = CmbFormule->currentText();
    s.noclient = m_host.ClientNumber();
    FormuleListe f = formulas();
    // Copy from before the call, since the adding function may change `f` even when it refuses the
    // formula.
    const FormuleListe avant = f;
    const AjoutFormule r = parKg ? AjoutFormuleKg(f, s) : AjoutFormulePourcent(f, s);
    // The normalisation stays even when the addition is refused after it.
    if (!(f.lignes == avant.lignes)) showFormulas(f);
    if (r.kg) TxtKg->setText(*r.kg);
    if (r.erreur) {
        QWidget* w = windowField(this, r.erreur->champ);
        switch (r.erreur->genre) {
        case GenreErreur::Invalide: KorvaneMain::ErreurInvalide(w, r.erreur->texte); break;
        case GenreErreur::ExistePas: KorvaneMain::ErreurExistePas(w, r.erreur->texte); break;
        case GenreErreur::Perso: KorvaneMain::ErreurPerso(w, r.erreur->texte); break;
        }
        return;
    }
    if (r.ajoute) {
        // A quantity that can't be read counts as 0 for the refresh. The lists must be refreshed
        // before compo() is read below, which has to see the new formula.
        refreshMix(LineQuantity(TxtQuantite->text()).value_or(0));
        if (r.pourcent) {
            TxtPourcent->setText(*r.pourcent);
            // One raw material: the cells it can be drawn from in the chosen depot.
            const CompoListe c = compo();
            // Only a composition of exactly one raw material proposes cells; with none or several,
            // idmp is 0 and the cell field keeps its content.
            const qint32 idmp = c.lignes.size() == 1 ? GetMPID(c.lignes[0].nom) : 0;
            if (idmp > 0) {
                // No depot chosen is passed on as 0.
                const qint32 iddepot = CmbDepot->GetID().isEmpty() ? 0 : KorvaneFunctions::CLng(CmbDepot->GetID());
                ShellDb::FillCombo(CmbNoCellule, GetCelluleList(idmp, iddepot));
                CmbNoCellule->setEditText(GetCellule(idmp, iddepot));
            }
        }
        clearCombo(CmbFormule);
    }
    KorvaneMain::SelectAllText(CmbFormule, true);
}

void CommandeLigneFrame::BtnAjoutFormule_Click() {
    Trap("FrmCommande.BtnAjoutFormule_Click", Report, {}, [&] { addFormula(false); });
}

void CommandeLigneFrame::BtnAjoutFormuleKg_Click() {
    Trap("FrmCommande.BtnAjoutFormuleKg_Click", Report, {}, [&] { addFormula(true); });
}

void CommandeLigneFrame::BtnSupprFormule_Click() {
    // Takes a formula out of the mix and puts it back in the entry fields, ready to be corrected
    // and added again.
    Trap("FrmCommande.BtnSupprFormule_Click", Report, {}, [&] {
        if (LstFormules->topLevelItemCount() == 0) return;
        // Done before the row is read, so that the percentage put back in the entry is the
        // recomputed one.
        RecalcPourcentAvecKg();
        QTreeWidgetItem* it = LstFormules->currentItem();
        // With no current row the first one is taken; the list is known not to be empty here.
        if (!it) it = LstFormules->topLevelItem(0);
        CmbFormule->setEditText(it->text(0));
        // The row returns the way it was measured: with 500 in the kg column, TxtKg gets 500 and
        // the percentage is emptied; with no number there and 40 as percentage, TxtPourcent gets
        // 40 and the weight is emptied. Only one of the two is left filled.
        if (KorvaneFunctions::IsTypedNumber(it->text(2))) {
            TxtKg->setText(it->text(2));
            TxtPourcent->clear();
        } else {
            TxtKg->clear();
            TxtPourcent->setText(it->text(1));
        }
        // Deleting the item removes it from the list. It comes after the texts are copied and
        // before refreshMix, which reads the remaining rows.
        delete it;
        refreshMix(LineQuantity(TxtQuantite->text()).value_or(0));
        // refreshMix may just have disabled the formula box through ActiverControles; the focus
        // then goes to the OK button.
        if (CmbFormule->isEnabled()) KorvaneMain::SelectAllText(CmbFormule, true);
        else BtnOKProduit->setFocus();
    });
}

void CommandeLigneFrame::LstFormules_DblClick() {
    Trap("FrmCommande.LstFormules_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = LstFormules->currentItem();
        // A double click does not pass through the delete button, so its state is checked here;
        // otherwise a locked mix could be changed this way.
        if (!BtnSupprFormule->isEnabled() || !it) return;
        if (KorvaneFunctions::MsgBox(QStringLiteral("Modifier cette formule ?"), KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::YesNo, KorvaneFunctions::AppTitle) !=
            KorvaneFunctions::MsgAnswer::Yes)
            return;
        // As the row stands before the normalisation.
        const QString nom = it->text(0);
        const QString pourcent = it->text(1);
        const QString kg = it->text(2);
        // Deletes the row, so `it` must not be used after this call; that is why the three texts
        // were copied.
        BtnSupprFormule_Click();
        CmbFormule->setEditText(nom);
        // Puts back the value as the row showed it, over the recomputed one left by the call
        // above.
        if (KorvaneFunctions::ReadNumber(kg)) TxtKg->setText(kg);
        else TxtPourcent->setText(pourcent);
    });
}

void CommandeLigneFrame::BtnModifQuantite_Click() {
    Trap("FrmCommande.BtnModifQuantite_Click", Report, {}, [&] {
        const std::optional<QString> r =
            KorvaneFunctions::InputBox(QStringLiteral("Entrez la nouvelle quantité"), QStringLiteral("Changer la quantité"), TxtQuantite->text());
        // A cancelled box and a quantity refused by NouvelleQuantite both end as no value: a beep,
        // and the line stays unchanged.
        const std::optional<qint32> q = r ? NouvelleQuantite(formulas(), *r) : std::nullopt;
        if (!q) return KorvaneFunctions::DoBeep();
        // The percentages are brought in line with the weights first, because refreshMix starts
        // from the rows as they stand.
        RecalcPourcentAvecKg();
        TxtQuantite->setText(QString::number(*q));
        refreshMix(*q);
    });
}

// ---- The composition -------------------------------------------------------------

void CommandeLigneFrame::BtnAjoutCompo_Click() {
    Trap("FrmCommande.BtnAjoutCompo_Click", Report, {}, [&] {
        if (!LineQuantity(TxtQuantite->text())) return KorvaneMain::ErreurInvalide(TxtQuantite, QStringLiteral("La quantité"));
        // ModifMPC works on an existing row, so an empty one is added beforehand. A name still
        // empty on return means that nothing was chosen.
        auto* it = new QTreeWidgetItem(LstCompo, {QString(), QStringLiteral("0"), QStringLiteral("0"), QString()});
        for (int col = 1; col < 4; ++col) it->setTextAlignment(col, Qt::AlignRight);
        LstCompo->setCurrentItem(it);
        Orders::ModifMPC(*LineQuantity(TxtQuantite->text()), it, FacturationActive, ProduitFabrique, ProduitFacture, false);
        // Cancelled: no empty row.
        if (it->text(0).isEmpty()) delete it;
        // From here `it` is no longer valid: it may have been deleted, and showComposition
        // replaces the rows in any case. The list is checked as a whole by VerifAL, then shown as
        // the check left it.
        CompoListe c = compo();
        VerifAL(c);
        showComposition(c);
        ActiverControles();
    });
}

void CommandeLigneFrame::LstCompo_DblClick() {
    Trap("FrmCommande.LstCompo_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = LstCompo->currentItem();
        if (LstCompo->topLevelItemCount() == 0 || !it) return;
        const std::optional<qint32> quantite = LineQuantity(TxtQuantite->text());
        if (!quantite) return KorvaneMain::ErreurInvalide(TxtQuantite, QStringLiteral("La quantité"));
        // The row is edited in place and the list is not rebuilt, so the user stays on the same
        // row.
        Orders::ModifMPC(*quantite, it, FacturationActive, ProduitFabrique, ProduitFacture, false);
        ActiverControles();
    });
}

void CommandeLigneFrame::BtnSupprCompo_Click() {
    Trap("FrmCommande.BtnSupprCompo_Click", Report, {}, [&] {
        if (LstCompo->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        // With rows but no current one this deletes a null pointer, which does nothing.
        delete LstCompo->currentItem();
        ActiverControles();
    });
}

void CommandeLigneFrame::BtnPlus_Click() {
    Trap("FrmCommande.BtnPlus_Click", Report, {}, [&] {
        QTreeWidgetItem* it = LstCompo->currentItem();
        if (!it) return;
        const int i = LstCompo->indexOfTopLevelItem(it);
        if (i == 0) return KorvaneFunctions::DoBeep();
        // The row is taken out before it is put back, so the index counts in the shortened list.
        // With A, B, C and C current, i is 2: A, B remain and C goes in at 1, giving A, C, B.
        LstCompo->insertTopLevelItem(i - 1, LstCompo->takeTopLevelItem(i));
        // Taking the row out moved the current row elsewhere; setting it again lets repeated
        // clicks keep moving the same one.
        LstCompo->setCurrentItem(it);
    });
}

void CommandeLigneFrame::BtnMoins_Click() {
    Trap("FrmCommande.BtnMoins_Click", Report, {}, [&] {
        QTreeWidgetItem* it = LstCompo->currentItem();
        if (!it) return KorvaneFunctions::DoBeep();
        const int i = LstCompo->indexOfTopLevelItem(it);
        // The last row can't go down, and a single row is both first and last. For any other row i
        // + 1 still fits after the removal: with A, B, C and B current, A, C remain and B goes in
        // at 2, the end.
        if (i == LstCompo->topLevelItemCount() - 1) return KorvaneFunctions::DoBeep();
        LstCompo->insertTopLevelItem(i + 1, LstCompo->takeTopLevelItem(i));
        LstCompo->setCurrentItem(it);
    });
}

void CommandeLigneFrame::BtnInfosMP_Click() {
    Trap("FrmCommande.BtnInfosMP_Click", Report, {}, [&] {
        QTreeWidgetItem* it = LstCompo->currentItem();
        // Being current is not enough here: the row must be selected, or the button does nothing.
        if (LstCompo->topLevelItemCount() == 0 || !it || !it->isSelected()) return;
        const std::optional<qint32> quantite = LineQuantity(TxtQuantite->text());
        if (!quantite) return KorvaneMain::ErreurInvalide(TxtQuantite, QStringLiteral("La quantité"));
        // The same call as for a double click on the row, except for the last argument.
        Orders::ModifMPC(*quantite, it, FacturationActive, ProduitFabrique, ProduitFacture, true);
        ActiverControles();
    });
}

// ---- Saving the line -------------------------------------------------------------

std::optional<Orders::LigneEditee> CommandeLigneFrame::LigneVerifiee() {
    return Trap("FrmCommande.EnregProduit", Propagate, {}, [&]() -> std::optional<Orders::LigneEditee> {
        LigneEditee l = editedLine();
        // ValiderLigne works on `l` itself, and the copy it completes is the one returned. The
        // tags go back to the rows by index, so the composition must keep as many rows, in the
        // same order, as compo() has just read.
        const std::optional<RefusLigne> refus = ValiderLigne(l);
        // The rows checked so far keep their raw material.
        for (int i = 0; i < LstCompo->topLevelItemCount(); ++i) LstCompo->topLevelItem(i)->setData(0, TagRole, l.compo.lignes[i].tag);
        // The refusal is shown on the field concerned and the caller gets no line, which both save
        // buttons take as the end of the save.
        if (refus) {
            QWidget* w = windowField(this, refus->champ);
            switch (refus->genre) {
            case GenreRefus::Invalide: KorvaneMain::ErreurInvalide(w, refus->label); break;
            case GenreRefus::NonRempli: KorvaneMain::Erreur(w, refus->label); break;
            case GenreRefus::Liste: KorvaneMain::ErreurListe(w, refus->label); break;
            }
            return std::nullopt;
        }
        return l;
    });
}

void CommandeLigneFrame::EnregProduit(const Orders::LigneEditee& ligne, const std::function<void(qint32 idproduit)>& ensuite) {
    Trap("FrmCommande.EnregProduit", Propagate, {}, [&] {
        // Assigned only once the write has succeeded: if it or `ensuite` throws, IDProduit and
        // NouveauProduit keep their values and the editor still stands for the same line.
        IDProduit = Orders::EcrireLigneAvec(ligne, ensuite);
        // Stored now: a second save rewrites it.
        NouveauProduit = false;
    });
}

void CommandeLigneFrame::afterSave() {
    KorvaneFunctions::StatusText(QStringLiteral("Produit enregistré !"), KorvaneFunctions::IconSave1, 5000);
    BtnAnnulerProduit_Click();
}

void CommandeLigneFrame::BtnOKProduit_Click() {
    Trap("FrmCommande.BtnOKProduit_Click", Report, {}, [&] {
        // Asked only for a line already stored, as the status is looked up by its key, and only
        // with the option set to "1". Status "4" brings the question; any answer but Yes leaves
        // before anything is written.
        if (!NouveauProduit && KorvaneData::GetBaseOption(QStringLiteral("PyxoldeActive"), QStringLiteral("0")) == QLatin1String("1")) {
            const QString statut = KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("statutenvoi"),
                                                         QStringLiteral("idproduit"), IDProduit, QString())
                                       .toString();
            if (statut == QLatin1String("4") &&
                KorvaneFunctions::MsgBox(QStringLiteral("Ce produit commandé a déjà été traité par Pyxolde.\n\nSouhaitez-vous tout de même le modifier ?"),
                           KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Déjà envoyé à Pyxolde"), 2) != KorvaneFunctions::MsgAnswer::Yes)
                return;
        }
        if (m_totalRouge &&
            KorvaneFunctions::MsgBox(QStringLiteral("Attention, la formule n'est pas à 100% (") + LabelPourcent->text() + QStringLiteral(") ! Continuer ?"),
                       KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Pourcentage incorrect"), 2) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        const std::optional<LigneEditee> verifiee = LigneVerifiee();
        if (!verifiee) return;
        // A copy that can be changed: a new line receives its key further down.
        LigneEditee ligne = *verifiee;
        const QDate today = KorvaneFunctions::SysClock().today();
        std::optional<QList<Orders::LigneOp>> offerts;
        // Kept apart because EnregProduit sets NouveauProduit to false, while the code below still
        // has to know that the line was new.
        const bool nouveau = NouveauProduit;
        if (NouveauProduit) {
            // A new line is stored first, not weighed: its key is the number the
            // note prints (a line written and undone would use one up on a
            // server), and a line without accounts is what "Fermer" leaves too.
            LigneEditee nonPesee = ligne;
            // Only this copy loses its weight; `ligne` keeps it for the second write, which does
            // the drawing.
            nonPesee.quantitePesee.clear();
            EnregProduit(nonPesee, {});
            // With the key set, the second write rewrites the stored line; without it the line
            // would be added twice.
            ligne.idproduit = IDProduit;
        }
        // A new line the rest of the save does not follow is taken off again:
        // the save is whole or nothing.
        try {
            // A new line is in the database by now and is read from there. For a stored one the
            // changes exist only in the editor, so the accounts are worked out from `ligne`.
            if (nouveau) offerts = Orders::ListerOperations(IDProduit, today);
            else offerts = Orders::ComptesOfferts(ligne, today);
            enregistrerAvecComptes(ligne, offerts);
        } catch (const KorvaneFunctions::KvError&) {
            // Only the line added by this very save is taken off, never one that existed before.
            // The error is then thrown on, so the user still sees it and the editor stays open.
            if (nouveau) oterLigneNouvelle();
            throw;
        }
        afterSave();
    });
}

void CommandeLigneFrame::oterLigneNouvelle() {
    // Its own action: the line's store has committed already.
    const KorvaneFunctions::OwnAction otee;
    // A failure of this removal is swallowed so that it can't take the place of the first error,
    // which the caller is about to throw on.
    try {
        // Loaded or made meanwhile by another workstation, it stays theirs, stored.
        if (!Orders::SupprimerProduit(IDProduit).isEmpty()) return;
        // Only after a real removal does the editor become a new line again, which the next OK
        // stores afresh. If the line stayed, its key stays too, and the next OK rewrites it.
        IDProduit = 0;
        NouveauProduit = true;
    } catch (const KorvaneFunctions::KvError&) {
        // What refused the save is what the user is told; the line stays stored.
    }
}

void CommandeLigneFrame::enregistrerAvecComptes(const LigneEditee& ligne, const std::optional<QList<Orders::LigneOp>>& offerts) {
    {
        // The accounts are chosen before the rest is written: the line, its
        // accounts, their drawings and its stock are then one transaction.
        const QString pesee = TxtQuantitePesee->text();
        // "0" counts as not weighed, like a text that is no whole number: the accounts are
        // recorded but nothing is drawn. "1200" gives 1200: the stock is handled for a raw
        // material line, then CalculerOp shares out the 1200 kg.
        const std::optional<qint32> q = pesee.trimmed() != QLatin1String("0") ? KorvaneFunctions::WholeEntry(pesee) : std::nullopt;
        // The dialog runs before EnregProduit, so no lock is held while the user thinks. With no
        // list to offer it opens on an empty one.
        const QList<Orders::CompteChoisi> comptes = allocationDialog(offerts.value_or(QList<Orders::LigneOp>()), q);
        const bool stock = OptMP->isChecked();
        // Read after the dialog closes, so the operations are dated when the user chose and not
        // when the dialog opened.
        const QDateTime now = KorvaneFunctions::SysClock().now();
        // What follows the user's choice is an action of its own.
        const KorvaneFunctions::OwnAction chosen;
        EnregProduit(ligne, [&](qint32 id) {
            // The stock before the accounts, as the locks go (data/Transaction.h).
            if (q && stock && *q > 0) StocksProduit(id);
            Orders::EnregistrerOperations(id, comptes, now);
            // After EnregistrerOperations, which has just written the operations with 0 kg: these
            // are the rows that CalculerOp fills.
            if (q) CalculerOp(id, *q);
        });
    }
}

void CommandeLigneFrame::BtnOKBon_Click() {
    // Saves and prints without the allocation dialog. The line's accounts are not chosen again;
    // the weight is only shared out over the operations it already has. A new line is stored in
    // one write, since no account list has to be read by its key.
    Trap("FrmCommande.BtnOKBon_Click", Report, {}, [&] {
        const std::optional<LigneEditee> ligne = LigneVerifiee();
        if (!ligne) return;
        const QString pesee = TxtQuantitePesee->text();
        EnregProduit(*ligne, [&](qint32 id) {
            // Without a whole weight, or with 0, the operations are left as they are.
            if (const std::optional<qint32> q = KorvaneFunctions::WholeEntry(pesee); q && *q != 0) CalculerOp(id, *q);
        });
        // Printed after the write, because the form needs the key that EnregProduit has put in
        // IDProduit. With no print service registered the line is saved all the same.
        if (Manufacturing::OrderFormPrint* bon = Manufacturing::services::orderFormPrint.get()) bon->ImprimerBonCommande(IDProduit, QStringLiteral("A"));
        afterSave();
    });
}

// ---- Keys and focus --------------------------------------------------------------

// ---- Keys and focus --------------------------------------------------------------

bool CommandeLigneFrame::eventFilter(QObject* watched, QEvent* event) {
    // Enter adds the formula typed, by percentage or by weight, while its
    // entry has the focus; elsewhere it saves the line.
    if (event->type() == QEvent::FocusIn) {
        // From TxtPourcent to TxtKg, Qt sends the focus-out first and the focus-in next: the
        // default goes to BtnOKProduit, then to BtnAjoutFormuleKg, which is the one that stays.
        if (watched == CmbFormule || watched == TxtPourcent) m_host.SetDefaultButton(BtnAjoutFormule);
        else if (watched == TxtKg) m_host.SetDefaultButton(BtnAjoutFormuleKg);
        if (watched == CmbFormule || watched == TxtPourcent || watched == TxtKg || watched == TxtPrix)
            KorvaneMain::SelectAllText(static_cast<QWidget*>(watched));
    } else if (event->type() == QEvent::FocusOut && (watched == CmbFormule || watched == TxtPourcent || watched == TxtKg)) {
        // TxtPrix is left out, as it never takes the default away from BtnOKProduit.
        m_host.SetDefaultButton(BtnOKProduit);
    }
    // The event goes on to the widget, which needs it for its own focus handling.
    return QWidget::eventFilter(watched, event);
}
