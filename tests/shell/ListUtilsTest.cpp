// Procedures on list boxes, combo boxes, list views and fields, on real widgets offscreen.
#include "base/Compat.h"
#include "base/KvError.h"
#include "shell/ListUtils.h"

#include "ComboEntries.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace KorvaneMain;

namespace {

// Rows are read in display order, so comparing the result with a literal list checks the order as
// well as the content, and a row left over from an earlier fill shows up as an extra entry.
QStringList listTexts(const QListWidget& l) {
    QStringList out;
    for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
    return out;
}

// Walks the top-level rows only, in their current order. After a sort or a move it therefore gives
// the new sequence; child rows would not appear.
QStringList column(const QTreeWidget& tree, int c) {
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) out << tree.topLevelItem(i)->text(c);
    return out;
}

// The tree takes ownership of the row when it is added, so the returned pointer must not be
// deleted by the caller and is no longer valid once the tree is gone. Without a tag, an invalid
// QVariant is stored under TagRole.
QTreeWidgetItem* addRow(QTreeWidget& tree, const QStringList& texts, const QVariant& tag = {}) {
    auto* row = new QTreeWidgetItem(texts);
    row->setData(0, TagRole, tag);
    tree.addTopLevelItem(row);
    return row;
}

}  // namespace

TEST(ListUtils, CopyListEmptiesTheTargetFirst) {
    QListWidget list;
    list.addItems({QStringLiteral("Blé"), QStringLiteral("Orge"), QStringLiteral("Maïs")});
    QComboBox combo;
    combo.addItems({QStringLiteral("ancien")});
    CopyList(&list, &combo);
    EXPECT_EQ(qvtest::ComboEntries(combo), listTexts(list));

    QListWidget target;
    target.addItems({QStringLiteral("x"), QStringLiteral("y")});
    // The other direction, combo to list. The source is the combo filled by the first copy, so
    // this result also depends on that one.
    CopyList(&combo, &target);
    EXPECT_EQ(listTexts(target), (QStringList{QStringLiteral("Blé"), QStringLiteral("Orge"), QStringLiteral("Maïs")}));

    QLabel label;
    // A label is neither a list nor a combo box. It is refused with a KvError in either position,
    // first as source, then as target.
    EXPECT_THROW(CopyList(&label, &target), KorvaneFunctions::KvError);
    EXPECT_THROW(CopyList(&list, &label), KorvaneFunctions::KvError);
}

TEST(ListUtils, FindInListIsExact) {
    QListWidget list;
    list.addItems({QStringLiteral("Blé"), QStringLiteral("Orge")});
    EXPECT_TRUE(FindInList(&list, QStringLiteral("Orge")));
    EXPECT_FALSE(FindInList(&list, QStringLiteral("orge")));
    EXPECT_FALSE(FindInList(&list, QStringLiteral("Orge ")));
    EXPECT_FALSE(FindInList(&list));  // nothing selected: the empty text is no entry
    // With a current row, the form without a text searches for that row's own text, here "Orge",
    // and so finds it.
    list.setCurrentRow(1);
    EXPECT_TRUE(FindInList(&list));

    QComboBox combo;
    // The box has to be editable for its text to differ from its entries: setEditText() changes
    // the text shown without adding an entry, so "Avoine" is not found while "Blé" is.
    combo.setEditable(true);
    combo.addItems({QStringLiteral("Blé"), QStringLiteral("Orge")});
    combo.setEditText(QStringLiteral("Avoine"));
    EXPECT_FALSE(FindInList(&combo));
    combo.setEditText(QStringLiteral("Blé"));
    EXPECT_TRUE(FindInList(&combo));
    EXPECT_FALSE(FindInList(&combo, QStringLiteral("BLÉ")));
}

