/*
 * Builds a goods picker with two exclusive modes, the searched list and the free text, and lets
 * only the fields of the mode in force be used. The constructor creates the widgets, wires the
 * signals and then runs Form_Load, which fills the list and settles the starting mode. Enter in
 * the search box goes through eventFilter to Rechercher, which refills the list. OK checks the
 * chosen mode's field before accepting, while Cancel and the window's close button reject and
 * empty the list.
 */
#include "stock/FrmMarchandise.h"

#include "base/ErrorHandler.h"
#include "base/UiServices.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/FieldLengths.h"
#include "stock/Marchandises.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmMarchandise::FrmMarchandise(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmMarchandise"));
    setWindowTitle(QStringLiteral("Marchandise transportée avant"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    OptRecherche = KorvaneMain::Named(new QRadioButton(QStringLiteral("Rechercher :"), this), "OptRecherche");
    TxtRecherche = KorvaneMain::Named(new QLineEdit(this), "TxtRecherche");
    LstMarchandises = KorvaneMain::Named(new QTreeWidget(this), "LstMarchandises");
    LstMarchandises->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Niveau")});
    LstMarchandises->setRootIsDecorated(false);
    LstMarchandises->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LstMarchandises->setMinimumSize(360, 240);
    LblAucune = KorvaneMain::Named(
        new QLabel(QStringLiteral("Aucune marchandise n'est enregistrée : tapez la marchandise transportée avant dans « Autre »."), this),
        "LblAucune");
    LblAucune->setWordWrap(true);
    LblAucune->hide();
    OptAutre = KorvaneMain::Named(new QRadioButton(QStringLiteral("Autre :"), this), "OptAutre");
    TxtAutre = KorvaneMain::Named(new QLineEdit(this), "TxtAutre");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnAnnuler = KorvaneMain::Named(new QPushButton(QStringLiteral("&Annuler"), this), "BtnAnnuler");
    grid->addWidget(OptRecherche, 0, 0);
    grid->addWidget(TxtRecherche, 0, 1);
    grid->addWidget(LstMarchandises, 1, 0, 1, 2);
    grid->addWidget(LblAucune, 2, 0, 1, 2);
    grid->addWidget(OptAutre, 3, 0);
    grid->addWidget(TxtAutre, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnAnnuler);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // The free text is the receipt's previous load.
    ShellDb::LimitFields(this, {{"TxtAutre", "stock_entree", "mpavant"}});

    // clicked fires for the user's clicks but not for setChecked, so code that changes the mode
    // must also call the matching slot itself.
    connect(OptRecherche, &QRadioButton::clicked, this, &FrmMarchandise::OptRecherche_Click);
    connect(OptAutre, &QRadioButton::clicked, this, &FrmMarchandise::OptAutre_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmMarchandise::BtnOK_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmMarchandise::BtnAnnuler_Click);
    // Makes the same test as BtnOK_Click, so a double click that leaves no row selected is ignored
    // instead of raising the error message.
    connect(LstMarchandises, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (LstMarchandises->currentItem() && LstMarchandises->currentItem()->isSelected()) BtnOK_Click();
    });
    TxtRecherche->installEventFilter(this);
    // Comes last because it uses the widgets created above.
    Form_Load();
}

void FrmMarchandise::Form_Load() {
    Trap("FrmMarchandise.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        OptRecherche->setChecked(true);
        OptRecherche_Click();
        fillList(QString());
        // No goods at all (a new site): the free text is the only way.
        if (LstMarchandises->topLevelItemCount() == 0) {
            LblAucune->show();
            // The two buttons share a parent, so checking this one unchecks OptRecherche.
            OptAutre->setChecked(true);
            OptAutre_Click();
        }
    });
}

// The mode is already settled when the dialog is shown, so the text selected is that of the box
// the user can type in.
void FrmMarchandise::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KorvaneMain::SelectAllText(OptAutre->isChecked() ? TxtAutre : TxtRecherche, true);
}

// Rebuilds the list from nothing, so an earlier choice is lost after each search. Form_Load passes
// an empty text and takes an empty result to mean that there are no goods.
void FrmMarchandise::fillList(const QString& recherche) {
    LstMarchandises->clear();
    for (const Stock::Marchandise& m : Stock::ListerMarchandises(recherche)) {
        auto* item = new QTreeWidgetItem(LstMarchandises, {m.nom, m.niveau});
        // The id travels with the row as text, out of sight, under the first column's user role.
        item->setData(0, Qt::UserRole, QString::number(m.id));
        // Goods after which a delivery should not be accepted.
        if (m.niveau == QLatin1String("I"))
            for (int c = 0; c < 2; ++c) item->setForeground(c, QColor(255, 0, 0));
    }
}

void FrmMarchandise::OptRecherche_Click() {
    KorvaneMain::EnableField(TxtRecherche);
    KorvaneMain::EnableField(LstMarchandises);
    KorvaneMain::DisableField(TxtAutre);
}

void FrmMarchandise::OptAutre_Click() {
    KorvaneMain::EnableField(TxtAutre);
    KorvaneMain::DisableField(TxtRecherche);
    KorvaneMain::DisableField(LstMarchandises);
}

// Sees the search box's events before the box does. Returning true swallows Enter, which the
// dialog would otherwise use to press its default button; other keys go on, so typing works as
// usual.
bool FrmMarchandise::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TxtRecherche) {
        // Enter searches while the search box has the focus; it never reaches OK.
        if (event->type() == QEvent::FocusIn) BtnOK->setDefault(false);
        if (event->type() == QEvent::FocusOut) BtnOK->setDefault(true);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Rechercher();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmMarchandise::Rechercher() {
    Trap("FrmMarchandise.TxtRecherche_KeyDown", Report, {}, [&] { fillList(TxtRecherche->text()); });
}

// A refused entry returns before accept, so the dialog stays open for correction. Free text made
// only of spaces counts as empty.
void FrmMarchandise::BtnOK_Click() {
    if (OptAutre->isChecked()) {
        if (TxtAutre->text().trimmed().isEmpty()) {
            KorvaneFunctions::Ui().beep();
            KorvaneMain::Erreur(TxtAutre, QStringLiteral("Nom de la marchandise"));
            return;
        }
        // No goods row may stay selected beside the typed text, since the controls are read after
        // the dialog has hidden.
        LstMarchandises->clear();
        hide();
        accept();
        return;
    }
    // A row can be current, through the keyboard focus for instance, without being selected, so
    // both are required.
    QTreeWidgetItem* item = LstMarchandises->currentItem();
    if (!item || !item->isSelected()) {
        KorvaneFunctions::Ui().beep();
        KorvaneMain::ErreurListe(LstMarchandises, QStringLiteral("La liste des marchandises"));
        return;
    }
    accept();
}

// Goes back to the search mode with an empty list, so no row is left to be read as a choice. The
// list is not refilled here: Form_Load runs only from the constructor.
void FrmMarchandise::BtnAnnuler_Click() {
    reject();
    OptRecherche->setChecked(true);
    OptRecherche_Click();
    LstMarchandises->clear();
}

// Closing a visible dialog counts as Cancel. A hidden one is left alone, so an accepted choice is
// not reset, and ignoring the event leaves the hiding to reject.
void FrmMarchandise::closeEvent(QCloseEvent* event) {
    if (isVisible()) BtnAnnuler_Click();
    event->ignore();
}
