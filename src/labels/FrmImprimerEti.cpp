/*
 * Drives one label-printing window: a subject is chosen, its record proposes the label's texts,
 * and OK sends the labels out one by one. A radio button enables one of the four subject fields;
 * leaving that field, or picking from its list, looks up a proposal that propose() copies into the
 * widgets. Packaging and model together give the number of labels, which the text box and the
 * scroll bar share. The widgets hold all the state, so BtnOK_Click reads and checks them again
 * before it prints. Construction order matters, because Form_Load relies on signals that are
 * already connected.
 */
#include "labels/FrmImprimerEti.h"

#include "labels/LabelProposals.h"
#include "shell/CtlDate.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "documents/FeedLabelPrinting.h"
#include "manufacturing/OrderLineComposition.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>
#include <limits>
#include <optional>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Upper end of the scroll bar only; a larger number typed in the box leaves the bar where it is,
// and BtnOK_Click applies its own limit.
constexpr int MaxCopies = 100;

// A whole number of at most `max`, blanks around allowed; anything else
// (decimals, a sign, letters, too large) is none.
std::optional<qint32> positiveInteger(const QString& text, qint64 max) {
    // Ten digits are enough for the largest qint32 (2147483647) and can never overflow the qint64
    // used below, so the range test always works on a true value.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString t = text.trimmed();
    // Zero passes, as do leading zeros: " 007 " gives 7. Callers that need at least one test for
    // it themselves.
    if (!digits.match(t).hasMatch()) return std::nullopt;
    const qint64 v = t.toLongLong();
    if (v > max) return std::nullopt;
    // The narrowing is exact only while callers pass a max that fits a qint32, as all in this
    // window do.
    return qint32(v);
}

QLabel* label(const QString& text, QWidget* parent, const char* name, QWidget* buddy) {
    auto* l = KorvaneMain::Named(new QLabel(text, parent), name);
    l->setBuddy(buddy);
    return l;
}

// The user may type a name as well as pick one. NoInsert keeps typed text out of the list on
// Enter, so the list holds only what was filled in; the lookups read currentText() and so see both
// cases.
void editable(QComboBox* combo) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(220);
}

}  // namespace

