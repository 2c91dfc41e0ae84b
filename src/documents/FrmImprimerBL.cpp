/*
 * Runs the dialog that prints one delivery note with its copies and labels. The constructor builds
 * the controls, connects them and calls Form_Load for the defaults and stored ticks; ChargerBL
 * then loads a note over these defaults and shows the dialog until it is cancelled or has printed.
 * m_Lignes holds the label data behind LstProduit, row for row, and the three lists beside it edit
 * the current row. m_decided carries the state of the note as loaded to the save in BtnOK_Click,
 * which has to succeed before anything is printed.
 */
#include "documents/FrmImprimerBL.h"

#include <algorithm>

#include "documents/DeliveryNoteList.h"
#include "documents/FrmModeleEtiquette.h"
#include "documents/ManufacturingSheet.h"
#include "documents/RoundSheet.h"
#include "shell/CtlDate.h"

#include "documents/DeliveryNote.h"
#include "documents/DeliveryNotePrinting.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// The settings section where the copy boxes keep their state, each under its name followed by
// "Ex", such as "ClientEx".
const QString kSection = QStringLiteral("BL");

QLineEdit* readOnly(QWidget* parent, const char* name) {
    auto* t = KorvaneMain::Named(new QLineEdit(parent), name);
    t->setReadOnly(true);
    // The field takes the window's background colour, so that it does not look like one to type
    // in.
    QPalette p = t->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    t->setPalette(p);
    return t;
}

// A combo refuses a name it does not list: the selection stays.
void selectText(QComboBox* combo, const QString& text) {
    // The whole text has to match, case included; findText gives -1 when no entry does.
    const int i = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0) combo->setCurrentIndex(i);
}

// Qt makes the first entry added to an empty combo current, so the first model stays selected when
// a later selectText finds no match.
void fillModels(QComboBox* combo, const QStringList& names) {
    combo->clear();
    for (const QString& n : names)
        if (!n.isEmpty()) combo->addItem(n);
}

}  // namespace

