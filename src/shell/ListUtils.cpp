/*
 * Helpers for the lists, combo boxes, text fields and date fields of the windows: they copy and
 * search entries, restyle, move and sort rows, show cut texts as tooltips, measure widths and
 * select text. They keep no state of their own. What has to last is put on the widget itself, as
 * dynamic properties (the last sort, the tooltip mark) or as child objects that are destroyed with
 * it. Width measuring takes a short cut from ManyEntries rows up, where only the longest texts are
 * measured.
 */
#include "shell/ListUtils.h"

#include "base/Compat.h"
#include "base/KvError.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QToolTip>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace KorvaneMain {

namespace {

// Reads the texts in display order. Any other kind of widget, and a null pointer too, fails both
// casts and raises the type error.
QStringList entriesOf(const QWidget* box) {
    QStringList out;
    if (const auto* list = qobject_cast<const QListWidget*>(box)) {
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(box)) {
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    } else {
        KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Type incompatible"));
    }
    return out;
}

// A row shows a check box once it has a check state.
bool hasCheckBox(const QTreeWidgetItem* item) { return item->data(0, Qt::CheckStateRole).isValid(); }

// Dynamic properties in which a list remembers its last sort. SortListViewBy writes the three
// together, and SortListView reads them to choose the next direction.
const char* const kSorted = "Sorted";
const char* const kSortKey = "SortKey";
const char* const kSortOrder = "SortOrder";

}  // namespace

// The entries are read before the target is cleared, so copying a box onto itself keeps them. Only
// texts are copied; icons and item data are not.
void CopyList(const QWidget* source, QWidget* target) {
    const QStringList entries = entriesOf(source);
    if (auto* list = qobject_cast<QListWidget*>(target)) {
        list->clear();
        list->addItems(entries);
    } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
        combo->clear();
        combo->addItems(entries);
    } else {
        KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Type incompatible"));
    }
}

// The whole text must match exactly, including case.
bool FindInList(const QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return true;
    return false;
}

// With no current row this searches for an empty text, so it is true only when the list has an
// empty entry.
bool FindInList(const QListWidget* list) {
    const QListWidgetItem* current = list->currentItem();
    return FindInList(list, current ? current->text() : QString());
}

bool FindInList(const QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text) return true;
    return false;
}

// On an editable box the current text may be typed and match no entry; that is when this can be
// false.
bool FindInList(const QComboBox* combo) { return FindInList(combo, combo->currentText()); }

// Exchanges the texts and the tag, not the items themselves: colours, fonts and check states stay
// at their position.
void SwapListItems(QTreeWidgetItem* a, QTreeWidgetItem* b) {
    if (!a || !b) return;
    const QString text = a->text(0);
    a->setText(0, b->text(0));
    b->setText(0, text);
    const QVariant tag = a->data(0, TagRole);
    a->setData(0, TagRole, b->data(0, TagRole));
    b->setData(0, TagRole, tag);
    for (int c = 1; c < a->columnCount(); ++c) {
        const QString sub = a->text(c);
        a->setText(c, b->text(c));
        b->setText(c, sub);
    }
}

// Moves the row at a position counted from 1 to the end of the list: rows A, B, C with index 1
// become B, C, A. It does so by appending a copy, which carries only the texts and the tag; the
// colours and fonts go back to the defaults and a check box comes back unchecked. A position
// outside the list changes nothing, and pointers to the old row become invalid.
void FindListItem(QTreeWidget* listView, qint16 index) {
    if (!listView || listView->topLevelItemCount() == 0) return;
    const QTreeWidgetItem* source = listView->topLevelItem(index - 1);
    if (!source) return;
    auto* row = new QTreeWidgetItem;
    for (int c = 0; c < source->columnCount(); ++c) row->setText(c, source->text(c));
    row->setData(0, TagRole, source->data(0, TagRole));
    if (hasCheckBox(source)) row->setCheckState(0, Qt::Unchecked);
    listView->addTopLevelItem(row);
    // Taking a row hands its ownership over, hence the delete. The copy went to the end, so the
    // original is still at the same position.
    delete listView->takeTopLevelItem(index - 1);
}

