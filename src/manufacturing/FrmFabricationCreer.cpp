/*
 * Asks whether order lines are to be served by a new batch or by an existing one, then records the
 * answer. The dialog leaves its result in QuantiteAFabriquer and IDFabStock, of which at most one
 * is non-zero; both at 0 mean that nothing was chosen. Fabriquer checks the lines, fills and shows
 * the dialog, reads those two fields and passes them to EnregistrerFabrication. It returns false
 * when the first line cannot be read or the products do not match, and true in its other outcomes,
 * a cancelled dialog included.
 */
#include "manufacturing/FrmFabricationCreer.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/SiteSettings.h"
#include "data/Transaction.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchHandOvers.h"
#include "manufacturing/Conformity.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/PromptedCommands.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmFabricationCreer::FrmFabricationCreer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmFabricationCreer"));
    setWindowTitle(QStringLiteral("Fabrication"));
    setModal(true);
    OptNouveau = KorvaneMain::Named(new QRadioButton(QStringLiteral("&Nouvelle fabrication"), this), "OptNouveau");
    OptNouveau->setChecked(true);
    LblQuantite = KorvaneMain::Named(new QLabel(QStringLiteral("&Quantité :"), this), "LblQuantite");
    TxtQuantite = KorvaneMain::Named(new QLineEdit(this), "TxtQuantite");
    TxtQuantite->setAlignment(Qt::AlignRight);
    TxtQuantite->setFixedWidth(90);
    // The buddy makes the label's Alt+Q shortcut move the focus to the quantity field.
    LblQuantite->setBuddy(TxtQuantite);
    LblKg = KorvaneMain::Named(new QLabel(QStringLiteral("kg"), this), "LblKg");
    OptStock = KorvaneMain::Named(new QRadioButton(QStringLiteral("&Utiliser le stock existant"), this), "OptStock");
    LstFab = KorvaneMain::Named(new QTreeWidget(this), "LstFab");
    LstFab->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Date et heure"), QStringLiteral("Quantité"), QStringLiteral("Fabrication")});
    LstFab->setRootIsDecorated(false);
    LstFab->setAllColumnsShowFocus(true);
    for (int c = 0; c < 4; ++c) LstFab->setColumnWidth(c, QList<int>{60, 120, 90, 220}.at(c));
    LstFab->setMinimumSize(520, 180);
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnAnnuler = KorvaneMain::Named(new QPushButton(QStringLiteral("&Annuler"), this), "BtnAnnuler");
    // Lets Enter in the quantity field act as a click on OK.
    BtnOK->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(OptNouveau, 0, 0, 1, 4);
    auto* quantite = new QHBoxLayout;
    quantite->addSpacing(20);
    quantite->addWidget(LblQuantite);
    quantite->addWidget(TxtQuantite);
    quantite->addWidget(LblKg);
    quantite->addStretch();
    grid->addLayout(quantite, 1, 0, 1, 4);
    grid->addWidget(OptStock, 2, 0, 1, 4);
    grid->addWidget(LstFab, 3, 0, 1, 4);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BtnOK);
    boutons->addWidget(BtnAnnuler);
    grid->addLayout(boutons, 4, 0, 1, 4);

    // The clicked signal is not emitted by setChecked, so code that selects an option itself must
    // also call the matching slot, as Fabriquer does, or the fields would not follow the option.
    connect(OptNouveau, &QRadioButton::clicked, this, &FrmFabricationCreer::OptNouveau_Click);
    connect(OptStock, &QRadioButton::clicked, this, &FrmFabricationCreer::OptStock_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmFabricationCreer::BtnOK_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmFabricationCreer::BtnAnnuler_Click);
    connect(LstFab, &QTreeWidget::itemDoubleClicked, this, &FrmFabricationCreer::LstFab_DblClick);
    TxtQuantite->installEventFilter(this);
    Form_Load();
}

void FrmFabricationCreer::Form_Load() {
    Trap("FrmFabricationCreer.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        QuantiteAFabriquer = 0;
        IDFabStock = 0;
    });
}

bool FrmFabricationCreer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TxtQuantite && event->type() == QEvent::FocusIn) KorvaneMain::SelectAllText(TxtQuantite);
    return QDialog::eventFilter(watched, event);
}

void FrmFabricationCreer::OptNouveau_Click() {
    Trap("FrmFabricationCreer.OptNouveau_Click", Report, {}, [&] {
        // This slot and OptStock_Click mirror each other, so that only the input belonging to the
        // chosen option is open.
        KorvaneMain::EnableField(TxtQuantite);
        KorvaneMain::DisableField(LstFab);
    });
}

void FrmFabricationCreer::OptStock_Click() {
    Trap("FrmFabricationCreer.OptStock_Click", Report, {}, [&] {
        KorvaneMain::EnableField(LstFab);
        KorvaneMain::DisableField(TxtQuantite);
    });
}