// Builds the widgets, lays them out, connects them, and only then calls Form_Load, whose filling
// of the lists must reach the connected slots. Closing the window deletes it, so no pointer to it
// may be kept past that.
FrmImprimerEti::FrmImprimerEti(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmImprimerEti"));
    setWindowTitle(QStringLiteral("Impression d'étiquettes"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* sujet = KorvaneMain::Named(new QGroupBox(this), "FrameSujet");
    OptFab = KorvaneMain::Named(new QRadioButton(QStringLiteral("Fabrication"), sujet), "OptFab");
    TxtNoFab = KorvaneMain::Named(new QLineEdit(sujet), "TxtNoFab");
    OptProduit = KorvaneMain::Named(new QRadioButton(QStringLiteral("Produit commandé :"), sujet), "OptProduit");
    TxtNoProduit = KorvaneMain::Named(new QLineEdit(sujet), "TxtNoProduit");
    OptFormule = KorvaneMain::Named(new QRadioButton(QStringLiteral("Formule :"), sujet), "OptFormule");
    CmbFormule = KorvaneMain::Named(new QComboBox(sujet), "CmbFormule");
    OptMP = KorvaneMain::Named(new QRadioButton(QStringLiteral("Matière première :"), sujet), "OptMP");
    CmbMP = KorvaneMain::Named(new QComboBox(sujet), "CmbMP");
    editable(CmbFormule);
    editable(CmbMP);

    auto* etiquette = KorvaneMain::Named(new QGroupBox(this), "FrameEtiquette");
    TxtNom = KorvaneMain::Named(new QLineEdit(etiquette), "TxtNom");
    TxtNom->setMinimumWidth(300);
    CmbCond = KorvaneMain::Named(new QComboBox(etiquette), "CmbCond");
    CmbModeleEti = KorvaneMain::Named(new QComboBox(etiquette), "CmbModeleEti");
    TxtCopies = KorvaneMain::Named(new QLineEdit(QStringLiteral("1"), etiquette), "TxtCopies");
    TxtCopies->setMaximumWidth(60);
    VScrollQuantite = KorvaneMain::Named(new QScrollBar(Qt::Vertical, etiquette), "VScrollQuantite");
    // Setting the range also lifts the bar's value from 0 to 1, which agrees with the "1" the text
    // box starts with.
    VScrollQuantite->setRange(1, MaxCopies);
    // The upper arrow adds one.
    VScrollQuantite->setInvertedAppearance(true);
    // Held to the height of the text box, the bar shows little more than its two arrows and works
    // like a spin button beside the number.
    VScrollQuantite->setFixedHeight(TxtCopies->sizeHint().height());
    TxtNoLot = KorvaneMain::Named(new QLineEdit(etiquette), "TxtNoLot");
    TxtPoids = KorvaneMain::Named(new QLineEdit(etiquette), "TxtPoids");
    TxtPoids->setMaximumWidth(100);
    LblKg = KorvaneMain::Named(new QLabel(QStringLiteral("kg"), etiquette), "LblKg");
    DtpDate = KorvaneMain::Named(new KorvaneMain::CtlDate(etiquette, KorvaneMain::CtlDate::DateOnly), "DtpDate");
    DtpDate->setLocale(QLocale(QLocale::French, QLocale::France));
    DtpDate->setDisplayFormat(QStringLiteral("dd MMMM yyyy"));
    DtpDate->setCalendarPopup(true);
    CmbComplement = KorvaneMain::Named(new CtlListe(etiquette), "CmbComplement");
    CmbModeEmploi = KorvaneMain::Named(new CtlListe(etiquette), "CmbModeEmploi");
    CmbFabricant = KorvaneMain::Named(new CtlListe(etiquette), "CmbFabricant");

    ChkApercu = KorvaneMain::Named(new QCheckBox(QStringLiteral("&Aperçu"), this), "ChkApercu");
    ChkEANA4 = KorvaneMain::Named(new QCheckBox(QStringLiteral("+ EAN A4"), this), "ChkEANA4");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");

    auto* s = new QGridLayout(sujet);
    s->addWidget(OptFab, 0, 0);
    s->addWidget(TxtNoFab, 0, 1);
    s->addWidget(OptProduit, 1, 0);
    s->addWidget(TxtNoProduit, 1, 1);
    s->addWidget(OptFormule, 2, 0);
    s->addWidget(CmbFormule, 2, 1);
    s->addWidget(OptMP, 3, 0);
    s->addWidget(CmbMP, 3, 1);

    auto* e = new QGridLayout(etiquette);
    int row = 0;
    e->addWidget(label(QStringLiteral("Nom :"), etiquette, "LblNom", TxtNom), row, 0);
    e->addWidget(TxtNom, row++, 1, 1, 3);
    e->addWidget(label(QStringLiteral("Conditionnement :"), etiquette, "LblCond", CmbCond), row, 0);
    e->addWidget(CmbCond, row, 1);
    e->addWidget(label(QStringLiteral("Modèle :"), etiquette, "LblModeleEti", CmbModeleEti), row, 2);
    e->addWidget(CmbModeleEti, row++, 3);
    auto* copies = new QHBoxLayout;
    copies->setSpacing(0);
    copies->addWidget(TxtCopies);
    copies->addWidget(VScrollQuantite);
    copies->addStretch();
    e->addWidget(label(QStringLiteral("Nb étiquettes :"), etiquette, "LblCopies", TxtCopies), row, 0);
    e->addLayout(copies, row, 1);
    e->addWidget(label(QStringLiteral("N° de lot :"), etiquette, "LblNoLot", TxtNoLot), row, 2);
    e->addWidget(TxtNoLot, row++, 3);
    auto* poids = new QHBoxLayout;
    poids->addWidget(TxtPoids);
    poids->addWidget(LblKg);
    poids->addStretch();
    e->addWidget(label(QStringLiteral("Poids :"), etiquette, "LblPoids", TxtPoids), row, 0);
    e->addLayout(poids, row, 1);
    e->addWidget(label(QStringLiteral("Date péremption :"), etiquette, "LblDate", DtpDate), row, 2);
    e->addWidget(DtpDate, row++, 3);
    e->addWidget(label(QStringLiteral("Complément :"), etiquette, "LblComplement", CmbComplement), row, 0);
    e->addWidget(CmbComplement, row++, 1, 1, 3);
    e->addWidget(label(QStringLiteral("Mode d'emploi :"), etiquette, "LblModeEmploi", CmbModeEmploi), row, 0);
    e->addWidget(CmbModeEmploi, row++, 1, 1, 3);
    e->addWidget(label(QStringLiteral("N° fabricant :"), etiquette, "LblEnreg", CmbFabricant), row, 0);
    e->addWidget(CmbFabricant, row++, 1, 1, 3);
    e->setColumnStretch(1, 1);
    e->setColumnStretch(3, 1);

    auto* bas = new QHBoxLayout;
    bas->addWidget(ChkApercu);
    bas->addWidget(ChkEANA4);
    bas->addStretch();
    bas->addWidget(BtnOK);
    bas->addWidget(BtnFermer);
    auto* v = new QVBoxLayout(this);
    v->addWidget(sujet);
    v->addWidget(etiquette);
    v->addLayout(bas);

    // clicked comes only from the user, not from setChecked(), so code that selects a subject
    // itself must also call the matching slot.
    connect(OptFab, &QRadioButton::clicked, this, &FrmImprimerEti::OptFab_Click);
    connect(OptProduit, &QRadioButton::clicked, this, &FrmImprimerEti::OptProduit_Click);
    connect(OptFormule, &QRadioButton::clicked, this, &FrmImprimerEti::OptFormule_Click);
    connect(OptMP, &QRadioButton::clicked, this, &FrmImprimerEti::OptMP_Click);
    // activated comes only from a choice by the user; emptying the selection in Form_Load
    // therefore starts no lookup. Typed names are picked up by the event filter when the field
    // loses focus.
    connect(CmbFormule, &QComboBox::activated, this, &FrmImprimerEti::CmbFormule_LostFocus);
    connect(CmbMP, &QComboBox::activated, this, &FrmImprimerEti::CmbMP_LostFocus);
    // Unlike activated, currentIndexChanged also fires when code changes the index. Form_Load
    // counts on this to set the enabled fields and the number of labels.
    connect(CmbCond, &QComboBox::currentIndexChanged, this, &FrmImprimerEti::CmbCond_Click);
    connect(CmbModeleEti, &QComboBox::currentIndexChanged, this, &FrmImprimerEti::CmbModeleEti_Click);
    connect(VScrollQuantite, &QScrollBar::valueChanged, this, &FrmImprimerEti::VScrollQuantite_Change);
    connect(BtnOK, &QPushButton::clicked, this, &FrmImprimerEti::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmImprimerEti::BtnFermer_Click);
    // Plain widgets have no signal for losing focus that suits all of these, so the window watches
    // their events; a field added here also needs its branch in eventFilter().
    for (QWidget* w : {static_cast<QWidget*>(TxtNoFab), static_cast<QWidget*>(TxtNoProduit), static_cast<QWidget*>(CmbFormule),
                       static_cast<QWidget*>(CmbMP), static_cast<QWidget*>(TxtCopies)})
        w->installEventFilter(this);
    Form_Load();
}

// Sets the starting state: expiry date, formula as subject, packaging, default texts, then the
// name lists and last the models. The models follow the packaging because the number of labels is
// read for both together.
void FrmImprimerEti::Form_Load() {
    Trap("FrmImprimerEti.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        // The proposed expiry date is derived from the current day; a null QTime beside a valid
        // date stands for midnight.
        DtpDate->setDate(Manufacturing::GetDatePeremption(QDateTime(KorvaneFunctions::SysClock().today(), QTime())).date());
        // setChecked() does not emit clicked, so the slot is called by hand to enable the formula
        // field and disable the other three.
        OptFormule->setChecked(true);
        OptFormule_Click();
        // The order is part of the contract: the index itself (0, 1, 2) goes to the lookups and
        // the print arguments. Adding to the empty list selects entry 0 and runs CmbCond_Click,
        // which finds no model yet and leaves the count alone.
        CmbCond->addItems({QStringLiteral("Vrac"), QStringLiteral("Big"), QStringLiteral("Sac")});
        CmbCond->setCurrentIndex(0);
        CmbComplement->SetList(QStringLiteral("complement"), QStringLiteral("idcomplement"), QStringLiteral("titrecomplement"));
        // Record 1 is the starting choice in all three lists, the same id the proposals fall back
        // on when a subject gives none.
        CmbComplement->SetID(1);
        CmbModeEmploi->SetList(QStringLiteral("modeemploi"), QStringLiteral("idmodeemploi"), QStringLiteral("titremodeemploi"));
        CmbModeEmploi->SetID(1);
        CmbFabricant->SetList(QStringLiteral("fabricant"), QStringLiteral("idfabricant"), QStringLiteral("nomfabricant"));
        CmbFabricant->SetID(1);
        ShellDb::FillCombo(CmbMP, KorvaneData::GetMPList(false, 0));
        ShellDb::FillCombo(CmbFormule, KorvaneData::GetFormuleList(false, true));
        // Nothing chosen yet: the user types or picks a name.
        CmbMP->setCurrentIndex(-1);
        CmbFormule->setCurrentIndex(-1);
        // Filling selects the first model, which sets the number of labels;
        // then the model of sales representative 1, when it is offered.
        ShellDb::FillCombo(CmbModeleEti, KorvaneData::GetEtiList());
        // The whole name must match, including case; a partial match could pick another model.
        const int i = CmbModeleEti->findText(
            KorvaneData::ValueText(KorvaneData::GetField(QStringLiteral("commercial"), QStringLiteral("eticommercial"),
                                                         QStringLiteral("idcommercial"), 1, QString())),
            Qt::MatchFixedString | Qt::MatchCaseSensitive);
        // Without a match the index is -1, and setting that would clear the first model already
        // selected.
        if (i >= 0) CmbModeleEti->setCurrentIndex(i);
    });
}

// Turns the loss of focus into the LostFocus slots. Qt also sends FocusOut when the window is
// deactivated, so a slot can run again for unchanged text and must cope with that.
bool FrmImprimerEti::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == TxtNoFab) TxtNoFab_LostFocus();
        else if (watched == TxtNoProduit) TxtNoProduit_LostFocus();
        else if (watched == CmbFormule) CmbFormule_LostFocus();
        else if (watched == CmbMP) CmbMP_LostFocus();
        else if (watched == TxtCopies) TxtCopies_LostFocus();
    }
    // The event is passed on rather than consumed, since the widgets still need it for their own
    // cursor and selection handling.
    return QWidget::eventFilter(watched, event);
}