void SetListItemStyle(QTreeWidgetItem* item, qint32 colour, bool bold, bool checked) {
    if (!item) return;
    const QColor color = KorvaneFunctions::ColorFromLong(colour);
    // An item without data has no columns; the minimum of 1 still styles column 0.
    for (int c = 0; c < std::max(1, item->columnCount()); ++c) {
        item->setForeground(c, color);
        QFont font = item->font(c);
        font.setBold(bold);
        item->setFont(c, font);
    }
    // Setting a check state on a row that has none would create a check box, so checked is ignored
    // for such rows.
    if (hasCheckBox(item)) item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Takes the top-level rows out, sorts them by the text of one column and puts the same items back,
// so pointers to rows stay valid.
void SortListViewBy(QTreeWidget* listView, int column, Qt::SortOrder order) {
    if (!listView || column < 0) return;
    // French collation puts accented letters beside their plain ones. Values are compared as text,
    // so "10" comes before "9".
    QCollator collator(QLocale(QLocale::French, QLocale::France));
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    // Emptying and refilling the list would otherwise report current-row and selection changes to
    // the window's handlers.
    const QSignalBlocker blocker(listView);
    // The current row and the selection are noted first, because rows lose both when they are
    // taken out.
    QTreeWidgetItem* current = listView->currentItem();
    const QList<QTreeWidgetItem*> selected = listView->selectedItems();
    QList<QTreeWidgetItem*> rows;
    while (listView->topLevelItemCount() > 0) rows << listView->takeTopLevelItem(0);
    // Descending order reverses the comparison rather than the result, so rows with equal texts
    // keep their previous order in both directions.
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem* x, const QTreeWidgetItem* y) {
        const int c = collator.compare(x->text(column), y->text(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    listView->addTopLevelItems(rows);
    // NoUpdate makes the row current without selecting it; the loop that follows restores exactly
    // the selection noted before.
    if (current) listView->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : selected) row->setSelected(true);

    listView->header()->setSortIndicator(column, order);
    listView->setProperty(kSorted, true);
    listView->setProperty(kSortKey, column);
    listView->setProperty(kSortOrder, int(order));
}

// A first click on a column sorts it ascending, a second one descending, a third ascending again;
// another column starts ascending. A list never sorted has no properties, which read as false and
// 0, and so also starts ascending.
void SortListView(QTreeWidget* listView, int column) {
    if (!listView) return;
    const bool ascendingHere = listView->property(kSorted).toBool() &&
                               listView->property(kSortKey).toInt() == column &&
                               listView->property(kSortOrder).toInt() == int(Qt::AscendingOrder);
    SortListViewBy(listView, column, ascendingHere ? Qt::DescendingOrder : Qt::AscendingOrder);
}

}  // namespace KorvaneMain

namespace KorvaneMain {

namespace {

const char* const kFullTextTips = "FullTextTips";

// Qt's header clips a title that does not fit, and so shows only the end of a
// right-aligned one ("t principal"): here the title is cut at its end instead.
class HeaderEndElide : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != CE_HeaderLabel || !header) return QProxyStyle::drawControl(element, option, painter, widget);
        // The option received is const, so the shortened title goes into a copy.
        QStyleOptionHeader cut(*header);
        cut.text = header->fontMetrics.elidedText(header->text, Qt::ElideRight, header->rect.width());
        QProxyStyle::drawControl(element, &cut, painter, widget);
    }
};

void cutHeaderTitlesAtTheirEnd(QHeaderView* header) {
    header->setTextElideMode(Qt::ElideRight);
    auto* style = new HeaderEndElide;
    // A widget does not take ownership of its style; as a child of the header, the style is
    // deleted with it.
    style->setParent(header);
    header->setStyle(style);
}

// The whole text of a cut cell or header section as its tooltip, unless it has one of its own.
class FullTextTips : public QObject {
public:
    // Mouse and tooltip events of a scroll area arrive at its viewport, so the filter goes there,
    // once for the cells and once for the header. The view is the parent and deletes this object.
    FullTextTips(QAbstractItemView* view) : QObject(view), m_view(view) {
        view->viewport()->installEventFilter(this);
        if (QHeaderView* h = header()) h->viewport()->installEventFilter(this);
    }

    // Returning false leaves the event to its usual handling, which is how a cell or section with
    // a tooltip of its own still shows it. True ends the event once the full text is shown.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QHeaderView* h = header();
        // The position is relative to the widget that got the event, so it must be looked up in
        // the header or in the cells accordingly.
        const QString text = h && watched == h->viewport() ? headerText(h, help->pos()) : cellText(help->pos());
        if (text.isEmpty()) return false;
        QToolTip::showText(help->globalPos(), text, static_cast<QWidget*>(watched));
        return true;
    }

