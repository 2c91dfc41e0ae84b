#pragma once
// Application-specific content handed to the generic shell and the business
// windows: credit lines, the periodic timer's work, fixed display lists and
// the filling of list controls.
#include <QString>
#include <QStringList>
#include <QVariantList>

class QComboBox;
class QListWidget;

namespace KorvaneAppConfig {

QString AppCredits();
// Called at every tick of the main window's periodic timer.
void MainTimerMax();
// Site settings the business windows read, loaded when the main window loads.
void MainLoadSettings();

// The elements a list control receives from FillCombo: the non-empty ones, in order.
QStringList ComboItems(const QStringList& items);
QStringList ComboItems(const QVariantList& items);
void FillCombo(QComboBox* control, const QStringList& items, bool clear = true);
void FillCombo(QComboBox* control, const QVariantList& items, bool clear = true);
void FillCombo(QListWidget* control, const QStringList& items, bool clear = true);
void FillCombo(QListWidget* control, const QVariantList& items, bool clear = true);

// Categories of nutritional values (val.catval), index 0 to 13.
QStringList GetValCategories();
// The sixteen colour names (depot.couleurdepot), index 0 to 15.
QStringList GetColourNames();

}  // namespace KorvaneAppConfig
