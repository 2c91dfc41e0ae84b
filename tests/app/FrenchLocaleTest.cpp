// The program speaks French whatever the environment's locale: started as
// main() starts it, the calendars of the consumption and statistics windows
// name December and the days in French, and Qt's own buttons are translated.
#include "DbFixture.h"
#include "FixedClock.h"
#include "app/Wiring.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/QtUiServices.h"
#include "stock/FrmMPConso.h"
#include "stock/FrmMPStats.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

class FrenchLocaleTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        App::app::Wire();
    }
    void TearDown() override {
        for (const char* form : {"FrmMPConso", "FrmMPStats"}) delete KorvaneMain::CommandRegistry::loadedForm(QString::fromLatin1(form));
        QApplication::processEvents();
        QLocale::setDefault(before);
        DbTest::TearDown();
    }
    // What a calendar shows: the month of its navigation bar, and its day names in order.
    static QStringList shown(const QCalendarWidget* c) {
        QStringList out;
        if (auto* month = c->findChild<QToolButton*>("qt_calendar_monthbutton")) out << month->text();
        const QAbstractItemModel* model = c->findChild<QTableView*>("qt_calendar_calendarview")->model();
        for (int column = 1; column < model->columnCount(); ++column) out << model->data(model->index(0, column)).toString();
        return out;
    }

    QLocale before;
    qvtest::ScopedClock clock{std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(8, 30)))};
};

TEST_P(FrenchLocaleTest, CalendarsAndQtTextsAreFrench) {
    // The test program itself runs in the C locale, as a start with LANG unset does.
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(KorvaneMain::SpeakFrench()) << "Qt's French translations are not installed";

    const QStringList december = {"décembre", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
    KorvaneMain::Exec("consomp");
    QApplication::processEvents();
    auto* conso = qobject_cast<FrmMPConso*>(KorvaneMain::CommandRegistry::loadedForm("FrmMPConso"));
    ASSERT_NE(conso, nullptr);
    EXPECT_EQ(shown(conso->MonthViewPeriode), december);

    KorvaneMain::Exec("statsmp");
    QApplication::processEvents();
    auto* stats = qobject_cast<FrmMPStats*>(KorvaneMain::CommandRegistry::loadedForm("FrmMPStats"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(shown(stats->MvwDebut), december);
    EXPECT_EQ(shown(stats->MvwFin), december);

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Annuler");
}

INSTANTIATE_TEST_SUITE_P(Db, FrenchLocaleTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
