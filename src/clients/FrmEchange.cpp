/*
 * Adds the exchange's fields to the shared account window: raw material, price, grain measurements
 * and two stock options. The base class calls charger, enregistrer and effacerChamps to load, save
 * and clear them. What sets this window apart is the net weight button, which works out the
 * quantity from the gross weight and the measurements and puts it in the base's TxtQuantite, where
 * it can still be edited. The measurements travel as text in both directions, and after a
 * successful save they are shown again from the saved entry.
 */
#include "clients/FrmEchange.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "shell/CtlDate.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

// Form_Load must stay last: it fills and disables controls created above. The texts given to
// FrmCompte follow the field order of Textes.
FrmEchange::FrmEchange(QWidget* parent)
    : FrmCompte({QStringLiteral("FrmEchange"), QStringLiteral("echange"), QStringLiteral("echange_client"), QStringLiteral("idechange"),
                 QStringLiteral("Opération échange"), QStringLiteral("Entrez le numéro d'échange :"),
                 QStringLiteral("Modification d'échange"), QStringLiteral("Echange"), QStringLiteral("Echange enregistré !")},
                parent) {
    setObjectName(QStringLiteral("FrmEchange"));
    setWindowTitle(QStringLiteral("Echange client"));
    CmbMP = KorvaneMain::Named(new QComboBox(this), "CmbMP");
    CmbMP->setEditable(true);
    // A name that was merely typed stays out of the list; if Enter added it, FindInList could no
    // longer tell it from a listed material.
    CmbMP->setInsertPolicy(QComboBox::NoInsert);
    DtpDate = KorvaneMain::Named(new KorvaneMain::CtlDate(this, KorvaneMain::CtlDate::DateOnly), "DtpDate");
    DtpDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DtpDate->setCalendarPopup(true);
    TxtPrix = KorvaneMain::Named(new QLineEdit(this), "TxtPrix");
    TxtPoidsBrut = KorvaneMain::Named(new QLineEdit(this), "TxtPoidsBrut");
    TxtHumidite = KorvaneMain::Named(new QLineEdit(this), "TxtHumidite");
    TxtImpurete = KorvaneMain::Named(new QLineEdit(this), "TxtImpurete");
    TxtPS = KorvaneMain::Named(new QLineEdit(this), "TxtPS");
    ShellDb::LimitFields(this, {{"TxtPrix", "echange_client", "prixechange"}});
    ChkVirtuel = KorvaneMain::Named(new QCheckBox(QStringLiteral("Stock virtuel"), this), "ChkVirtuel");
    ChkDecouvert = KorvaneMain::Named(new QCheckBox(QStringLiteral("Négatif autorisé"), this), "ChkDecouvert");
    BtnCalcPoidsNet = KorvaneMain::Named(new QPushButton(QStringLiteral("Poids net :"), this), "BtnCalcPoidsNet");
    BtnCalcPoidsNet->setAutoDefault(false);

    // Puts a unit after a field. The label belongs to the window, and the layout gets its owner
    // when the row is added.
    auto unite = [this](QWidget* champ, const QString& u) {
        auto* h = new QHBoxLayout;
        h->addWidget(champ, 1);
        h->addWidget(new QLabel(u, this));
        return h;
    };
    auto* champs = new QFormLayout;
    champs->addRow(QStringLiteral("Matière première :"), CmbMP);
    champs->addRow(QStringLiteral("Date :"), DtpDate);
    champs->addRow(QStringLiteral("Prix :"), unite(TxtPrix, QStringLiteral("€/t")));
    champs->addRow(QStringLiteral("Poids brut :"), unite(TxtPoidsBrut, QStringLiteral("kg")));
    champs->addRow(QStringLiteral("Humidité :"), unite(TxtHumidite, QStringLiteral("%")));
    champs->addRow(QStringLiteral("Impureté :"), unite(TxtImpurete, QStringLiteral("%")));
    champs->addRow(QStringLiteral("Poids spécifique :"), TxtPS);
    // The button stands where the row's label would be, so the weight it works out appears right
    // beside it.
    champs->addRow(BtnCalcPoidsNet, unite(TxtQuantite, QStringLiteral("kg")));
    champs->addRow(QStringLiteral("Quantité restante :"), unite(TxtQuantiteRestante, QStringLiteral("kg")));
    auto* cases = new QHBoxLayout;
    cases->addWidget(ChkVirtuel);
    cases->addWidget(ChkDecouvert);
    cases->addStretch();
    champs->addRow(cases);
    assembler(champs);
    m_taille = QSize{500, 660};
    connect(BtnCalcPoidsNet, &QPushButton::clicked, this, &FrmEchange::BtnCalcPoidsNet_Click);
    Form_Load();
}

