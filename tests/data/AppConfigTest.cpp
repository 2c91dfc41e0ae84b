// Application lists: list-control filling and the fixed display lists.
#include "FakeServices.h"
#include "FakeUi.h"
#include "TempEnv.h"
#include "data/AppConfig.h"
#include "shelldb/DbListUtils.h"
#include "data/DataHooks.h"
#include "base/ErrorHandler.h"

#include "ComboEntries.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace KorvaneData;
using namespace ShellDb;

namespace {

}  // namespace

// Empty elements are skipped, order kept; "clear" decides whether earlier
// entries stay; an empty list only clears.
TEST(AppConfig, FillComboSkipsEmptyAndAppendsOnRequest) {
    QComboBox combo;
    FillCombo(&combo, QStringList{"a", "", "c"}, true);
    EXPECT_EQ(qvtest::ComboEntries(combo), (QStringList{"a", "c"}));
    // The null QVariant converts to an empty text and is skipped like "", while the number 12 is
    // listed as "12". With clear false, "d" and "12" follow the "a" and "c" already there.
    FillCombo(&combo, QVariantList{QVariant(), QStringLiteral("d"), 12}, false);
    EXPECT_EQ(qvtest::ComboEntries(combo), (QStringList{"a", "c", "d", "12"}));
    FillCombo(&combo, QStringList{}, false);
    EXPECT_EQ(combo.count(), 4);
    FillCombo(&combo, QStringList{}, true);
    EXPECT_EQ(combo.count(), 0);

    QListWidget list;
    list.addItem(QStringLiteral("x"));
    // The same call fills a list widget: "x" stays, "" is skipped, so "y" lands at index 1.
    FillCombo(&list, QStringList{"", "y"}, false);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("y"));
}

TEST(AppConfig, FixedLists) {
    const QStringList cats = GetValCategories();
    // The size is asserted before indexing, because cats[13] on a shorter list would read out of
    // range; 13 is the last valid index of 14.
    ASSERT_EQ(cats.size(), 14);
    EXPECT_EQ(cats[0], QStringLiteral("Ne pas afficher"));
    EXPECT_EQ(cats[13], QStringLiteral("Additifs : substances aromatiques"));
    const QStringList colours = GetColourNames();
    ASSERT_EQ(colours.size(), 16);
    EXPECT_EQ(colours[12], QStringLiteral("Rouge clair"));
    EXPECT_EQ(colours[15], QStringLiteral("Blanc pur"));
    EXPECT_TRUE(AppCredits().startsWith(QStringLiteral("Planning : contrôles SGrid 2 et ImageList\r\n     ")));
}

// The timer hook's failure is logged under the timer procedure's name and
// passed up to the timer event.
TEST(AppConfig, MainTimerMaxPassesFailureUp) {
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    struct SmsFollowUp final : KorvaneData::ExchangeServices {
        int calls = 0;
        bool fails = false;
        void SuiviSMS() override {
            ++calls;
            if (fails) KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("sms en panne"));
        }
    } sms;
    {
        // The inner block destroys this ScopedService before the next one sets the same
        // services::exchanges pointer to null.
        qvtest::ScopedService installed(KorvaneData::services::exchanges, &sms);
        MainTimerMax();
        EXPECT_EQ(sms.calls, 1);
        sms.fails = true;
        EXPECT_THROW(MainTimerMax(), KorvaneFunctions::KvError);
        EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.contains(QStringLiteral("AppConfig.MainTimerMax")));
        // PendingErrorReport outlives this test's locals, so the logged text is emptied here
        // rather than left for later code to find.
        KorvaneFunctions::PendingErrorReport.clear();
    }
    qvtest::ScopedService noExchanges(KorvaneData::services::exchanges, nullptr);
    // There is no expectation here: the test passes if the call returns without throwing on the
    // null pointer.
    MainTimerMax();  // no follow-up installed: nothing to do
}
