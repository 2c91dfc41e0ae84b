// A box of many formulas filled when its user first reaches it, on every
// engine: sized as the filled box would be, its text kept, its entries those
// of the list; a box of few is filled at once.
#include "DbFixture.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "shell/ListUtils.h"
#include "shelldb/DbListUtils.h"

#include "ComboEntries.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

class ComboWhenReachedTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        qvtest::DbTest::SetUp();
        if (!IsSkipped()) withoutSeedRows();
    }
    // count formulas; the longest by characters is not the longest in bytes
    // (accented letters take two in UTF-8), nor the widest drawn.
    void addFormulas(int count) {
        for (int i = 0; i < count; ++i)
            insertRow("formule", {{"idformule", i + 1}, {"nomformule", QStringLiteral("VL %1").arg(i, 3, 10, QLatin1Char('0'))}});
        insertRow("formule", {{"idformule", 900}, {"nomformule", QStringLiteral("ÉÉÉÉÉÉÉÉÉÉÉÉÉÉ")}});
        insertRow("formule", {{"idformule", 901}, {"nomformule", QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA LONGUE")}});
        insertRow("formule", {{"idformule", 902}, {"nomformule", QStringLiteral("Cachée mais plus longue encore que toutes")}, {"afficher", "0"}});
    }
};

}  // namespace

TEST_P(ComboWhenReachedTest, LongestNamesByCharacters) {
    addFormulas(3);
    EXPECT_EQ(GetFormuleLongestNames(false, false, 2),
              (QStringList{QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA LONGUE"), QStringLiteral("ÉÉÉÉÉÉÉÉÉÉÉÉÉÉ")}));
    EXPECT_EQ(GetFormuleLongestNames(true, false, 1), QStringList{QStringLiteral("Cachée mais plus longue encore que toutes")});
}

// Each way a user reaches the box fills it once, before the box handles it.
TEST_P(ComboWhenReachedTest, FilledWhenReached) {
    addFormulas(80);
    QComboBox filled;
    filled.setEditable(true);
    ShellDb::FillCombo(&filled, GetFormuleList(false, false));
    const QStringList all = qvtest::ComboEntries(filled);
    ASSERT_EQ(all.size(), 82);

    const auto reach = [](QComboBox& box, int how) {
        switch (how) {
        case 0: {
            QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(&box, &e);
            break;
        }
        case 1: {
            QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&box, &e);
            break;
        }
        default: {
            QWheelEvent e(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&box, &e);
        }
        }
    };
    for (int how : {0, 1, 2}) {
        SCOPED_TRACE(how);
        QComboBox box;
        box.setEditable(true);
        const auto before = StatementCount;
        ShellDb::FillComboWhenReached(&box, GetFormuleLongestNames(false, false, KorvaneMain::ManyEntries),
                                      [] { return GetFormuleList(false, false); });
        EXPECT_EQ(box.count(), 0);
        EXPECT_EQ(box.sizeHint(), filled.sizeHint());
        EXPECT_EQ(box.minimumSizeHint(), filled.minimumSizeHint());
        box.setEditText(QStringLiteral("VL 0"));
        reach(box, how);
        EXPECT_EQ(qvtest::ComboEntries(box), all);
        EXPECT_EQ(box.currentIndex(), -1);
        EXPECT_EQ(box.currentText(), QStringLiteral("VL 0"));
        EXPECT_EQ(box.sizeHint(), filled.sizeHint());
        // Once: reaching it again reads nothing.
        const auto read = StatementCount;
        reach(box, 0);
        EXPECT_EQ(StatementCount, read);
        EXPECT_EQ(box.count(), all.size());
        EXPECT_EQ(read - before, 2);
    }
}

// Few entries: filled at once, as FillCombo fills it (Qt sizes it).
TEST_P(ComboWhenReachedTest, FewFilledAtOnce) {
    addFormulas(10);
    QComboBox box, filled;
    ShellDb::FillCombo(&filled, GetFormuleList(true, false));
    ShellDb::FillComboWhenReached(&box, GetFormuleLongestNames(true, false, KorvaneMain::ManyEntries), [] { return GetFormuleList(true, false); });
    EXPECT_EQ(qvtest::ComboEntries(box), qvtest::ComboEntries(filled));
    EXPECT_EQ(box.sizeAdjustPolicy(), QComboBox::AdjustToContentsOnFirstShow);
    EXPECT_EQ(box.sizeHint(), filled.sizeHint());
}

QV_DB_TEST_SUITE(ComboWhenReachedTest);
