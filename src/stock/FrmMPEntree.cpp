/*
 * Records one raw-material receipt: the fields are gathered into an EntreeMP, checked by
 * VerifierEntree, completed with a cell balance when the receipt is new, then written. Two flags
 * steer this: m_ajout tells a new receipt from a loaded one, and m_chargement silences the date
 * handler while code fills the fields. Modif loads a recorded receipt and locks its key fields;
 * BtnEffacer_Click, which also ends a successful save, returns to a new one. The balance shown
 * follows raw material, cell and arrival minute while the cell field is enabled.
 */
#include "stock/FrmMPEntree.h"

#include "shell/CtlDate.h"
#include "stock/FrmMPChangements.h"
#include "stock/FrmMPConso.h"
#include "stock/FrmMPStats.h"
#include "stock/FrmStatsLivraison.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "shell/CommandRegistry.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/FieldLengths.h"
#include "stock/FrmMPBilan.h"
#include "stock/FrmMarchandise.h"
#include "stock/MPEntree.h"
#include "stock/StockLedger.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QShowEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace KorvaneData;
using namespace Stock;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// NoInsert keeps a typed value out of the drop-down: it lives only in the edit text, which is what
// BtnOK_Click reads.
QComboBox* liste(QWidget* parent, const char* name) {
    auto* c = KorvaneMain::Named(new QComboBox(parent), name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Filling an empty combo makes Qt select its first entry, so the edit text is blanked last;
// otherwise a new receipt would open with the first supplier or origin already filled in.
void fillList(QComboBox* c, const QStringList& items) {
    c->clear();
    c->addItems(items);
    c->setEditText(QString());
}


// The default best-before date: six calendar months on (the month's last day
// when the day does not exist there).
QDate defaultExpiry(const QDateTime& d) { return d.date().addMonths(6); }

}  // namespace

// Builds the fields in screen order, connects them, then loads the lists. Each field must exist
// before Form_Load runs, as that call touches most of them.
FrmMPEntree::FrmMPEntree(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMPEntree"));
    setWindowTitle(QStringLiteral("Entrée de matière première"));
    // Closing deletes the window, so it has to be created with new, as InstallStockWindows does,
    // and no pointer to it may be used after close().
    setAttribute(Qt::WA_DeleteOnClose);

    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a caption and its field on the next grid row. The row counter is captured by reference,
    // so the order of the calls is the order on screen.
    auto add = [&](const QString& label, QWidget* field, int span = 1) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);  // "Dépô&t :" gives Alt+T
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1, 1, span);
        ++row;
    };
    TxtNoInt = KorvaneMain::Named(new QLineEdit(this), "TxtNoInt");
    TxtNoInt->setReadOnly(true);
    add(QStringLiteral("N° interne :"), TxtNoInt);
    CmbNomMP = liste(this, "CmbNomMP");
    CmbNomMP->setMinimumWidth(240);
    add(QStringLiteral("Nom MP :"), CmbNomMP);
    CmbDepot = KorvaneMain::Named(new CtlListe(this), "CmbDepot");
    add(QStringLiteral("Dépô&t :"), CmbDepot);
    CmbNoCellule = liste(this, "CmbNoCellule");
    add(QStringLiteral("N° de cellule :"), CmbNoCellule);
    TxtFinCellule = KorvaneMain::Named(new QLineEdit(this), "TxtFinCellule");
    TxtFinCellule->setReadOnly(true);
    add(QStringLiteral("Bilan fin de cellule :"), TxtFinCellule);
    TxtQuantite = KorvaneMain::Named(new QLineEdit(this), "TxtQuantite");
    TxtQuantite->setMaxLength(10);
    add(QStringLiteral("Quantité :"), TxtQuantite);
    // The two radio buttons share a parent of their own: Qt makes buttons with the same parent
    // exclusive, and the pair fills a single grid cell.
    auto* conditionnement = new QWidget(this);
    auto* condRow = new QHBoxLayout(conditionnement);
    condRow->setContentsMargins(0, 0, 0, 0);
    OptVrac = KorvaneMain::Named(new QRadioButton(QStringLiteral("Vrac"), conditionnement), "OptVrac");
    OptSacs = KorvaneMain::Named(new QRadioButton(QStringLiteral("Sacs"), conditionnement), "OptSacs");
    condRow->addWidget(OptVrac);
    condRow->addWidget(OptSacs);
    condRow->addStretch();
    add(QStringLiteral("Conditionnement :"), conditionnement);
    TxtNoLot = KorvaneMain::Named(new QLineEdit(this), "TxtNoLot");
    add(QStringLiteral("N° de lot :"), TxtNoLot);
    CmbOrigine = liste(this, "CmbOrigine");
    add(QStringLiteral("Origine :"), CmbOrigine);
    CmbFournisseur = liste(this, "CmbFournisseur");
    add(QStringLiteral("Fournisseur :"), CmbFournisseur);
    CmbTransporteur = liste(this, "CmbTransporteur");
    add(QStringLiteral("Transporteur :"), CmbTransporteur);
    CmbProvenance = liste(this, "CmbProvenance");
    add(QStringLiteral("Provenance :"), CmbProvenance);
    TxtImmatriculation = KorvaneMain::Named(new QLineEdit(this), "TxtImmatriculation");
    add(QStringLiteral("Immatriculation camion :"), TxtImmatriculation);
    auto* marchandise = new QWidget(this);
    auto* marchRow = new QHBoxLayout(marchandise);
    marchRow->setContentsMargins(0, 0, 0, 0);
    TxtMarchandise = KorvaneMain::Named(new QLineEdit(marchandise), "TxtMarchandise");
    TxtMarchandise->setReadOnly(true);
    BtnMarchandise = KorvaneMain::Named(new QPushButton(QStringLiteral("..."), marchandise), "BtnMarchandise");
    BtnMarchandise->setFixedWidth(30);
    marchRow->addWidget(TxtMarchandise);
    marchRow->addWidget(BtnMarchandise);
    add(QStringLiteral("Marchandise transportée avant :"), marchandise);
    // Unlike the other combos this one is not editable, so its value is one of the loaded entries
    // and its index can be relied on.
    CmbNettoyage = KorvaneMain::Named(new QComboBox(this), "CmbNettoyage");
    add(QStringLiteral("Nettoyage camion :"), CmbNettoyage);
    TxtControles = KorvaneMain::Named(new QPlainTextEdit(this), "TxtControles");
    TxtControles->setFixedHeight(60);
    add(QStringLiteral("Contrôles :"), TxtControles);
    DtpDateHeure = KorvaneMain::Named(new KorvaneMain::CtlDate(this), "DtpDateHeure");
    DtpDateHeure->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    DtpDateHeure->setLocale(QLocale(QLocale::French, QLocale::France));
    DtpDateHeure->setCalendarPopup(true);
    add(QStringLiteral("Date et heure arrivée :"), DtpDateHeure);
    DtpDatePeremption = KorvaneMain::Named(new KorvaneMain::CtlDate(this), "DtpDatePeremption");
    DtpDatePeremption->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DtpDatePeremption->setLocale(QLocale(QLocale::French, QLocale::France));
    DtpDatePeremption->setCalendarPopup(true);
    add(QStringLiteral("Date de péremption :"), DtpDatePeremption);

    auto* buttons = new QHBoxLayout;
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnEffacer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Nouveau"), this), "BtnEffacer");
    BtnModifier = KorvaneMain::Named(new QPushButton(QStringLiteral("&Modifier..."), this), "BtnModifier");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    for (QPushButton* b : {BtnOK, BtnEffacer, BtnModifier, BtnFermer}) buttons->addWidget(b);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(BtnOK, &QPushButton::clicked, this, &FrmMPEntree::BtnOK_Click);
    connect(BtnEffacer, &QPushButton::clicked, this, &FrmMPEntree::BtnEffacer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmMPEntree::BtnFermer_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmMPEntree::BtnModifier_Click);
    connect(BtnMarchandise, &QPushButton::clicked, this, &FrmMPEntree::BtnMarchandise_Click);
    // activated covers a choice made in the drop-down, while the event filter below covers typed
    // text when the focus leaves. Both lead to the same handler, which may therefore run twice for
    // one entry; a second run gives the cell list again from its first cell.
    connect(CmbNomMP, &QComboBox::activated, this, &FrmMPEntree::CmbNomMP_LostFocus);
    connect(CmbNoCellule, &QComboBox::activated, this, &FrmMPEntree::CmbNoCellule_LostFocus);
    // This signal also fires when code sets the date, which is why DtpDateHeure_Change tests
    // m_chargement.
    connect(DtpDateHeure, &QDateTimeEdit::dateTimeChanged, this, [this] { DtpDateHeure_Change(); });
    CmbNomMP->installEventFilter(this);
    CmbNoCellule->installEventFilter(this);
    // Pairs each free-text field with the stock_entree column it is stored in. BtnOK_Click checks
    // the lengths again with FieldLengthsFit before saving, so a new free-text field needs its
    // entry here.
    ShellDb::LimitFields(this, {{"CmbNoCellule", "stock_entree", "nocellule"},
                                    {"TxtNoLot", "stock_entree", "nolot"},
                                    {"CmbOrigine", "stock_entree", "origine"},
                                    {"CmbFournisseur", "stock_entree", "fournisseur"},
                                    {"CmbTransporteur", "stock_entree", "transporteur"},
                                    {"CmbProvenance", "stock_entree", "provenance"},
                                    {"TxtImmatriculation", "stock_entree", "immatriculation"},
                                    {"TxtControles", "stock_entree", "controles"}});

    Form_Load();
}

