#pragma once
// The pickers' lists: report-style rows with the status image 9 and the
// colour of their depot.
#include "planning/PlanningPickers.h"

class QTreeWidget;

namespace Planning {

void AjouterLignes(QTreeWidget* list, const QList<LignePicker>& rows);
// One row with no text in any column.
void AjouterLigneVide(QTreeWidget* list);

}  // namespace Planning