// Switches the input to one subject. The chosen field is left out of the disabling loop and
// enabled last, so its text can then be selected for overtyping.
void FrmImprimerEti::chooseSubject(QWidget* field) {
    for (QWidget* w : {static_cast<QWidget*>(TxtNoFab), static_cast<QWidget*>(TxtNoProduit), static_cast<QWidget*>(CmbFormule),
                       static_cast<QWidget*>(CmbMP)})
        if (w != field) KorvaneMain::DisableField(w);
    KorvaneMain::EnableField(field);
    KorvaneMain::SelectAllText(field, true);
}

void FrmImprimerEti::OptFab_Click() {
    Trap("FrmImprimerEti.OptFab_Click", Report, {}, [&] { chooseSubject(TxtNoFab); });
}

void FrmImprimerEti::OptProduit_Click() {
    Trap("FrmImprimerEti.OptProduit_Click", Report, {}, [&] { chooseSubject(TxtNoProduit); });
}

void FrmImprimerEti::OptFormule_Click() {
    Trap("FrmImprimerEti.OptFormule_Click", Report, {}, [&] { chooseSubject(CmbFormule); });
}

void FrmImprimerEti::OptMP_Click() {
    Trap("FrmImprimerEti.OptMP_Click", Report, {}, [&] { chooseSubject(CmbMP); });
}

