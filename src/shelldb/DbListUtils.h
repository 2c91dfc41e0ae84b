#pragma once
// List-control procedures that read the database: beside the shell's list
// utilities (shell/ListUtils.h), one layer up because they need the data layer.
#include <QStringList>
#include <QVariantList>

class QComboBox;
class QListWidget;
class QTreeWidgetItem;

namespace ShellDb {

// Fills the control with ComboItems(items), after emptying it unless clear is false.
void FillCombo(QComboBox* control, const QStringList& items, bool clear = true);
void FillCombo(QComboBox* control, const QVariantList& items, bool clear = true);
void FillCombo(QListWidget* control, const QStringList& items, bool clear = true);
void FillCombo(QListWidget* control, const QVariantList& items, bool clear = true);

}  // namespace ShellDb

namespace ShellDb {

// Draws a list row and all its columns in the depot's colour.
void SetLigneColorWithDepot(QTreeWidgetItem* row, qint32 iddepot);

}  // namespace ShellDb
