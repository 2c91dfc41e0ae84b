/*
 * Lets the user count the stock of one raw material cell by cell, alone or together with a receipt
 * that goes into one of the cells. SetStock must be called first; SetEntree follows when there is
 * a receipt, then ShowModal. Each row ties a "before" and an "after" quantity, each with its
 * scroll bar, through change signals that update one another and end in Totaux. Saving checks the
 * rows, then either writes the count at once or, with a receipt, leaves it in m_compte. m_resultat
 * holds the resulting series, or 0 when nothing was kept.
 */
#include "stock/FrmMPBilan.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "shell/CtlDate.h"
#include "shell/FieldValidation.h"
#include "shell/WindowProcs.h"
#include "shelldb/FieldLengths.h"
#include "stock/StockLedger.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace KorvaneData;
using namespace Stock;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Top of the scroll bars, in kg. It does not limit the text fields here: a larger number stays as
// typed and merely disables its bar.
constexpr int ScrollMax = 32000;

// Names a control by its row: "TxtAvant" and 3 give "TxtAvant(3)".
QString slotName(const char* control, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(control)).arg(i); }

// A quantity text as a number, or nothing when it is not one.
// A figure typed in a cell's field, read as every typed number is.
std::optional<double> nombre(const QString& text) { return KorvaneFunctions::ReadNumber(text); }

// False for an unreadable text, a negative number or one above ScrollMax: 32000 fits, 32001 does
// not. The bar is then disabled instead of showing a wrong position.
bool fitsScrollBar(const std::optional<double>& v) { return v && *v >= 0 && *v <= ScrollMax; }


}  // namespace

