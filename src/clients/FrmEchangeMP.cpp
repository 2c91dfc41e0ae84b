/*
 * Builds two list windows over the tables echange_mp and echange_compo and turns their buttons
 * into calls on the Clients functions, which do the writing. Both windows share the helpers below:
 * liste makes the tree, fillList reloads it from a query, and column 0 holds the row's ID that the
 * handlers read back. FrmEchangeMP opens FrmEchangeCompo by setting its ID and name and then
 * calling its Lister, in that order. A handler that has changed a row reloads the whole list, and
 * editGrid keeps asking for a grid's text until it is valid or the user cancels.
 */
#include "clients/FrmEchangeMP.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "clients/ClientServices.h"
#include "clients/FrmCompte.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/InputBoxes.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "shell/WindowProcs.h"
#include "shelldb/FieldLengths.h"

#include <QHBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using Clients::GrilleEchange;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Used by both windows, so the tree has the object name LstMP in each. Column 1 gets a set width
// because it holds the name, the longest text.
QTreeWidget* liste(QWidget* parent, const QStringList& colonnes) {
    auto* l = KorvaneMain::Named(new QTreeWidget(parent), "LstMP");
    l->setRootIsDecorated(false);
    l->setAllColumnsShowFocus(true);
    l->setHeaderLabels(colonnes);
    l->setColumnWidth(1, 200);
    // QHeaderView emits sectionClicked only while its sections are clickable, so the sort below
    // depends on this call. l is captured by value because the local pointer is gone by the time
    // of a click.
    l->header()->setSectionsClickable(true);
    QObject::connect(l->header(), &QHeaderView::sectionClicked, l, [l](int c) {
        Trap("FrmEchangeMP.LstMP_ColumnClick", Report, {c}, [&] { KorvaneMain::SortListView(l, c); });
    });
    return l;
}

// Reloads the list from scratch, one row per record. Fields are read by name, so their order in
// the SELECT does not matter, but colonnes must follow the order of the headings given to liste.
// Clearing deletes the old items, so a caller must not use an item pointer it took before this
// call.
void fillList(QTreeWidget* l, const QString& sql, const QVariantList& params, const QStringList& colonnes) {
    l->clear();
    QPixmap icone;
    // With no main window or no entry 9, icone stays null and the rows are added without an icon.
    if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) icone = main->ImgLstStatus.value(9);
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList cells;
        for (const QString& c : colonnes) cells << KorvaneData::ValueText(rs.Field(c));
        // Passing l to the constructor appends the item and makes the list its owner.
        auto* item = new QTreeWidgetItem(l, cells);
        if (!icone.isNull()) item->setIcon(0, icone);
    }
    KorvaneData::CloseRs(rs);
    // Selects the first row so that the buttons have one to act on. An empty result leaves no
    // current item, which is why the handlers test for null.
    if (l->topLevelItemCount() > 0 && !l->currentItem()) l->setCurrentItem(l->topLevelItem(0));
}