// Prepares an empty new receipt. It runs once, from the constructor; later resets go through
// BtnEffacer_Click, which keeps the lists loaded here.
void FrmMPEntree::Form_Load() {
    Trap("FrmMPEntree.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        m_ajout = true;
        KorvaneMain::DisableField(TxtNoInt);
        KorvaneMain::DisableField(TxtFinCellule);
        KorvaneMain::DisableField(TxtMarchandise);
        fillList(CmbOrigine, GetList(QStringLiteral("Origine MP")));
        fillList(CmbFournisseur, GetList(QStringLiteral("Fournisseurs")));
        fillList(CmbTransporteur, GetList(QStringLiteral("Transporteurs")));
        fillList(CmbProvenance, GetList(QStringLiteral("Provenance")));
        // Depot 0 asks for the raw materials of all depots, so the name list does not depend on
        // the depot chosen below.
        fillList(CmbNomMP, GetMPList(false, 0));
        // Setting the date emits dateTimeChanged; the flag stops the handler from looking up a
        // balance while the window is still being filled.
        m_chargement = true;
        // Seconds are dropped because the field shows only hours and minutes: 14:37:52 becomes
        // 14:37. BtnOK_Click and refreshCell cut the time in the same way.
        const QDateTime now = KorvaneFunctions::ToTheMinute(KorvaneFunctions::SysClock().now());
        DtpDateHeure->setDateTime(now);
        DtpDatePeremption->setDate(defaultExpiry(now));
        m_chargement = false;
        CmbNettoyage->clear();
        // "[aucun]" must stay at index 0: Form_Load, Modif and BtnEffacer_Click select it by that
        // index, and Modif accepts a recorded kind only at an index above 0.
        CmbNettoyage->addItem(Aucun);
        for (const QString& n : GetNettoyageList())
            if (!n.isEmpty()) CmbNettoyage->addItem(n);
        CmbNettoyage->setCurrentIndex(0);
        OptVrac->setChecked(true);
        // The list is set up before an id is chosen in it.
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepot->SetID(GetDepotDefaultID());
    });
}

