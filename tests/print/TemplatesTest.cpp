// Variables, coordinate texts, font descriptions and the text and variable
// sections of template files.
#include "PrintFixture.h"

#include "base/AppState.h"

#include <QFontInfo>

using qvtest::PrintTest;
using qvtest::TempEnv;

// These tests check how a print job expands variables and reads the small text formats of its
// templates. Variables are added to the job first, because coordinates, fonts and text sections
// substitute them at the moment they are read. Coordinates and fonts are strings of fields
// separated by "|", tested alone and then together through a template section placed on a page.
// Failures are observed in two ways: a thrown KvError and the message boxes collected by ui.
TEST_F(PrintTest, VariablesAreReplacedInDefinitionOrder) {
    job.AddVariable("TITRE", "A");
    job.AddVariable("DATE", "B");
    job.AddVariable("TITRE", "C");  // redefined: moves to the end
    job.AddVariable("", "rien");    // no name: nothing
    EXPECT_EQ(job.varNames(), (QStringList{"DATE", "TITRE"}));
    EXPECT_EQ(job.varValues(), (QStringList{"B", "C"}));
    EXPECT_EQ(job.GetVariable("TITRE"), "C");
    EXPECT_EQ(job.GetVariable("titre"), "");  // names compare exactly

    job.AddVariable("NUM", "7");
    job.AddVariable("NUM2", "8");
    // REF stands before LOT on purpose: "#REF" first becomes "#LOT", and LOT, whose turn comes
    // later, makes it "L12".
    job.AddVariable("REF", "#LOT");  // refers to a later variable
    job.AddVariable("LOT", "L12");
    // The value holds a backslash and an n, not a line break. The CR LF expected below shows that
    // escapes inside values are converted too.
    job.AddVariable("DEUX", "a\\nb");

    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"#TITRE du #DATE", "C du B"},
        {"#TITRE#TITRE", "CC"},
        {"#NUM2", "72"},  // NUM, defined first, takes the longer name's start
        {"#REF", "L12"},
        {"#INCONNU et #titre", "#INCONNU et #titre"},
        {"Ligne 1\\nLigne 2", "Ligne 1\r\nLigne 2"},
        {"a\\tb", "a\tb"},
        {"#DEUX", "a\r\nb"},
        {"sans variable", "sans variable"},
    };
    for (const auto& c : cases) EXPECT_EQ(job.ReplaceVariables(c.text), c.expected) << c.text;
}

