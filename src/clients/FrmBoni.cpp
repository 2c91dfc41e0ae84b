/*
 * Adds the boni fields, raw material, date and quantities, to the account window it inherits from
 * FrmCompte. The constructor places the widgets and ends with Form_Load, which fills the list and
 * sets the starting state. Loading copies a stored boni into the fields, and saving gathers them
 * into a SaisieBoni for Clients::EnregistrerBoni; m_nouveau decides whether that is a new boni or
 * an existing one.
 */
#include "clients/FrmBoni.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "data/AppData.h"
#include "shell/CtlDate.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmBoni::FrmBoni(QWidget* parent)
    : FrmCompte({QStringLiteral("FrmBoni"), QStringLiteral("boni"), QStringLiteral("boni_client"), QStringLiteral("idboni"),
                 QStringLiteral("Opération boni"), QStringLiteral("Entrez le numéro de boni :"), QStringLiteral("Modification de boni"),
                 QStringLiteral("Boni"), QStringLiteral("Boni enregistré !")},
                parent) {
    setObjectName(QStringLiteral("FrmBoni"));
    setWindowTitle(QStringLiteral("Boni client"));
    CmbMP = KorvaneMain::Named(new QComboBox(this), "CmbMP");
    CmbMP->setEditable(true);
    // Typed text is accepted as a material, but NoInsert keeps it from being added to the list.
    CmbMP->setInsertPolicy(QComboBox::NoInsert);
    // The picker keeps the time it was given: an update stores it to the minute.
    DtpDate = KorvaneMain::Named(new KorvaneMain::CtlDate(this), "DtpDate");
    DtpDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DtpDate->setCalendarPopup(true);

    // Puts a "kg" label beside a field; the stretch of 1 gives the field all the spare width.
    auto unite = [this](QWidget* champ) {
        auto* h = new QHBoxLayout;
        h->addWidget(champ, 1);
        h->addWidget(new QLabel(QStringLiteral("kg"), this));
        return h;
    };
    auto* champs = new QFormLayout;
    champs->addRow(QStringLiteral("Matière première :"), CmbMP);
    champs->addRow(QStringLiteral("Date :"), DtpDate);
    champs->addRow(QStringLiteral("Quantité :"), unite(TxtQuantite));
    champs->addRow(QStringLiteral("Quantité restante :"), unite(TxtQuantiteRestante));
    assembler(champs);
    m_taille = QSize{480, 480};
    // Must stay last: it uses CmbMP and DtpDate, which have to exist by then.
    Form_Load();
}

void FrmBoni::Form_Load() {
    Trap("FrmBoni.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        ShellDb::FillCombo(CmbMP, KorvaneData::GetMPList(false, 0));
        // Filling a combo box can select its first entry; -1 leaves no material chosen until the
        // user picks one.
        CmbMP->setCurrentIndex(-1);
        KorvaneMain::DisableField(TxtQuantiteRestante);
        DtpDate->setDateTime(KorvaneFunctions::SysClock().now());
        DesactiverOp();
    });
}

QWidget* FrmBoni::suivant() const {
    return CmbMP;
}

bool FrmBoni::charger(qint32 id) {
    const std::optional<Clients::BoniStocke> b = Clients::LireBoni(id);
    // Leaves before any field or m_nouveau changes, so a number that is not found keeps the window
    // as it was.
    if (!b) return false;
    // From here on a save carries the identifier shown in the window instead of 0.
    m_nouveau = false;
    TxtNoInt->setText(QString::number(id));
    TxtNoClient->setText(b->noclient);
    CmbMP->setCurrentText(b->nommp);
    DtpDate->setDateTime(b->date);
    TxtQuantite->setText(QString::number(b->quantiteboni));
    return true;
}

std::optional<Clients::ErreurChamp> FrmBoni::enregistrer() {
    Clients::SaisieBoni s;
    // 0 marks a boni not yet stored; otherwise the identifier is the one on display.
    s.idboni = m_nouveau ? 0 : noInt();
    s.noclient = TxtNoClient->text();
    s.mp = CmbMP->currentText();
    // Passed on as typed, with no check here; an error comes back as an ErreurChamp for the
    // caller.
    s.quantite = TxtQuantite->text();
    s.date = DtpDate->dateTime();
    return Clients::EnregistrerBoni(s);
}

void FrmBoni::effacerChamps() {
    // The box is editable, so both the selection and the typed text have to be emptied.
    CmbMP->setCurrentIndex(-1);
    CmbMP->setCurrentText(QString());
    DtpDate->setDateTime(KorvaneFunctions::SysClock().now());
}

QString FrmBoni::detail() const {
    return CmbMP->currentText();
}