void FrmEchange::Form_Load() {
    Trap("FrmEchange.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        ShellDb::FillCombo(CmbMP, Clients::MPEchangeables());
        // Undoes Qt's automatic choice of the first item, so that the clerk has to pick the
        // material.
        CmbMP->setCurrentIndex(-1);
        KorvaneMain::DisableField(TxtQuantiteRestante);
        DtpDate->setDate(KorvaneFunctions::SysClock().today());
        ChkVirtuel->setChecked(false);
        ChkDecouvert->setChecked(false);
        TxtImpurete->clear();
        DesactiverOp();
    });
}

// The quantity is cleared before the calculation, so after an error it stays empty rather than
// showing a weight that no longer matches the measurements. The impurity is not an input here: it
// is replaced when the result brings one and otherwise left alone.
void FrmEchange::BtnCalcPoidsNet_Click() {
    Trap("FrmEchange.BtnCalcPoidsNet_Click", Report, {}, [&] {
        TxtQuantite->clear();
        const Clients::PoidsNet r =
            Clients::CalculerPoidsNet(TxtPoidsBrut->text(), CmbMP->currentText(), KorvaneMain::FindInList(CmbMP),
                                             TxtHumidite->text(), TxtPS->text());
        if (r.erreur) return montrer(*r.erreur);
        if (r.impurete) TxtImpurete->setText(KorvaneFunctions::CStr(*r.impurete));
        // This setText fires TxtQuantite_Change, so on a loaded account the remainder follows the
        // new net weight.
        TxtQuantite->setText(QString::number(r.net));
    });
}

QWidget* FrmEchange::suivant() const {
    return CmbMP;
}

// Returns false before touching any field when there is no such exchange, so the window keeps what
// it showed.
bool FrmEchange::charger(qint32 id) {
    const std::optional<Clients::EchangeStocke> e = Clients::LireEchange(id);
    if (!e) return false;
    // This flag and the number must be in place before TxtQuantite is set further down, as
    // TxtQuantite_Change uses them to find the right operations.
    m_nouveau = false;
    TxtNoInt->setText(QString::number(id));
    TxtNoClient->setText(e->noclient);
    CmbMP->setCurrentText(e->nommp);
    TxtPrix->setText(KorvaneFunctions::Decimales(e->prixechange));
    TxtPoidsBrut->setText(e->poidsbrut);
    TxtPS->setText(e->ps);
    TxtHumidite->setText(e->humidite);
    TxtImpurete->setText(e->impurete);
    DtpDate->setDate(e->date.date());
    ChkVirtuel->setChecked(e->virtuel);
    ChkDecouvert->setChecked(e->decouvert);
    TxtQuantite->setText(QString::number(e->quantiteechange));
    return true;
}

std::optional<Clients::ErreurChamp> FrmEchange::enregistrer() {
    Clients::SaisieEchange s;
    // A new exchange sends 0, because the number on screen is only a forecast; a loaded one sends
    // its own key.
    s.idechange = m_nouveau ? 0 : noInt();
    s.noclient = TxtNoClient->text();
    s.mp = CmbMP->currentText();
    // Sent along with the name, so the save can tell a material from the list from free text.
    s.mpDansListe = KorvaneMain::FindInList(CmbMP);
    s.prix = TxtPrix->text();
    s.poidsbrut = TxtPoidsBrut->text();
    s.humidite = TxtHumidite->text();
    s.impurete = TxtImpurete->text();
    s.ps = TxtPS->text();
    s.quantite = TxtQuantite->text();
    s.virtuel = ChkVirtuel->isChecked();
    s.decouvert = ChkDecouvert->isChecked();
    // The time is set to midnight, so only the day chosen is stored and not the time of saving.
    s.date = QDateTime(DtpDate->date(), QTime(0, 0));
    const std::optional<Clients::ErreurChamp> e = Clients::EnregistrerEchange(s);
    // On success the four measurements are shown as s holds them after the call. On an error the
    // fields keep exactly what was typed, ready for correction. BtnOK_Click empties them right
    // afterwards, so this matters to callers that use Enreg alone.
    if (!e) {
        TxtPoidsBrut->setText(s.poidsbrut);
        TxtPS->setText(s.ps);
        TxtHumidite->setText(s.humidite);
        TxtImpurete->setText(s.impurete);
    }
    return e;
}

// Clears this window's own fields only; BtnEffacer_Click has already emptied the client number,
// quantity and remainder.
void FrmEchange::effacerChamps() {
    CmbMP->setCurrentIndex(-1);
    // The text is emptied as well as the row, because enregistrer and detail read the text.
    CmbMP->setCurrentText(QString());
    for (QLineEdit* t : {TxtPrix, TxtPoidsBrut, TxtPS, TxtHumidite, TxtImpurete}) t->clear();
    DtpDate->setDate(KorvaneFunctions::SysClock().today());
    ChkVirtuel->setChecked(false);
    ChkDecouvert->setChecked(false);
}

// The raw material as it stands in the edit line, whether picked or typed.
QString FrmEchange::detail() const {
    return CmbMP->currentText();
}