QPushButton* makeButton(QWidget* parent, const QString& texte, const char* nom) {
    auto* b = KorvaneMain::Named(new QPushButton(texte, parent), nom);
    // In a dialog, an auto-default button with the focus takes the Enter key; this rules that out.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- FrmEchangeMP ----------------------------------------------------------------------

FrmEchangeMP::FrmEchangeMP(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmEchangeMP"));
    setWindowTitle(QStringLiteral("Céréales"));
    // Closing the window deletes the object, so a pointer to it must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    LstMP = liste(this, {QStringLiteral("ID"), QStringLiteral("Nom de la céréale"), QStringLiteral("Code espèce céréale")});
    BtnAjouter = makeButton(this, QStringLiteral("&Ajouter..."), "BtnAjouter");
    BtnModifier = makeButton(this, QStringLiteral("&Modifier..."), "BtnModifier");
    BtnSupprimer = makeButton(this, QStringLiteral("&Supprimer"), "BtnSupprimer");
    BtnPopup = makeButton(this, QStringLiteral("A&ctions..."), "BtnPopup");
    BtnFermer = makeButton(this, QStringLiteral("&Fermer"), "BtnFermer");
    MnuCereales = KorvaneMain::Named(new QMenu(QStringLiteral("Céréales"), this), "MnuCereales");
    // From here to the end of the constructor this local hides the function liste, so the tree has
    // to be built above it.
    QAction* liste = MnuCereales->addAction(QStringLiteral("&Liste des MP"));
    liste->setObjectName(QStringLiteral("CmdListeMP"));
    MnuCereales->addSeparator();
    // Disabled because it only serves as a heading for the three grid entries below it.
    QAction* grilles = MnuCereales->addAction(QStringLiteral("Grilles :"));
    grilles->setEnabled(false);
    QAction* humidite = MnuCereales->addAction(QStringLiteral("  &Humidité"));
    humidite->setObjectName(QStringLiteral("CmdHumidite"));
    QAction* impurete = MnuCereales->addAction(QStringLiteral("  &Impureté"));
    impurete->setObjectName(QStringLiteral("CmdImpurete"));
    QAction* ps = MnuCereales->addAction(QStringLiteral("  &PS"));
    ps->setObjectName(QStringLiteral("CmdPS"));

    auto* boutons = new QHBoxLayout;
    for (QPushButton* b : {BtnAjouter, BtnModifier, BtnSupprimer, BtnPopup}) boutons->addWidget(b);
    boutons->addStretch();
    boutons->addWidget(BtnFermer);
    auto* page = new QVBoxLayout(this);
    page->addWidget(LstMP, 1);
    page->addLayout(boutons);

    connect(BtnAjouter, &QPushButton::clicked, this, &FrmEchangeMP::BtnAjouter_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmEchangeMP::BtnModifier_Click);
    connect(BtnSupprimer, &QPushButton::clicked, this, &FrmEchangeMP::BtnSupprimer_Click);
    connect(BtnPopup, &QPushButton::clicked, this, &FrmEchangeMP::BtnPopup_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmEchangeMP::BtnFermer_Click);
    connect(liste, &QAction::triggered, this, &FrmEchangeMP::CmdListeMP_Click);
    connect(humidite, &QAction::triggered, this, &FrmEchangeMP::CmdHumidite_Click);
    connect(impurete, &QAction::triggered, this, &FrmEchangeMP::CmdImpurete_Click);
    connect(ps, &QAction::triggered, this, &FrmEchangeMP::CmdPS_Click);
    connect(LstMP, &QTreeWidget::itemDoubleClicked, this, &FrmEchangeMP::CmdListeMP_Click);
    // customContextMenuRequested is emitted only under this policy. For a scrolling widget such as
    // this tree the position is in viewport coordinates, hence the mapping through viewport().
    LstMP->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LstMP, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (LstMP->topLevelItemCount() > 0) MnuCereales->popup(LstMP->viewport()->mapToGlobal(p));
    });
    // Comes last because it fills LstMP, which must exist by then.
    Form_Load();
}

void FrmEchangeMP::Form_Load() {
    Trap("FrmEchangeMP.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Lister();
    });
}

void FrmEchangeMP::Lister() {
    // Propagate passes a failure up to the Trap of the caller, so a slot that reloads the list
    // deals with one error and not two.
    Trap("FrmEchangeMP.Lister", KorvaneFunctions::Propagate, {}, [&] {
        fillList(LstMP, QStringLiteral("SELECT * FROM echange_mp ORDER BY idechangemp;"), {},
                {QStringLiteral("idechangemp"), QStringLiteral("nomechangemp"), QStringLiteral("codeespece")});
    });
}

void FrmEchangeMP::BtnAjouter_Click() {
    Trap("FrmEchangeMP.BtnAjouter_Click", Report, {}, [&] {
        Saisie dlg(this);
        // The number shown is for information: AjouterCereale receives only the name and the code.
        dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText,
                KorvaneData::GetAutoIncrement(QStringLiteral("echange_mp"), QStringLiteral("idechangemp")), 0, QString(), QVariant(), 3);
        dlg.Add(QStringLiteral("Céréale"), Saisie::Text, QString(), 30, QStringLiteral("noempty"), QVariant(), 3);
        dlg.Add(QStringLiteral("Code facturation"), Saisie::Text, QString(), 100, QString(), QVariant(), 3);
        // Saisie numbers its fields from 1 in the order of the Add calls: 1 is the ID, 2 the name,
        // 3 the code. A field inserted above these shifts the numbers used in Txt and Value.
        dlg.SetFocusField(dlg.Txt(2));
        KorvaneFunctions::ShowModal(dlg);
        if (dlg.OK() && !dlg.Value(2).toString().isEmpty()) {
            Clients::AjouterCereale(dlg.Value(2).toString(), dlg.Value(3).toString());
            Clients::ClientStatus(QStringLiteral("Céréale ajoutée !"), 9);
        }
        // Runs after a cancelled dialog too, so the list also picks up changes made elsewhere in
        // the meantime.
        Lister();
    });
}