FrmMPBilan::FrmMPBilan(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmMPBilan"));
    setWindowTitle(QStringLiteral("Bilan des stocks"));
    setModal(true);

    auto* top = new QVBoxLayout(this);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Date/heure bilan :"), this));
    DtpDateHeure = KorvaneMain::Named(new KorvaneMain::CtlDate(this), "DtpDateHeure");
    DtpDateHeure->setLocale(QLocale(QLocale::French, QLocale::France));
    DtpDateHeure->setDisplayFormat(QStringLiteral("ddd dd MMM yyyy  HH:mm"));
    DtpDateHeure->setCalendarPopup(true);
    dateRow->addWidget(DtpDateHeure);
    dateRow->addStretch();
    top->addLayout(dateRow);

    // Row 0 holds the titles, row i + 1 the controls of slot i, and the row after the last slot
    // the totals. Columns 2 to 4 are the quantity before and 5 to 7 the quantity after, each as
    // field, bar and unit.
    m_grid = new QGridLayout;
    m_grid->addWidget(new QLabel(QStringLiteral("N° de cellule"), this), 0, 1);
    m_titreAvant = new QLabel(QStringLiteral("Quantité estimée"), this);
    m_grid->addWidget(m_titreAvant, 0, 2, 1, 3);
    auto* titreApres = new QLabel(QStringLiteral("Quantité après"), this);
    m_grid->addWidget(titreApres, 0, 5, 1, 3);
    // Widgets put in m_receiptOnly are shown by Activer when there is a receipt and hidden
    // otherwise.
    m_receiptOnly << titreApres;
    auto* titreEntree = new QLabel(QStringLiteral("Entrée"), this);
    m_grid->addWidget(titreEntree, 0, 8);
    m_receiptOnly << titreEntree;
    m_grid->addWidget(new QLabel(QStringLiteral("Nettoyage"), this), 0, 9);

    // The group is exclusive, so at most one slot is the target of the receipt; receiptSlot and
    // receivedQuantityOf rely on it.
    auto* entrees = new QButtonGroup(this);
    for (int i = 0; i < BilanSlots; ++i) {
        const int row = i + 1;
        ChkCellule[i] = new QCheckBox(this);
        ChkCellule[i]->setObjectName(slotName("ChkCellule", i));
        CmbCellule[i] = new QComboBox(this);
        CmbCellule[i]->setObjectName(slotName("CmbCellule", i));
        CmbCellule[i]->setEditable(true);
        // A cell name typed by hand stays in the edit field and is not added to the list of
        // choices.
        CmbCellule[i]->setInsertPolicy(QComboBox::NoInsert);
        CmbCellule[i]->setMinimumWidth(120);
        const QByteArray cellule = slotName("CmbCellule", i).toLatin1();
        ShellDb::LimitFields(this, {{cellule.constData(), "stock_op", "nocellule"}});
        TxtAvant[i] = new QLineEdit(this);
        TxtAvant[i]->setObjectName(slotName("TxtAvant", i));
        TxtAvant[i]->setAlignment(Qt::AlignRight);
        TxtAvant[i]->setMaximumWidth(90);
        TxtApres[i] = new QLineEdit(this);
        TxtApres[i]->setObjectName(slotName("TxtApres", i));
        TxtApres[i]->setAlignment(Qt::AlignRight);
        TxtApres[i]->setMaximumWidth(90);
        for (QScrollBar** bar : {&VScrollAvant[i], &VScrollApres[i]}) {
            *bar = new QScrollBar(Qt::Vertical, this);
            // 32000 kg at the top: moving up raises the quantity.
            (*bar)->setRange(0, ScrollMax);
            (*bar)->setInvertedAppearance(true);
            (*bar)->setInvertedControls(true);
            (*bar)->setSingleStep(100);
            (*bar)->setPageStep(1000);
            (*bar)->setFixedHeight(TxtAvant[i]->sizeHint().height());
        }
        VScrollAvant[i]->setObjectName(slotName("VScrollAvant", i));
        VScrollApres[i]->setObjectName(slotName("VScrollApres", i));
        OptEntree[i] = new QRadioButton(this);
        OptEntree[i]->setObjectName(slotName("OptEntree", i));
        entrees->addButton(OptEntree[i], i);
        CmbNettoyage[i] = new QComboBox(this);
        CmbNettoyage[i]->setObjectName(slotName("CmbNettoyage", i));
        auto* kgAvant = new QLabel(QStringLiteral("kg"), this);
        auto* kgApres = new QLabel(QStringLiteral("kg"), this);

        m_grid->addWidget(ChkCellule[i], row, 0);
        m_grid->addWidget(CmbCellule[i], row, 1);
        m_grid->addWidget(TxtAvant[i], row, 2);
        m_grid->addWidget(VScrollAvant[i], row, 3);
        m_grid->addWidget(kgAvant, row, 4);
        m_grid->addWidget(TxtApres[i], row, 5);
        m_grid->addWidget(VScrollApres[i], row, 6);
        m_grid->addWidget(kgApres, row, 7);
        m_grid->addWidget(OptEntree[i], row, 8, Qt::AlignCenter);
        m_grid->addWidget(CmbNettoyage[i], row, 9);
        m_receiptOnly << TxtApres[i] << VScrollApres[i] << kgApres << OptEntree[i];

        // From here on a change of these controls runs handlers that end in Totaux, which uses the
        // total fields created after this loop. Values must therefore not be set between these
        // connections and the creation of those fields.
        connect(ChkCellule[i], &QCheckBox::toggled, this, [this, i] { ChkCellule_Click(i); });
        connect(CmbCellule[i], &QComboBox::editTextChanged, this, [this, i] { CmbCellule_Change(i); });
        connect(CmbNettoyage[i], &QComboBox::activated, this, [this, i] { CmbNettoyage_Click(i); });
        connect(TxtAvant[i], &QLineEdit::textChanged, this, [this, i] { TxtAvant_Change(i); });
        connect(TxtApres[i], &QLineEdit::textChanged, this, [this, i] { TxtApres_Change(i); });
        connect(VScrollAvant[i], &QScrollBar::valueChanged, this, [this, i](int v) {
            // Compared as numbers, which also stops the loop: typing 500 moves the bar to 500, the
            // bar reports 500, and the field is left alone.
            if (nombre(TxtAvant[i]->text()) != double(v)) TxtAvant[i]->setText(QString::number(v));
        });
        connect(VScrollApres[i], &QScrollBar::valueChanged, this, [this, i](int v) {
            if (nombre(TxtApres[i]->text()) != double(v)) TxtApres[i]->setText(QString::number(v));
        });
    }
    // Moving the receipt toggles two buttons, the old one off and the new one on. Handling just
    // the second recomputes the rows once.
    connect(entrees, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) OptEntree_Click();
    });

    const int totalRow = BilanSlots + 1;
    m_grid->addWidget(new QLabel(QStringLiteral("TOTAL"), this), totalRow, 1, Qt::AlignRight);
    TxtTotalAvant = KorvaneMain::Named(new QLineEdit(this), "TxtTotalAvant");
    TxtTotalAvant->setAlignment(Qt::AlignRight);
    TxtTotalAvant->setMaximumWidth(90);
    m_grid->addWidget(TxtTotalAvant, totalRow, 2);
    m_grid->addWidget(new QLabel(QStringLiteral("kg"), this), totalRow, 4);
    TxtTotalApres = KorvaneMain::Named(new QLineEdit(this), "TxtTotalApres");
    TxtTotalApres->setAlignment(Qt::AlignRight);
    TxtTotalApres->setMaximumWidth(90);
    m_grid->addWidget(TxtTotalApres, totalRow, 5);
    auto* kgTotal = new QLabel(QStringLiteral("kg"), this);
    m_grid->addWidget(kgTotal, totalRow, 7);
    m_receiptOnly << TxtTotalApres << kgTotal;
    top->addLayout(m_grid);

    auto* buttons = new QHBoxLayout;
    BtnPasBilan = KorvaneMain::Named(new QPushButton(QStringLiteral("Pas de bilan"), this), "BtnPasBilan");
    BtnAnnuler = KorvaneMain::Named(new QPushButton(QStringLiteral("&Annuler"), this), "BtnAnnuler");
    BtnEnregistrer = KorvaneMain::Named(new QPushButton(QStringLiteral("Enregi&strer"), this), "BtnEnregistrer");
    buttons->addWidget(BtnPasBilan);
    buttons->addStretch();
    buttons->addWidget(BtnAnnuler);
    buttons->addWidget(BtnEnregistrer);
    m_receiptOnly << BtnPasBilan;
    top->addLayout(buttons);
    // Buttons of a QDialog are auto-default, so Enter in a quantity field would otherwise press
    // one of them and could close the dialog halfway through the count.
    for (QPushButton* b : {BtnPasBilan, BtnAnnuler, BtnEnregistrer}) b->setAutoDefault(false);

    connect(BtnEnregistrer, &QPushButton::clicked, this, &FrmMPBilan::BtnEnregistrer_Click);
    connect(BtnPasBilan, &QPushButton::clicked, this, &FrmMPBilan::BtnPasBilan_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmMPBilan::BtnAnnuler_Click);
    connect(DtpDateHeure, &QDateTimeEdit::dateTimeChanged, this, [this] { DtpDateHeure_Change(); });

    // Has to come last: it runs handlers that touch the controls of every row and the totals.
    Form_Load();
}