private:
    QHeaderView* header() const {
        if (auto* tree = qobject_cast<QTreeView*>(m_view)) return tree->header();
        if (auto* table = qobject_cast<QTableView*>(m_view)) return table->horizontalHeader();
        return nullptr;
    }

    QString headerText(QHeaderView* h, const QPoint& pos) const {
        const int section = h->logicalIndexAt(pos);
        QAbstractItemModel* model = h->model();
        if (section < 0 || !model) return {};
        if (model->headerData(section, h->orientation(), Qt::ToolTipRole).isValid()) return {};
        const QString text = model->headerData(section, h->orientation(), Qt::DisplayRole).toString();
        // The header margin counts on both sides. A title 80 wide with a margin of 4 needs 88: a
        // section of 85 gives the tooltip, one of 90 does not.
        const int margins = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        return h->fontMetrics().horizontalAdvance(text) + margins > h->sectionSize(section) ? text : QString();
    }

    QString cellText(const QPoint& pos) const {
        const QModelIndex index = m_view->indexAt(pos);
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return {};
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) return {};
        QStyleOptionViewItem option;
        option.initFrom(m_view);
        option.rect = m_view->visualRect(index);
        // The delegate is asked for the size rather than the font, since its answer also counts
        // what stands beside the text, such as an icon and the margins.
        const QSize needed = m_view->itemDelegateForIndex(index)->sizeHint(option, index);
        return needed.width() > option.rect.width() ? text : QString();
    }

    QAbstractItemView* m_view;
};

}  // namespace

// Acts on the views that exist at the time of the call. It can be called again after more have
// been added, as those already handled are marked and skipped.
void ShowFullTexts(QWidget* window) {
    if (!window) return;
    QList<QAbstractItemView*> views = window->findChildren<QAbstractItemView*>();
    // findChildren does not return the window itself, which may be a list.
    if (auto* self = qobject_cast<QAbstractItemView*>(window)) views.prepend(self);
    for (QAbstractItemView* view : views) {
        // Header views and combo-box pop-ups are no lists of their own.
        if (qobject_cast<QHeaderView*>(view) || qobject_cast<QComboBox*>(view->parentWidget())) continue;
        // Without this mark a second call would install another event filter and another header
        // style on the same view.
        if (view->property(kFullTextTips).toBool()) continue;
        view->setProperty(kFullTextTips, true);
        view->setTextElideMode(Qt::ElideRight);
        if (auto* tree = qobject_cast<QTreeView*>(view)) cutHeaderTitlesAtTheirEnd(tree->header());
        if (auto* table = qobject_cast<QTableView*>(view)) cutHeaderTitlesAtTheirEnd(table->horizontalHeader());
        new FullTextTips(view);
    }
}

namespace {
// Tells whether the control has text to select. A combo box counts only when editable, because
// only then does it have a line edit; a null control gives false.
bool selectAll(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) spin->selectAll();
    else if (auto* text = qobject_cast<QTextEdit*>(control)) text->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) combo->lineEdit()->selectAll();
    else return false;  // no text to select
    return true;
}
}  // namespace

