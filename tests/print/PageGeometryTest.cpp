// Sheets and logical pages: sizes and places for 1 to 4 pages per sheet, the
// running header and page number, margins and the template's page settings.
#include "PrintFixture.h"

#include "base/AppState.h"

using qvtest::PrintTest;
using qvtest::TempEnv;

namespace {

struct PageCase {
    qint16 perSheet;
    quint8 orientation;
    int page;          // logical page number
    float width, height, originX, originY;
    int newSheet;      // NewSheetNumber after that page
};

// Pages are laid out in single precision: compare to a hundredth of a millimetre.
constexpr float kTol = 0.01f;

}  // namespace

TEST_F(PrintTest, PageSizesAndPlacesOnTheSheet) {
    const PageCase cases[] = {
        {1, 1, 1, 196, 283, 0, 0, 1},
        {1, 1, 2, 196, 283, 0, 0, 2},
        {1, 2, 1, 283, 196, 0, 0, 1},
        {0, 1, 2, 196, 283, 0, 0, 2},  // any other value is one page per sheet
        {5, 2, 3, 283, 196, 0, 0, 3},
        {2, 1, 1, 196, 138, 0, 0, 1},
        {2, 1, 2, 196, 138, 0, 145, 0},
        {2, 1, 3, 196, 138, 0, 0, 2},
        {2, 2, 2, 138, 196, 145, 0, 0},
        {3, 1, 1, 60.6667f, 89.6667f, 0, 0, 1},
        {3, 1, 2, 60.6667f, 89.6667f, 0, 96.6667f, 0},
        {3, 1, 3, 60.6667f, 89.6667f, 0, 193.3333f, 0},
        {3, 1, 4, 60.6667f, 89.6667f, 0, 0, 2},
        {3, 2, 3, 89.6667f, 60.6667f, 193.3333f, 0, 0},
        {4, 1, 2, 94.5f, 138, 101.5f, 0, 0},
        {4, 1, 3, 94.5f, 138, 0, 145, 0},
        {4, 1, 4, 94.5f, 138, 101.5f, 145, 0},
        {4, 1, 5, 94.5f, 138, 0, 0, 2},
        {4, 2, 4, 138, 94.5f, 145, 101.5f, 0},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perSheet << " per sheet, orientation " << int(c.orientation) << ", page " << c.page);
        ClsKorvanePrint j;
        j.StartPrintingDirect("ListeMP", "A", QString(), c.perSheet, c.orientation, 0, 0);
        qint16 last = 0;
        for (int p = 1; p <= c.page; ++p) last = j.NewPage();
        EXPECT_EQ(last, c.page);
        EXPECT_NEAR(j.PageWidth(), c.width, kTol);
        EXPECT_NEAR(j.PageHeight(), c.height, kTol);
        EXPECT_NEAR(j.pageOrigin().x(), c.originX, kTol);
        EXPECT_NEAR(j.pageOrigin().y(), c.originY, kTol);
        EXPECT_EQ(j.newSheetNumber(), c.newSheet);
        const int perSheet = (c.perSheet >= 2 && c.perSheet <= 4) ? c.perSheet : 1;
        EXPECT_EQ(j.sheetCount(), (c.page - 1) / perSheet + 1);
        const QSizeF paper = j.sheet(1)->size;
        EXPECT_EQ(paper, c.orientation == 2 ? QSizeF(297, 210) : QSizeF(210, 297));
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The same line on the second page of a two-page sheet lands 145 mm lower,
// and every position moves with the margin.
TEST_F(PrintTest, ElementsMoveWithMarginAndPageOrigin) {
    start(2, 1, 5, 8);
    job.NewPage();
    job.AddLine(10, 20, 30, 20);
    job.NewPage();
    job.AddLine(10, 20, 30, 20);
    ASSERT_EQ(lines(1).size(), 2u);
    EXPECT_EQ(lines(1)[0]->from, QPointF(15, 28));
    EXPECT_EQ(lines(1)[1]->from, QPointF(15, 28 + 145));
    EXPECT_EQ(lines(1)[1]->to, QPointF(35, 28 + 145));
}

// The header is laid out per sheet: its variables show their value when the
// sheet starts, and only the sheet's first page gives up its height.
TEST_F(PrintTest, RunningHeaderTakesRoomOnTheFirstPageOfEachSheet) {
    start(2, 1);
    job.AddVariable("TITRE", "Stocks");
    job.SetHeader("Quiverton - #TITRE", arial(10), false);
    job.NewPage();
    const float h = job.headerHeight();
    EXPECT_NEAR(h, 10 * 1.117 * 25.4 / 72, 0.05);  // one line of 10-point Arial
    EXPECT_NEAR(job.pageOrigin().y(), h + 5, kTol);
    EXPECT_NEAR(job.PageHeight(), 138 - h - 5, kTol);
    ASSERT_EQ(textsOf(1), QStringList{"Quiverton - Stocks"});
    const Print::PrintText* header = texts(1)[0];
    EXPECT_EQ(header->rect.topLeft(), QPointF(0, 0));
    EXPECT_FLOAT_EQ(header->rect.width(), 196);
    EXPECT_FALSE(header->wordWrap);

    job.NewPage();  // second page of the sheet: full size, no header
    EXPECT_NEAR(job.pageOrigin().y(), 145, kTol);
    EXPECT_NEAR(job.PageHeight(), 138, kTol);

    job.AddVariable("TITRE", "Clients");
    job.NewPage();
    EXPECT_EQ(textsOf(2), QStringList{"Quiverton - Clients"});
}

TEST_F(PrintTest, PageNumberAtTheTopRightOfEverySheet) {
    start(1, 1);
    job.SetHeader("Liste des clients", arial(9), true);
    for (int i = 0; i < 3; ++i) job.NewPage();
    for (int n = 1; n <= 3; ++n) {
        const QString number = "Page " + QString::number(n) + QString(3, QChar(0xA0));
        const Print::PrintText* t = findText(n, number);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->align, 1);
        EXPECT_EQ(t->rect.left(), 0);
        EXPECT_FLOAT_EQ(t->rect.width(), 196);
    }

    // Two landscape pages a sheet: the number stands over the left-hand page.
    ClsKorvanePrint wide;
    wide.StartPrintingDirect("ListeMP", "A", QString(), 2, 2, 0, 0);
    wide.SetHeader("Liste", arial(9), true);
    wide.NewPage();
    wide.NewPage();
    const auto numbers = wide.sheet(1)->all<Print::PrintText>();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_FLOAT_EQ(numbers[1]->rect.width(), 138);
}

