#pragma once
// The pickers' lists: report-style rows with the status image 9 and the
// colour of their depot.
#include "planning/PlanningPickers.h"

class QTreeWidget;

namespace Planning {

// rightColumn: the column drawn right-aligned (-1 none).
void AjouterLignes(QTreeWidget* list, const QList<LignePicker>& rows, int rightColumn = -1);
// One row with no text in any column.
void AjouterLigneVide(QTreeWidget* list);

}  // namespace Planning