// Reads the next receipt number again on each activation, since other receipts may have been saved
// meanwhile. The number is only a preview: BtnOK_Click passes 0 as the id of a new receipt. A
// loaded receipt keeps its own number.
void FrmMPEntree::Form_Activate() {
    Trap("FrmMPEntree.Form_Activate", Report, {}, [&] {
        if (m_ajout) TxtNoInt->setText(QString::number(KorvaneData::GetAutoIncrement("stock_entree", "idstockentree")));
        KorvaneMain::SelectAllText(CmbNomMP, true);
    });
}

// ActivationChange arrives on losing as well as on gaining activation, hence the isActiveWindow
// test. On minimising, the window is saved under a title that carries the raw material, such as
// "Matière première : Blé", or without the colon when no name is typed.
void FrmMPEntree::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        const QString nom = CmbNomMP->currentText();
        KorvaneMain::SaveWindow(this, QStringLiteral("Matière première") + (nom.isEmpty() ? QString() : " : " + nom));
    }
}

// A spontaneous show comes from the window system, for instance when a minimised window is
// restored, and is left to changeEvent.
void FrmMPEntree::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first activation of a new window, also where the workspace does not activate it.
    if (!event->spontaneous()) Form_Activate();
}

// Only listens: the event goes on to the base class, so the combo still does its own focus
// handling.
bool FrmMPEntree::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == CmbNomMP) CmbNomMP_LostFocus();
        else if (watched == CmbNoCellule) CmbNoCellule_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// Resolves the typed name and adapts the fields that depend on it: best-before date, cell list and