// Replaces the name and the three list choices without asking, including anything edited by hand.
// The batch text is replaced only when the proposal has one: formulas and raw materials leave it
// unset, so text already typed there stays.
void FrmImprimerEti::propose(const Labels::PropositionEti& p) {
    TxtNom->setText(p.nom);
    CmbComplement->SetID(p.idcomplement);
    CmbModeEmploi->SetID(p.idmodeemploi);
    CmbFabricant->SetID(p.idfabricant);
    if (p.nolot) TxtNoLot->setText(*p.nolot);
}

// An unreadable or unknown number leaves the label's fields as they are. The count is reread from
// the model in either case, which puts it back to the model's own number.
void FrmImprimerEti::TxtNoFab_LostFocus() {
    Trap("FrmImprimerEti.TxtNoFab_LostFocus", Report, {}, [&] {
        if (const std::optional<qint32> idfab = positiveInteger(TxtNoFab->text(), std::numeric_limits<qint32>::max()))
            if (const auto p = Labels::PropositionFabrication(*idfab)) propose(*p);
        CmbModeleEti_Click();
    });
}

// Works as for a batch number: a proposal only when the order line is found, then the model's
// number of labels again.
void FrmImprimerEti::TxtNoProduit_LostFocus() {
    Trap("FrmImprimerEti.TxtNoProduit_LostFocus", Report, {}, [&] {
        if (const std::optional<qint32> idproduit = positiveInteger(TxtNoProduit->text(), std::numeric_limits<qint32>::max()))
            if (const auto p = Labels::PropositionProduit(*idproduit)) propose(*p);
        CmbModeleEti_Click();
    });
}

