#pragma once
// The operation list and the operation entry of the contract, exchange and
// bonus windows: ListerOp fills a list view, AjouterOp and ModifierOp ask
// through the shared entry dialog (Saisie) and store through AccountLedger.
#include <QString>

class QTreeWidget;
class QWidget;

namespace Clients {

// The operations of account id into the list (newest first), each row with the
// status picture icon; the sum of their quantities.
qint32 ListerOp(const QString& prefix, qint32 id, QTreeWidget* list, int icon);
// Asks for an operation entered by hand; true when one was stored.
bool AjouterOp(const QString& prefix, qint32 id, QWidget* owner = nullptr);
// Edits the operation selected in the list; true when it was changed.
bool ModifierOp(const QString& prefix, QTreeWidget* list);

}  // namespace Clients