// balance. An unknown or empty name that finds nothing changes nothing here; BtnOK_Click reports
// it through VerifierEntree.
void FrmMPEntree::CmbNomMP_LostFocus() {
    Trap("FrmMPEntree.CmbNomMP_LostFocus", Report, {}, [&] {
        const std::optional<MPTrouvee> mp = ChercherMP(CmbNomMP->currentText());
        if (!mp) return;
        // A raw material flagged sansDlc takes no best-before date, so the field is switched off;
        // the other branch switches it on again after a change of name.
        if (mp->sansDlc) KorvaneMain::DisableDate(DtpDatePeremption);
        else KorvaneMain::EnableDate(DtpDatePeremption);
        // Writes the recorded name over the typed one, so that later lookups by text, such as the
        // one in refreshCell, find the same raw material.
        CmbNomMP->setEditText(mp->nommp);
        // On a loaded receipt the cell is locked, and rebuilding the list would replace the
        // recorded cell with the first of the list.
        if (!CmbNoCellule->isEnabled()) return;
        const QStringList cellules = GetCelluleList(mp->idmp, CmbDepot->GetID().toInt());
        CmbNoCellule->clear();
        CmbNoCellule->addItems(cellules);
        // value(0) gives an empty string when the raw material has no cell in this depot, where
        // indexing would be out of range.
        CmbNoCellule->setEditText(cellules.value(0));
        refreshCell();
    });
}

void FrmMPEntree::CmbNoCellule_LostFocus() {
    Trap("FrmMPEntree.CmbNoCellule_LostFocus", Report, {}, [&] { refreshCell(); });
}

// Shows the stock of the current raw material and cell at the arrival minute. It stops when the
// cell is locked, so a loaded receipt keeps its recorded balance, and when the name has no id,
// leaving the previous figure in place.
void FrmMPEntree::refreshCell() {
    if (!CmbNoCellule->isEnabled()) return;
    const qint32 idmp = GetMPID(CmbNomMP->currentText());
    if (idmp <= 0) return;
    TxtFinCellule->setText(QString::number(StocksQuantite(idmp, CmbNoCellule->currentText(), KorvaneFunctions::ToTheMinute(DtpDateHeure->dateTime()))));
}

// Moving the arrival date moves the instant at which the stock is counted, so the balance is
// worked out again, except while code sets the date.
void FrmMPEntree::DtpDateHeure_Change() {
    if (m_chargement) return;
    Trap("FrmMPEntree.DtpDateHeure_Change", Report, {}, [&] { refreshCell(); });
}

// The text shown and its id travel apart: the "Tag" property holds the id of the chosen goods, or
// "0" for goods typed freely. Whoever sets the text must set the tag too, because BtnOK_Click
// sends both.
void FrmMPEntree::BtnMarchandise_Click() {
    Trap("FrmMPEntree.BtnMarchandise_Click", Report, {}, [&] {
        auto picker = std::make_unique<FrmMarchandise>(this);
        KorvaneFunctions::ShowModal(*picker);
        // A list can have a current item that is not selected, so both are tested. A selected line
        // wins over the free text; with neither, the earlier goods stay.
        QTreeWidgetItem* item = picker->LstMarchandises->currentItem();
        if (item && item->isSelected() && picker->LstMarchandises->topLevelItemCount() > 0) {
            TxtMarchandise->setText(item->text(0));
            TxtMarchandise->setProperty("Tag", item->data(0, Qt::UserRole).toString());
        } else if (picker->OptAutre->isChecked()) {
            TxtMarchandise->setText(picker->TxtAutre->text());
            TxtMarchandise->setProperty("Tag", QStringLiteral("0"));
        }
    });
}