// Texts, tags and sub-items move; the look of each place stays.
TEST(ListUtils, SwapListItemsExchangesContentNotStyle) {
    QTreeWidget tree;
    tree.setColumnCount(3);
    QTreeWidgetItem* a = addRow(tree, {QStringLiteral("A"), QStringLiteral("a1"), QStringLiteral("a2")}, 1);
    // Only two texts for three columns. The swap then has an empty side in column 2: "a2" must
    // reach b, and a must end up empty there instead of keeping its old text.
    QTreeWidgetItem* b = addRow(tree, {QStringLiteral("B"), QStringLiteral("b1")}, 2);
    QFont bold = a->font(0);
    bold.setBold(true);
    a->setFont(0, bold);
    a->setCheckState(0, Qt::Checked);
    // The key is set on one row only, to show that it behaves unlike the tag: TagRole travels with
    // the texts, KeyRole stays with the item.
    a->setData(0, KeyRole, QStringLiteral("#A"));

    SwapListItems(a, b);
    EXPECT_EQ(a->text(0), QStringLiteral("B"));
    EXPECT_EQ(a->text(1), QStringLiteral("b1"));
    EXPECT_EQ(a->text(2), QString());
    EXPECT_EQ(a->data(0, TagRole), QVariant(2));
    EXPECT_EQ(b->text(0), QStringLiteral("A"));
    EXPECT_EQ(b->text(2), QStringLiteral("a2"));
    EXPECT_EQ(b->data(0, TagRole), QVariant(1));
    EXPECT_TRUE(a->font(0).bold());
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(a->data(0, KeyRole), QVariant(QStringLiteral("#A")));
    SwapListItems(a, nullptr);  // ignored
}

TEST(ListUtils, FindListItemMovesARowToTheEnd) {
    QTreeWidget tree;
    tree.setColumnCount(2);
    QTreeWidgetItem* first = addRow(tree, {QStringLiteral("un"), QStringLiteral("1")}, 10);
    // Key, bold font and tick are set on this row only, so that the checks after the move can tell
    // what is carried along and what is dropped.
    first->setData(0, KeyRole, QStringLiteral("#1"));
    QFont bold = first->font(0);
    bold.setBold(true);
    first->setFont(0, bold);
    first->setCheckState(0, Qt::Checked);
    addRow(tree, {QStringLiteral("deux"), QStringLiteral("2")}, 20);
    addRow(tree, {QStringLiteral("trois"), QStringLiteral("3")}, 30);

    // The index counts from 1: with three rows, 1 is "un", which goes last while the two others
    // move up.
    FindListItem(&tree, 1);
    EXPECT_EQ(column(tree, 0), (QStringList{QStringLiteral("deux"), QStringLiteral("trois"), QStringLiteral("un")}));
    // The row is fetched again by its position, because the test does not assume that the item
    // behind `first` survives the move.
    QTreeWidgetItem* moved = tree.topLevelItem(2);
    EXPECT_EQ(moved->text(1), QStringLiteral("1"));
    EXPECT_EQ(moved->data(0, TagRole), QVariant(10));
    EXPECT_FALSE(moved->data(0, KeyRole).isValid());
    EXPECT_FALSE(moved->font(0).bold());
    EXPECT_EQ(moved->checkState(0), Qt::Unchecked);

    // Valid indexes here run from 1 to 3, so 0, 4 and -1 fall just outside or below the range and
    // must neither remove nor add a row.
    for (qint16 bad : {qint16(0), qint16(4), qint16(-1)}) {
        FindListItem(&tree, bad);
        EXPECT_EQ(tree.topLevelItemCount(), 3);
    }
    QTreeWidget empty;
    // Index 1 is already past the end of an empty tree; no blank row may appear.
    FindListItem(&empty, 1);
    EXPECT_EQ(empty.topLevelItemCount(), 0);
}

TEST(ListUtils, SetListItemStyle) {
    QTreeWidget tree;
    tree.setColumnCount(3);
    QTreeWidgetItem* row = addRow(tree, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The colour number holds red in its lowest byte, so 255 gives QColor(255, 0, 0). The last
    // argument is the tick, which applies only to a row that already has a check box.
    SetListItemStyle(row, 255, true, true);
    // Qt keeps font and colour per column of an item, so each column is checked, not just the
    // first.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(row->foreground(c).color(), QColor(255, 0, 0)) << c;
        EXPECT_TRUE(row->font(c).bold()) << c;
    }
    // A list without check boxes gets none.
    EXPECT_FALSE(row->data(0, Qt::CheckStateRole).isValid());

    // Setting a state gives the row its check box. The same last argument, without effect above,
    // now ticks it.
    row->setCheckState(0, Qt::Unchecked);
    SetListItemStyle(row, 0, false, true);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_FALSE(row->font(2).bold());
    EXPECT_EQ(row->foreground(2).color(), QColor(0, 0, 0));
}

