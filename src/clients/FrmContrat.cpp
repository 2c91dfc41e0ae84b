/*
 * Adds the contract's own fields to the shared account window and carries them between the
 * controls and LireContrat and EnregistrerContrat. The constructor passes its texts to FrmCompte,
 * creates the fields, has assembler lay them out and ends with Form_Load for the starting values.
 * From then on the base class is in charge: Modif calls charger, Enreg calls enregistrer and
 * BtnEffacer_Click calls effacerChamps. Entries are handed over as typed, and a refused one comes
 * back as an ErreurChamp for the base to show.
 */
#include "clients/FrmContrat.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "shell/CtlDate.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// The display format is fixed, so the day comes first whatever the regional settings of the
// system.
KorvaneMain::CtlDate* datePicker(QWidget* parent, const char* name) {
    auto* d = KorvaneMain::Named(new KorvaneMain::CtlDate(parent, KorvaneMain::CtlDate::DateOnly), name);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// The label takes the field's parent, so the field must already have one. The returned layout has
// no owner until the caller adds it to a form.
QHBoxLayout* withUnit(QWidget* champ, const QString& unite) {
    auto* h = new QHBoxLayout;
    h->addWidget(champ, 1);
    h->addWidget(new QLabel(unite, champ->parentWidget()));
    return h;
}

}  // namespace

// The texts fill Textes by position: window, prefix, table, key, and so on. All are strings, so
// two swapped ones would still compile and show up only at run time.
FrmContrat::FrmContrat(QWidget* parent)
    : FrmCompte({QStringLiteral("FrmContrat"), QStringLiteral("contrat"), QStringLiteral("contrat_client"), QStringLiteral("idcontrat"),
                 QStringLiteral("Opération contrat"), QStringLiteral("Entrez le numéro de contrat :"),
                 QStringLiteral("Modification de contrat"), QStringLiteral("Contrat"), QStringLiteral("Contrat enregistré !")},
                parent) {
    setObjectName(QStringLiteral("FrmContrat"));
    setWindowTitle(QStringLiteral("Contrat client"));
    TxtNoContrat = KorvaneMain::Named(new QLineEdit(this), "TxtNoContrat");
    TxtNoContrat->setMaxLength(20);
    CmbFormule = KorvaneMain::Named(new QComboBox(this), "CmbFormule");
    CmbFormule->setEditable(true);
    // A formula that is typed stays in the edit line and is not added to the list on Enter.
    CmbFormule->setInsertPolicy(QComboBox::NoInsert);
    TxtPrix = KorvaneMain::Named(new QLineEdit(this), "TxtPrix");
    TxtPrix->setMaxLength(10);
    TxtTonnage = KorvaneMain::Named(new QLineEdit(this), "TxtTonnage");
    TxtTonnage->setMaxLength(10);
    DtpDate = datePicker(this, "DtpDate");
    DtpDebut = datePicker(this, "DtpDebut");
    DtpFin = datePicker(this, "DtpFin");
    TxtCommentaire = KorvaneMain::Named(new QPlainTextEdit(this), "TxtCommentaire");
    // Tab moves on to the next control instead of putting a tab in the comment.
    TxtCommentaire->setTabChangesFocus(true);
    TxtCommentaire->setMaximumHeight(60);

    auto* champs = new QFormLayout;
    champs->addRow(QStringLiteral("N° de contrat :"), TxtNoContrat);
    champs->addRow(QStringLiteral("Formule :"), CmbFormule);
    champs->addRow(QStringLiteral("Quantité :"), withUnit(TxtQuantite, QStringLiteral("kg")));
    champs->addRow(QStringLiteral("Quantité restante :"), withUnit(TxtQuantiteRestante, QStringLiteral("kg")));
    champs->addRow(QStringLiteral("Prix :"), withUnit(TxtPrix, QStringLiteral("€")));
    champs->addRow(QStringLiteral("Qté de livraison :"), withUnit(TxtTonnage, QStringLiteral("kg")));
    champs->addRow(QStringLiteral("Date du contrat :"), DtpDate);
    champs->addRow(QStringLiteral("Date de début :"), DtpDebut);
    champs->addRow(QStringLiteral("Date de fin :"), DtpFin);
    champs->addRow(QStringLiteral("Commentaire :"), TxtCommentaire);
    assembler(champs);
    m_taille = QSize{520, 640};
    // Each entry ties a control to a table column by name, so the controls must exist by now, and
    // a renamed control or column has to be changed here too.
    ShellDb::LimitFields(this, {{"TxtNoContrat", "contrat_client", "nocontrat"},
                                    {"TxtPrix", "contrat_client", "prixcontrat"},
                                    {"TxtCommentaire", "contrat_client", "commentairecontrat"}});
    Form_Load();
}

