#pragma once
// Application-specific content handed to the generic shell and the business
// windows: credit lines, the periodic timer's work and fixed display lists.
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace KorvaneData {

QString AppCredits();
// Called at every tick of the main window's periodic timer.
void MainTimerMax();
// Site settings the business windows read, loaded when the main window loads.
void MainLoadSettings();

// The elements a list control receives from FillCombo: the non-empty ones, in order.
QStringList ComboItems(const QStringList& items);
QStringList ComboItems(const QVariantList& items);

// Categories of nutritional values (val.catval), index 0 to 13.
QStringList GetValCategories();
// The sixteen colour names (depot.couleurdepot), index 0 to 15.
QStringList GetColourNames();

}  // namespace KorvaneData