TEST(ListUtils, SortListViewTogglesOnTheSameColumn) {
    QTreeWidget tree;
    tree.setColumnCount(2);
    addRow(tree, {QStringLiteral("zèbre"), QStringLiteral("2")});
    addRow(tree, {QStringLiteral("Eau"), QStringLiteral("10")});
    QTreeWidgetItem* selected = addRow(tree, {QStringLiteral("élevage"), QStringLiteral("1")});
    addRow(tree, {QStringLiteral("abri"), QStringLiteral("3")});
    tree.setCurrentItem(selected);

    // Dictionary order, ignoring case and accents. Sorting by character code would give Eau, abri,
    // zèbre, élevage instead.
    const QStringList ascending{QStringLiteral("abri"), QStringLiteral("Eau"), QStringLiteral("élevage"),
                                QStringLiteral("zèbre")};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    SortListView(&tree, 0);
    EXPECT_EQ(column(tree, 0), ascending);
    SortListView(&tree, 0);
    EXPECT_EQ(column(tree, 0), descending);
    SortListView(&tree, 0);
    EXPECT_EQ(column(tree, 0), ascending);
    EXPECT_EQ(tree.currentItem(), selected);
    EXPECT_TRUE(selected->isSelected());

    // Another column starts ascending, by text.
    SortListView(&tree, 1);
    // As text "10" comes before "2"; a numeric sort would give 1, 2, 3, 10.
    EXPECT_EQ(column(tree, 1), (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("2"),
                                            QStringLiteral("3")}));
    // Column 0 was last sorted ascending, so a direction remembered per column would now flip to
    // descending. Changing column starts afresh instead.
    SortListView(&tree, 0);
    EXPECT_EQ(column(tree, 0), ascending);

    // A list opened sorted descending starts ascending on the first click.
    SortListViewBy(&tree, 0, Qt::DescendingOrder);
    SortListView(&tree, 0);
    EXPECT_EQ(column(tree, 0), ascending);
}

TEST(ListUtils, SelectAllText) {
    QLineEdit edit(QStringLiteral("12,5"));
    KorvaneMain::SelectAllText(&edit);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("12,5"));

    // A disabled field refuses the focus without failing.
    QLineEdit disabled(QStringLiteral("abc"));
    disabled.setEnabled(false);
    KorvaneMain::SelectAllText(&disabled, true);
    EXPECT_EQ(disabled.selectedText(), QStringLiteral("abc"));

    QComboBox combo;
    // A combo box has a line edit only when it is editable; lineEdit() would otherwise be null in
    // the check below.
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("Orge"));
    KorvaneMain::SelectAllText(&combo);
    EXPECT_EQ(combo.lineEdit()->selectedText(), QStringLiteral("Orge"));

    QLabel label(QStringLiteral("x"));
    KorvaneMain::SelectAllText(&label, true);  // no text field: nothing
}

TEST(ListUtils, EnableAndDisableDate) {
    QDateEdit picker;
    picker.setCalendarPopup(true);
    // No calendar is made for a picker nobody has opened.
    KorvaneMain::DisableDate(&picker);
    EXPECT_FALSE(picker.isEnabled());
    // findChild() looks without creating anything, whereas calendarWidget() makes the calendar on
    // its first call and would defeat this check.
    EXPECT_EQ(picker.findChild<QCalendarWidget*>(), nullptr);
    KorvaneMain::EnableDate(&picker);
    EXPECT_EQ(picker.findChild<QCalendarWidget*>(), nullptr);
    // One that was opened takes the colours.
    ASSERT_NE(picker.calendarWidget(), nullptr);
    // The calendar now exists, made by the calendarWidget() call just above, so disabling and
    // enabling must also change its Base colour.
    KorvaneMain::DisableDate(&picker);
    EXPECT_FALSE(picker.isEnabled());
    EXPECT_EQ(picker.calendarWidget()->palette().color(QPalette::Base),
              KorvaneFunctions::ColorFromLong(KorvaneFunctions::SysColorButtonFace));
    KorvaneMain::EnableDate(&picker);
    EXPECT_TRUE(picker.isEnabled());
    EXPECT_EQ(picker.calendarWidget()->palette().color(QPalette::Base),
              KorvaneFunctions::ColorFromLong(KorvaneFunctions::SysColorWindow));
    KorvaneMain::EnableDate(nullptr);
}