TEST_F(PrintTest, PageNumberNeedsAHeaderText) {
    start();
    job.SetHeader(QString(), arial(9), true);
    job.NewPage();
    EXPECT_TRUE(texts(1).empty());
    EXPECT_EQ(job.PageHeight(), 283);
    EXPECT_EQ(job.pageOrigin().y(), 0);
}

// "PAGEWIDTH" is defined once, with the width of the document's first page.
TEST_F(PrintTest, PageWidthVariableDefinedAtTheFirstPageOnly) {
    start(3, 1);
    job.NewPage();
    EXPECT_EQ(job.GetVariable("PAGEWIDTH"), "60,66667");
    job.AddVariable("APRES", "1");
    for (int i = 0; i < 4; ++i) job.NewPage();  // a second sheet
    EXPECT_EQ(job.varNames(), (QStringList{"PAGEWIDTH", "APRES"}));
}

TEST_F(PrintTest, MarginsAllowForThePrintersUnprintableOffset) {
    struct {
        QPointF offset;
        float margin;
        QPointF expected;
    } cases[] = {
        {{4.2, 4.2}, 5, {0.8, 0.8}},
        {{6, 3}, 5, {0, 2}},
        {{0, 0}, 5, {5, 5}},
    };
    for (const auto& c : cases) {
        printers->offsets["Laser bureau"] = c.offset;
        start(1, 1, c.margin, c.margin);
        EXPECT_NEAR(job.margin().x(), c.expected.x(), 1e-5);
        EXPECT_NEAR(job.margin().y(), c.expected.y(), 1e-5);
        EXPECT_EQ(job.printerOffset(), c.offset);
    }
    // Choosing another printer later moves nothing already measured.
    job.SetPrinter("Atelier");
    job.ConfigPrinter();
    EXPECT_EQ(printers->currentName, "Atelier");
    EXPECT_NEAR(job.margin().x(), 5, 1e-5);
}

