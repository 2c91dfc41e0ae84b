// Relative day texts against a fixed today (Monday 14 December 2026): the day
// words of both forms, the hour without minutes, other days with and without
// the year, the day count to the limit and its hour, and the empty date.
#include "FixedClock.h"
#include "planning/BoardLists.h"

#include <gtest/gtest.h>

namespace {

struct Cas {
    const char* dateheure;
    const char* limite;
    bool court;
    const char* attendu;
};

TEST(DateIntelligente, TableOfCases) {
    qvtest::ScopedClock clock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 41, 27))));
    const Cas cas[] = {
        {"202612140000", "", false, "aujourd'hui"},
        {"202612141430", "", false, "aujourd'hui 14h"},
        {"202612141430", "", true, "auj. 14h"},
        {"202612150800", "", true, "dem. 8h"},
        {"202612150000", "", false, "demain"},
        {"202612160000", "", true, "après-dem."},
        {"202612130000", "", false, "hier"},
        {"202612130000", "", true, "hier"},
        {"202612120000", "", false, "avant-hier"},
        {"202612120000", "", true, "avant-hier"},
        // Further away: the day's name, with the year only outside this one.
        {"202612170000", "", false, "jeudi 17 déc."},
        {"202612170000", "", true, "jeu. 17 déc."},
        {"202603050000", "", true, "jeu. 5 mars"},
        {"202712170000", "", false, "vendredi 17 déc. 2027"},
        {"202712170915", "", true, "ven. 17 déc. 2027 9h"},
        // The limit: days after a J, its hour whatever the count.
        {"202612160800", "202612181000", false, "après-demain 8h J+2 10h"},
        {"202612160000", "202612150000", false, "après-demain J-1"},
        {"202612160000", "202612161200", false, "après-demain 12h"},
        {"202612160000", "202612160000", false, "après-demain"},
        {"", "", false, " "},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Planning::DateIntelligente(c.dateheure, c.limite, c.court), QString::fromUtf8(c.attendu))
            << c.dateheure << " / " << c.limite << " court=" << c.court;
}

// A board writes a day's text once for all its rows: the other hours of the
// same day, the other form, and the same day seen from another today each
// keep their own text.
TEST(DateIntelligente, OneDayAtSeveralHoursAndFromAnotherToday) {
    {
        qvtest::ScopedClock clock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 41, 27))));
        const Cas cas[] = {
            {"202612151430", "", false, "demain 14h"},
            {"202612151415", "", false, "demain 14h"},
            {"202612150815", "", false, "demain 8h"},
            {"202612150000", "", false, "demain"},
            {"202612150030", "", false, "demain 0h"},
            {"202612151430", "", true, "dem. 14h"},
            {"202612151430", "202612171430", false, "demain 14h J+2 14h"},
            {"202612151430", "", false, "demain 14h"},
            {"202612170700", "", false, "jeudi 17 déc. 7h"},
        };
        for (const Cas& c : cas)
            EXPECT_EQ(Planning::DateIntelligente(c.dateheure, c.limite, c.court), QString::fromUtf8(c.attendu)) << c.dateheure;
    }
    qvtest::ScopedClock clock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0))));
    EXPECT_EQ(Planning::DateIntelligente("202612151430", "", false), QStringLiteral("aujourd'hui 14h"));
    EXPECT_EQ(Planning::DateIntelligente("202612170700", "", false), QStringLiteral("après-demain 7h"));
}

}  // namespace