void FrmEchangeMP::BtnModifier_Click() {
    Trap("FrmEchangeMP.BtnModifier_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstMP->currentItem();
        if (LstMP->topLevelItemCount() == 0 || !item) return;
        Saisie dlg(this);
        dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, item->text(0), 0, QString(), QVariant(), 3);
        dlg.Add(QStringLiteral("Céréale"), Saisie::Text, item->text(1), 30, QStringLiteral("noempty"), QVariant(), 3);
        dlg.Add(QStringLiteral("Code facturation"), Saisie::Text, item->text(2), 100, QString(), QVariant(), 3);
        dlg.SetFocusField(dlg.Txt(2));
        KorvaneFunctions::ShowModal(dlg);
        if (dlg.OK() && !dlg.Value(2).toString().isEmpty()) {
            // The ID comes from the row and not from the dialog. This is the last use of item,
            // which the reload below deletes.
            Clients::ModifierCereale(KorvaneFunctions::CLng(item->text(0)), dlg.Value(2).toString(), dlg.Value(3).toString());
            Clients::ClientStatus(QStringLiteral("Céréale modifiée !"), 9);
        }
        Lister();
    });
}

void FrmEchangeMP::BtnSupprimer_Click() {
    Trap("FrmEchangeMP.BtnSupprimer_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstMP->currentItem();
        if (LstMP->topLevelItemCount() == 0 || !item) return;
        // A false result means that exchanges still use the cereal; it then stays and the user is
        // told why.
        if (Clients::SupprimerCereale(KorvaneFunctions::CLng(item->text(0))))
            Clients::ClientStatus(QStringLiteral("Céréale supprimée !"), 9);
        else
            KorvaneFunctions::MsgBox(QStringLiteral("Cette céréale est déjà utilisée par un ou plusieurs échanges. Vous ne pouvez pas la supprimer."),
                       KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Suppression impossible"));
        Lister();
    });
}

void FrmEchangeMP::BtnPopup_Click() {
    if (LstMP->topLevelItemCount() == 0) return;
    // The point (0, height) is the button's bottom left corner, so the menu opens just under it.
    // popup returns at once, and the chosen entry arrives later through its triggered signal.
    MnuCereales->popup(BtnPopup->mapToGlobal(QPoint(0, BtnPopup->height())));
}

void FrmEchangeMP::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}

// Serves both the menu entry and a double click on a row; the signal's item and column are dropped
// and the current row is used.
void FrmEchangeMP::CmdListeMP_Click() {
    Trap("FrmEchangeMP.CmdListeMP_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstMP->currentItem();
        if (LstMP->topLevelItemCount() == 0 || !item) return;
        // A window already open for some cereal is unloaded first, so that the list, title and ID
        // set below belong to one cereal.
        if (QWidget* ancien = KorvaneMain::CommandRegistry::loadedForm(QStringLiteral("FrmEchangeCompo")))
            KorvaneMain::CommandRegistry::unloadForm(ancien);
        auto* w = qobject_cast<FrmEchangeCompo*>(KorvaneMain::CommandRegistry::sharedForm(QStringLiteral("FrmEchangeCompo")));
        // Must be set before Lister, which binds this ID in its query; with the initial 0 it would
        // ask for the materials of cereal 0.
        w->IDEchangeMP = KorvaneFunctions::CLng(item->text(0));
        w->NomEchangeMP = item->text(1);
        w->setWindowTitle(QStringLiteral("Céréale : ") + item->text(1));
        w->Lister();
        KorvaneMain::ShowForm(w);
    });
}