// The order matters at the end: connections first, then Form_Load, whose changes to the boxes
// therefore reach the handlers.
FrmImprimerBL::FrmImprimerBL(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmImprimerBL"));
    setWindowTitle(QStringLiteral("Impression bon de livraison"));
    setModal(true);

    LblNoInt = KorvaneMain::Named(new QLabel(QStringLiteral("N° de BL :"), this), "LblNoInt");
    TxtNoInt = readOnly(this, "TxtNoInt");
    LblClient = KorvaneMain::Named(new QLabel(QStringLiteral("Client :"), this), "LblClient");
    TxtClient = readOnly(this, "TxtClient");
    TxtClient->setMinimumWidth(300);
    LblDateHeure = KorvaneMain::Named(new QLabel(QStringLiteral("Date et heure :"), this), "LblDateHeure");
    DtpDateHeure = KorvaneMain::Named(new KorvaneMain::CtlDate(this), "DtpDateHeure");
    DtpDateHeure->setLocale(QLocale(QLocale::French, QLocale::France));
    DtpDateHeure->setDisplayFormat(QStringLiteral("ddd dd MMM yyyy  HH:mm"));
    DtpDateHeure->setCalendarPopup(true);
    LblModele = KorvaneMain::Named(new QLabel(QStringLiteral("Modèle :"), this), "LblModele");
    CmbModele = KorvaneMain::Named(new QComboBox(this), "CmbModele");

    auto* copies = new QGroupBox(QStringLiteral("Exemplaires"), this);
    ChkClient = KorvaneMain::Named(new QCheckBox(QStringLiteral("Exemplaire client"), copies), "ChkClient");
    ChkClientProduit = KorvaneMain::Named(new QCheckBox(QStringLiteral("Exemplaire client (un par lot)"), copies), "ChkClientProduit");
    ChkNegoce = KorvaneMain::Named(new QCheckBox(QStringLiteral("Exemplaire négoce"), copies), "ChkNegoce");
    ChkFabricant = KorvaneMain::Named(new QCheckBox(QStringLiteral("Exemplaire fabricant"), copies), "ChkFabricant");
    ChkFabricantBis = KorvaneMain::Named(new QCheckBox(QStringLiteral("Exemplaire fabricant (duplicata)"), copies), "ChkFabricantBis");
    // Ticked before the connections exist, so these defaults are not written to the settings;
    // Form_Load may still replace them with stored states.
    ChkClient->setChecked(true);
    ChkFabricant->setChecked(true);
    auto* copiesLayout = new QVBoxLayout(copies);
    for (QCheckBox* c : {ChkClient, ChkClientProduit, ChkNegoce, ChkFabricant, ChkFabricantBis}) copiesLayout->addWidget(c);

    ChkApercu = KorvaneMain::Named(new QCheckBox(QStringLiteral("A&perçu"), this), "ChkApercu");
    ChkEtiquettes = KorvaneMain::Named(new QCheckBox(QStringLiteral("Imprimer étiquettes correspondantes"), this), "ChkEtiquettes");
    ChkEtiquettes->setChecked(true);
    // Holds the label controls in one widget, so that ChkEtiquettes can show or hide them
    // together.
    PctEti = KorvaneMain::Named(new QWidget(this), "PctEti");
    LstProduit = KorvaneMain::Named(new QListWidget(PctEti), "LstProduit");
    // A click ticks or unticks a line; every line starts ticked.
    LstProduit->setSelectionMode(QAbstractItemView::MultiSelection);
    LblModeleEti = KorvaneMain::Named(new QLabel(QStringLiteral("Modèle :"), PctEti), "LblModeleEti");
    CmbModeleEti = KorvaneMain::Named(new QComboBox(PctEti), "CmbModeleEti");
    LblEnreg = KorvaneMain::Named(new QLabel(QStringLiteral("N° fabricant :"), PctEti), "LblEnreg");
    CmbFabricant = KorvaneMain::Named(new CtlListe(PctEti), "CmbFabricant");
    LblComplement = KorvaneMain::Named(new QLabel(QStringLiteral("Complément :"), PctEti), "LblComplement");
    CmbComplement = KorvaneMain::Named(new CtlListe(PctEti), "CmbComplement");
    LblModeEmploi = KorvaneMain::Named(new QLabel(QStringLiteral("Mode d'emploi :"), PctEti), "LblModeEmploi");
    CmbModeEmploi = KorvaneMain::Named(new CtlListe(PctEti), "CmbModeEmploi");
    auto* etiLayout = new QGridLayout(PctEti);
    etiLayout->setContentsMargins(0, 0, 0, 0);
    etiLayout->addWidget(LstProduit, 0, 0, 5, 1);
    etiLayout->addWidget(LblModeleEti, 0, 1);
    etiLayout->addWidget(CmbModeleEti, 0, 2);
    etiLayout->addWidget(LblEnreg, 1, 1);
    etiLayout->addWidget(CmbFabricant, 1, 2);
    etiLayout->addWidget(LblComplement, 2, 1);
    etiLayout->addWidget(CmbComplement, 2, 2);
    etiLayout->addWidget(LblModeEmploi, 3, 1);
    etiLayout->addWidget(CmbModeEmploi, 3, 2);
    // Row 4 holds nothing but the foot of the product list and takes the spare height, which keeps
    // the four choices together at the top.
    etiLayout->setRowStretch(4, 1);
    etiLayout->setColumnStretch(0, 1);
    etiLayout->setColumnStretch(2, 1);

    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnAnnuler = KorvaneMain::Named(new QPushButton(QStringLiteral("&Annuler"), this), "BtnAnnuler");
    BtnOK->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LblNoInt, 0, 0);
    grid->addWidget(TxtNoInt, 0, 1);
    grid->addWidget(LblClient, 1, 0);
    grid->addWidget(TxtClient, 1, 1);
    grid->addWidget(LblDateHeure, 2, 0);
    grid->addWidget(DtpDateHeure, 2, 1);
    grid->addWidget(LblModele, 3, 0);
    grid->addWidget(CmbModele, 3, 1);
    grid->addWidget(copies, 4, 0, 1, 2);
    grid->addWidget(ChkApercu, 5, 0, 1, 2);
    grid->addWidget(ChkEtiquettes, 6, 0, 1, 2);
    grid->addWidget(PctEti, 7, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnAnnuler);
    grid->addLayout(buttons, 8, 0, 1, 2);

    connect(BtnOK, &QPushButton::clicked, this, &FrmImprimerBL::BtnOK_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmImprimerBL::BtnAnnuler_Click);
    connect(ChkEtiquettes, &QCheckBox::toggled, this, &FrmImprimerBL::ChkEtiquettes_Click);
    // Follows the current row, not the ticks: the lists show the line last moved to, whether or
    // not it is ticked for printing.
    connect(LstProduit, &QListWidget::currentRowChanged, this, &FrmImprimerBL::LstProduit_Click);
    connect(CmbModeleEti, &QComboBox::currentIndexChanged, this, &FrmImprimerBL::CmbModeleEti_Click);
    connect(CmbFabricant, &CtlListe::Change, this, &FrmImprimerBL::CmbFabricant_Change);
    connect(CmbComplement, &CtlListe::Change, this, &FrmImprimerBL::CmbComplement_Change);
    connect(CmbModeEmploi, &CtlListe::Change, this, &FrmImprimerBL::CmbModeEmploi_Change);
    // A box changed by the program counts as a click: its state is stored too.
    const std::pair<QCheckBox*, const char*> stored[] = {{ChkClient, "Client"},
                                                         {ChkClientProduit, "ClientProduit"},
                                                         {ChkFabricant, "Fabricant"},
                                                         {ChkFabricantBis, "FabricantBis"},
                                                         {ChkNegoce, "Negoce"}};
    // The lambda keeps its own copies of the pointer and the name, as the array is gone once the
    // constructor returns.
    for (const auto& [box, name] : stored)
        connect(box, &QCheckBox::toggled, this, [this, box, n = QString::fromLatin1(name)] { SetCopyStatus(box, n); });
    Form_Load();
}

