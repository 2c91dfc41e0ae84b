// Options of a print model: "key=value" lines separated by CR LF.
#include "data/AppData.h"
#include "base/KvError.h"

#include <gtest/gtest.h>

using namespace KorvaneData;

TEST(PrintModelOptions, LinesWithExactlyOneEqualsSign) {
    const QString options = QStringLiteral("Contrats=1\r\nBonis=0\r\na=b=c\r\nVide=\r\nContrats=2\r\n Bonis=1");
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"Contrats", "1"},      // the first line with the key wins
        {"Bonis", "0"},         // " Bonis" is another key: nothing is trimmed
        {"contrats", "def"},    // keys compared with their case
        {"a", "def"},           // two "=" in the line
        {"Vide", ""},           // an empty value is a value
        {"Absent", "def"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionModeleValue(options, QString::fromLatin1(c.key), QStringLiteral("def")), QString::fromLatin1(c.expected))
            << c.key;
    // A text whose lines end with LF alone is one line.
    EXPECT_EQ(OptionModeleValue(QStringLiteral("Contrats=1\nBonis=0"), QStringLiteral("Contrats"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(OptionModeleValue(QVariant(), QStringLiteral("Contrats"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(OptionModeleValue(QString(), QStringLiteral("Contrats"), QStringLiteral("def")), QStringLiteral("def"));
}

TEST(DepotPalette, SixteenColours) {
    EXPECT_EQ(PaletteColor(0), 0);
    EXPECT_EQ(PaletteColor(1), 128 * 65536);
    EXPECT_EQ(PaletteColor(7), 192 + 192 * 256 + 192 * 65536);
    EXPECT_EQ(PaletteColor(12), 255);
    EXPECT_EQ(PaletteColor(14), 255 + 255 * 256);
    EXPECT_EQ(PaletteColor(15), 0xFFFFFF);
    EXPECT_THROW(PaletteColor(16), KorvaneFunctions::KvError);
    EXPECT_THROW(PaletteColor(-1), KorvaneFunctions::KvError);
}