// Common body of the three grid commands. The grid g selects the prompt, the title and the stored
// text, while procedure names the calling slot for Trap. An empty list gives a beep; a missing or
// non-numeric row ID ends the call silently.
void FrmEchangeMP::editGrid(GrilleEchange g, const char* procedure) {
    Trap(procedure, Report, {}, [&] {
        if (LstMP->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        const QTreeWidgetItem* item = LstMP->currentItem();
        if (!item || !KorvaneFunctions::IsNumeric(item->text(0))) return;
        const qint32 id = KorvaneFunctions::CLng(item->text(0));
        const Clients::DefGrille& d = Clients::Grille(g);
        // The edit box keeps its lines with LF only.
        QString texte = Clients::LireGrilleTexte(g, id).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Each pass offers the text as last typed, so after a syntax error the user corrects that
        // entry and does not start again from the stored grid.
        for (;;) {
            const QVariant r = KorvaneMain::InputFileBox(d.invite, d.titre, texte);
            // An invalid QVariant means the box was cancelled. Nothing has been written at this
            // point, so the stored grid stays as it was.
            if (!r.isValid()) return;
            texte = r.toString();
            if (Clients::ValiderGrilleTexte(g, texte)) break;
            KorvaneFunctions::MsgBox(QStringLiteral("Erreur de syntaxe dans la liste. Veuillez corriger pour continuer."), KorvaneFunctions::MsgIcon::Critical,
                       KorvaneFunctions::MsgButtons::OK, d.titre);
        }
        // Reached only through the break, so the text has passed ValiderGrilleTexte for this same
        // grid. It is saved with the line ends the edit box returned.
        Clients::EnregistrerGrilleTexte(g, id, texte);
    });
}

void FrmEchangeMP::CmdHumidite_Click() {
    editGrid(GrilleEchange::Humidite, "FrmEchangeMP.CmdHumidite_Click");
}
void FrmEchangeMP::CmdImpurete_Click() {
    editGrid(GrilleEchange::Impurete, "FrmEchangeMP.CmdImpurete_Click");
}
void FrmEchangeMP::CmdPS_Click() {
    editGrid(GrilleEchange::PS, "FrmEchangeMP.CmdPS_Click");
}

void FrmEchangeMP::keyPressEvent(QKeyEvent* e) {
    // Goes through the button so that Escape and a mouse click follow the same path.
    if (e->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(e);
}

// ---- FrmEchangeCompo ----------------------------------------------------------------------

FrmEchangeCompo::FrmEchangeCompo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmEchangeCompo"));
    setWindowTitle(QStringLiteral("Céréale"));
    setAttribute(Qt::WA_DeleteOnClose);
    LstMP = liste(this, {QStringLiteral("ID"), QStringLiteral("Matière première"), QStringLiteral("Code article céréale")});
    BtnAjouter = makeButton(this, QStringLiteral("&Ajouter..."), "BtnAjouter");
    BtnModifier = makeButton(this, QStringLiteral("&Modifier..."), "BtnModifier");
    BtnSupprimer = makeButton(this, QStringLiteral("&Supprimer"), "BtnSupprimer");
    BtnFermer = makeButton(this, QStringLiteral("&Fermer"), "BtnFermer");
    auto* boutons = new QHBoxLayout;
    for (QPushButton* b : {BtnAjouter, BtnModifier, BtnSupprimer}) boutons->addWidget(b);
    boutons->addStretch();
    boutons->addWidget(BtnFermer);
    auto* page = new QVBoxLayout(this);
    page->addWidget(LstMP, 1);
    page->addLayout(boutons);
    connect(BtnAjouter, &QPushButton::clicked, this, &FrmEchangeCompo::BtnAjouter_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmEchangeCompo::BtnModifier_Click);
    connect(LstMP, &QTreeWidget::itemDoubleClicked, this, &FrmEchangeCompo::BtnModifier_Click);
    connect(BtnSupprimer, &QPushButton::clicked, this, &FrmEchangeCompo::BtnSupprimer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmEchangeCompo::BtnFermer_Click);
    // The list is not loaded here because IDEchangeMP is still 0; the opener sets it and then
    // calls Lister.
    Trap("FrmEchangeCompo.Form_Load", Report, {}, [&] { KorvaneMain::InitForm(this); });
}

void FrmEchangeCompo::Lister() {
    Trap("FrmEchangeCompo.Lister", KorvaneFunctions::Propagate, {}, [&] {
        // The inner join leaves out a row whose idmp has no match in mp. The first cell is the ID
        // of the link in echange_compo, not that of the raw material, and the handlers below pass
        // it on as such.
        fillList(LstMP,
                QStringLiteral("SELECT c.idechangecompo, m.nommp, c.codearticle FROM echange_compo c INNER JOIN mp m ON m.idmp = c.idmp "
                               "WHERE c.idechangemp = ? ORDER BY c.idechangecompo;"),
                {IDEchangeMP}, {QStringLiteral("idechangecompo"), QStringLiteral("nommp"), QStringLiteral("codearticle")});
    });
}

void FrmEchangeCompo::BtnAjouter_Click() {
    Trap("FrmEchangeCompo.BtnAjouter_Click", Report, {}, [&] {
        Saisie dlg(this);
        dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText,
                KorvaneData::GetAutoIncrement(QStringLiteral("echange_compo"), QStringLiteral("idechangecompo")), 0, QString(), QVariant(),
                3);
        // Shown as a reminder only; the link is made with IDEchangeMP.
        dlg.Add(QStringLiteral("Espèce"), Saisie::ReadOnlyText, NomEchangeMP, 0, QString(), QVariant(), 3);
        dlg.Add(QStringLiteral("Matière première"), Saisie::DropDownList, QString(), 30, QStringLiteral("noempty mustexist"),
                KorvaneData::GetMPList(false, 0), 3);
        dlg.Add(QStringLiteral("Code article céréale"), Saisie::Text, QString(), 20, QString(), QVariant(), 3);
        // The drop-down is the third Add call, so its number is 3, and the article code after it
        // is 4.
        dlg.SetFocusField(dlg.CmbDropDown(3));
        KorvaneFunctions::ShowModal(dlg);
        // The status message needs both OK and a true result from AjouterMPCereale; without them
        // the list is just reloaded.
        if (dlg.OK() && Clients::AjouterMPCereale(IDEchangeMP, dlg.Value(3).toString(), dlg.Value(4).toString()))
            Clients::ClientStatus(QStringLiteral("Matière première ajoutée !"), 9);
        Lister();
    });
}