// Runs while no note is loaded, so LstProduit is empty and the ids set here reach no label line.
// ChargerBL later replaces these defaults with the note's own values.
void FrmImprimerBL::Form_Load() {
    Trap("FrmImprimerBL.Form_Load", Report, {}, [&] {
        CmbComplement->SetList(QStringLiteral("complement"), QStringLiteral("idcomplement"), QStringLiteral("titrecomplement"));
        CmbComplement->SetID(1);
        CmbModeEmploi->SetList(QStringLiteral("modeemploi"), QStringLiteral("idmodeemploi"), QStringLiteral("titremodeemploi"));
        CmbModeEmploi->SetID(1);
        CmbFabricant->SetList(QStringLiteral("fabricant"), QStringLiteral("idfabricant"), QStringLiteral("nomfabricant"));
        CmbFabricant->SetID(1);
        fillModels(CmbModele, KorvaneData::GetBLList());
        // The default model comes from the commercial row 1; if it is not listed, the first model
        // stays selected.
        selectText(CmbModele, KorvaneData::ValueText(KorvaneData::GetField(
                                  QStringLiteral("commercial"), QStringLiteral("blcommercial"), QStringLiteral("idcommercial"), 1, QString())));
        fillModels(CmbModeleEti, KorvaneData::GetEtiList());
        selectText(CmbModeleEti, KorvaneData::ValueText(KorvaneData::GetField(
                                     QStringLiteral("commercial"), QStringLiteral("eticommercial"), QStringLiteral("idcommercial"), 1, QString())));
        GetCopyStatus(ChkClient, QStringLiteral("Client"));
        GetCopyStatus(ChkClientProduit, QStringLiteral("ClientProduit"));
        GetCopyStatus(ChkFabricant, QStringLiteral("Fabricant"));
        GetCopyStatus(ChkFabricantBis, QStringLiteral("FabricantBis"));
        GetCopyStatus(ChkNegoce, QStringLiteral("Negoce"));
        // Without a printer set for the duplicate, its box is cleared and locked. Clearing a
        // ticked box also fires its handler, so the stored state becomes 0 and the box stays
        // unticked once a printer is set.
        if (KorvaneFunctions::GetSetting(QStringLiteral("Printers"), QStringLiteral("BonLivraisonBis\\Printer")).isEmpty()) {
            ChkFabricantBis->setChecked(false);
            ChkFabricantBis->setEnabled(false);
        }
        KorvaneMain::InitForm(this);
        // Called directly because toggled fires on a change only, and the box has been ticked
        // since the constructor.
        ChkEtiquettes_Click();
        // Without a model that has a delivery-note template nothing can be printed.
        if (CmbModele->count() == 0) {
            BtnOK->setEnabled(false);
            KorvaneFunctions::MsgBox(QStringLiteral("Aucun modèle d'impression n'a de modèle de bon de livraison."), KorvaneFunctions::MsgIcon::Exclamation);
        }
    });
}