void FrmMPEntree::BtnModifier_Click() {
    Trap("FrmMPEntree.BtnModifier_Click", Report, {}, [&] {
        // A cancelled prompt gives no number and leaves the window as it is.
        if (const std::optional<qint32> n = KorvaneFunctions::InputRecordNumber(QStringLiteral("Entrez le numéro de matière première :"),
                                                                                 QStringLiteral("Modification de matière première")))
            Modif(*n);
    });
}

// Loads a recorded receipt. It returns false before touching any field when the number is not
// found, so an entry in progress survives a mistyped number. Here errors are trapped with
// Propagate, not Report as in the other handlers, because a caller waits for the result.
bool FrmMPEntree::Modif(int idstockentree) {
    return Trap("FrmMPEntree.Modif", Propagate, {idstockentree}, [&] {
        const std::optional<EntreeLue> lue = LireEntree(idstockentree);
        if (!lue) return false;
        const EntreeMP& e = lue->champs;
        m_ajout = false;
        // Stays on until the last field is set; otherwise setting the date would recompute the
        // balance over half-loaded fields.
        m_chargement = true;
        TxtNoInt->setText(QString::number(e.idstockentree));
        TxtNoLot->setText(e.nolot);
        (e.sacs ? OptSacs : OptVrac)->setChecked(true);
        // The depot comes before the name: CmbNomMP_LostFocus reads it to build the cell list.
        CmbDepot->SetID(e.iddepot);
        CmbNomMP->setEditText(e.nommp);
        // Called by hand because setEditText neither emits activated nor moves the focus. It picks
        // the first cell and a fresh balance, so the recorded cell and balance are written after
        // it.
        CmbNomMP_LostFocus();
        CmbNoCellule->setEditText(e.nocellule);
        TxtQuantite->setText(e.quantite);
        CmbOrigine->setEditText(e.origine);
        CmbFournisseur->setEditText(e.fournisseur);
        CmbTransporteur->setEditText(e.transporteur);
        CmbProvenance->setEditText(e.provenance);
        TxtImmatriculation->setText(e.immatriculation);
        TxtMarchandise->setText(e.marchandise);
        TxtMarchandise->setProperty("Tag", e.marchandiseTag);
        CmbNettoyage->setCurrentIndex(0);
        // A letter without a cleaning kind ('N' among them) stays on "[aucun]".
        const int nettoyage = CmbNettoyage->findText(e.nettoyage);
        // findText gives -1 for an unknown text and 0 for "[aucun]"; both leave index 0 selected.
        if (!e.nettoyage.isEmpty() && nettoyage > 0) CmbNettoyage->setCurrentIndex(nettoyage);
        DtpDateHeure->setDateTime(e.dateheure);
        // A receipt stored without a best-before date is shown the default counted from its own
        // arrival, not from today: arrival on 31/08/2023 gives 29/02/2024.
        DtpDatePeremption->setDate(e.peremption.isValid() ? e.peremption : defaultExpiry(e.dateheure));
        TxtControles->setPlainText(e.controles);
        TxtFinCellule->setText(e.finCellule);
        m_chargement = false;

        // From here on the depot, name and cell are fixed. Locking the cell also makes refreshCell
        // return early, which keeps the recorded balance when the arrival date is edited.
        CmbDepot->Disable();
        KorvaneMain::DisableField(CmbNomMP);
        // The quantity is enabled explicitly as well, because a receipt loaded earlier in the same
        // window may have left it locked.
        if (QuantiteModifiable(idstockentree)) KorvaneMain::EnableField(TxtQuantite);
        else KorvaneMain::DisableField(TxtQuantite);
        KorvaneMain::DisableField(CmbNoCellule);
        return true;
    });
}

