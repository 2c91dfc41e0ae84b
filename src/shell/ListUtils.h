#pragma once
// Procedures on list boxes, combo boxes, list views and fields shared by the windows.
//
// List views are QTreeWidgets used flat: a row is a top-level QTreeWidgetItem,
// column 0 its text, columns 1… its sub-items. The row's tag and key are kept
// in column 0 under TagRole and KeyRole. In a list view with check boxes every
// row has a check state (Qt::CheckStateRole of column 0).
#include <QString>
#include <Qt>

class QComboBox;
class QDateTimeEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KorvaneMain {

constexpr int TagRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;

// Empties the target, then adds every entry of the source, in order (texts only).
// Source and target are each a QListWidget or a QComboBox; another widget → error 13.
void CopyList(const QWidget* source, QWidget* target);
// Yes when an entry equals the text exactly; without a text, the box's own
// current text is looked for.
bool FindInList(const QListWidget* list, const QString& text);
bool FindInList(const QListWidget* list);
bool FindInList(const QComboBox* combo, const QString& text);
bool FindInList(const QComboBox* combo);

// Exchanges the two rows' texts, tags and the sub-item texts of A's columns;
// styles, check marks, icons and keys stay with their place.
void SwapListItems(QTreeWidgetItem* a, QTreeWidgetItem* b);
// Moves row `index` (from 1) to the end as a plain row: same text, tag and
// sub-item texts, no key, icon or style.
void FindListItem(QTreeWidget* listView, qint16 index);
// Text colour (long colour value) and bold of the row and its sub-items, and
// its check mark when the row has a check box.
void SetListItemStyle(QTreeWidgetItem* item, qint32 colour, bool bold, bool checked);
// Header click on column (from 0): ascending on that column, or descending
// when the list is already ascending on it. Rows compare by text, without case.
void SortListView(QTreeWidget* listView, int column);
// Sorts on a column and records it as SortListView does (for lists that open sorted).
void SortListViewBy(QTreeWidget* listView, int column, Qt::SortOrder order);

}  // namespace KorvaneMain

namespace KorvaneMain {

// Lists and column headers of the window (and the window itself when it is
// one) show a text that does not fit cut at its end ("…"), with the whole
// text in a tooltip. Once per view; rows and columns added later count too.
void ShowFullTexts(QWidget* window);

// Below this many entries Qt's measure of each costs little.
inline constexpr int ManyEntries = 50;
// Sizes a box of many entries from its longest texts instead of Qt measuring
// every entry (twice) when its window is first laid out: with the mill's 2,000
// formulas that was most of what opening a batch or order window cost. Its
// width is then that of those texts, as before give or take a character; a box
// of few entries keeps Qt's own sizing.
void SizeFromLongestTexts(QComboBox* box);
// The same from texts not in the box yet, the longest of its entries (the
// first 16 measured): for a box filled later.
void SizeFromLongestTexts(QComboBox* box, const QStringList& longest);
// What resizeColumnToContents gives a column of a flat list, measured on the
// rows with its longest texts instead of on every row (each cell's text laid
// out): the same width give or take a character; a list of few rows, and the
// tree's own column, measured as Qt measures them.
int ColumnWidthFromLongestTexts(QTreeWidget* list, int column);
// Selects the whole text of a field; with focus, processes pending window
// events and gives it the focus (a field that refuses it is no failure).
void SelectAllText(QWidget* control, bool focus = false);
// A date picker switched on (window background) or off (button face).
void EnableDate(QDateTimeEdit* picker);
void DisableDate(QDateTimeEdit* picker);

}  // namespace KorvaneMain
