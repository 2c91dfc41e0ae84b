#pragma once
// What a window's .ui file cannot say of its lists: the width of each column.
// A list declares them in a dynamic property "columnWidths", pixels separated
// by commas ("170,60,0"); 0 hides the column. The window applies them once,
// after setupUi.
#include <QWidget>

class QHeaderView;

namespace KorvaneMain {
// Also widens each shown column to its header's text (FitHeaderTexts).
void ApplyColumnWidths(QWidget* root);
// Widens each shown column narrower than its header's text, so that no
// header is cut (the widths were given for the original's narrower font).
void FitHeaderTexts(QHeaderView* header);
}