// Saves in stages: read the fields, check them, ask about the previous goods, count the cells of a
// new receipt, write, then clear. Each early return comes before the clearing, so the user finds
// the entry as typed and can correct it.
void FrmMPEntree::BtnOK_Click() {
    Trap("FrmMPEntree.BtnOK_Click", Report, {}, [&] {
        // A lambda because the fields are read twice: once for the checks, and again after the
        // balance window, which can change the cell.
        auto champs = [&] {
            EntreeMP e;
            // 0 marks a receipt that has no number yet; the displayed number is used only when
            // modifying.
            e.idstockentree = m_ajout ? 0 : KorvaneFunctions::CLng(TxtNoInt->text());
            e.nommp = CmbNomMP->currentText();
            e.iddepot = CmbDepot->GetID().toInt();
            e.nocellule = CmbNoCellule->currentText();
            e.finCellule = TxtFinCellule->text();
            e.quantite = TxtQuantite->text();
            e.sacs = OptSacs->isChecked();
            e.nolot = TxtNoLot->text();
            e.origine = CmbOrigine->currentText();
            e.fournisseur = CmbFournisseur->currentText();
            e.transporteur = CmbTransporteur->currentText();
            e.provenance = CmbProvenance->currentText();
            e.immatriculation = TxtImmatriculation->text();
            e.marchandise = TxtMarchandise->text();
            e.marchandiseTag = TxtMarchandise->property("Tag").toString();
            e.nettoyageIndex = CmbNettoyage->currentIndex();
            e.nettoyage = CmbNettoyage->currentText();
            e.controles = TxtControles->toPlainText();
            e.dateheure = KorvaneFunctions::ToTheMinute(DtpDateHeure->dateTime());
            e.peremption = DtpDatePeremption->date();
            return e;
        };
        EntreeMP e = champs();
        // VerifierEntree fills these with the raw material's id and the parsed quantity. They stay
        // valid after the second reading, since the balance step changes neither name nor
        // quantity.
        qint32 idmp = 0, quantite = 0;
        const RefusEntree refus = VerifierEntree(e, idmp, quantite);
        if (refus.champ != RefusEntree::Aucun) {
            QWidget* field = nullptr;
            // Turns the refusal into the widget to point at; the default covers the name and
            // whatever has no case of its own.
            switch (refus.champ) {
            case RefusEntree::Quantite: field = TxtQuantite; break;
            case RefusEntree::Nettoyage: field = CmbNettoyage; break;
            case RefusEntree::Cellule: field = CmbNoCellule; break;
            case RefusEntree::Marchandise: field = TxtMarchandise; break;
            default: field = CmbNomMP; break;
            }
            switch (refus.forme) {
            case RefusEntree::Perso: KorvaneMain::ErreurPerso(field, refus.texte); break;
            case RefusEntree::Invalide: KorvaneMain::ErreurInvalide(field, refus.texte); break;
            default: KorvaneMain::Erreur(field, refus.texte); break;
            }
            return;
        }
        if (!ShellDb::FieldLengthsFit(this)) return;
        // Any answer but Yes stops the save and leaves the fields untouched.
        if (const std::optional<KorvaneFunctions::MsgBoxRequest> q = QuestionMarchandise(e)) {
            if (KorvaneFunctions::MsgBox(q->text, q->icon, q->buttons, q->title, q->defaultButton) != KorvaneFunctions::MsgAnswer::Yes) return;
        }
        // Only a new receipt goes through the cell balance; a modified one keeps its cell and goes
        // straight to ModifierEntree.
        if (m_ajout) {
            auto bilan = std::make_unique<FrmMPBilan>(this);
            bool ok = false;
            bilan->SetStock(StocksSerieID(idmp), idmp, e.dateheure, ok);
            if (!ok) return;
            bilan->SetEntree(quantite, e.nocellule);
            bilan->ShowModal();
            // These results are copied out before bilan.reset() destroys the window. A count leads
            // to AjouterEntreeBilan, a series without a count to AjouterEntree, and neither of
            // them means there is nothing to attach the receipt to, so the save stops.
            const qint32 serie = bilan->GetNewSerieID();
            const std::optional<BilanCompte> compte = bilan->Compte();
            // The cell settled in the balance window replaces the typed one, and the balance must
            // be refreshed for it before the fields are read again.
            CmbNoCellule->setEditText(bilan->GetNoCellule());
            refreshCell();
            bilan.reset();
            // A raw material's first receipt counts its cells from no series (0).
            if (serie == 0 && !compte) return;
            // Without this second reading the receipt would be saved with the cell and balance
            // from before the count.
            e = champs();
            const VersionsAcceptees versions = DemanderVersions(idmp, e.dateheure.date());
            // The balance and the receipt are one action: one transaction.
            if (compte) {
                // False means the stock moved since it was counted: the user is told and the entry
                // stays on screen for another try.
                if (!AjouterEntreeBilan(e, idmp, quantite, *compte, versions)) {
                    KorvaneFunctions::MsgBox(MessageStockChange(), KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK,
                                             QStringLiteral("Bilan des stocks"));
                    return;
                }
            } else if (AjouterEntree(e, idmp, quantite, serie, versions) == 0) {
                // Here a returned id of 0 means the series was no longer the one the balance
                // window gave.
                KorvaneFunctions::MsgBox(MessageSerieChangee(), KorvaneFunctions::MsgIcon::Exclamation);
                return;
            }
        } else {
            ModifierEntree(e, idmp, quantite, DemanderVersions(idmp, e.dateheure.date()));
        }
        KorvaneFunctions::StatusText(QStringLiteral("Matière première enregistrée !"), 1, 5000);
        BtnEffacer_Click();
    });
}

