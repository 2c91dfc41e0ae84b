#pragma once
// List-control procedures that read the database: beside the shell's list
// utilities (shell/ListUtils.h), one layer up because they need the data layer.
#include <QStringList>
#include <QVariantList>

#include <functional>

class QComboBox;
class QListWidget;
class QTreeWidgetItem;

namespace ShellDb {

// Fills the control with ComboItems(items), after emptying it unless clear is false.
void FillCombo(QComboBox* control, const QStringList& items, bool clear = true);
void FillCombo(QComboBox* control, const QVariantList& items, bool clear = true);
void FillCombo(QListWidget* control, const QStringList& items, bool clear = true);
void FillCombo(QListWidget* control, const QVariantList& items, bool clear = true);
// A box of many entries (longest: its longest texts, the longest first, as many
// as KorvaneMain::ManyEntries when it has that many) sized now and filled with
// items() when its user first reaches it (focus, a click, the wheel), its text
// kept; a box of fewer entries is filled at once. Opening its window then
// reads and lays out only what shows.
void FillComboWhenReached(QComboBox* control, const QStringList& longest, std::function<QStringList()> items);

}  // namespace ShellDb

namespace ShellDb {

// Draws a list row and all its columns in the depot's colour.
void SetLigneColorWithDepot(QTreeWidgetItem* row, qint32 iddepot);

}  // namespace ShellDb