// The typed or picked text is looked up as a name. An unknown name, or an empty one with no such
// record, changes nothing, and unlike the two number fields this leaves the count untouched.
void FrmImprimerEti::CmbFormule_LostFocus() {
    Trap("FrmImprimerEti.CmbFormule_LostFocus", Report, {}, [&] {
        if (const auto p = Labels::PropositionFormule(CmbFormule->currentText())) propose(*p);
    });
}

void FrmImprimerEti::CmbMP_LostFocus() {
    Trap("FrmImprimerEti.CmbMP_LostFocus", Report, {}, [&] {
        if (const auto p = Labels::PropositionMP(CmbMP->currentText())) propose(*p);
    });
}

// Adapts the window to the packaging: fields whose placeholder is absent from the closing text are
// disabled, then the count is refreshed. An index of -1 is treated as 0, bulk.
void FrmImprimerEti::CmbCond_Click() {
    Trap("FrmImprimerEti.CmbCond_Click", Report, {}, [&] {
        // The fields the closing text of the packaging does not print are off.
        const QString texte = Labels::TexteFinEti(qMax(0, CmbCond->currentIndex()));
        if (texte.contains(QLatin1String("#DATEPEREMPTION"))) KorvaneMain::EnableDate(DtpDate);
        else KorvaneMain::DisableDate(DtpDate);
        // Enabling depends on the literal placeholder in the configured text. The weight's state
        // matters later, because BtnOK_Click insists on a weight only while its field is enabled.
        const auto champ = [&](QWidget* field, const char* variable) {
            if (texte.contains(QLatin1String(variable))) KorvaneMain::EnableField(field);
            else KorvaneMain::DisableField(field);
        };
        champ(TxtNoLot, "#NOLOT");
        champ(TxtPoids, "#POIDSNET");
        // Each packaging uses its own label file of the same model, so the number of labels may
        // differ even though the model has not changed.
        CmbModeleEti_Click();
    });
}

// Fetches the number of labels for the current model and packaging. With no model selected, as
// during loading, it returns quietly; a model that is not found gives a beep and keeps the old
// number.
void FrmImprimerEti::CmbModeleEti_Click() {
    Trap("FrmImprimerEti.CmbModeleEti_Click", Report, {}, [&] {
        if (CmbModeleEti->currentIndex() < 0 || CmbModeleEti->currentText().isEmpty()) return;
        const std::optional<QString> pages = Labels::NbPagesModele(CmbModeleEti->currentText(), qMax(0, CmbCond->currentIndex()));
        if (!pages) {
            KorvaneFunctions::DoBeep();
            return;
        }
        // The number arrives as text from a settings file and is shown unchanged. setText() causes
        // no loss of focus, so the scroll bar has to be brought into line by the explicit call.
        TxtCopies->setText(*pages);
        TxtCopies_LostFocus();
    });
}

// The number of labels and its scroll bar follow each other; a value the
// other cannot take is left alone.
void FrmImprimerEti::TxtCopies_LostFocus() {
    if (const std::optional<qint32> n = positiveInteger(TxtCopies->text(), MaxCopies); n && *n >= 1) {
        // Without the blocker, moving the bar would call VScrollQuantite_Change and rewrite the
        // box while it is being read, turning "007" into "7".
        const QSignalBlocker quiet(VScrollQuantite);
        VScrollQuantite->setValue(*n);
    }
}

void FrmImprimerEti::VScrollQuantite_Change() { TxtCopies->setText(QString::number(VScrollQuantite->value())); }

