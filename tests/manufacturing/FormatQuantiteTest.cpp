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

// Written directly, a quantity is what the general "##,##0" gives, up to the
// widest figures and their signs.
TEST(FormatQuantite, IsTheGeneralFormatsText)
{
    for (qint64 q : {qint64(0), qint64(1), qint64(-1), qint64(999), qint64(1000), qint64(-1000), qint64(999999), qint64(1000000),
                     qint64(-123456789), qint64(2147483647), qint64(-2147483648), qint64(999999999999999), qint64(-999999999999999),
                     qint64(1000000000000000), qint64(-1000000000000001), qint64(123456789012345678)})
        EXPECT_EQ(Manufacturing::FormatQuantite(q), KorvaneFunctions::Format(static_cast<double>(q), "##,##0")) << q;
}

// Every list and document shows a formula's name through here: unchanged.
TEST(FormatFormule, GivesTheNameBack)
{
    for (const QString& name : {QString(), QString("VL 18 Prod"), QString("  Génisses [bio] ")})
        EXPECT_EQ(Manufacturing::FormatFormule(name), name);
}