void FrmFabricationCreer::BtnOK_Click() {
    Trap("FrmFabricationCreer.BtnOK_Click", Report, {}, [&] {
        // Both results start from 0 at each attempt, so a refused entry leaves no result behind
        // and only one of the two can be set.
        QuantiteAFabriquer = 0;
        IDFabStock = 0;
        if (OptNouveau->isChecked()) {
            if (TxtQuantite->text().trimmed().isEmpty()) return KorvaneMain::Erreur(TxtQuantite, QStringLiteral("Quantité à fabriquer"));
            // The lowest quantity accepted is 1: "1500" passes, while "0" or a text is refused
            // with a message and the dialog stays open. An empty field has its own message above.
            const std::optional<qint32> quantite = KorvaneFunctions::WholeEntry(TxtQuantite->text(), 1);
            if (!quantite) {
                KorvaneMain::ErreurPerso(TxtQuantite, KorvaneFunctions::TypedRefusalText(QStringLiteral("Quantité à fabriquer"),
                                                                                          QStringLiteral("un nombre entier de kilogrammes à partir de 1"),
                                                                                          TxtQuantite->text()));
                return;
            }
            QuantiteAFabriquer = *quantite;
        } else if (QTreeWidgetItem* row = LstFab->currentItem(); row && row->isSelected()) {
            // In Qt a row can be current without being selected, hence both tests. With no row
            // selected the number stays 0 and the dialog still closes, which Fabriquer treats as
            // no choice.
            IDFabStock = KorvaneFunctions::CLng(row->text(0));
        }
        accept();
    });
}

void FrmFabricationCreer::BtnAnnuler_Click() {
    // Fabriquer reads these fields and not the dialog's result code, so cancelling has to clear
    // them. Escape bypasses this slot, but they are still 0 then, since only an accepted OK leaves
    // a value.
    QuantiteAFabriquer = 0;
    IDFabStock = 0;
    reject();
}

void FrmFabricationCreer::LstFab_DblClick(QTreeWidgetItem*) { BtnOK_Click(); }

namespace Manufacturing {

bool Fabriquer(const QList<qint32>& lignes) {
    return Trap("AppFunctions.Fabriquer", Propagate, {lignes.isEmpty() ? 0 : lignes.first()}, [&] {
        using namespace Manufacturing;
        using namespace ShellDb;
        // The first line serves as the reference for the product check, the batches offered and
        // the save. An empty list or an unreadable line ends with a beep.
        const auto reference = lignes.isEmpty() ? std::nullopt : LireLigneReference(lignes.first());
        if (!reference) {
            KorvaneFunctions::DoBeep();
            return false;
        }
        for (qsizetype i = 1; i < lignes.size(); ++i)
            if (!CompareProduits(reference->idproduit, lignes.at(i))) return false;

        // Taken once, so the offer and the save use the same moment however long the dialog stays
        // open.
        const QDateTime now = KorvaneFunctions::SysClock().now();
        const bool pyxoldeActive = KorvaneData::GetBaseOption(QStringLiteral("PyxoldeActive"), QStringLiteral("0")) == QLatin1String("1");
        FrmFabricationCreer dlg;
        // Kept apart from the field because the user may change the quantity, and the save
        // receives both the proposed and the entered value.
        const qint32 proposee = QuantiteProposee(lignes);
        dlg.TxtQuantite->setText(QString::number(proposee));
        const OffreFabs offre = FabsOffertes(*reference, now);
        if (offre.pyxolde) dlg.OptStock->setText(QStringLiteral("Utiliser l'OF de Pyxolde"));
        for (const FabOfferte& f : offre.fabs) {
            auto* row = new QTreeWidgetItem(dlg.LstFab, {QString::number(f.idfab), f.dateHeure, f.quantite, f.nomfab});
            row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            if (!f.iddepot.isNull()) SetLigneColorWithDepot(row, KorvaneFunctions::CLng(f.iddepot));
        }
        // With nothing to offer, a new batch is the only way on, so both options are locked on
        // that choice. Otherwise the PyxoldeActive setting decides which option is selected at
        // first.
        if (offre.fabs.isEmpty()) {
            dlg.OptNouveau->setChecked(true);
            dlg.OptNouveau_Click();
            dlg.OptNouveau->setEnabled(false);
            dlg.OptStock->setEnabled(false);
            KorvaneMain::DisableField(dlg.LstFab);
        } else if (pyxoldeActive) {
            dlg.OptStock->setChecked(true);
            dlg.OptStock_Click();
        } else {
            dlg.OptNouveau->setChecked(true);
            dlg.OptNouveau_Click();
        }
        KorvaneFunctions::ShowModal(dlg);

        qint32 idfab = dlg.IDFabStock;
        // A chosen batch wins over a quantity. Entering 1500 gives idfab 0 and nouvelle true;
        // choosing batch 42 gives 42 and false; cancelling gives 0 and false, and the method ends
        // there.
        const bool nouvelle = idfab == 0 && dlg.QuantiteAFabriquer >= 1;
        if (idfab == 0 && !nouvelle) return true;
        if (nouvelle) {
            // Checked only for a new batch; reusing an existing one skips this test. A refusal is
            // shown to the user and nothing is saved.
            if (const QString refus = RefusNouvelleFab(*reference); !refus.isEmpty()) {
                KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Fabrication"));
                return true;
            }
        }
        // Exactly one of the quantity and the number is non-zero here: 1500 and 0 for a new batch,
        // 0 and 42 for an existing one. A result of 0 ends the method without opening or printing
        // anything.
        idfab = EnregistrerFabrication(*reference, lignes, proposee, nouvelle ? dlg.QuantiteAFabriquer : 0, idfab, now);
        if (idfab == 0) return true;

        if (nouvelle) KorvaneMain::ModifFabrication(idfab);
        else if (!pyxoldeActive && lignes.size() == 1) {
            // Reached only when a single line is served from an existing batch and PyxoldeActive
            // is off. The print service may not be registered, in which case the order form is
            // skipped.
            if (Manufacturing::OrderFormPrint* print = Manufacturing::services::orderFormPrint.get()) print->ImprimerBonCommande(lignes.first(), QStringLiteral("A"));
        }
        return true;
    });
}

}  // namespace Manufacturing
