// FrmCommande: the editor of one order line ("Produit commandé"), its two
// lists (the formula mix and the composition it makes), and the save of the
// line with the two buttons that end it.
#include "orders/FrmCommande.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "clients/AccountLedger.h"
#include "data/AppData.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "manufacturing/BatchHandOvers.h"
#include "orders/FrmCommandeMP.h"
#include "orders/OrderInvoicing.h"
#include "orders/OrderLineEditing.h"
#include "orders/OrderLineSave.h"
#include "orders/OrderLines.h"
#include "shell/FieldValidation.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"
#include "stock/StockConsumption.h"
#include "stock/StockLedger.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using namespace KorvaneAppData;
using KorvaneFunctions::TypedWhole;

namespace {

// Item data role of column 0 in both lists. It carries the tag of the row structures, which no
// column shows: formules() and compo() read it, afficherFormules and afficherCompo write it back,
// and EnregProduit stores the tags filled in by the validation under it.
constexpr int TagRole = Qt::UserRole;
// Small icon of the placeholder row of a new line (main window's status images).
constexpr int SearchIcon = 8;

// Empties both halves of an editable combo: the chosen entry, and the text, which may have been
// typed and match no entry in the list.
void vider(QComboBox* c) {
    c->setCurrentIndex(-1);
    c->setEditText(QString());
}

// Turns one boolean of the computed state into the matching call of the EnableField/DisableField
// pair, so ActiverControles can apply its rules one line at a time.
void champ(QWidget* w, bool actif) {
    if (actif) KorvaneMain::EnableField(w);
    else KorvaneMain::DisableField(w);
}

// The text goes through Decimales before the test, so a caller must not assume that the raw text
// of the field would pass IsNumeric by itself.
bool numerique(const QString& texte) { return Compat::IsNumeric(Decimales(texte)); }

// Widths are applied by position, in the order of the headers. The right alignment from column 1
// on covers the headers alone; the rows get theirs where they are created or filled.
QTreeWidget* liste(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths) {
    auto* l = qv::Named(new QTreeWidget(parent), name);
    l->setHeaderLabels(headers);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setAllColumnsShowFocus(true);
    for (int i = 0; i < widths.size(); ++i) l->setColumnWidth(i, widths[i]);
    for (int i = 1; i < headers.size(); ++i) l->headerItem()->setTextAlignment(i, Qt::AlignRight);
    return l;
}

// A width of 0 means no fixed width: the layout sizes the button from its text. The small "+" and
// "-" buttons pass 24.
QPushButton* bouton(QWidget* parent, const char* name, const QString& text, int width = 0) {
    auto* b = qv::Named(new QPushButton(text, parent), name);
    if (width) b->setFixedWidth(width);
    return b;
}

// Editable, so a value missing from the list can be typed, and NoInsert, so pressing Enter on it
// does not add it to the entries. Readers therefore take currentText rather than an index.
QComboBox* combo(QWidget* parent, const char* name) {
    auto* c = qv::Named(new QComboBox(parent), name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Ties a field named by the formula rules, which know no widgets, to the control where the error
// is shown. Formule leaves the switch and reaches the last return, so a value without a case would
// also point at CmbFormule.
QWidget* champFenetre(FrmCommande* w, ChampFormule c) {
    switch (c) {
    case ChampFormule::Quantite: return w->TxtQuantite;
    case ChampFormule::Pourcent: return w->TxtPourcent;
    case ChampFormule::Kg: return w->TxtKg;
    case ChampFormule::QuantiteSac: return w->TxtQuantiteSac;
    case ChampFormule::Formule: break;
    }
    return w->CmbFormule;
}

// Same mapping for a refusal by the line validation. Prix leaves by the last return, as would a
// value without a case, and Compo points at the whole list rather than at a row.
QWidget* champFenetre(FrmCommande* w, ChampLigne c) {
    switch (c) {
    case ChampLigne::Quantite: return w->TxtQuantite;
    case ChampLigne::QuantitePesee: return w->TxtQuantitePesee;
    case ChampLigne::Designation: return w->TxtDesignation;
    case ChampLigne::QuantiteSac: return w->TxtQuantiteSac;
    case ChampLigne::Compo: return w->LstCompo;
    case ChampLigne::Prix: break;
    }
    return w->TxtPrix;
}

}  // namespace

// Builds the editor inside FrameProduit, which must already exist. Everything sits in the single
// container PctProduit, so BtnAnnulerProduit_Click can lock the whole editor with one setEnabled
// while each control keeps its own state underneath. Signals are connected last, once all the
// controls they name exist.
void FrmCommande::buildEditor() {
    PctProduit = qv::Named(new QWidget(FrameProduit), "PctProduit");
    auto* pp = new QVBoxLayout(PctProduit);
    pp->setContentsMargins(0, 0, 0, 0);
    pp->setSpacing(4);

    auto* gl = new QGridLayout;
    gl->setVerticalSpacing(3);
    TxtDesignation = qv::Named(new QLineEdit(PctProduit), "TxtDesignation");
    TxtQuantite = qv::Named(new QLineEdit(PctProduit), "TxtQuantite");
    TxtQuantite->setAlignment(Qt::AlignRight);
    TxtQuantite->setFixedWidth(80);
    BtnModifQuantite = bouton(PctProduit, "BtnModifQuantite", QStringLiteral("Modi&fier"));
    TxtQuantitePesee = qv::Named(new QLineEdit(PctProduit), "TxtQuantitePesee");
    TxtQuantitePesee->setAlignment(Qt::AlignRight);
    TxtQuantitePesee->setFixedWidth(80);
    OptVrac = qv::Named(new QRadioButton(QStringLiteral("Vrac"), PctProduit), "OptVrac");
    OptSacs = qv::Named(new QRadioButton(QStringLiteral("Sacs :"), PctProduit), "OptSacs");
    TxtQuantiteSac = qv::Named(new QLineEdit(PctProduit), "TxtQuantiteSac");
    TxtQuantiteSac->setAlignment(Qt::AlignRight);
    TxtQuantiteSac->setFixedWidth(50);
    // The four radio buttons of the editor share the parent PctProduit, and Qt makes sibling radio
    // buttons exclude one another. The two button groups split them into independent pairs;
    // without them, choosing Sacs would uncheck Fabrication.
    auto* conditionnement = new QButtonGroup(this);
    conditionnement->addButton(OptVrac);
    conditionnement->addButton(OptSacs);
    TxtSiloLivraison = qv::Named(new QLineEdit(PctProduit), "TxtSiloLivraison");
    CmbDepot = qv::Named(new CtlListe(PctProduit), "CmbDepot");
    CmbDepotDest = qv::Named(new CtlListe(PctProduit), "CmbDepotDest");
    OptFormule = qv::Named(new QRadioButton(QStringLiteral("Fabrication"), PctProduit), "OptFormule");
    OptMP = qv::Named(new QRadioButton(QStringLiteral("MP"), PctProduit), "OptMP");
    auto* genre = new QButtonGroup(this);
    genre->addButton(OptFormule);
    genre->addButton(OptMP);

    gl->addWidget(new QLabel(QStringLiteral("Désignation :"), PctProduit), 0, 0);
    gl->addWidget(TxtDesignation, 0, 1, 1, 3);
    gl->addWidget(new QLabel(QStringLiteral("Quantité :"), PctProduit), 1, 0);
    gl->addWidget(TxtQuantite, 1, 1);
    gl->addWidget(new QLabel(QStringLiteral("kg"), PctProduit), 1, 2);
    gl->addWidget(BtnModifQuantite, 1, 3);
    gl->addWidget(new QLabel(QStringLiteral("Quantité pesée :"), PctProduit), 2, 0);
    gl->addWidget(TxtQuantitePesee, 2, 1);
    gl->addWidget(new QLabel(QStringLiteral("kg"), PctProduit), 2, 2);
    auto* sacs = new QHBoxLayout;
    sacs->addWidget(OptVrac);
    sacs->addWidget(OptSacs);
    sacs->addWidget(TxtQuantiteSac);
    sacs->addWidget(new QLabel(QStringLiteral("kg"), PctProduit));
    sacs->addStretch();
    gl->addLayout(sacs, 3, 0, 1, 4);
    gl->addWidget(new QLabel(QStringLiteral("Silo de livraison :"), PctProduit), 4, 0);
    gl->addWidget(TxtSiloLivraison, 4, 1, 1, 3);
    gl->addWidget(new QLabel(QStringLiteral("Dépôt :"), PctProduit), 5, 0);
    gl->addWidget(CmbDepot, 5, 1, 1, 3);
    gl->addWidget(new QLabel(QStringLiteral("Stock pour dépôt :"), PctProduit), 6, 0);
    gl->addWidget(CmbDepotDest, 6, 1, 1, 3);
    auto* genres = new QHBoxLayout;
    genres->addWidget(OptFormule);
    genres->addWidget(OptMP);
    genres->addStretch();
    gl->addLayout(genres, 7, 0, 1, 4);
    gl->setColumnStretch(3, 1);
    pp->addLayout(gl);

    // The formula mix.
    FrameFormules = qv::Named(new QGroupBox(QStringLiteral("Formule(s)"), PctProduit), "FrameFormules");
    CmbFormule = combo(FrameFormules, "CmbFormule");
    // AjoutProduit and EffacerProduit put the same 100 back, so a line made of a single formula
    // needs no typing here.
    TxtPourcent = qv::Named(new QLineEdit(QStringLiteral("100"), FrameFormules), "TxtPourcent");
    TxtPourcent->setMaxLength(6);
    TxtPourcent->setAlignment(Qt::AlignRight);
    TxtPourcent->setFixedWidth(50);
    BtnAjoutFormule = bouton(FrameFormules, "BtnAjoutFormule", QStringLiteral("+"), 24);
    TxtKg = qv::Named(new QLineEdit(FrameFormules), "TxtKg");
    TxtKg->setAlignment(Qt::AlignRight);
    TxtKg->setFixedWidth(60);
    BtnAjoutFormuleKg = bouton(FrameFormules, "BtnAjoutFormuleKg", QStringLiteral("+"), 24);
    BtnSupprFormule = bouton(FrameFormules, "BtnSupprFormule", QStringLiteral("-"), 24);
    LstFormules = liste(FrameFormules, "LstFormules",
                        {QStringLiteral("Nom formule"), QStringLiteral("%"), QStringLiteral("kg"), QStringLiteral("% réel")},
                        {118, 46, 42, 46});
    LstFormules->setFixedHeight(78);
    LabelPourcent = qv::Named(new QLabel(QStringLiteral("0%"), FrameFormules), "LabelPourcent");
    auto* gf = new QGridLayout(FrameFormules);
    gf->setVerticalSpacing(3);
    gf->addWidget(CmbFormule, 0, 0, 1, 6);
    gf->addWidget(TxtPourcent, 1, 0);
    gf->addWidget(new QLabel(QStringLiteral("%"), FrameFormules), 1, 1);
    gf->addWidget(BtnAjoutFormule, 1, 2);
    gf->addWidget(TxtKg, 1, 3);
    gf->addWidget(new QLabel(QStringLiteral("kg"), FrameFormules), 1, 4);
    auto* boutonsFormule = new QHBoxLayout;
    boutonsFormule->addWidget(BtnAjoutFormuleKg);
    boutonsFormule->addStretch();
    boutonsFormule->addWidget(BtnSupprFormule);
    gf->addLayout(boutonsFormule, 1, 5);
    gf->addWidget(LstFormules, 2, 0, 1, 6);
    auto* total = new QHBoxLayout;
    total->addStretch();
    total->setSpacing(6);
    total->addWidget(new QLabel(QStringLiteral("Total :"), FrameFormules));
    total->addWidget(LabelPourcent);
    gf->addLayout(total, 3, 0, 1, 6);
    gf->setColumnStretch(5, 1);
    pp->addWidget(FrameFormules);

    // The raw materials of a formula-based line.
    FrameCompo = qv::Named(new QGroupBox(QStringLiteral("Composition"), PctProduit), "FrameCompo");
    LstCompo = liste(FrameCompo, "LstCompo", {QStringLiteral("Nom MP"), QStringLiteral("%"), QStringLiteral("Quantité"), QStringLiteral("Prix")},
                     {102, 58, 52, 0});
    // Hidden from the user but still in use: compo() reads this column back as cellule, and
    // afficherCompo decides the bold type from it. Removing the column would lose that value at
    // the next redraw.
    LstCompo->setColumnHidden(3, true);
    BtnAjoutCompo = bouton(FrameCompo, "BtnAjoutCompo", QStringLiteral("+"), 24);
    BtnSupprCompo = bouton(FrameCompo, "BtnSupprCompo", QStringLiteral("-"), 24);
    BtnPlus = bouton(FrameCompo, "BtnPlus", QStringLiteral("▲"), 24);
    BtnMoins = bouton(FrameCompo, "BtnMoins", QStringLiteral("▼"), 24);
    ChkALFin = qv::Named(new QCheckBox(QStringLiteral("AL à la fin"), FrameCompo), "ChkALFin");
    ChkRegrouperMP = qv::Named(new QCheckBox(QStringLiteral("Regrouper"), FrameCompo), "ChkRegrouperMP");
    auto* gc = new QGridLayout(FrameCompo);
    gc->setVerticalSpacing(3);
    gc->addWidget(LstCompo, 0, 0, 5, 1);
    gc->addWidget(BtnAjoutCompo, 0, 1);
    gc->addWidget(BtnSupprCompo, 1, 1);
    gc->addWidget(BtnPlus, 2, 1);
    gc->addWidget(BtnMoins, 3, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(ChkALFin);
    options->addWidget(ChkRegrouperMP);
    options->addStretch();
    gc->addLayout(options, 5, 0, 1, 2);
    // FrameCompo and FrameMP have the same stretch and ActiverControles shows one or the other, so
    // whichever is visible takes the spare height and the frames below stay in place.
    pp->addWidget(FrameCompo, 1);

    // A raw material sold as such: where it is drawn from and by whom.
    FrameMP = qv::Named(new QGroupBox(QStringLiteral("Matière première"), PctProduit), "FrameMP");
    CmbNoCellule = combo(FrameMP, "CmbNoCellule");
    CmbNomTechnicien = combo(FrameMP, "CmbNomTechnicien");
    CmbSiloAttente = combo(FrameMP, "CmbSiloAttente");
    ChkDateHeureMP = qv::Named(new QCheckBox(QStringLiteral("Date et heure :"), FrameMP), "ChkDateHeureMP");
    DtpDateHeureMP = qv::Named(new QDateTimeEdit(FrameMP), "DtpDateHeureMP");
    DtpDateHeureMP->setCalendarPopup(true);
    DtpDateHeureMP->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    BtnInfosMP = bouton(FrameMP, "BtnInfosMP", QStringLiteral("Détails MP..."));
    auto* gm = new QGridLayout(FrameMP);
    gm->setVerticalSpacing(3);
    gm->addWidget(new QLabel(QStringLiteral("N° de cellule :"), FrameMP), 0, 0);
    gm->addWidget(CmbNoCellule, 0, 1);
    gm->addWidget(new QLabel(QStringLiteral("Nom technicien :"), FrameMP), 1, 0);
    gm->addWidget(CmbNomTechnicien, 1, 1);
    gm->addWidget(new QLabel(QStringLiteral("Silo d'attente :"), FrameMP), 2, 0);
    gm->addWidget(CmbSiloAttente, 2, 1);
    gm->addWidget(ChkDateHeureMP, 3, 0);
    gm->addWidget(DtpDateHeureMP, 3, 1);
    gm->addWidget(BtnInfosMP, 4, 1, Qt::AlignRight);
    gm->setRowStretch(5, 1);
    gm->setColumnStretch(1, 1);
    pp->addWidget(FrameMP, 1);
    // The editor starts on the composition side. ActiverControles swaps the two frames later,
    // except in its branch for a manufactured line, which leaves them as they are.
    FrameMP->hide();

    FrameFacturation = qv::Named(new QGroupBox(QStringLiteral("Facturation"), PctProduit), "FrameFacturation");
    ChkCeres = qv::Named(new QCheckBox(QStringLiteral("Facturer dans Projection"), FrameFacturation), "ChkCeres");
    TxtPrix = qv::Named(new QLineEdit(FrameFacturation), "TxtPrix");
    TxtPrix->setAlignment(Qt::AlignRight);
    TxtPrix->setFixedWidth(60);
    LabelPrix = qv::Named(new QLabel(FrameFacturation), "LabelPrix");
    auto* gp = new QGridLayout(FrameFacturation);
    gp->setVerticalSpacing(2);
    gp->addWidget(ChkCeres, 0, 0);
    gp->addWidget(TxtPrix, 0, 1);
    gp->addWidget(new QLabel(QStringLiteral("€/t"), FrameFacturation), 0, 2);
    gp->addWidget(LabelPrix, 1, 0, 1, 3);
    pp->addWidget(FrameFacturation);

    BtnOKProduit = bouton(PctProduit, "BtnOKProduit", QStringLiteral("&OK"));
    BtnOKBon = bouton(PctProduit, "BtnOKBon", QStringLiteral("OK + bon cmd"));
    BtnAnnulerProduit = bouton(PctProduit, "BtnAnnulerProduit", QStringLiteral("&Annuler"));
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(BtnOKProduit);
    boutons->addWidget(BtnOKBon);
    boutons->addWidget(BtnAnnulerProduit);
    pp->addLayout(boutons);

    auto* fp = new QVBoxLayout(FrameProduit);
    fp->setContentsMargins(6, 4, 6, 6);
    fp->addWidget(PctProduit);

    connect(BtnOKProduit, &QPushButton::clicked, this, &FrmCommande::BtnOKProduit_Click);
    connect(BtnOKBon, &QPushButton::clicked, this, &FrmCommande::BtnOKBon_Click);
    connect(BtnAnnulerProduit, &QPushButton::clicked, this, &FrmCommande::BtnAnnulerProduit_Click);
    connect(BtnInfosMP, &QPushButton::clicked, this, &FrmCommande::BtnInfosMP_Click);
    // The radio buttons and check boxes are wired to clicked, which a setChecked from code does
    // not emit. That is why AjoutProduit, EffacerProduit and ModifProduit call the _Click methods
    // themselves after setting a choice; wiring to toggled would run the handlers twice there.
    connect(OptFormule, &QRadioButton::clicked, this, &FrmCommande::OptFormule_Click);
    connect(OptMP, &QRadioButton::clicked, this, &FrmCommande::OptMP_Click);
    connect(OptSacs, &QRadioButton::clicked, this, &FrmCommande::OptSacs_Click);
    connect(OptVrac, &QRadioButton::clicked, this, &FrmCommande::OptVrac_Click);
    connect(ChkDateHeureMP, &QCheckBox::clicked, this, &FrmCommande::ChkDateHeureMP_Click);
    connect(BtnAjoutFormule, &QPushButton::clicked, this, &FrmCommande::BtnAjoutFormule_Click);
    connect(BtnAjoutFormuleKg, &QPushButton::clicked, this, &FrmCommande::BtnAjoutFormuleKg_Click);
    connect(BtnSupprFormule, &QPushButton::clicked, this, &FrmCommande::BtnSupprFormule_Click);
    // The signal passes the item and the column, which the slot does not take. The handler works
    // from currentItem() instead, as LstCompo_DblClick does for the other list.
    connect(LstFormules, &QTreeWidget::itemDoubleClicked, this, &FrmCommande::LstFormules_DblClick);
    connect(BtnModifQuantite, &QPushButton::clicked, this, &FrmCommande::BtnModifQuantite_Click);
    connect(BtnAjoutCompo, &QPushButton::clicked, this, &FrmCommande::BtnAjoutCompo_Click);
    connect(LstCompo, &QTreeWidget::itemDoubleClicked, this, &FrmCommande::LstCompo_DblClick);
    connect(BtnSupprCompo, &QPushButton::clicked, this, &FrmCommande::BtnSupprCompo_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &FrmCommande::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &FrmCommande::BtnMoins_Click);
    // Events meant for these four fields go through this window's eventFilter before the fields
    // themselves see them.
    for (QWidget* w : {static_cast<QWidget*>(CmbFormule), static_cast<QWidget*>(TxtPourcent), static_cast<QWidget*>(TxtKg),
                       static_cast<QWidget*>(TxtPrix)})
        w->installEventFilter(this);
}

// ---- The lists as the editor's rules see them ------------------------------------

FormuleListe FrmCommande::formules() const {
    // Takes a snapshot of the list as plain text, so the mix rules can work without widgets.
    // Changing the result leaves the screen as it was until afficherFormules is called with it.
    FormuleListe f;
    f.colonnes = 4;
    for (int i = 0; i < LstFormules->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = LstFormules->topLevelItem(i);
        // The order here is that of the FormuleLigne fields, not of the columns: the tag comes
        // second, between the name and the percentage. Four of the five values look alike as text,
        // so a swap would compile and go unnoticed.
        f.lignes.append({it->text(0), it->data(0, TagRole).toString(), it->text(1), it->text(2), it->text(3)});
    }
    return f;
}

void FrmCommande::afficherFormules(const FormuleListe& f) {
    // The same rows rewritten in place keep the selection.
    if (LstFormules->topLevelItemCount() != f.lignes.size()) {
        // A different number of rows rebuilds the list from empty items, which the loop below
        // fills. The old items are deleted, so the selection goes and a pointer to one of them
        // must not be used afterwards.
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

CompoListe FrmCommande::compo() const {
    // Snapshot of the composition in display order. EnregProduit counts on that order, since it
    // writes the checked tags back to the list row by row.
    CompoListe c;
    c.colonnes = 4;
    for (int i = 0; i < LstCompo->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = LstCompo->topLevelItem(i);
        CompoLigne l;
        l.nom = it->text(0);
        l.tag = it->data(0, TagRole).toString();
        l.pourcent = it->text(1);
        l.quantite = it->text(2);
        l.cellule = it->text(3);
        // The bold flag is read from the font of the name, the sole place where the list keeps it.
        l.gras = it->font(0).bold();
        c.lignes << l;
    }
    return c;
}

void FrmCommande::afficherCompo(const CompoListe& c) {
    // Unlike afficherFormules, this rebuilds the list every time, even for the same rows. A
    // QTreeWidgetItem pointer taken from LstCompo before the call is dead after it, and the user's
    // selection moves to the first row.
    LstCompo->clear();
    for (const CompoLigne& l : c.lignes) {
        auto* it = new QTreeWidgetItem(LstCompo, {l.nom, l.pourcent, l.quantite, l.cellule});
        it->setData(0, TagRole, l.tag);
        for (int col = 1; col < 4; ++col) it->setTextAlignment(col, Qt::AlignRight);
        // Bold: the raw material carries a price of its own.
        QFont f = it->font(0);
        // The gras flag of the row is not consulted: the bold is worked out again from the text of
        // the hidden column, so a row whose text there has been emptied turns plain at the next
        // redraw.
        f.setBold(!l.cellule.isEmpty());
        for (int col = 0; col < 4; ++col) it->setFont(col, f);
    }
    // As a new list shows it: the first row selected.
    if (LstCompo->topLevelItemCount() > 0) LstCompo->setCurrentItem(LstCompo->topLevelItem(0));
}

LigneEditee FrmCommande::ligneEditee() const {
    // Gathers the whole editor into one value for ValiderLigne and EcrireLigne. Quantities and
    // price stay as typed text, because judging them is the validation's work; the order number
    // and the depots are converted here.
    LigneEditee l;
    l.idcommande = TypedWhole(TxtNoInt->text());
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
    // The two depots treat an empty choice differently: iddepot is left at its initial value,
    // while iddepotdest is set to 0.
    if (!CmbDepot->GetID().isEmpty()) l.iddepot = Compat::CLng(CmbDepot->GetID());
    l.iddepotdest = CmbDepotDest->GetID().isEmpty() ? 0 : Compat::CLng(CmbDepotDest->GetID());
    l.mp = OptMP->isChecked();
    l.nocellule = CmbNoCellule->currentText();
    l.nomtechnicien = CmbNomTechnicien->currentText();
    l.siloattente = CmbSiloAttente->currentText();
    // The picker shows a date even when its box is unchecked, so the box decides: unchecked, the
    // date on screen is not passed on.
    if (ChkDateHeureMP->isChecked()) l.dateheure = DtpDateHeureMP->dateTime();
    l.formules = formules();
    l.compo = compo();
    return l;
}

// ---- Opening and closing the editor --------------------------------------------

void FrmCommande::ActiverProduits() {
    // Counterpart of DesactiverProduits, called when the editor closes. A failure is passed up to
    // the caller instead of being shown here.
    Trap("FrmCommande.ActiverProduits", Propagate, {}, [&] {
        KorvaneMain::EnableField(LstProduits);
        for (QPushButton* b : {BtnAjoutProduit, BtnModifProduit, BtnSupprProduit}) b->setEnabled(true);
    });
}

void FrmCommande::DesactiverProduits() {
    // Called when a line opens, so that no other line can be picked, added or removed from the
    // list while the editor is holding one. BtnAnnulerProduit_Click lifts the lock.
    Trap("FrmCommande.DesactiverProduits", Propagate, {}, [&] {
        KorvaneMain::DisableField(LstProduits);
        for (QPushButton* b : {BtnAjoutProduit, BtnModifProduit, BtnSupprProduit}) b->setEnabled(false);
    });
}

void FrmCommande::AjoutProduit() {
    // Common opening of the editor, for a new line and for a stored one. It sets the state of a
    // new line; ModifProduit calls it first and then overwrites the flags, the number and the
    // fields.
    Trap("FrmCommande.AjoutProduit", Propagate, {}, [&] {
        NouveauProduit = true;
        ProduitFabrique = false;
        ProduitFacture = false;
        // 0 stands for a line not yet stored. EnregProduit replaces it with the number returned by
        // EcrireLigne.
        IDProduit = 0;
        Resize(true);
        DesactiverProduits();
        LstFormules->clear();
        LstCompo->clear();
        for (QLineEdit* t : {TxtQuantite, TxtQuantiteSac, TxtSiloLivraison, TxtQuantitePesee, TxtDesignation}) t->clear();
        OptVrac->setChecked(true);
        // Called by hand because setChecked does not emit clicked; without it the bag field could
        // stay open from the line edited before.
        OptVrac_Click();
        TxtPourcent->setText(QStringLiteral("100"));
        TxtKg->clear();
        ActiverControles();
        PctProduit->setEnabled(true);
        // The header cannot be confirmed while a line is open. BtnAnnulerProduit_Click gives the
        // button back, on a save as well as on a cancel.
        BtnOKCommande->setEnabled(false);
        SetDefaultButton(BtnOKProduit);
        // A plain QWidget has no notion of a cancel button, so this is just a pointer that
        // keyPressEvent follows when Escape is pressed.
        m_cancel = BtnAnnulerProduit;
        TxtPrix->clear();
    });
}

void FrmCommande::EffacerProduit() {
    // Default values of a new line, applied after AjoutProduit. ModifProduit does not come through
    // here: it resets the raw material fields itself when the line has none.
    Trap("FrmCommande.EffacerProduit", Propagate, {}, [&] {
        for (QLineEdit* t : {TxtQuantite, TxtSiloLivraison, TxtQuantitePesee, TxtDesignation}) t->clear();
        vider(CmbFormule);
        TxtKg->clear();
        TxtPourcent->setText(QStringLiteral("100"));
        LstFormules->clear();
        LstCompo->clear();
        OptVrac->setChecked(true);
        ChkALFin->setChecked(true);
        OptFormule->setChecked(true);
        OptFormule_Click();
        for (QComboBox* c : {CmbNoCellule, CmbNomTechnicien, CmbSiloAttente}) vider(c);
        ChkDateHeureMP->setChecked(false);
        // The picker always holds some date, so it is put to the present moment; with its box
        // unchecked just above, ligneEditee ignores it.
        DtpDateHeureMP->setDateTime(qv::SysClock().now());
        // OptFormule_Click already applied the rules, but before the date box was unchecked. This
        // second pass brings the date picker in line with the box.
        ActiverControles();
    });
}

void FrmCommande::BtnAjoutProduit_Click() {
    Trap("FrmCommande.BtnAjoutProduit_Click", Report, {}, [&] {
        // Placeholder row with an empty number, standing in the list while the new line is typed.
        // Closing the editor by either way calls ListerProduits.
        auto* nouveau = new QTreeWidgetItem(LstProduits, {QString(), QStringLiteral("[Nouveau]"), QStringLiteral(" ")});
        // at() needs an index inside the list, so an icon is set when the main window exists and
        // has more than 8 images, that is at least 9. Otherwise the row simply has no icon.
        if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > SearchIcon)
            nouveau->setIcon(0, QIcon(main->ImgLstStatus.at(SearchIcon)));
        AjoutProduit();
        // Handles the events waiting, such as layout and painting, so the opened editor can appear
        // before its fields are reset and the quantity is selected. User input waiting in the
        // queue is handled too, which is why the list and the header's OK are locked first, in
        // AjoutProduit.
        QCoreApplication::processEvents();
        EffacerProduit();
        QCoreApplication::processEvents();
        KorvaneMain::SelectAllText(TxtQuantite, true);
    });
}

void FrmCommande::ModifProduit(int idproduit) {
    Trap("FrmCommande.ModifProduit", Propagate, {idproduit}, [&] {
        // Read before anything in the window changes: if the line cannot be found, a beep is the
        // sole effect and the window stays as it was.
        const std::optional<LigneChargee> l = LireLigne(idproduit);
        if (!l) return KorvaneFunctions::DoBeep();
        const QString id = QString::number(idproduit);
        // Brings the list selection onto the line being opened, since the call may come with a
        // number alone and no click in the list. If no row carries that number, the line opens all
        // the same.
        for (int i = 0; i < LstProduits->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = LstProduits->topLevelItem(i);
            if (it->text(0) != id) continue;
            LstProduits->setCurrentItem(it);
            it->setSelected(true);
        }
        // Has to come before the assignments below: it clears the fields and marks the line as
        // new, and would wipe out whatever had been loaded earlier.
        AjoutProduit();
        NouveauProduit = false;
        // Held at false while the fields are filled. The branch of ActiverControles for a
        // manufactured line touches neither the choice of frame nor most of the enabling, so the
        // calls made through OptFormule_Click and OptMP_Click must run before the real value is
        // set further down.
        ProduitFabrique = false;
        IDProduit = idproduit;
        ProduitFacture = EstFacture(IDProduit);

        TxtDesignation->setText(l->nomproduit);
        TxtSiloLivraison->setText(l->silolivraison);
        // A line stored without a depot opens on the default one. The destination depot has no
        // such fallback and is shown as read.
        CmbDepot->SetID(l->iddepot ? *l->iddepot : GetDepotDefaultID());
        CmbDepotDest->SetID(l->iddepotdest);
        TxtQuantite->setText(l->quantite);
        TxtQuantitePesee->setText(l->quantitePesee);
        TxtQuantiteSac->setText(l->quantiteSac);
        if (l->sacs) {
            OptSacs->setChecked(true);
            OptSacs_Click();
        } else {
            OptVrac->setChecked(true);
            OptVrac_Click();
        }
        ChkCeres->setChecked(l->ceres);
        // Without invoicing the field keeps the empty text left by AjoutProduit, so no price from
        // an earlier line shows.
        if (l->ceres) TxtPrix->setText(l->prix);

        // mp is optional, and its presence alone tells the two kinds of line apart: absent, the
        // line is a manufactured mix; present, it holds the cell, technician, silo and date of a
        // raw material.
        if (!l->mp) {
            OptFormule->setChecked(true);
            for (QComboBox* c : {CmbNoCellule, CmbNomTechnicien, CmbSiloAttente}) vider(c);
            ChkDateHeureMP->setChecked(false);
            DtpDateHeureMP->setDateTime(qv::SysClock().now());
            OptFormule_Click();
        } else {
            OptMP->setChecked(true);
            CmbNoCellule->setEditText(l->mp->nocellule);
            CmbNomTechnicien->setEditText(l->mp->nomtechnicien);
            CmbSiloAttente->setEditText(l->mp->siloattente);
            ChkDateHeureMP->setChecked(l->mp->dateheure.has_value());
            // Without a stored date the picker shows the present moment, but the box above is
            // unchecked, so saving the line again does not add that date.
            DtpDateHeureMP->setDateTime(l->mp->dateheure.value_or(qv::SysClock().now()));
            OptMP_Click();
        }
        // The true value goes in once the right frame is showing; from here on ActiverControles
        // applies the locks of a manufactured line.
        ProduitFabrique = l->fabrique;
        afficherFormules(l->formules);
        afficherCompo(l->compo);
        // The earlier calls saw two empty lists. The rules depend on the rows as well as on the
        // flags, so they are applied once more after both lists are filled.
        ActiverControles();
    });
}

void FrmCommande::BtnModifProduit_Click() {
    Trap("FrmCommande.BtnModifProduit_Click", Report, {}, [&] {
        if (LstProduits->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* it = LstProduits->currentItem();
        // In Qt the current row and the selected row can differ. A current row that is not
        // selected is treated like no row, and its number is not used.
        ModifProduit(Compat::CLng(it && it->isSelected() ? it->text(0) : QString()));
    });
}

void FrmCommande::LstProduits_DblClick() { BtnModifProduit_Click(); }

void FrmCommande::BtnAnnulerProduit_Click() {
    // The one way out of the editor: finSauvegarde calls it after a save as well. It writes
    // nothing and undoes nothing, so what EnregProduit has stored stays stored.
    Trap("FrmCommande.BtnAnnulerProduit_Click", Report, {}, [&] {
        // Locks the whole editor while the window shrinks. It is enabled again below, once the
        // resize is done, which brings back the state each control had.
        PctProduit->setEnabled(false);
        BtnOKCommande->setEnabled(true);
        SetDefaultButton(BtnOKCommande);
        m_cancel = BtnFermerCommande;
        Resize(false);
        PctProduit->setEnabled(true);
        ActiverProduits();
        ListerProduits();
    });
}

// ---- Enabling rules --------------------------------------------------------------

void FrmCommande::ActiverControles() {
    // EtatControlesLigne takes the decisions from five flags and the two lists; this method
    // applies them. Nothing calls it automatically when a flag or a row changes, so whoever
    // changes one has to call it afterwards, or the controls, the total and m_totalRouge stay out
    // of date.
    Trap("FrmCommande.ActiverControles", Propagate, {}, [&] {
        // Five booleans in a row, matched by position: swapping two of them, or adding a field to
        // EtatLigne anywhere but at the end, would still compile and give wrong rules.
        const EtatLigne ligne{ProduitFabrique, ProduitFacture, OptMP->isChecked(), ChkCeres->isChecked(), ChkDateHeureMP->isChecked()};
        const EtatControles e = KorvaneAppData::EtatControlesLigne(ligne, formules(), compo());
        // A manufactured line locks the quantity, the mix and the composition. Designation,
        // weighed quantity, delivery silo and depots are not listed, so they keep their state, as
        // do the two lists themselves.
        if (e.fabrique) {
            for (QWidget* w : std::initializer_list<QWidget*>{TxtQuantite, TxtQuantiteSac, CmbFormule, TxtPourcent, TxtKg, CmbNoCellule})
                KorvaneMain::DisableField(w);
            KorvaneMain::DisableDate(DtpDateHeureMP);
            for (QWidget* w : std::initializer_list<QWidget*>{BtnModifQuantite, OptVrac, OptSacs, OptFormule, BtnAjoutFormule, BtnAjoutFormuleKg,
                                                               BtnSupprFormule, OptMP, ChkDateHeureMP, BtnMoins, BtnPlus, BtnAjoutCompo,
                                                               BtnSupprCompo, ChkALFin, ChkRegrouperMP})
                w->setEnabled(false);
        } else {
            // The setChecked does not emit clicked, so OptFormule_Click is not triggered and this
            // method does not call itself again.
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
            // One flag drives both frames in opposite directions, so the composition and the raw
            // material details are not shown together.
            FrameCompo->setVisible(!e.frameMP);
            FrameMP->setVisible(e.frameMP);
            // The percentage goes back to 100 at every pass while the raw material frame is
            // showing, whatever was typed there.
            if (e.frameMP) TxtPourcent->setText(QStringLiteral("100"));
        }
        LabelPourcent->setText(e.labelPourcent);
        // An empty composition is not shown in red, so a line just opened raises no alarm. The
        // result is kept because BtnOKProduit_Click asks for confirmation from it.
        m_totalRouge = !compo().lignes.isEmpty() && e.totalRouge;
        QPalette pal = LabelPourcent->palette();
        pal.setColor(QPalette::WindowText, m_totalRouge ? QColor(255, 0, 0) : QColor(0, 0, 0));
        LabelPourcent->setPalette(pal);
        ChkCeres->setEnabled(e.ceres);
        // Where invoicing can be chosen, the price field is left to ChkCeres_Click; otherwise it
        // is locked here, whatever the box says.
        if (e.ceres) ChkCeres_Click();
        else KorvaneMain::DisableField(TxtPrix);
    });
}

void FrmCommande::OptFormule_Click() {
    // Serves as a slot and is also called by hand from EffacerProduit and ModifProduit. It takes
    // no argument: ActiverControles reads the new choice from OptMP, so the button must be set
    // before the call.
    Trap("FrmCommande.OptFormule_Click", Report, {}, [&] { ActiverControles(); });
}

void FrmCommande::OptMP_Click() {
    Trap("FrmCommande.OptMP_Click", Report, {}, [&] { ActiverControles(); });
}

void FrmCommande::ChkDateHeureMP_Click() {
    Trap("FrmCommande.ChkDateHeureMP_Click", Report, {}, [&] { ActiverControles(); });
}

void FrmCommande::OptSacs_Click() {
    Trap("FrmCommande.OptSacs_Click", Report, {}, [&] {
        // The field is unlocked first, since OptVrac_Click may have left it disabled and a
        // disabled widget cannot take the focus.
        KorvaneMain::EnableField(TxtQuantiteSac);
        KorvaneMain::SelectAllText(TxtQuantiteSac, true);
    });
}

void FrmCommande::OptVrac_Click() {
    // The field is locked, not emptied: a bag weight already typed comes back if the user returns
    // to Sacs, and ligneEditee still passes the text on, with sacs false.
    Trap("FrmCommande.OptVrac_Click", Report, {}, [&] { KorvaneMain::DisableField(TxtQuantiteSac); });
}

// ---- The formula mix -------------------------------------------------------------

void FrmCommande::RecalcPourcentAvecKg() {
    Trap("FrmCommande.RecalcPourcentAvecKg", Propagate, {}, [&] {
        FormuleListe f = formules();
        // The qualified name is needed: without it the call would find this member instead of the
        // rule of the same name.
        KorvaneAppData::RecalcPourcentAvecKg(f);
        afficherFormules(f);
    });
}

// Refreshes everything that follows from the mix after a formula is added or removed, or the
// quantity changes. It reads both lists, lets RafraichirMelange change the copies, and writes them
// back, so the new row must already be in LstFormules when it is called.
void FrmCommande::rafraichirMelange(qint32 quantite) {
    FormuleListe f = formules();
    CompoListe c = compo();
    QString prix = LabelPrix->text();
    // The price is worked out for a label that is shown; otherwise a null pointer goes in and the
    // same text is written back below. isVisibleTo asks about the label within the window, so the
    // answer holds even before the window itself is on screen.
    const std::optional<QString> designation = RafraichirMelange(f, c, quantite, ChkRegrouperMP->isChecked(), ChkALFin->isChecked(),
                                                                 LabelPrix->isVisibleTo(this) ? &prix : nullptr, ProduitFabrique);
    afficherFormules(f);
    afficherCompo(c);
    LabelPrix->setText(prix);
    // Comes after both lists are written back, because it reads them again to work out the states
    // and the total.
    ActiverControles();
    // No value means the designation stays as it is, including one typed by the user.
    if (designation) TxtDesignation->setText(*designation);
}

// Both "+" buttons end here; parKg chooses whether the weight or the percentage is the rule's
// basis. The entry is passed as raw text, and the rule answers with an error, an addition, or
// corrected values to show.
void FrmCommande::ajoutFormule(bool parKg) {
    SaisieFormule s;
    s.quantite = TxtQuantite->text();
    s.pourcent = TxtPourcent->text();
    s.kg = TxtKg->text();
    s.sacs = OptSacs->isChecked();
    s.quantiteSac = TxtQuantiteSac->text();
    s.ceres = ChkCeres->isChecked();
    s.formule = CmbFormule->currentText();
    s.noclient = TxtNoClient->text();
    FormuleListe f = formules();
    // The rules change f in place, so this copy is what tells afterwards whether the list needs
    // rewriting.
    const FormuleListe avant = f;
    const AjoutFormule r = parKg ? AjoutFormuleKg(f, s) : AjoutFormulePourcent(f, s);
    // The normalisation stays even when the addition is refused after it.
    if (!(f.lignes == avant.lignes)) afficherFormules(f);
    // Written before the error is looked at, so a weight returned by the rule shows even when the
    // addition is refused.
    if (r.kg) TxtKg->setText(*r.kg);
    if (r.erreur) {
        // The rule names a field, not a widget, and the kind of error picks the message. The
        // return below leaves the entry in place for correction.
        QWidget* w = champFenetre(this, r.erreur->champ);
        switch (r.erreur->genre) {
        case GenreErreur::Invalide: KorvaneMain::ErreurInvalide(w, r.erreur->texte); break;
        case GenreErreur::ExistePas: KorvaneMain::ErreurExistePas(w, r.erreur->texte); break;
        case GenreErreur::Perso: KorvaneMain::ErreurPerso(w, r.erreur->texte); break;
        }
        return;
    }
    if (r.ajoute) {
        // The rows were written to the list above, which this call depends on: it reads them from
        // there and not from f.
        rafraichirMelange(TypedWhole(TxtQuantite->text()));
        if (r.pourcent) {
            TxtPourcent->setText(*r.pourcent);
            // One raw material: the cells it can be drawn from in the chosen depot.
            const CompoListe c = compo();
            // Cells make sense for a single raw material. With two rows in the composition, or
            // none, idmp is 0 and the cell field is left alone.
            const qint32 idmp = c.lignes.size() == 1 ? GetMPID(c.lignes[0].nom) : 0;
            if (idmp > 0) {
                const qint32 iddepot = CmbDepot->GetID().isEmpty() ? 0 : Compat::CLng(CmbDepot->GetID());
                KorvaneAppConfig::FillCombo(CmbNoCellule, GetCelluleList(idmp, iddepot));
                // Set after the combo is filled, so that filling it cannot disturb the proposed
                // cell.
                CmbNoCellule->setEditText(GetCellule(idmp, iddepot));
            }
        }
        // Emptied after a successful addition, ready for the next formula. When nothing was added,
        // the name stays and is just selected.
        vider(CmbFormule);
    }
    KorvaneMain::SelectAllText(CmbFormule, true);
}

void FrmCommande::BtnAjoutFormule_Click() {
    Trap("FrmCommande.BtnAjoutFormule_Click", Report, {}, [&] { ajoutFormule(false); });
}

void FrmCommande::BtnAjoutFormuleKg_Click() {
    Trap("FrmCommande.BtnAjoutFormuleKg_Click", Report, {}, [&] { ajoutFormule(true); });
}

void FrmCommande::BtnSupprFormule_Click() {
    Trap("FrmCommande.BtnSupprFormule_Click", Report, {}, [&] {
        if (LstFormules->topLevelItemCount() == 0) return;
        // Brings the percentages up to date before the row is read. The number of rows does not
        // change, so afficherFormules rewrites them in place and the current row survives.
        RecalcPourcentAvecKg();
        QTreeWidgetItem* it = LstFormules->currentItem();
        // With no current row, the first one is taken; the list is known not to be empty from the
        // test above.
        if (!it) it = LstFormules->topLevelItem(0);
        // The removed row goes back into the entry fields, so it can be corrected and added again
        // with a "+" button.
        CmbFormule->setEditText(it->text(0));
        // The weight wins when the row has one: a row with 500 in the kg column puts 500 in TxtKg
        // and empties TxtPourcent. Otherwise the percentage is filled and the weight emptied, so a
        // single basis is left in the entry.
        if (numerique(it->text(2))) {
            TxtKg->setText(it->text(2));
            TxtPourcent->clear();
        } else {
            TxtKg->clear();
            TxtPourcent->setText(it->text(1));
        }
        // Deleting the item also takes it out of the list. It comes after the last read of the row
        // and before the refresh, which must see the mix without it.
        delete it;
        rafraichirMelange(TypedWhole(TxtQuantite->text()));
        // The refresh may have locked the formula field, and a disabled widget cannot take the
        // focus, so the OK button takes it instead.
        if (CmbFormule->isEnabled()) KorvaneMain::SelectAllText(CmbFormule, true);
        else BtnOKProduit->setFocus();
    });
}

void FrmCommande::LstFormules_DblClick() {
    Trap("FrmCommande.LstFormules_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = LstFormules->currentItem();
        // The state of the "-" button doubles as the permission to edit, so a double click does
        // nothing on a mix that ActiverControles has locked.
        if (!BtnSupprFormule->isEnabled() || !it) return;
        if (qv::MsgBox(QStringLiteral("Modifier cette formule ?"), qv::MsgIcon::None, qv::MsgButtons::YesNo, qv::AppTitle) !=
            qv::MsgAnswer::Yes)
            return;
        // As the row stands before the normalisation.
        const QString nom = it->text(0);
        const QString pourcent = it->text(1);
        const QString kg = it->text(2);
        // Deletes the row, which is why its texts were copied first. It also fills the entry
        // fields with recalculated values, replaced just below by the copies.
        BtnSupprFormule_Click();
        CmbFormule->setEditText(nom);
        if (numerique(kg)) TxtKg->setText(kg);
        else TxtPourcent->setText(pourcent);
    });
}

void FrmCommande::BtnModifQuantite_Click() {
    Trap("FrmCommande.BtnModifQuantite_Click", Report, {}, [&] {
        const std::optional<QString> r =
            qv::InputBox(QStringLiteral("Entrez la nouvelle quantité"), QStringLiteral("Changer la quantité"), TxtQuantite->text());
        // Cancelling the box and typing a value that NouvelleQuantite refuses both end as no
        // value, hence the same beep and an unchanged line.
        const std::optional<qint32> q = r ? NouvelleQuantite(formules(), *r) : std::nullopt;
        if (!q) return KorvaneFunctions::DoBeep();
        // Runs while the mix still belongs to the old quantity; the new one is written and spread
        // over the rows afterwards.
        RecalcPourcentAvecKg();
        TxtQuantite->setText(QString::number(*q));
        rafraichirMelange(*q);
    });
}

// ---- The composition -------------------------------------------------------------

void FrmCommande::BtnAjoutCompo_Click() {
    Trap("FrmCommande.BtnAjoutCompo_Click", Report, {}, [&] {
        // The quantity is handed to ModifMPC as a whole number, so it is checked before a row is
        // created; a refusal leaves the list untouched.
        if (!numerique(TxtQuantite->text())) return KorvaneMain::ErreurInvalide(TxtQuantite, QStringLiteral("La quantité"));
        auto* it = new QTreeWidgetItem(LstCompo, {QString(), QStringLiteral("0"), QStringLiteral("0"), QString()});
        for (int col = 1; col < 4; ++col) it->setTextAlignment(col, Qt::AlignRight);
        // The row is created first because ModifMPC works directly on a list item, and a name
        // still empty on return is how a cancelled entry is recognised.
        LstCompo->setCurrentItem(it);
        KorvaneAppFunctions::ModifMPC(TypedWhole(TxtQuantite->text()), it, FacturationActive, ProduitFabrique, ProduitFacture, false);
        // Cancelled: no empty row.
        if (it->text(0).isEmpty()) delete it;
        // Read after the empty row is gone, so the check does not see it. The redraw replaces
        // every item, and the pointer to the new row must not be used beyond this point.
        CompoListe c = compo();
        VerifAL(c);
        afficherCompo(c);
        ActiverControles();
    });
}

void FrmCommande::LstCompo_DblClick() {
    Trap("FrmCommande.LstCompo_DblClick", Report, {}, [&] {
        QTreeWidgetItem* it = LstCompo->currentItem();
        if (LstCompo->topLevelItemCount() == 0 || !it) return;
        // Same call as for an added row, but on an existing item, which is changed in place. The
        // list is not redrawn, so the row stays current; the total and the locks are refreshed
        // after it.
        KorvaneAppFunctions::ModifMPC(TypedWhole(TxtQuantite->text()), it, FacturationActive, ProduitFabrique, ProduitFacture, false);
        ActiverControles();
    });
}

void FrmCommande::BtnSupprCompo_Click() {
    Trap("FrmCommande.BtnSupprCompo_Click", Report, {}, [&] {
        if (LstCompo->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        // Without a current row the pointer is null, and deleting null does nothing: no row is
        // lost by default, unlike in BtnSupprFormule_Click, which falls back on the first one.
        delete LstCompo->currentItem();
        ActiverControles();
    });
}

void FrmCommande::BtnPlus_Click() {
    Trap("FrmCommande.BtnPlus_Click", Report, {}, [&] {
        QTreeWidgetItem* it = LstCompo->currentItem();
        if (!it) return;
        const int i = LstCompo->indexOfTopLevelItem(it);
        // Moving the first row up would mean inserting at -1. Qt ignores such an index, and the
        // row, already taken out, would be missing from the list.
        if (i == 0) return KorvaneFunctions::DoBeep();
        // takeTopLevelItem detaches the item without deleting it, so its texts, tag and font move
        // with it. The row at index 2 goes to index 1, and the one above slides down.
        LstCompo->insertTopLevelItem(i - 1, LstCompo->takeTopLevelItem(i));
        // Taking the row out made another one current. Making it current again lets repeated
        // clicks carry the same row further.
        LstCompo->setCurrentItem(it);
    });
}

void FrmCommande::BtnMoins_Click() {
    Trap("FrmCommande.BtnMoins_Click", Report, {}, [&] {
        QTreeWidgetItem* it = LstCompo->currentItem();
        if (!it) return KorvaneFunctions::DoBeep();
        const int i = LstCompo->indexOfTopLevelItem(it);
        // The last row has nowhere to go: once it is taken out, i + 1 would lie beyond the end, Qt
        // would ignore the insertion and the row would be missing.
        if (i == LstCompo->topLevelItemCount() - 1) return KorvaneFunctions::DoBeep();
        // The target counts the list with the row already removed. With A, B, C and A moving down,
        // taking index 0 leaves B, C, and inserting at 1 gives B, A, C.
        LstCompo->insertTopLevelItem(i + 1, LstCompo->takeTopLevelItem(i));
        LstCompo->setCurrentItem(it);
    });
}

void FrmCommande::BtnInfosMP_Click() {
    Trap("FrmCommande.BtnInfosMP_Click", Report, {}, [&] {
        QTreeWidgetItem* it = LstCompo->currentItem();
        // Asks for a selected row, not merely a current one, since the button lies outside the
        // list and the user must see which raw material it concerns.
        if (LstCompo->topLevelItemCount() == 0 || !it || !it->isSelected()) return;
        // Same call as from the composition list, apart from the last argument, which is true here
        // alone.
        KorvaneAppFunctions::ModifMPC(TypedWhole(TxtQuantite->text()), it, FacturationActive, ProduitFabrique, ProduitFacture, true);
        ActiverControles();
    });
}

// ---- Saving the line -------------------------------------------------------------

bool FrmCommande::EnregProduit() {
    return Trap("FrmCommande.EnregProduit", Propagate, {}, [&] {
        // Validates, then writes. False means a refusal already shown to the user, so callers
        // simply stop and leave the editor open; any other failure is passed up to them.
        LigneEditee l = ligneEditee();
        const std::optional<RefusLigne> refus = ValiderLigne(l);
        // The rows checked so far keep their raw material.
        for (int i = 0; i < LstCompo->topLevelItemCount(); ++i) LstCompo->topLevelItem(i)->setData(0, TagRole, l.compo.lignes[i].tag);
        if (refus) {
            QWidget* w = champFenetre(this, refus->champ);
            switch (refus->genre) {
            case GenreRefus::Invalide: KorvaneMain::ErreurInvalide(w, refus->label); break;
            case GenreRefus::NonRempli: KorvaneMain::Erreur(w, refus->label); break;
            case GenreRefus::Liste: KorvaneMain::ErreurListe(w, refus->label); break;
            }
            return false;
        }
        // For a new line this turns 0 into the stored number. The steps that follow a save, such
        // as the calculation and the printing, work from IDProduit and so must come after it.
        IDProduit = EcrireLigne(l);
        // Stored now: a second save, after a failure further on, rewrites it.
        NouveauProduit = false;
        return true;
    });
}

void FrmCommande::finSauvegarde() {
    // Shared ending of both OK buttons. The line is already written, so closing by the cancel
    // button's method just resets the window.
    qv::StatusText(QStringLiteral("Produit enregistré !"), qv::IconSave1, 5000);
    BtnAnnulerProduit_Click();
}

void FrmCommande::BtnOKProduit_Click() {
    Trap("FrmCommande.BtnOKProduit_Click", Report, {}, [&] {
        // The question concerns a stored line, as a new one has no status to read, and it needs
        // the option switched on. Any answer but Yes leaves before anything is written.
        if (!NouveauProduit && KorvaneData::GetBaseOption(QStringLiteral("PyxoldeActive"), QStringLiteral("0")) == QLatin1String("1")) {
            const QString statut = KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("statutenvoi"),
                                                         QStringLiteral("idproduit"), IDProduit, QString())
                                       .toString();
            if (statut == QLatin1String("4") &&
                qv::MsgBox(QStringLiteral("Ce produit commandé a déjà été traité par Pyxolde.\n\nSouhaitez-vous tout de même le modifier ?"),
                           qv::MsgIcon::Question, qv::MsgButtons::YesNo, QStringLiteral("Déjà envoyé à Pyxolde"), 2) != qv::MsgAnswer::Yes)
                return;
        }
        // Relies on the flag left by the last ActiverControles and does not add the rows up again,
        // so a change to the composition has to end with that call for this warning to be right.
        if (m_totalRouge &&
            qv::MsgBox(QStringLiteral("Attention, la formule n'est pas à 100% (") + LabelPourcent->text() + QStringLiteral(") ! Continuer ?"),
                       qv::MsgIcon::None, qv::MsgButtons::YesNo, QStringLiteral("Pourcentage incorrect"), 2) != qv::MsgAnswer::Yes)
            return;
        if (!EnregProduit()) return;
        // Placed after the save because it needs the number of the stored line, which a new one
        // does not have before.
        allocationDialog(IDProduit);
        const QString pesee = TxtQuantitePesee->text();
        // The text "0", or one that is not numeric, skips the calculation. With 1200 typed,
        // CalculerOp gets 1200, and for a raw material StocksProduit follows.
        if (pesee != QLatin1String("0") && numerique(pesee)) {
            const qint32 q = TypedWhole(pesee);
            CalculerOp(IDProduit, q);
            if (OptMP->isChecked() && q > 0) StocksProduit(IDProduit);
        }
        finSauvegarde();
    });
}

void FrmCommande::BtnOKBon_Click() {
    Trap("FrmCommande.BtnOKBon_Click", Report, {}, [&] {
        if (!EnregProduit()) return;
        const QString pesee = TxtQuantitePesee->text();
        // Same test on the weighed quantity as in BtnOKProduit_Click, done before printing so that
        // the calculation comes ahead of the order form.
        if (pesee != QLatin1String("0") && numerique(pesee)) CalculerOp(IDProduit, TypedWhole(pesee));
        // The printing service may be absent. The line is then saved and the editor closed without
        // a form.
        if (qv::OrderFormPrint* bon = qv::services::orderFormPrint.get()) bon->ImprimerBonCommande(IDProduit, QStringLiteral("A"));
        finSauvegarde();
    });
}

// ---- Keys and focus --------------------------------------------------------------

void FrmCommande::SetDefaultButton(QPushButton* button) {
    // The former button loses its mark first, so two buttons are not marked at once. A null button
    // leaves the window without one, and Enter then presses nothing.
    if (m_default && m_default != button) m_default->setDefault(false);
    m_default = button;
    // Outside a QDialog this mark does not bring Enter to the button from the other fields;
    // keyPressEvent does that through m_default.
    if (button) button->setDefault(true);
}

void FrmCommande::keyPressEvent(QKeyEvent* event) {
    // Keys reach this point when the control with the focus has not consumed them. Which buttons
    // they press depends on the state of the editor: those of the line while it is open, those of
    // the header once it is closed.
    QPushButton* b = nullptr;
    // Enter in the client number searches the client (its own handler).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && QApplication::focusWidget() != TxtNoClient) b = m_default;
    else if (event->key() == Qt::Key_Escape) b = m_cancel;
    // A button that is locked or hidden is not pressed, and the key then goes on to the base class
    // as if no button were set.
    if (b && b->isEnabled() && b->isVisibleTo(this)) {
        // Acts like a mouse click and runs the button's slot at once. That slot may close the
        // editor or change m_default and m_cancel, so the method returns without using them again.
        b->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