// Returns to an empty new receipt, whether the last one was saved, abandoned or loaded for
// modification. The combos keep their entries; only their text is blanked.
void FrmMPEntree::BtnEffacer_Click() {
    Trap("FrmMPEntree.BtnEffacer_Click", Report, {}, [&] {
        m_ajout = true;
        for (QLineEdit* t : {TxtNoLot, TxtQuantite, TxtMarchandise, TxtImmatriculation, TxtFinCellule}) t->clear();
        // Clearing the text does not clear the property, and a leftover id would be saved with the
        // next receipt.
        TxtMarchandise->setProperty("Tag", QString());
        for (QComboBox* c : {CmbNomMP, CmbOrigine, CmbFournisseur, CmbTransporteur, CmbProvenance, CmbNoCellule})
            c->setEditText(QString());
        TxtControles->clear();
        OptVrac->setChecked(true);
        CmbNettoyage->setCurrentIndex(0);
        // The same guard as in Form_Load: the new date must not trigger a balance lookup.
        m_chargement = true;
        const QDateTime now = KorvaneFunctions::ToTheMinute(KorvaneFunctions::SysClock().now());
        DtpDateHeure->setDateTime(now);
        DtpDatePeremption->setDate(defaultExpiry(now));
        m_chargement = false;
        CmbDepot->SetID(GetDepotDefaultID());
        // Undoes the locks set by Modif; without this the next receipt could not be given a name,
        // cell or depot.
        KorvaneMain::EnableField(CmbNomMP);
        KorvaneMain::EnableField(CmbNoCellule);
        KorvaneMain::EnableField(TxtQuantite);
        CmbDepot->Enable();
        // The window is usually active already, so no activation event will come: the call fetches
        // the next number itself. m_ajout has to be true by now, or the old number would stay.
        Form_Activate();
    });
}

void FrmMPEntree::BtnFermer_Click() { close(); }

namespace Stock {

// Registers a factory for each window, not a window: each call of a lambda creates a new,
// parentless one. FrmMPEntree deletes itself on closing, so nobody else should.
void InstallStockWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmMPEntree"), [] { return new FrmMPEntree; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmMPChangements"), [] { return new FrmMPChangements; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmMPStats"), [] { return new FrmMPStats; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmMPConso"), [] { return new FrmMPConso; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmStatsLivraison"), [] { return new FrmStatsLivraison; });
}

}  // namespace Stock