// A box of many entries takes the width Qt's measure of every entry gives
// (within one character), wherever its longest entry stands; a box refilled
// with few entries goes back to Qt's own sizing.
TEST(ListUtils, SizeFromLongestTexts) {
    const struct {
        int entries;
        int longestAt;  // -1: all of one length
    } cases[] = {{60, 59}, {60, 0}, {2000, 1234}, {300, -1}, {49, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        QStringList texts;
        // The number is padded to four digits, so 7 gives "FORMULE 0007" and ordinary entries all
        // have the same number of characters. With longestAt at -1 no index matches and no long
        // entry is added.
        for (int i = 0; i < c.entries; ++i)
            texts << (i == c.longestAt ? QStringLiteral("ALIMENT VACHES LAITIÈRES HAUTE PRODUCTION %1").arg(i) : QStringLiteral("FORMULE %1").arg(i, 4, 10, QLatin1Char('0')));
        QComboBox measured, sized;
        // The first box is left to Qt and serves as the reference; only the second goes through
        // the procedure.
        measured.addItems(texts);
        sized.addItems(texts);
        SizeFromLongestTexts(&sized);
        // The accepted range runs from Qt's width up to, but not including, that width plus one
        // "X". Anything narrower could cut the longest entry.
        const int x = sized.fontMetrics().horizontalAdvance(QLatin1Char('X'));
        EXPECT_GE(sized.sizeHint().width(), measured.sizeHint().width());
        EXPECT_LT(sized.sizeHint().width(), measured.sizeHint().width() + x);
        EXPECT_GE(sized.minimumSizeHint().width(), measured.minimumSizeHint().width());
        // The limit is 50 entries: the case of 49 keeps Qt's default policy, those of 60 and more
        // must have left it.
        EXPECT_EQ(sized.sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow, c.entries < 50);
    }
    QComboBox box;
    for (int i = 0; i < 100; ++i) box.addItem(QStringLiteral("FORMULE %1").arg(i));
    SizeFromLongestTexts(&box);
    // clear() removes the entries but not the size policy set by the first call, so the second
    // call has to restore it.
    box.clear();
    box.addItems({QStringLiteral("A"), QStringLiteral("UNE FORMULE AU NOM BIEN PLUS LONG QUE LES AUTRES")});
    SizeFromLongestTexts(&box);
    QComboBox measured;
    measured.addItems({QStringLiteral("A"), QStringLiteral("UNE FORMULE AU NOM BIEN PLUS LONG QUE LES AUTRES")});
    EXPECT_EQ(box.sizeAdjustPolicy(), QComboBox::AdjustToContentsOnFirstShow);
    // With only two entries Qt does the measuring itself, hence strict equality instead of a
    // one-character margin.
    EXPECT_EQ(box.sizeHint().width(), measured.sizeHint().width());
}

// A column of a long list takes the width Qt's measure of every row gives
// (within one character), wherever its longest text stands and whatever its
// header; few rows and the tree's own column are Qt's own measure.
TEST(ListUtils, ColumnWidthFromLongestTexts) {
    const struct {
        int rows;
        int longestAt;  // -1: all of one length
        const char* header;
    } cases[] = {{300, 299, "Dépôt"}, {300, 0, "Dépôt"}, {1500, 777, "D"}, {300, -1, "Dépôt"},
                 {300, -1, "UN EN-TÊTE BIEN PLUS LARGE QUE LES CHIFFRES"}, {49, 10, "D"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        QTreeWidget measured, sized;
        for (QTreeWidget* l : {&measured, &sized}) {
            l->setColumnCount(3);
            // The header comes from the case table as UTF-8 bytes at run time, so it needs
            // fromUtf8() for its accents.
            l->setHeaderLabels({QStringLiteral("Nom"), QString::fromUtf8(c.header), QStringLiteral("Autre")});
            for (int i = 0; i < c.rows; ++i) {
                auto* item = new QTreeWidgetItem(l);
                item->setText(0, QStringLiteral("MATIÈRE %1").arg(i));
                // Figures of one width but for the separators: "1 234,5", "11,1"
                item->setText(1, i == c.longestAt ? QStringLiteral("1 234 567,890") : QStringLiteral("%1,%2").arg(i % 97).arg(i % 7));
                item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
                item->setText(2, QStringLiteral("x"));
            }
        }
        // Qt's result takes in the header as well as the rows, which is why one case has a header
        // wider than all its figures.
        measured.resizeColumnToContents(1);
        const int width = ColumnWidthFromLongestTexts(&sized, 1);
        const int x = sized.fontMetrics().horizontalAdvance(QLatin1Char('X'));
        EXPECT_GE(width, measured.columnWidth(1));
        EXPECT_LT(width, measured.columnWidth(1) + x);
        // Column 0 also carries the tree's indentation. Its width must equal Qt's exactly,
        // whatever the number of rows.
        measured.resizeColumnToContents(0);
        EXPECT_EQ(ColumnWidthFromLongestTexts(&sized, 0), measured.columnWidth(0));
    }
}
