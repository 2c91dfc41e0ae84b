#include "shell/ListUtils.h"

#include "base/Compat.h"
#include "base/KvError.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>

namespace KorvaneFunctions {

namespace {

QStringList entriesOf(const QWidget* box) {
    QStringList out;
    if (const auto* list = qobject_cast<const QListWidget*>(box)) {
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(box)) {
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    } else {
        qv::Raise(qv::Err::TypeMismatch, QStringLiteral("Type incompatible"));
    }
    return out;
}

// A row shows a check box once it has a check state.
bool hasCheckBox(const QTreeWidgetItem* item) { return item->data(0, Qt::CheckStateRole).isValid(); }

const char* const kSorted = "Sorted";
const char* const kSortKey = "SortKey";
const char* const kSortOrder = "SortOrder";

}  // namespace

void CopyList(const QWidget* source, QWidget* target) {
    const QStringList entries = entriesOf(source);
    if (auto* list = qobject_cast<QListWidget*>(target)) {
        list->clear();
        list->addItems(entries);
    } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
        combo->clear();
        combo->addItems(entries);
    } else {
        qv::Raise(qv::Err::TypeMismatch, QStringLiteral("Type incompatible"));
    }
}

bool FindInList(const QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return true;
    return false;
}

bool FindInList(const QListWidget* list) {
    const QListWidgetItem* current = list->currentItem();
    return FindInList(list, current ? current->text() : QString());
}

bool FindInList(const QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text) return true;
    return false;
}

bool FindInList(const QComboBox* combo) { return FindInList(combo, combo->currentText()); }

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

void FindListItem(QTreeWidget* listView, qint16 index) {
    if (!listView || listView->topLevelItemCount() == 0) return;
    const QTreeWidgetItem* source = listView->topLevelItem(index - 1);
    if (!source) return;
    auto* row = new QTreeWidgetItem;
    for (int c = 0; c < source->columnCount(); ++c) row->setText(c, source->text(c));
    row->setData(0, TagRole, source->data(0, TagRole));
    if (hasCheckBox(source)) row->setCheckState(0, Qt::Unchecked);
    listView->addTopLevelItem(row);
    delete listView->takeTopLevelItem(index - 1);
}

void SetListItemStyle(QTreeWidgetItem* item, qint32 colour, bool bold, bool checked) {
    if (!item) return;
    const QColor color = Compat::ColorFromLong(colour);
    for (int c = 0; c < std::max(1, item->columnCount()); ++c) {
        item->setForeground(c, color);
        QFont font = item->font(c);
        font.setBold(bold);
        item->setFont(c, font);
    }
    if (hasCheckBox(item)) item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void SortListViewBy(QTreeWidget* listView, int column, Qt::SortOrder order) {
    if (!listView || column < 0) return;
    QCollator collator(QLocale(QLocale::French, QLocale::France));
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    const QSignalBlocker blocker(listView);
    QTreeWidgetItem* current = listView->currentItem();
    const QList<QTreeWidgetItem*> selected = listView->selectedItems();
    QList<QTreeWidgetItem*> rows;
    while (listView->topLevelItemCount() > 0) rows << listView->takeTopLevelItem(0);
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem* x, const QTreeWidgetItem* y) {
        const int c = collator.compare(x->text(column), y->text(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    listView->addTopLevelItems(rows);
    if (current) listView->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : selected) row->setSelected(true);

    listView->header()->setSortIndicator(column, order);
    listView->setProperty(kSorted, true);
    listView->setProperty(kSortKey, column);
    listView->setProperty(kSortOrder, int(order));
}

void SortListView(QTreeWidget* listView, int column) {
    if (!listView) return;
    const bool ascendingHere = listView->property(kSorted).toBool() &&
                               listView->property(kSortKey).toInt() == column &&
                               listView->property(kSortOrder).toInt() == int(Qt::AscendingOrder);
    SortListViewBy(listView, column, ascendingHere ? Qt::DescendingOrder : Qt::AscendingOrder);
}

}  // namespace KorvaneFunctions

namespace KorvaneMain {

namespace {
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

void SelectAllText(QWidget* control, bool focus) {
    if (!selectAll(control)) return;
    if (focus) {
        QCoreApplication::processEvents();
        control->setFocus();
        // A line edit that had no focus drops its selection meanwhile.
        selectAll(control);
    }
}

namespace {
void setCalendarBackground(QDateTimeEdit* picker, qint32 colour) {
    if (QCalendarWidget* calendar = picker->calendarWidget()) {
        QPalette p = calendar->palette();
        p.setColor(QPalette::Base, Compat::ColorFromLong(colour));
        p.setColor(QPalette::Window, Compat::ColorFromLong(colour));
        calendar->setPalette(p);
    }
}
}  // namespace

void EnableDate(QDateTimeEdit* picker) {
    if (!picker) return;
    setCalendarBackground(picker, Compat::SysColorWindow);
    picker->setEnabled(true);
}

void DisableDate(QDateTimeEdit* picker) {
    if (!picker) return;
    setCalendarBackground(picker, Compat::SysColorButtonFace);
    picker->setEnabled(false);
}

}  // namespace KorvaneMain