void FrmMPBilan::Form_Load() {
    KorvaneMain::InitForm(this);
    m_quantiteEntree = 0;
    // Aucun must stay at index 0, since CmbNettoyage_Click takes that index as "not cleaned".
    QStringList nettoyages{Aucun};
    for (const QString& n : GetNettoyageList())
        if (!n.isEmpty()) nettoyages << n;
    for (int i = 0; i < BilanSlots; ++i) {
        CmbNettoyage[i]->addItems(nettoyages);
        CmbNettoyage[i]->setCurrentIndex(0);
        // Called directly because the boxes start unchecked and send no signal; it brings each row
        // to its disabled state.
        ChkCellule_Click(i);
    }
    KorvaneMain::DisableField(TxtTotalAvant);
    KorvaneMain::DisableField(TxtTotalApres);
    TxtTotalAvant->setReadOnly(true);
    TxtTotalApres->setReadOnly(true);
    Activer();
}

// Loads a series into the rows; `ok` becomes false when it covers more cells than there are rows.
// Call it before SetEntree: once a receipt is set, ChkCellule_Click refuses to uncheck the row
// that receives it, so the reset below would not clear that row.
void FrmMPBilan::SetStock(qint32 idstockserie, qint32 idmp, const QDateTime& date, bool& ok) {
    ok = Trap("FrmMPBilan.SetStock", Propagate, {idstockserie, idmp, date}, [&] {
        m_serie = idstockserie;
        // The state of the stock as the user is about to see it. It is kept until saving, where
        // EnregistrerBilan uses it to notice a change made meanwhile.
        m_lu = LireStock(idstockserie);
        // Set before the fields are filled, because the date and cell handlers look quantities up
        // by this identifier.
        m_idmp = idmp;
        // Cleared here as well as in BtnAnnuler_Click: Escape and the title bar's close button
        // reject the dialog without going through that handler.
        m_resultat = 0;
        m_compte.reset();
        setWindowTitle(QStringLiteral("Bilan des stocks de ") + GetMPName(idmp));
        // A given date is fixed and its field locked. NoStockDate stands for "no date given": the
        // count starts at the current minute and the user may change it.
        if (date != NoStockDate()) {
            DtpDateHeure->setDateTime(date);
            KorvaneMain::DisableField(DtpDateHeure);
        } else {
            DtpDateHeure->setDateTime(KorvaneFunctions::ToTheMinute(KorvaneFunctions::SysClock().now()));
            KorvaneMain::EnableField(DtpDateHeure);
        }
        const QStringList cellules = GetCelluleList(idmp, 0);
        for (int i = 0; i < BilanSlots; ++i) {
            CmbCellule[i]->clear();
            CmbCellule[i]->addItems(cellules);
            // Filling an empty combo box selects its first entry, so the text has to be cleared
            // again. This comes before the quantities are set, because a change of cell text
            // writes a looked-up quantity into TxtAvant.
            CmbCellule[i]->setEditText(QString());
            TxtAvant[i]->setText(QStringLiteral("0"));
            TxtApres[i]->setText(QStringLiteral("0"));
            ChkCellule[i]->setChecked(false);
            CmbNettoyage[i]->setCurrentIndex(0);
            m_initial[i] = Initial{};
        }
        const QStringList serie = CellulesSerie(idstockserie);
        // Tested before any row is filled, so on refusal the dialog stays blank instead of showing
        // part of the series.
        if (serie.size() > BilanSlots) {
            KorvaneFunctions::MsgBox(QStringLiteral("Vous ne pouvez pas répartir les stocks sur plus de %1 cellules.").arg(BilanSlots),
                       KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Bilan des stocks"));
            Activer();
            return false;
        }
        for (int i = 0; i < serie.size(); ++i) {
            CmbCellule[i]->setEditText(serie[i]);
            TxtAvant[i]->setText(QString::number(StocksQuantite(idmp, serie[i], DtpDateHeure->dateTime())));
            ChkCellule[i]->setChecked(true);
            // Recorded last, from the field itself, once the handlers have settled its text.
            // Saving can then compare the same kind of text: "500" at the start against "450" now.
            m_initial[i] = Initial{true, serie[i], TxtAvant[i]->text()};
        }
        Activer();
        return true;
    });
}

// Takes the first row that is unchecked or already shows the cell. With rows A and B checked and
// the third free, a receipt for B goes to row B and one for C to the third row. SetStock fills
// rows from the top, so a matching row is met before a free one.
bool FrmMPBilan::SetEntree(qint32 quantite, const QString& nocellule) {
    return Trap("FrmMPBilan.SetEntree", Propagate, {quantite, nocellule}, [&] {
        m_quantiteEntree = quantite;
        m_celluleEntree = nocellule;
        m_modeEntree = true;
        Activer();
        for (int i = 0; i < BilanSlots; ++i) {
            const bool coche = ChkCellule[i]->isChecked();
            if (coche && CmbCellule[i]->currentText() != nocellule) continue;
            if (!coche) ChkCellule[i]->setChecked(true);
            OptEntree[i]->setChecked(true);
            if (CmbCellule[i]->currentText() != nocellule) CmbCellule[i]->setEditText(nocellule);
            else CmbCellule_Change(i);
            // Needed when neither the quantity nor the chosen button changed, as in a second call
            // with another receipt quantity: no signal would then refresh the "after" field.
            TxtAvant_Change(i);
            return true;
        }
        KorvaneFunctions::MsgBox(QStringLiteral("Il n'y a pas de place pour une cellule supplémentaire. L'arrivage a été placé dans "
                                  "la première cellule."),
                   KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
        // All rows are taken by other cells. The first row keeps its own cell name, so
        // GetNoCellule then returns that cell and not the one asked for.
        OptEntree[0]->setChecked(true);
        TxtAvant_Change(0);
        return true;
    });
}

void FrmMPBilan::ShowModal() { KorvaneFunctions::ShowModal(*this); }

// The cell of the receipt as the user left it, which may differ from the one given to SetEntree.
// Empty when no row is chosen.
QString FrmMPBilan::GetNoCellule() const {
    const int i = receiptSlot();
    return i < 0 ? QString() : CmbCellule[i]->currentText();
}

void FrmMPBilan::Activer() {
    // A receipt below 1 shows the plain count layout, but m_modeEntree stays set and still decides
    // how the count is saved.
    const bool entree = m_quantiteEntree >= 1;
    m_titreAvant->setText(entree ? QStringLiteral("Quantité avant") : QStringLiteral("Quantité estimée"));
    for (QWidget* w : m_receiptOnly) w->setVisible(entree);
    adjustSize();
}

int FrmMPBilan::receiptSlot() const {
    for (int i = 0; i < BilanSlots; ++i)
        if (OptEntree[i]->isChecked()) return i;
    return -1;
}

// Being 0 for the other rows, it lets one formula serve them all: after = before + received.
qint32 FrmMPBilan::receivedQuantityOf(int i) const { return OptEntree[i]->isChecked() ? m_quantiteEntree : 0; }

void FrmMPBilan::ChkCellule_Click(int i) {
    Trap("FrmMPBilan.ChkCellule_Click", Report, {i}, [&] {
        const bool coche = ChkCellule[i]->isChecked();
        // The row that receives the goods cannot be dropped, or the receipt would have no cell to
        // go to.
        if (!coche && m_quantiteEntree != 0 && OptEntree[i]->isChecked()) {
            KorvaneFunctions::MsgBox(QStringLiteral("Vous ne pouvez pas supprimer cette cellule car elle est la cible du nouvel "
                                      "arrivage de matière première."),
                       KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Opération non autorisée"));
            // Checking the box again sends its signal and runs this handler a second time, which
            // enables the row and updates the totals; hence the return.
            ChkCellule[i]->setChecked(true);
            return;
        }
        for (QWidget* w : std::initializer_list<QWidget*>{CmbCellule[i], TxtAvant[i], TxtApres[i], VScrollAvant[i],
                                                          VScrollApres[i], CmbNettoyage[i], OptEntree[i]}) {
            if (coche) KorvaneMain::EnableField(w);
            else KorvaneMain::DisableField(w);
        }
        // EnableField has just enabled both bars, including those whose quantity they cannot show,
        // so their state is set again.
        if (coche) {
            VScrollAvant[i]->setEnabled(fitsScrollBar(nombre(TxtAvant[i]->text())));
            VScrollApres[i]->setEnabled(fitsScrollBar(nombre(TxtApres[i]->text())));
        }
        // Unchecked rows do not count in the totals, so a change of the box changes them.
        Totaux();
    });
}

// Runs at each keystroke in the cell name: typing "A12" looks up "A", "A1" and "A12", and the last
// result stays. A quantity typed earlier in the row is overwritten.
void FrmMPBilan::CmbCellule_Change(int i) {
    if (m_idmp == 0) return;  // nothing to look up before SetStock
    Trap("FrmMPBilan.CmbCellule_Change", Report, {i}, [&] {
        TxtAvant[i]->setText(QString::number(StocksQuantite(m_idmp, CmbCellule[i]->currentText(), DtpDateHeure->dateTime())));
    });
}

// Connected to `activated`, which reports choices of the user, so resetting the list from SetStock
// does not come here.
void FrmMPBilan::CmbNettoyage_Click(int i) {
    // A cleaned cell was emptied.
    if (CmbNettoyage[i]->currentIndex() <= 0) return;
    // The change also sets the quantity after: with a receipt of 200 in this cell it becomes 200,
    // otherwise 0.
    TxtAvant[i]->setText(QStringLiteral("0"));
    VScrollAvant[i]->setValue(0);
}

// The quantities before stay and those after move with the receipt. With 500 and 300 before and a
// receipt of 200, choosing the second row turns 700 and 300 into 500 and 500.
void FrmMPBilan::OptEntree_Click() {
    for (int i = 0; i < BilanSlots; ++i)
        if (ChkCellule[i]->isChecked()) TxtAvant_Change(i);
}

// Passes a quantity on to its bar, the "after" field and the totals. Writing 500 with a receipt of
// 200 sets 700 after; TxtApres_Change then works back to 500, finds that text in place and stops.
// Without these comparisons the two handlers would keep calling each other's setText.
void FrmMPBilan::TxtAvant_Change(int i) {
    const std::optional<double> avant = nombre(TxtAvant[i]->text());
    const bool usable = fitsScrollBar(avant);
    VScrollAvant[i]->setEnabled(usable && ChkCellule[i]->isChecked());
    if (usable && VScrollAvant[i]->value() != KorvaneFunctions::CLng(*avant)) VScrollAvant[i]->setValue(KorvaneFunctions::CLng(*avant));
    // An unreadable or empty text, as while typing, leaves the other field unchanged.
    if (avant) {
        const QString apres = KorvaneFunctions::CStr(*avant + receivedQuantityOf(i));
        if (apres != TxtApres[i]->text()) TxtApres[i]->setText(apres);
    }
    Totaux();
}

// The reverse of TxtAvant_Change: 650 after with a receipt of 200 means 450 before. An "after"
// smaller than the receipt gives a negative "before", whose bar is then disabled.
void FrmMPBilan::TxtApres_Change(int i) {
    const std::optional<double> apres = nombre(TxtApres[i]->text());
    const bool usable = fitsScrollBar(apres);
    VScrollApres[i]->setEnabled(usable && ChkCellule[i]->isChecked());
    if (usable && VScrollApres[i]->value() != KorvaneFunctions::CLng(*apres)) VScrollApres[i]->setValue(KorvaneFunctions::CLng(*apres));
    if (apres) {
        const QString avant = KorvaneFunctions::CStr(*apres - receivedQuantityOf(i));
        if (avant != TxtAvant[i]->text()) TxtAvant[i]->setText(avant);
    }
    Totaux();
}

// The estimate depends on the date, so each checked row is looked up again; quantities typed
// before the change are replaced.
void FrmMPBilan::DtpDateHeure_Change() {
    if (m_idmp == 0) return;
    Trap("FrmMPBilan.DtpDateHeure_Change", Report, {}, [&] {
        for (int i = 0; i < BilanSlots; ++i) {
            if (!ChkCellule[i]->isChecked()) continue;
            TxtAvant[i]->setText(QString::number(StocksQuantite(m_idmp, CmbCellule[i]->currentText(), DtpDateHeure->dateTime())));
        }
    });
}

void FrmMPBilan::Totaux() {
    double avant = 0, apres = 0;
    for (int i = 0; i < BilanSlots; ++i) {
        if (!ChkCellule[i]->isChecked()) continue;
        // A field that cannot be read counts as 0, so the totals stay up to date while the user
        // types.
        avant += nombre(TxtAvant[i]->text()).value_or(0);
        apres += nombre(TxtApres[i]->text()).value_or(0);
    }
    TxtTotalAvant->setText(KorvaneFunctions::CStr(avant));
    TxtTotalApres->setText(KorvaneFunctions::CStr(apres));
}

// Returns every row, unchecked ones too, so that a cell dropped since SetStock can be recognised
// by its initial state. The position in the list is the slot number, which lets
// BtnEnregistrer_Click find the field at fault. The quantity after is left out, as it follows from
// the one before and the receipt.
QList<BilanSlot> FrmMPBilan::readSlots() const {
    QList<BilanSlot> list;
    for (int i = 0; i < BilanSlots; ++i) {
        BilanSlot s;
        s.coche = ChkCellule[i]->isChecked();
        s.cellule = CmbCellule[i]->currentText();
        s.avant = TxtAvant[i]->text();
        s.nettoyage = CmbNettoyage[i]->currentText();
        s.cocheInitial = m_initial[i].coche;
        s.celluleInitiale = m_initial[i].cellule;
        s.avantInitial = m_initial[i].avant;
        list << s;
    }
    return list;
}

void FrmMPBilan::BtnEnregistrer_Click() {
    Trap("FrmMPBilan.BtnEnregistrer_Click", Report, {}, [&] {
        const QList<BilanSlot> s = readSlots();
        const BilanRefus refus = VerifierBilan(s);
        if (refus.kind == BilanRefus::QuantiteInvalide) {
            KorvaneMain::ErreurInvalide(TxtAvant[refus.slot], QStringLiteral("La nouvelle quantité estimée"));
            return;
        }
        if (refus.kind == BilanRefus::CelluleDouble) {
            KorvaneFunctions::MsgBox(QStringLiteral("Une même cellule est utilisée plusieurs fois."), KorvaneFunctions::MsgIcon::Critical,
                       KorvaneFunctions::MsgButtons::OK, QStringLiteral("Bilan des stocks"));
            return;
        }
        // The field displays no seconds, so they are removed to save the time the user saw.
        const QDateTime date = KorvaneFunctions::ToTheMinute(DtpDateHeure->dateTime());
        if (m_modeEntree) {
            // Written with the receipt, in its transaction.
            m_compte = BilanCompte{m_lu, date, s, m_quantiteEntree};
            // The count is not written yet, so the result is the series that was loaded.
            m_resultat = m_serie;
            accept();
            return;
        }
        const std::optional<qint32> serie = EnregistrerBilan(m_lu, m_idmp, date, s, m_quantiteEntree);
        // Counted on a stock another workstation has changed since: cancelled, and said so.
        if (!serie)
            KorvaneFunctions::MsgBox(MessageStockChange(), KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK,
                                     QStringLiteral("Bilan des stocks"));
        // The dialog is accepted even when the count was cancelled; the 0 stored here is what
        // distinguishes that case.
        m_resultat = serie.value_or(0);
        accept();
    });
}

// Goes on with the receipt but without a count: the loaded series is the result and m_compte stays
// empty. Activer hides this button when there is no receipt.
void FrmMPBilan::BtnPasBilan_Click() {
    m_compte.reset();
    m_resultat = m_serie;
    accept();
}

// Gives up the whole entry: the result is 0 and the dialog is rejected, unlike "Pas de bilan",
// which accepts.
void FrmMPBilan::BtnAnnuler_Click() {
    m_compte.reset();
    m_resultat = 0;
    reject();
}