// The default "2" means that nothing is stored, and the box keeps the constructor's tick; a stored
// 0 unticks it and a stored 1 ticks it.
void FrmImprimerBL::GetCopyStatus(QCheckBox* box, const QString& name) {
    Trap("FrmImprimerBL.GetCopyStatus", Propagate, {name}, [&] {
        const qint32 state = KorvaneFunctions::CLng(KorvaneFunctions::GetSetting(kSection, name + QStringLiteral("Ex"), QStringLiteral("2")));
        if (state < 2) box->setChecked(state != 0);
    });
}

void FrmImprimerBL::SetCopyStatus(QCheckBox* box, const QString& name) {
    Trap("FrmImprimerBL.SetCopyStatus", Report, {name}, [&] {
        // Written at each change rather than on OK, so a box ticked before Annuler is still ticked
        // the next time.
        KorvaneFunctions::SaveSetting(kSection, name + QStringLiteral("Ex"), box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

// Changes visibility alone: the ticked products and the ids chosen for them are kept while the
// controls are hidden.
void FrmImprimerBL::ChkEtiquettes_Click() {
    Trap("FrmImprimerBL.ChkEtiquettes_Click", Report, {}, [&] { PctEti->setVisible(ChkEtiquettes->isChecked()); });
}

void FrmImprimerBL::showLine() {
    // A copy of the line, so a Change raised by one SetID cannot alter the ids still to be shown;
    // such a Change would write back the value the line already has. A row outside the list gives
    // an empty line with ids at 0.
    const Documents::LigneEtiquette ligne = m_Lignes.value(LstProduit->currentRow());
    CmbFabricant->SetID(ligne.idfabricant);
    CmbComplement->SetID(ligne.idcomplement);
    CmbModeEmploi->SetID(ligne.idmodeemploi);
}

void FrmImprimerBL::LstProduit_Click() {
    Trap("FrmImprimerBL.LstProduit_Click", Report, {}, [&] {
        // Does nothing while no label model is selected, unlike CmbModeleEti_Click below.
        if (LstProduit->count() > 0 && LstProduit->currentRow() >= 0 && CmbModeleEti->currentIndex() >= 0) showLine();
    });
}

// Shows the current line's ids again after a change of label model. ChargerBL also calls it to
// fill the lists for the first line.
void FrmImprimerBL::CmbModeleEti_Click() {
    Trap("FrmImprimerBL.CmbModeleEti_Click", Report, {}, [&] {
        if (LstProduit->count() > 0 && LstProduit->currentRow() >= 0) showLine();
    });
}

// The pointer to member names the id to write, so the three Change handlers share one set of
// bounds checks.
void FrmImprimerBL::changeLine(CtlListe* control, qint32 Documents::LigneEtiquette::*field) {
    // The choice belongs to the line current when it is made.
    const int k = LstProduit->currentRow();
    // With no current row, k is -1 and the choice is dropped, as happens with the defaults that
    // Form_Load sets.
    if (LstProduit->count() > 0 && k >= 0 && k < m_Lignes.size()) m_Lignes[k].*field = KorvaneFunctions::CLng(control->GetID());
}

void FrmImprimerBL::CmbFabricant_Change() {
    Trap("FrmImprimerBL.CmbFabricant_Change", Report, {},
         [&] { changeLine(CmbFabricant, &Documents::LigneEtiquette::idfabricant); });
}

void FrmImprimerBL::CmbComplement_Change() {
    Trap("FrmImprimerBL.CmbComplement_Change", Report, {},
         [&] { changeLine(CmbComplement, &Documents::LigneEtiquette::idcomplement); });
}

void FrmImprimerBL::CmbModeEmploi_Change() {
    Trap("FrmImprimerBL.CmbModeEmploi_Change", Report, {},
         [&] { changeLine(CmbModeEmploi, &Documents::LigneEtiquette::idmodeemploi); });
}

// Loads the note, stays in the modal loop until the user is done, then unloads the form. The form
// is unloaded for an unknown note too, so a caller should not go on using it after the call.
void FrmImprimerBL::ChargerBL(int idbl) {
    const bool found = Trap("FrmImprimerBL.ChargerBL", Propagate, {idbl}, [&] {
        // Taken before the note is read for display: a change made between the two readings is
        // then refused on OK. The other way round, the dialog could show old values beside a newer
        // decision.
        m_decided = Documents::DecisionBL(idbl);
        KorvaneData::RecordSet bl = KorvaneData::OpenReq(QStringLiteral("SELECT * FROM bl WHERE idbl = ?;"), {idbl});
        if (bl.Eof()) {
            KorvaneFunctions::DoBeep();
            KorvaneData::CloseRs(bl);
            return false;
        }
        // BtnOK_Click reads the note's number back from this field, so it holds the bare number
        // and nothing else.
        TxtNoInt->setText(QString::number(KorvaneFunctions::CLng(bl.Field(QStringLiteral("idbl")))));
        DtpDateHeure->setDateTime(KorvaneData::StrToDate(bl.Field(QStringLiteral("dateheurebl"))));
        // A model name the combo does not list leaves the default selected, and OK then writes
        // that default into the note.
        selectText(CmbModele, KorvaneData::ValueText(bl.Field(QStringLiteral("fichierbl"))));
        selectText(CmbModeleEti, KorvaneData::ValueText(bl.Field(QStringLiteral("fichiereti"))));
        const Clients::InfosClient client =
            Clients::GetInfosIDClient(KorvaneFunctions::CLng(bl.Field(QStringLiteral("idclient"))));
        TxtClient->setText(client.nomclient + QStringLiteral(", ") + client.commune + QStringLiteral(" [") + client.noclient +
                           QStringLiteral("]"));
        // The field takes the width of the whole name, town and number (the
        // dialog grows with it) up to what a small screen leaves; a longer one
        // shows its start, and its tool tip the whole.
        const QMargins m = TxtClient->textMargins();
        const int whole = TxtClient->fontMetrics().horizontalAdvance(TxtClient->text()) + m.left() + m.right() + 16;
        // A text needing 240 pixels gets 300, one needing 520 gets 520, and one needing 1100 stops
        // at 900.
        TxtClient->setMinimumWidth(std::clamp(whole, 300, 900));
        TxtClient->setCursorPosition(0);
        TxtClient->setToolTip(TxtClient->text());
        // Filled before the list widget, whose rows are indexes into it: row k of LstProduit has
        // to stay m_Lignes[k] for editing and printing.
        m_Lignes = Documents::ChargerLignesEtiquettes(KorvaneFunctions::CLng(bl.Field(QStringLiteral("idplanning"))),
                                                            KorvaneFunctions::CLng(bl.Field(QStringLiteral("idclient"))));
        LstProduit->clear();
        for (const Documents::LigneEtiquette& ligne : m_Lignes) LstProduit->addItem(ligne.nom);
        for (int k = 0; k < LstProduit->count(); ++k) LstProduit->item(k)->setSelected(true);
        // No line to label, or none made at the mill: the labels cannot be asked for.
        if (m_Lignes.isEmpty()) {
            // Unticking matters beyond the display: BtnOK_Click looks at this box alone to decide
            // on labels. The direct call covers a box that was already off and so fires no signal.
            ChkEtiquettes->setChecked(false);
            ChkEtiquettes_Click();
            ChkEtiquettes->setEnabled(false);
        } else {
            // NoUpdate moves the current row without touching the selection, so the lines ticked
            // above stay ticked.
            LstProduit->setCurrentRow(0, QItemSelectionModel::NoUpdate);
            // LstProduit_Click shows nothing while no label model is selected; this call fills the
            // three lists in that case too.
            CmbModeleEti_Click();
        }
        KorvaneData::CloseRs(bl);
        // Lets a ModeImpression of "A" set beforehand open the dialog with the preview ticked; OK
        // then sets the mode from the box.
        if (ModeImpression == QLatin1String("A")) ChkApercu->setChecked(true);
        return true;
    });
    if (!found) {
        // A number typed for a note that does not exist: the user is told, not only beeped at.
        KorvaneFunctions::MsgBox(QStringLiteral("Il n'existe aucun bon de livraison n° %1.").arg(idbl), KorvaneFunctions::MsgIcon::Information,
                                 KorvaneFunctions::MsgButtons::OK, QStringLiteral("Bon de livraison"));
        KorvaneMain::CommandRegistry::unloadForm(this);
        return;
    }
    // A preview brings the dialog back with the user's choices.
    do {
        // Cleared before each showing and set again as the last act of BtnOK_Click, so Annuler or
        // a failed print ends the loop.
        m_ShowAgain = false;
        KorvaneFunctions::ShowModal(*this);
    } while (m_ShowAgain);
    KorvaneMain::CommandRegistry::unloadForm(this);
}

// Saves first, then prints the notes, then the labels. A failure at one step is reported and skips
// those after it, including the return to the dialog.
void FrmImprimerBL::BtnOK_Click() {
    Trap("FrmImprimerBL.BtnOK_Click", Report, {}, [&] {
        ModeImpression = ChkApercu->isChecked() ? QStringLiteral("A") : QStringLiteral("P");
        hide();
        // Lets the window disappear from the screen before the saving and printing keep the
        // program busy.
        QCoreApplication::processEvents();
        const qint32 idbl = KorvaneFunctions::CLng(TxtNoInt->text());
        const QString modele = CmbModele->currentText();
        // Throws when the note was deleted or changed elsewhere, so nothing is printed from
        // outdated data. The new decision replaces the old one for a further OK after a preview.
        m_decided = Documents::EnregistrerBL(idbl, DtpDateHeure->dateTime(), modele, CmbModeleEti->currentText(), m_decided);
        // The values follow the field order of CopiesBL, not the order of the boxes on screen; as
        // they are all booleans, a swap would compile and print the wrong copies.
        const Documents::CopiesBL copies{ChkFabricant->isChecked(), ChkNegoce->isChecked(), ChkClient->isChecked(),
                                               ChkClientProduit->isChecked(), ChkFabricantBis->isChecked()};
        QList<qint32> lignes;
        // Takes the lines in m_Lignes whatever their tick: the selection in LstProduit applies to
        // the labels only.
        if (copies.clientProduit)
            for (const Documents::LigneEtiquette& ligne : m_Lignes) lignes << ligne.reference;
        for (const Documents::RunBL& run : Documents::RunsBL(copies, ModeImpression))
            Documents::IntImprimerBonLivraison(idbl, modele, run.mode, run.masque, lignes, 0, run.docKey);
        if (ChkEtiquettes->isChecked()) {
            QList<bool> choisies;
            // One entry per row, in list order, which keeps choisies parallel to m_Lignes as
            // ImprimerEtiquettesBL needs.
            for (int k = 0; k < LstProduit->count(); ++k) choisies << LstProduit->item(k)->isSelected();
            Documents::ImprimerEtiquettesBL(m_Lignes, choisies, ModeImpression, CmbModeleEti->currentText());
        }
        // Reached only when the steps above went through; after a preview it makes ChargerBL show
        // the dialog again with the choices still in place.
        m_ShowAgain = ChkApercu->isChecked();
    });
}

// Closes without saving the note; m_ShowAgain is still false, so ChargerBL leaves its loop.
void FrmImprimerBL::BtnAnnuler_Click() { reject(); }

namespace Documents {

// Registers factories and targets and creates no window itself: each form is built when its
// factory is called.
void InstallDocumentWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmImprimerBL"), [] { return new FrmImprimerBL; });
    InstallManufacturingSheet();
    InstallRoundSheet();
    InstallDeliveryNoteList();
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmModeleEtiquette"), [] { return new FrmModeleEtiquette; });
}

}  // namespace Documents
