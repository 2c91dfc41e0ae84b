#include "manufacturing/ManufacturingData.h"

#include <gtest/gtest.h>

TEST(FormatQuantite, GroupsThousandsWithoutDecimals)
{
    const QChar nbsp(0x00A0);
    EXPECT_EQ(Manufacturing::FormatQuantite(0), "0");
    EXPECT_EQ(Manufacturing::FormatQuantite(1234567), QString("1") + nbsp + "234" + nbsp + "567");
    EXPECT_EQ(Manufacturing::FormatQuantite(-250), "-250");
}

// Every list and document shows a formula's name through here: unchanged.
TEST(FormatFormule, GivesTheNameBack)
{
    for (const QString& name : {QString(), QString("VL 18 Prod"), QString("  Génisses [bio] ")})
        EXPECT_EQ(Manufacturing::FormatFormule(name), name);
}