void FrmContrat::Form_Load() {
    Trap("FrmContrat.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        ShellDb::FillCombo(CmbFormule, KorvaneData::GetFormuleList(false, false));
        // Qt selects the first item added to an empty combo box; without this a new contract would
        // open with a formula nobody chose.
        CmbFormule->setCurrentIndex(-1);
        // The remainder is worked out by the base class, not typed.
        KorvaneMain::DisableField(TxtQuantiteRestante);
        for (KorvaneMain::CtlDate* d : {DtpDate, DtpDebut, DtpFin}) d->setDate(KorvaneFunctions::SysClock().today());
        DesactiverOp();
    });
}

QWidget* FrmContrat::suivant() const {
    return TxtNoContrat;
}

// m_nouveau and TxtNoInt are set before TxtQuantite because its setText fires TxtQuantite_Change,
// which reads both. Going from contract 7 to contract 9 with the number set last, the remainder
// would first be worked out from the operations of 7. With no stored contract it returns before
// touching a field.
bool FrmContrat::charger(qint32 id) {
    const std::optional<Clients::ContratStocke> c = Clients::LireContrat(id);
    if (!c) return false;
    m_nouveau = false;
    TxtNoInt->setText(QString::number(id));
    TxtNoContrat->setText(c->nocontrat);
    TxtNoClient->setText(c->noclient);
    CmbFormule->setCurrentText(c->nomformule);
    TxtPrix->setText(KorvaneFunctions::Decimales(c->prixcontrat));
    TxtTonnage->setText(QString::number(c->tonnage));
    DtpDebut->setDate(c->debut.date());
    DtpFin->setDate(c->fin.date());
    DtpDate->setDate(c->date.date());
    TxtQuantite->setText(QString::number(c->quantitecontrat));
    TxtCommentaire->setPlainText(c->commentaire);
    return true;
}

std::optional<Clients::ErreurChamp> FrmContrat::enregistrer() {
    Clients::SaisieContrat s;
    // TxtNoInt shows only a forecast for a new contract, so 0 is sent instead of that number; a
    // loaded one sends its key and is updated.
    s.idcontrat = m_nouveau ? 0 : noInt();
    s.noclient = TxtNoClient->text();
    s.nocontrat = TxtNoContrat->text();
    s.formule = CmbFormule->currentText();
    s.quantite = TxtQuantite->text();
    s.prix = TxtPrix->text();
    s.tonnage = TxtTonnage->text();
    s.date = DtpDate->dateTime();
    s.debut = DtpDebut->dateTime();
    s.fin = DtpFin->dateTime();
    s.commentaire = TxtCommentaire->toPlainText();
    return Clients::EnregistrerContrat(s);
}

void FrmContrat::effacerChamps() {
    TxtNoContrat->clear();
    // Both the row and the text are reset, since enregistrer and detail read the text and not the
    // row.
    CmbFormule->setCurrentIndex(-1);
    CmbFormule->setCurrentText(QString());
    TxtTonnage->clear();
    TxtPrix->clear();
    TxtCommentaire->clear();
    for (KorvaneMain::CtlDate* d : {DtpDate, DtpDebut, DtpFin}) d->setDate(KorvaneFunctions::SysClock().today());
}

// Appears in brackets after the label when the base saves the window's state; an empty formula
// leaves the label alone.
QString FrmContrat::detail() const {
    return CmbFormule->currentText();
}