namespace {
// Several texts are measured because the one with the most characters need not be the widest: a
// few "W" can be wider than many "i".
constexpr int MeasuredTexts = 16;

// The entries with the longest texts by characters, of which the widest drawn
// sets the width.
template <typename TextAt>
QList<int> longestTexts(int count, TextAt textAt) {
    constexpr int Measured = MeasuredTexts;
    QList<std::pair<qsizetype, int>> lengths;  // length, entry
    lengths.reserve(count);
    for (int i = 0; i < count; ++i) lengths.append({textAt(i).size(), i});
    // With fewer entries than the limit, all of them are taken.
    const auto longest = lengths.begin() + std::min<qsizetype>(Measured, lengths.size());
    // Only the front of the list needs ordering, which avoids a full sort of long lists. Entries
    // of equal length come in no particular order.
    std::partial_sort(lengths.begin(), longest, lengths.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<int> entries;
    for (auto it = lengths.begin(); it != longest; ++it) entries << it->second;
    return entries;
}
}  // namespace

void SizeFromLongestTexts(QComboBox* box) {
    const int count = box->count();
    // A short box is left to Qt's own measuring. If it was long before and still has the policy
    // set below, that is undone; any other policy stays as it is.
    if (count < ManyEntries) {
        if (box->sizeAdjustPolicy() == QComboBox::AdjustToMinimumContentsLengthWithIcon) {
            box->setMinimumContentsLength(0);
            box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        }
        return;
    }
    QStringList longest;
    for (int i : longestTexts(count, [&](int i) { return box->itemText(i); })) longest << box->itemText(i);
    SizeFromLongestTexts(box, longest);
}

void SizeFromLongestTexts(QComboBox* box, const QStringList& longest) {
    const QFontMetrics metrics = box->fontMetrics();
    int width = 0;
    // Only the first sixteen texts are looked at, so a caller passing its own list has to put the
    // longest first.
    for (const QString& text : longest.mid(0, MeasuredTexts)) width = std::max(width, metrics.boundingRect(text).width());
    // The policy counts an icon's room the entries do not have.
    const int x = std::max(1, metrics.horizontalAdvance(QLatin1Char('X')));
    // A width of 200 with an icon of 16 leaves 180. With an "X" of 8 this rounds up to 23
    // characters, or 184, so the text is not cut by the rounding.
    const int text = std::max(0, width - box->iconSize().width() - 4);
    box->setMinimumContentsLength(std::max(1, (text + x - 1) / x));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

namespace {
// The view's own options for its items (protected), as its measures use them.
struct ItemOptions : QTreeWidget {
    using QTreeWidget::initViewItemOption;
};
}  // namespace

// Returns the width a column needs. For a short list, a hidden column or the column shown first,
// Qt measures and the column is resized at once; otherwise the width is only returned and the
// caller has to apply it.
int ColumnWidthFromLongestTexts(QTreeWidget* list, int column) {
    const int count = list->topLevelItemCount();
    // The column shown first also holds the tree's indentation, which the delegate's size does not
    // include.
    const int treeColumn = list->header()->logicalIndex(0);
    if (count < ManyEntries || column == treeColumn || list->isColumnHidden(column)) {
        list->resizeColumnToContents(column);
        return list->columnWidth(column);
    }
    // Applies the final style and font before measuring, which matters for a list not shown yet.
    list->ensurePolished();
    QStyleOptionViewItem option;
    // The using declaration makes the protected method reachable by name. The pointer obtained
    // belongs to the base class that declares it, so it can be called on any list without a cast.
    const auto init = &ItemOptions::initViewItemOption;
    (list->*init)(&option);
    int width = 0;
    for (int row : longestTexts(count, [&](int i) { return list->topLevelItem(i)->text(column); })) {
        const QModelIndex index = list->model()->index(row, column);
        width = std::max(width, list->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // A hidden header takes no part in the width; a visible one may need more than the cells.
    const int header = list->header()->isHidden() ? 0 : list->header()->sectionSizeHint(column);
    return std::max(width, header);
}

// A control without selectable text is left alone and does not get the focus either.
void SelectAllText(QWidget* control, bool focus) {
    if (!selectAll(control)) return;
    if (focus) {
        // Pending events are handled before the focus moves, so other handlers may run at this
        // point.
        QCoreApplication::processEvents();
        control->setFocus();
        // A line edit that had no focus drops its selection meanwhile.
        selectAll(control);
    }
}

namespace {
// Only a calendar already made: asking the picker for it makes one, which costs
// a window's opening more than the rest of its date fields, and a calendar made
// later opens on an enabled picker, in its own colours.
void setCalendarBackground(QDateTimeEdit* picker, qint32 colour) {
    if (auto* calendar = picker->findChild<QCalendarWidget*>()) {
        QPalette p = calendar->palette();
        p.setColor(QPalette::Base, KorvaneFunctions::ColorFromLong(colour));
        p.setColor(QPalette::Window, KorvaneFunctions::ColorFromLong(colour));
        calendar->setPalette(p);
    }
}
}  // namespace

// Together with DisableDate this keeps the calendar's background in step with the enabled state.
// When no calendar has been made yet, only the state changes.
void EnableDate(QDateTimeEdit* picker) {
    if (!picker) return;
    setCalendarBackground(picker, KorvaneFunctions::SysColorWindow);
    picker->setEnabled(true);
}

void DisableDate(QDateTimeEdit* picker) {
    if (!picker) return;
    setCalendarBackground(picker, KorvaneFunctions::SysColorButtonFace);
    picker->setEnabled(false);
}

}  // namespace KorvaneMain
