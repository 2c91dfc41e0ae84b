/*
 * Shows an account's operations in a tree list and runs the dialog that adds or edits one. The
 * database work goes through the account ledger: LireOperations supplies the rows, and the typed
 * quantity goes on as text to AjouterOperation or ModifierOperation, which parse it again. Column
 * 0 of a row holds the operation's number, which ModifierOp reads back, so ListerOp's column order
 * matters. Adding or editing does not refresh the list or its sum; for that ListerOp is called
 * again.
 */
#include "clients/AccountOpLists.h"
#include "base/EntryNumbers.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/UiServices.h"
#include "clients/AccountLedger.h"
#include "data/Identifiers.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/Saisie.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace Clients {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// The three fields of an operation: its identifier, the quantity and the date.
bool askOperation(Saisie& dlg, const QVariant& id, const QString& quantite, const QDateTime& dateheure) {
    // The order of these three calls fixes the field numbers, counted from 1: here and in the
    // callers, field 2 is the quantity and field 3 the date.
    dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, id, 0, QString(), QVariant(), 3);
    dlg.Add(QStringLiteral("Quantité"), Saisie::Text, quantite, 10, QStringLiteral("noempty numeric"), QVariant(), 3);
    dlg.Add(QStringLiteral("Date & heure"), Saisie::Date, dateheure, 12, QString(), QVariant(), 3);
    dlg.SetFocusField(dlg.Txt(2));
    // A quantity is whole kilograms: a fraction is said in the dialog, which keeps what was typed.
    dlg.SetCheck([&dlg]() -> std::optional<SaisieRefusal> {
        // The same test as QuantiteSaisie in the ledger, so a quantity accepted here also parses
        // when it is stored. A negative one passes.
        if (KorvaneFunctions::WholeEntry(dlg.Value(2).toString(), KorvaneFunctions::AnySign)) return std::nullopt;
        return SaisieRefusal{2, SaisieRefusal::Custom,
                             KorvaneFunctions::TypedRefusalText(QStringLiteral("Quantité"), QStringLiteral("un nombre entier de kilogrammes"),
                                                                dlg.Value(2).toString())};
    });
    KorvaneFunctions::ShowModal(dlg);
    // OK with an empty quantity counts as a cancel: the callers then store nothing.
    return dlg.OK() && !dlg.Value(2).toString().isEmpty();
}

}  // namespace

qint32 ListerOp(const QString& prefix, qint32 id, QTreeWidget* list, int icon) {
    return Trap("AppData.ListerOp", Propagate, {prefix, id, list ? list->objectName() : QString(), icon}, [&] {
        list->clear();
        QPixmap picture;
        // Without a main window the picture stays null: the rows get no icon, but are still listed
        // and summed.
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) picture = main->ImgLstStatus.value(icon);
        qint32 somme = 0;
        for (const OpLigne& l : LireOperations(prefix, id)) {
            // The list given as parent owns the item, and the clear() above deletes those of the
            // previous filling.
            auto* item = new QTreeWidgetItem(list, {QString::number(l.idop), l.produit, l.nomproduit,
                                                    QString::number(l.quantiteop), l.dateheure});
            if (!picture.isNull()) item->setIcon(0, picture);
            somme += l.quantiteop;
        }
        return somme;
    });
}

bool AjouterOp(const QString& prefix, qint32 id, QWidget* owner) {
    return Trap("AppData.AjouterOp", Propagate, {prefix, id}, [&] {
        const QString& p = CheckedOpPrefix(prefix);
        Saisie dlg(owner);
        // The number is only shown: AjouterOperation inserts without it, so the stored operation
        // can get another one.
        if (!askOperation(dlg, KorvaneData::GetAutoIncrement(p + QStringLiteral("_op"), QStringLiteral("idop") + p), QString(),
                               KorvaneFunctions::SysClock().now()))
            return false;
        return AjouterOperation(p, id, dlg.Value(2).toString(), dlg.Value(3).toDateTime());
    });
}

bool ModifierOp(const QString& prefix, QTreeWidget* list) {
    return Trap("AppData.ModifierOp", Propagate, {prefix, list ? list->objectName() : QString()}, [&] {
        const QString& p = CheckedOpPrefix(prefix);
        if (!list || list->topLevelItemCount() == 0) return false;
        const QTreeWidgetItem* item = list->currentItem();
        if (!item) return false;
        // Read again from the database rather than from the row, whose texts may be out of date
        // and whose date is formatted for display.
        const std::optional<OpStockee> op = LireOperation(p, item->text(0).toInt());
        if (!op) return false;
        Saisie dlg(list->window());
        if (!askOperation(dlg, op->idop, QString::number(op->quantiteop), op->dateheureop)) return false;
        // ModifierOperation looks the operation up once more under the account's lock, as it may
        // have been deleted while the dialog was open.
        return ModifierOperation(p, op->idop, dlg.Value(2).toString(), dlg.Value(3).toDateTime());
    });
}

}  // namespace Clients
