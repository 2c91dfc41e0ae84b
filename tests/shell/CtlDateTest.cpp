// A date field typed into as a clerk types: a day the calendar does not have
// stays as typed and is refused when read, never moved to another day.
#include "TypeKeys.h"
#include "base/Conflict.h"
#include "shell/CtlDate.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using KorvaneMain::CtlDate;

struct Typed {
    const char* format;
    const char* figures;  // typed from the first section
    const char* date;     // the date typed
    bool exists;
};

// 31/02, 30/02, 29/02 of a common year, 31/04 and 31/06 are refused; 29/02 of
// a leap year (Qt's field made it 28/02/2028: the month came while the year
// was still 2026) and 28/02 are taken as typed; with or without a time.
TEST(CtlDateTest, ADayThatDoesNotExistIsRefusedNeverMoved) {
    const Typed cases[] = {
        {"dd/MM/yyyy", "31022026", "31/02/2026", false}, {"dd/MM/yyyy", "30022026", "30/02/2026", false},
        {"dd/MM/yyyy", "29022026", "29/02/2026", false}, {"dd/MM/yyyy", "31042026", "31/04/2026", false},
        {"dd/MM/yyyy HH:mm", "310620261000", "31/06/2026", false}, {"dd/MM/yyyy", "29022028", "29/02/2028", true},
        {"dd/MM/yyyy HH:mm", "280220261000", "28/02/2026", true},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.figures);
        QWidget window;
        auto* form = new QFormLayout(&window);
        auto* field = new CtlDate(&window);
        field->setDisplayFormat(QString::fromLatin1(c.format));
        form->addRow(QStringLiteral("Date et heure arrivée :"), field);
        field->setDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        window.show();
        qvtest::TypeDate(field, QString::fromLatin1(c.figures));
        qvtest::LeaveField(field);
        const QString typed = QString::fromLatin1(c.date);
        if (c.exists) {
            EXPECT_FALSE(field->NonexistentDate());
            EXPECT_EQ(field->date().toString("dd/MM/yyyy"), typed);
            EXPECT_TRUE(field->findChild<QLineEdit*>()->text().startsWith(typed)) << field->findChild<QLineEdit*>()->text().toStdString();
            continue;
        }
        EXPECT_EQ(field->NonexistentDate().value_or(""), typed);
        try {
            (void)field->dateTime();
            ADD_FAILURE() << "read without a refusal";
        } catch (const KorvaneFunctions::Refusal& r) {
            EXPECT_TRUE(r.description().startsWith(QStringLiteral("« Date et heure arrivée » : le ") + typed + " n'existe pas"))
                << r.description().toStdString();
        }
        EXPECT_THROW((void)field->date(), KorvaneFunctions::Refusal);
        // The program's own value (the window cleared or loaded) replaces it.
        field->setDate(QDate(2026, 3, 1));
        EXPECT_FALSE(field->NonexistentDate());
        EXPECT_EQ(field->date(), QDate(2026, 3, 1));
    }
}

// Typed again into a day that exists, the field takes it.
TEST(CtlDateTest, ATypedDayThatExistsReplacesTheRefusedOne) {
    QWidget window;
    auto* field = new CtlDate(&window, CtlDate::DateOnly);
    field->setDate(QDate(2026, 12, 16));
    window.show();
    qvtest::TypeDate(field, "31022026");
    ASSERT_TRUE(field->NonexistentDate());
    qvtest::TypeDate(field, "27022026");
    qvtest::LeaveField(field);
    EXPECT_FALSE(field->NonexistentDate());
    EXPECT_EQ(field->date(), QDate(2026, 2, 27));
}

}  // namespace