TEST_F(PrintTest, DrawingBeforeTheFirstPageFails) {
    start();
    EXPECT_THROW(job.AddLine(0, 0, 10, 10), KorvaneFunctions::KvError);
    EXPECT_TRUE(firstError().contains("Variable objet"));
    EXPECT_TRUE(TempEnv::readFile(KorvaneFunctions::AppLogPath()).contains("ClsKorvanePrint.AddLine(0,0,10,10,1,1)"));
}

// Page settings of section General, with their defaults.
TEST_F(PrintTest, TemplatePageSettings) {
    struct {
        const char* content;
        qint16 perSheet;
        quint8 orientation;
        QPointF margin;
        float pageWidth;
    } cases[] = {
        {"[General]\r\nMargin=5|7,5\r\nNbPages=2\r\nOrientation=2\r\n", 2, 2, {5, 7.5}, 138},
        {"[Autre]\r\nX=1\r\n", 1, 1, {0, 0}, 196},  // no General section
        {"[General]\r\nNbPages=\r\nOrientation=landscape\r\n", 0, 1, {0, 0}, 196},  // empty: one page per sheet
        {"[general]\r\nmargin=#M+2|3\r\nnbpages=4\r\n", 4, 1, {12, 3}, 94.5f},
    };
    job.AddVariable("M", "10");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const QString name = writeTemplate("modele.dat", c.content);
        job.StartPrinting("BonFabrication", name, "P", QString());
        EXPECT_EQ(job.pagesPerSheet(), c.perSheet);
        EXPECT_EQ(job.orientation(), c.orientation);
        EXPECT_NEAR(job.margin().x(), c.margin.x(), 1e-5);
        EXPECT_NEAR(job.margin().y(), c.margin.y(), 1e-5);
        EXPECT_EQ(job.templatePath(), name);
        EXPECT_EQ(job.docKey(), "BonFabrication");
        EXPECT_EQ(job.outputMode(), "P");
        job.NewPage();
        EXPECT_EQ(job.PageWidth(), c.pageWidth);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(PrintTest, TemplateWithUnreadablePageCountIsNotStarted) {
    const QString name = writeTemplate("bad.dat", "[General]\r\nNbPages=deux\r\n");
    EXPECT_THROW(job.StartPrinting("BonCommande", name, "A", QString()), KorvaneFunctions::KvError);
    EXPECT_TRUE(job.docKey().isEmpty());
    EXPECT_TRUE(TempEnv::readFile(KorvaneFunctions::AppLogPath()).contains("ClsKorvanePrint.StartPrinting(BonCommande,Printer\\bad.dat,A)"));
}

// A missing template warns once per key read and starts with the defaults.
TEST_F(PrintTest, MissingTemplateWarnsForEachKey) {
    job.StartPrinting("BonCommande", "Printer\\absent.dat", "A", QString());
    ASSERT_EQ(ui->boxes.size(), 3);
    for (const auto& b : ui->boxes) EXPECT_TRUE(b.text.endsWith("Fichier introuvable : Printer\\absent.dat"));
    EXPECT_EQ(job.pagesPerSheet(), 1);
    EXPECT_EQ(job.orientation(), 1);
    EXPECT_EQ(job.margin(), QPointF(0, 0));
}

// Each start begins a new document: no sheet, no kept table, no copies asked.
TEST_F(PrintTest, StartResetsTheDocument) {
    start();
    job.SetHeader("Titre", arial(), true);
    job.Copies(4);
    job.NewPage();
    job.AddTable("T", 0, 0, arial(), arial(), false);
    job.AddCol("A", 20, 0, 0, false, false);
    job.EndTable(false);
    start();
    EXPECT_EQ(job.sheetCount(), 0);
    EXPECT_EQ(job.pageNumber(), 0);
    EXPECT_TRUE(job.tables().isEmpty());
    EXPECT_EQ(job.copyCount(), 0);
    EXPECT_FALSE(job.excelButtonVisible());
    job.NewPage();
    EXPECT_TRUE(texts(1).empty());  // the header went with the old document
}
