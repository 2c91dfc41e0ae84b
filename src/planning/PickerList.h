#pragma once
// The pickers' lists: report-style rows with the status image 9 and the
// colour of their depot.
#include "planning/PlanningPickers.h"

#include <QList>
#include <QPair>
#include <QStringList>

class QDialog;
class QPushButton;
class QTreeWidget;

namespace Planning {

// rightColumn: the column drawn right-aligned (-1 none).
void AjouterLignes(QTreeWidget* list, const QList<LignePicker>& rows, int rightColumn = -1);
// One row with no text in any column.
void AjouterLigneVide(QTreeWidget* list);

// A picker's frame: a report-style list with these headers and column widths
// above "&OK" and "&Fermer" on the right.
struct PickerFrame {
    QTreeWidget* list;
    QPushButton* ok;
    QPushButton* fermer;
};
PickerFrame BuildPicker(QDialog* dialog, const char* listName, const QStringList& headers, const QList<QPair<int, int>>& widths);

}  // namespace Planning