// Checks the model, count, weight and subject in that order and stops at the first refusal, so no
// label is printed until every check has passed. The window stays open afterwards.
void FrmImprimerEti::BtnOK_Click() {
    Trap("FrmImprimerEti.BtnOK_Click", Report, {}, [&] {
        if (CmbModeleEti->count() == 0) {
            KorvaneFunctions::MsgBox(QStringLiteral("Aucun modèle d'impression n'a les trois modèles d'étiquettes (vrac, big et sac) : "
                                      "impossible d'imprimer des étiquettes."),
                       KorvaneFunctions::MsgIcon::Exclamation);
            return;
        }
        // The limit is 32767 because the label number and the total are passed on as qint16; the
        // casts in the loop therefore cannot overflow.
        const std::optional<qint32> n = positiveInteger(TxtCopies->text(), std::numeric_limits<qint16>::max());
        if (!n || *n < 1) {
            KorvaneMain::ErreurInvalide(TxtCopies, QStringLiteral("Le nombre de copies"));
            return;
        }
        // Whole kilograms only: "25" is accepted, "12,5" is not, and 0 counts as a valid weight.
        std::optional<qint32> poids = positiveInteger(TxtPoids->text(), std::numeric_limits<qint32>::max());
        if (!poids) {
            // A weight the packaging does not print must not block the job: with the field
            // disabled, unusable text is cleared and 0 is passed. With the field enabled, the user
            // has to correct it.
            if (TxtPoids->isEnabled()) {
                KorvaneMain::ErreurInvalide(TxtPoids, QStringLiteral("Le poids"));
                return;
            }
            TxtPoids->clear();
            poids = 0;
        }
        // Subject codes for the print service: 0 batch, 1 formula, 2 raw material, 3 order line.
        // The meaning of id changes with the code, so the two must always be set together.
        qint32 typeeti = 0;
        qint32 id = 0;
        if (OptMP->isChecked()) {
            typeeti = 2;
            id = KorvaneData::GetMPID(CmbMP->currentText());
            if (id == 0) return KorvaneMain::ErreurInvalide(CmbMP, QStringLiteral("Le nom de la matière première"));
        } else if (OptFormule->isChecked()) {
            typeeti = 1;
            // Two steps: the name gives the formula, the formula gives its composition version,
            // and it is the version's id that is printed from. A result of 0 is reported as an
            // invalid name.
            id = KorvaneData::GetFormuleCompoID(KorvaneData::GetFormuleID(CmbFormule->currentText()));
            if (id == 0) return KorvaneMain::ErreurInvalide(CmbFormule, QStringLiteral("Le nom de la formule"));
        } else if (OptFab->isChecked()) {
            typeeti = 0;
            const std::optional<qint32> idfab = positiveInteger(TxtNoFab->text(), std::numeric_limits<qint32>::max());
            if (!idfab) return KorvaneMain::ErreurInvalide(TxtNoFab, QStringLiteral("Le numéro de fabrication"));
            // For batches and order lines the typed number is itself the id, so no lookup by name
            // is needed.
            id = *idfab;
        } else {
            typeeti = 3;
            const std::optional<qint32> idproduit = positiveInteger(TxtNoProduit->text(), std::numeric_limits<qint32>::max());
            if (!idproduit) return KorvaneMain::ErreurInvalide(TxtNoProduit, QStringLiteral("Le numéro de produit"));
            id = *idproduit;
        }
        // One job object serves the whole run and is handed to every call, so it must outlive the
        // loop.
        ClsKorvanePrint job;
        for (qint32 i = 1; i <= *n; ++i) {
            Documents::EtiquetteArgs args;
            args.mode = ChkApercu->isChecked() ? QStringLiteral("A") : QStringLiteral("P");
            args.nommodele = CmbModeleEti->currentText();
            // Each label carries its own number and the total: with 3 labels the pairs are 1/3,
            // 2/3 and 3/3.
            args.nocopie = qint16(i);
            args.nbcopies = qint16(*n);
            args.typeeti = typeeti;
            args.conditionnement = CmbCond->currentIndex();
            args.id = id;
            args.nom = TxtNom->text();
            args.nolot = TxtNoLot->text();
            args.poids = *poids;
            args.idfabricant = KorvaneFunctions::CLng(CmbFabricant->GetID());
            args.idcomplement = KorvaneFunctions::CLng(CmbComplement->GetID());
            args.idmodeemploi = KorvaneFunctions::CLng(CmbModeEmploi->GetID());
            args.dateperemption = DtpDate->date();
            // Set on the last label only, so the extra EAN sheet is asked for once per run: with 3
            // labels, false, false, true.
            args.eana4 = i == *n && ChkEANA4->isChecked();
            args.dateversion = QString();
            Documents::services::feedLabel.get()->ImprimerEtiquette(job, args);
        }
    });
}

// The workspace's frame goes with the window.
void FrmImprimerEti::BtnFermer_Click() { KorvaneMain::FormFrame(this)->close(); }

namespace Labels {

// Registers a factory, so no window exists until the registry calls it. The window is made without
// a parent and relies on delete-on-close for its release.
void InstallLabelWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmImprimerEti"), [] { return new FrmImprimerEti; });
}

}  // namespace Labels