void FrmEchangeCompo::BtnModifier_Click() {
    Trap("FrmEchangeCompo.BtnModifier_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstMP->currentItem();
        if (LstMP->topLevelItemCount() == 0 || !item) return;
        const std::optional<QString> r = KorvaneFunctions::InputBox(QStringLiteral("Saisissez le code article céréale pour cette matière première :"),
                                                      QStringLiteral("Céréales"), item->text(2));
        // A cancelled box gives no value and an empty reply is ignored, so neither changes the
        // code. The length is tested on the trimmed text because that is what gets stored. A text
        // too long for the column ends the handler before the write.
        if (r && !r->isEmpty() && !ShellDb::FitsColumn(LstMP, r->trimmed(), "echange_compo", "codearticle")) return;
        if (r && !r->isEmpty()) Clients::ModifierCodeArticle(KorvaneFunctions::CLng(item->text(0)), r->trimmed());
        Lister();
    });
}

void FrmEchangeCompo::BtnSupprimer_Click() {
    Trap("FrmEchangeCompo.BtnSupprimer_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstMP->currentItem();
        if (LstMP->topLevelItemCount() == 0 || !item) return;
        // Any answer but Yes skips the deletion and goes straight to the reload.
        if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer cette matière première de la liste ?"), KorvaneFunctions::MsgIcon::Question,
                       KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Suppression")) == KorvaneFunctions::MsgAnswer::Yes) {
            // False means that exchanges already use this material, and the row is kept.
            if (Clients::SupprimerMPCereale(KorvaneFunctions::CLng(item->text(0))))
                Clients::ClientStatus(QStringLiteral("Matière première supprimée !"), 9);
            else
                KorvaneFunctions::MsgBox(QStringLiteral("Cette matière première est déjà utilisée par un ou plusieurs échanges. Vous ne pouvez pas la "
                                          "supprimer."),
                           KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Suppression impossible"));
        }
        Lister();
    });
}

void FrmEchangeCompo::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}

void FrmEchangeCompo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(e);
}

// Qt sends this event each time the window is shown, so the adjustment can run more than once.
// m_cadre starts false and belongs to this window alone.
void FrmEchangeMP::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    AjusterCadre(this, m_cadre);
}

// Same handling as in FrmEchangeMP, with this window's own m_cadre.
void FrmEchangeCompo::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    AjusterCadre(this, m_cadre);
}
