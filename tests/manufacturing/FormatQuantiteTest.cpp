#include "manufacturing/ManufacturingData.h"

#include "base/Compat.h"

#include <gtest/gtest.h>

TEST(FormatQuantite, GroupsThousandsWithoutDecimals)
{
    const QChar nbsp(0x00A0);
    EXPECT_EQ(Manufacturing::FormatQuantite(0), "0");
    EXPECT_EQ(Manufacturing::FormatQuantite(1234567), QString("1") + nbsp + "234" + nbsp + "567");
    EXPECT_EQ(Manufacturing::FormatQuantite(-250), "-250");
}

// Written directly, a quantity is what the general format gives, at every
// grouping length, negative, and beyond the 15 digits the general format keeps.
TEST(FormatQuantite, AsTheGeneralFormat)
{
    QList<qint64> values{0, 1, -1, 999, -999, 1000, -1000, 999999, 1000000, -1234567, 2147483647, -2147483648LL,
                         999999999999999LL, -999999999999999LL, 1000000000000000LL, 1000000000000001LL, (qint64(1) << 53) - 1, -(qint64(1) << 53) + 1, qint64(1) << 53, qint64(1) << 60, -(qint64(1) << 60)};
    for (qint64 v = 7; v < 100000000000LL; v = v * 10 + 3) values << v << -v;
    for (const qint64 v : values)
        EXPECT_EQ(Manufacturing::FormatQuantite(v), KorvaneFunctions::Format(static_cast<double>(v), "##,##0")) << v;
}

// Every list and document shows a formula's name through here: unchanged.
TEST(FormatFormule, GivesTheNameBack)
{
    for (const QString& name : {QString(), QString("VL 18 Prod"), QString("  Génisses [bio] ")})
        EXPECT_EQ(Manufacturing::FormatFormule(name), name);
}