TEST_F(PrintTest, CoordinateTexts) {
    // In "#FORMULES.BOTTOM+5" the 123,6 rounds to 124 before the addition, giving 129; without a
    // "+" the fraction is kept.
    job.AddVariable("FORMULES.BOTTOM", "123,6");
    job.AddVariable("X", "12.5");
    const struct {
        const char* text;
        // Expected values in field order; fields left out of the text are 0. In the row with the
        // long right side only 12345 is read, so 10 + 12345 = 12355.
        float x, y, w, h;
    } cases[] = {
        {"10|20|30", 10, 20, 30, 0},
        {"1|2|3|4|5", 1, 2, 3, 4},          // a fifth field is ignored
        {"abc|5,5|5.5|", 0, 5.5f, 5.5f, 0}, // either decimal mark; unreadable is 0
        {"", 0, 0, 0, 0},
        {"10+5|0", 15, 0, 0, 0},
        {"10+1234567", 12355, 0, 0, 0},     // five characters after the "+"
        {"#FORMULES.BOTTOM+5", 129, 0, 0, 0},  // sums are whole numbers
        {"#FORMULES.BOTTOM", 123.6f, 0, 0, 0},
        {"#X|#X+2", 12.5f, 14, 0, 0},        // 12.5 rounds to 12 (half to even)
        {"-5|10+-3", -5, 7, 0, 0},
        {"32000+767", 32767, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PrintCoords r = job.GetCoord(c.text);
        EXPECT_FLOAT_EQ(r.x, c.x);
        EXPECT_FLOAT_EQ(r.y, c.y);
        EXPECT_FLOAT_EQ(r.width, c.w);
        EXPECT_FLOAT_EQ(r.height, c.h);
    }
    // Unreadable or empty fields outside a sum become 0 silently, so no row may have raised a box.
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A sum outside 16 bits, or a side that is no number, fails and is reported.
TEST_F(PrintTest, CoordinateSumFailures) {
    // 32000+768 is 32768, one past the 16-bit maximum that the previous test still accepts. "+5"
    // fails on its empty left side, although an empty field alone reads as 0.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"32000+768", "Dépassement de capacité"},
        {"40000+1", "Dépassement de capacité"},
        {"10+abc", "Type incompatible"},
        {"+5", "Type incompatible"},
    };
    for (const auto& c : cases) {
        // Boxes accumulate over the rows; without this, firstError() could return an earlier row's
        // message.
        ui->boxes.clear();
        EXPECT_THROW(job.GetCoord(c.text), KorvaneFunctions::KvError) << c.text;
        EXPECT_TRUE(firstError().contains(c.message)) << c.text << ": " << firstError().toStdString();
    }
    // The log entry names the failing method with its argument, here that of the last row.
    EXPECT_TRUE(TempEnv::readFile(KorvaneFunctions::AppLogPath()).contains("ClsKorvanePrint.GetCoord(+5)"));
}

TEST_F(PrintTest, FontDescriptions) {
    job.AddVariable("TAILLE", "12");
    const struct {
        const char* text;
        const char* family;
        double size;
        // Only "1" turns a flag on in these rows: "oui", "0" and a missing field leave it off, and
        // a sixth field is ignored.
        bool bold, italic, underline;
    } cases[] = {
        {"Arial|10|1|0|1", "Arial", 10, true, false, true},
        {"Arial|9,5", "Arial", 9.5, false, false, false},
        {"Times New Roman|8.25|0|1", "Times New Roman", 8.25, false, true, false},
        {"Courier New|#TAILLE|oui|1|1|extra", "Courier New", 12, false, true, true},
        {"Arial|10.123456", "Arial", 10.1235, false, false, false},  // four decimals
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QFont f = job.GetFont(c.text);
        EXPECT_EQ(f.family(), c.family);
        // The tolerance must stay far below 0.00004, the gap between 10.123456 and 10.1235, or an
        // unrounded size would pass.
        EXPECT_NEAR(f.pointSizeF(), c.size, 1e-9);
        EXPECT_EQ(f.bold(), c.bold);
        EXPECT_EQ(f.italic(), c.italic);
        EXPECT_EQ(f.underline(), c.underline);
    }
    // Unlike coordinates, a font has no fallback: a missing, unreadable or zero size throws.
    for (const char* bad : {"", "Arial", "Arial|dix", "Arial|0"}) {
        EXPECT_THROW(job.GetFont(bad), KorvaneFunctions::KvError) << bad;
    }
}

// The names templates use resolve to faces with the same metrics.
TEST_F(PrintTest, FontNamesResolveToMetricCompatibleFaces) {
    const struct {
        const char* name;
        const char* face;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& c : cases) {
        const QFont f = job.GetFont(QString(c.name) + "|10");
        // QFontInfo gives the face actually matched on the machine, whereas QFont::family() would
        // only repeat the requested name. The test therefore depends on the installed fonts.
        EXPECT_EQ(QFontInfo(f).family(), c.face) << c.name;
    }
}

TEST_F(PrintTest, VariableSection) {
    const QString name = writeTemplate("vars.dat",
                                       "[Valeurs]\r\nCount=3\r\nVar1=SOCIETE\r\nVal1=Moulin de Quiverton\r\n"
                                       "Var2=\r\nVal2=ignorée\r\nVar3=VILLE\r\nVal3=Plouvenez\r\n"
                                       "[Vide]\r\nCount=\r\nVar1=X\r\nVal1=Y\r\n");
    job.ParseVariables(name, "Valeurs");
    job.ParseVariables(name, "Vide");        // an empty count: nothing
    // A missing section is ignored here, while ParseText throws for one.
    job.ParseVariables(name, "Inexistante");
    // The empty Var2 is skipped with its value but does not end the reading, so VILLE still
    // arrives. X would appear here if the empty count were not respected.
    EXPECT_EQ(job.varNames(), (QStringList{"SOCIETE", "VILLE"}));
    EXPECT_EQ(job.GetVariable("VILLE"), "Plouvenez");
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(PrintTest, TextSectionPlacesEachTextUntilTheFirstGap) {
    // Templates are Windows-1252.
    const QString name = writeTemplate("bonfab.dat",
                                       "[Entete]\r\n"
                                       "Font=Arial|10\r\n"
                                       "Str1=#SOCIETE\r\nCoord1=10|#Y+2|80\r\nAlign1=RIGHT\r\nFont1=Arial|14|1\r\n"
                                       "Str2=Lot n\xB0\\t#LOT\r\nCoord2=10|30\r\nAlign2=Center\r\n"
                                       "Str4=jamais\r\nCoord4=0|0\r\n"
                                       "[SansPolice]\r\nStr1=x\r\n");
    // The job is started and a page opened before ParseText, so that its texts land on page 1.
    start();
    job.AddVariable("SOCIETE", "Moulin de Quiverton");
    job.AddVariable("LOT", "190042");
    job.AddVariable("Y", "20");
    job.NewPage();
    job.ParseText(name, "Entete");
    const auto t = texts(1);
    // Str3 is absent, so Str4 is never reached. The assertion stops the test before the indexing
    // below could run past the end.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0]->text, "Moulin de Quiverton");
    EXPECT_EQ(t[0]->align, 1);
    // Coord1 is "10|#Y+2|80": with Y at 20 the top is 22, and the third field gives the width of
    // 80.
    EXPECT_EQ(t[0]->rect.topLeft(), QPointF(10, 22));
    EXPECT_FLOAT_EQ(t[0]->rect.width(), 80);
    EXPECT_TRUE(t[0]->wordWrap);
    EXPECT_TRUE(t[0]->font.bold());
    EXPECT_EQ(t[0]->font.pointSizeF(), 14);
    // Byte B0 is the degree sign in Windows-1252; read as UTF-8 it would be invalid.
    EXPECT_EQ(t[1]->text, "Lot n°\t190042");
    EXPECT_EQ(t[1]->align, 2);  // letter case does not matter
    // Str2 has no Font2 and takes the section's Font, Arial 10, whereas Font1 replaced it with 14
    // bold for the first text.
    EXPECT_EQ(t[1]->font.pointSizeF(), 10);
    EXPECT_FALSE(t[1]->wordWrap);  // no width: no wrap
    EXPECT_EQ(t[0]->color, QColor(Qt::black));

    // A text section needs its Font even when every text has its own.
    EXPECT_THROW(job.ParseText(name, "SansPolice"), KorvaneFunctions::KvError);
    EXPECT_THROW(job.ParseText(name, "Inexistante"), KorvaneFunctions::KvError);
    // Both failed calls left the page as it was; a partly handled "SansPolice" would have added
    // its "x" as a third text.
    EXPECT_EQ(texts(1).size(), 2u);
}
