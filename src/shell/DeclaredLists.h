#pragma once
// What a window's .ui file cannot say of its lists: the width of each column.
// A list declares them in a dynamic property "columnWidths", pixels separated
// by commas ("170,60,0"); 0 hides the column. The window applies them once,
// after setupUi.
#include <QWidget>

namespace KorvaneMain {
void ApplyColumnWidths(QWidget* root);
}