namespace {

using KorvaneMain::CtlDate;

// The hour and the minute are typed values too: 24:00 became 02:00 and 23:60
// 23:06 without a word. Figures typed with separators, or a year of two
// figures, are read as the clerk means them, whatever the field shows
// around them (a weekday before the day: the trip editor's field).
TEST(CtlDateTest, TimesAndSeparatorsAreReadAsTyped) {
    const struct {
        const char* format;
        const char* typed;  // keys from the first section
        const char* refused;  // what the refusal names; nullptr when taken
        const char* value;    // the value taken, "dd/MM/yyyy HH:mm"
    } cases[] = {
        {"dd/MM/yyyy HH:mm", "160220262400", "16/02/2026 24:00", nullptr},
        {"dd/MM/yyyy HH:mm", "160220262360", "16/02/2026 23:60", nullptr},
        {"dd/MM/yyyy HH:mm", "160220262359", nullptr, "16/02/2026 23:59"},
        {"dd/MM/yyyy HH:mm", "160220260000", nullptr, "16/02/2026 00:00"},
        {"dd/MM/yyyy", "31/02/2026", "31/02/2026", nullptr},
        {"dd/MM/yyyy", "1/1/26", nullptr, "01/01/2026 09:30"},
        {"dd/MM/yyyy", "31/12/2999", nullptr, "31/12/2999 09:30"},
        {"dddd dd MMM yyyy  -  HH:mm", "31/12/2999", nullptr, "31/12/2999 09:30"},
        {"dddd dd MMM yyyy  -  HH:mm", "1/1/26", nullptr, "01/01/2026 09:30"},
        {"dddd dd MMM yyyy  -  HH:mm", "31022026", "31/02/2026", nullptr},
        // Year first is read as such (2001-01-01 was 20/01/2001, 2026-01-31 a garbled date);
        // figures in no order are refused as typed, never read into another day.
        {"dd/MM/yyyy", "2026-01-31", nullptr, "31/01/2026 09:30"},
        {"dd/MM/yyyy", "2001-01-01", nullptr, "01/01/2001 09:30"},
        {"dddd dd MMM yyyy  -  HH:mm", "2026-01-31", nullptr, "31/01/2026 09:30"},
        {"dd/MM/yyyy HH:mm", "2026-01-31 10:15", nullptr, "31/01/2026 10:15"},
        {"dd/MM/yyyy", "2026-02-31", "2026-02-31", nullptr},
        {"dddd dd MMM yyyy  -  HH:mm", "31-2026-01", "31-2026-01", nullptr},
        {"dd/MM/yyyy", "31/2/2026", "31/2/2026", nullptr},
        {"dd/MM/yyyy", "1.1.2026", nullptr, "01/01/2026 09:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " ← " + c.typed);
        QWidget window;
        auto* form = new QFormLayout(&window);
        auto* field = new CtlDate(&window);
        field->setLocale(QLocale(QLocale::French, QLocale::France));
        field->setDisplayFormat(QString::fromLatin1(c.format));
        form->addRow(QStringLiteral("Date et heure :"), field);
        field->setDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        window.show();
        field->setFocus();
        // From the first section, the weekday where there is one: figures go on to the day.
        field->setCurrentSectionIndex(0);
        field->setSelectedSection(field->sectionAt(0));
        qvtest::TypeKeys(field, QString::fromLatin1(c.typed));
        qvtest::LeaveField(field);
        if (c.refused) {
            EXPECT_EQ(field->NonexistentDate().value_or(""), QString::fromLatin1(c.refused));
            try {
                (void)field->dateTime();
                ADD_FAILURE() << "read without a refusal";
            } catch (const KorvaneFunctions::Refusal& r) {
                EXPECT_TRUE(r.description().startsWith(QStringLiteral("« Date et heure » : le ") + QString::fromLatin1(c.refused)))
                    << r.description().toStdString();
            }
            continue;
        }
        EXPECT_FALSE(field->NonexistentDate()) << field->NonexistentDate().value_or("").toStdString();
        EXPECT_EQ(field->dateTime().toString("dd/MM/yyyy HH:mm").toStdString(), c.value);
    }
}

}  // namespace

namespace {

using KorvaneMain::CtlDate;

// A date refused keeps what was typed in the field, so the clerk mends it:
// Qt's field showed its own reading of the figures (31-2026-01 became a day
// of another month, 31/02 became 28/02, 24:00 the next day's 00:00) behind
// the box that refused them. The plain date, the date and time, the trip
// editor's field with its weekday and a month by its name alike; typed
// again, the field takes it.
TEST(CtlDateTest, ARefusedDateShowsWhatWasTypedUntilTypedAgain) {
    const char* const formats[] = {"dd/MM/yyyy", "dd/MM/yyyy HH:mm", "dddd dd MMM yyyy  -  HH:mm", "ddd dd MMM yyyy  HH:mm", "dd MMMM yyyy"};
    const struct {
        const char* typed;
        const char* shown;
        bool timed;  // for the fields that show a time only
    } cases[] = {
        {"31-2026-01", "31-2026-01", false}, {"31/02/2026", "31/02/2026", false}, {"31022026", "31/02/2026", false},
        {"2026-02-31", "2026-02-31", false}, {"160220262400", "16/02/2026 24:00", true}, {"160220262360", "16/02/2026 23:60", true},
    };
    for (const char* format : formats) {
        for (const auto& c : cases) {
            const bool timed = QString::fromLatin1(format).contains(QLatin1String("HH"));
            if (c.timed && !timed) continue;
            SCOPED_TRACE(std::string(format) + " ← " + c.typed);
            QWidget window;
            auto* form = new QFormLayout(&window);
            auto* field = new CtlDate(&window);
            auto* other = new QLineEdit(&window);
            field->setLocale(QLocale(QLocale::French, QLocale::France));
            field->setDisplayFormat(QString::fromLatin1(format));
            form->addRow(QStringLiteral("Date :"), field);
            form->addRow(QStringLiteral("Autre :"), other);
            field->setDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
            window.show();
            qvtest::TypeDate(field, QString::fromLatin1(c.typed));
            qvtest::LeaveField(field);
            auto* text = field->findChild<QLineEdit*>();
            QString shown = QString::fromLatin1(c.shown);
            // Figures read into the sections show the field's time with them.
            if (timed && !shown.contains(':') && QString::fromLatin1(c.typed) == QString(c.typed).remove(QRegularExpression("[^0-9]")))
                shown += " 09:30";
            EXPECT_EQ(text->text(), shown);
            EXPECT_THROW((void)field->dateTime(), KorvaneFunctions::Refusal);
            // Given the focus back, as the refusal's box does, and left again: still as typed.
            QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
            QApplication::sendEvent(field, &in);
            EXPECT_EQ(text->text(), shown);
            qvtest::LeaveField(field);
            EXPECT_EQ(text->text(), shown);
            EXPECT_TRUE(shown.startsWith(field->NonexistentDate().value_or("-"))) << field->NonexistentDate().value_or("").toStdString();
            // Mended: the figures typed again make the date.
            qvtest::TypeDate(field, QString::fromLatin1(timed ? "270220261015" : "27022026"));
            qvtest::LeaveField(field);
            EXPECT_FALSE(field->NonexistentDate()) << field->NonexistentDate().value_or("").toStdString();
            EXPECT_EQ(field->dateTime().toString("dd/MM/yyyy HH:mm").toStdString(), timed ? "27/02/2026 10:15" : "27/02/2026 09:30");
        }
    }
}

}  // namespace
