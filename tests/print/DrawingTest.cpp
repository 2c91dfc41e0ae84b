// Text boxes, pictures, lines and rectangles: sizes fitted to the text as the
// documents rely on (heights that rows and blocks advance by), positions on
// the page, and what counts.
#include "PrintFixture.h"

#include "print/TextLayout.h"

#include <QFontMetricsF>
#include <QImage>

using qvtest::PrintTest;
using qvtest::TempEnv;

namespace {

// Arial (Liberation Sans) is 1.117 em tall: ascent 0.905 + descent 0.212,
// each rounded up to a whole dot at the reference resolution.
double lineHeightMm(double points) { return points * 1.117 * 25.4 / 72; }
constexpr double kDotMm = 25.4 / 1200;

}  // namespace

TEST_F(PrintTest, TextBoxSizesAndResults) {
    start();
    job.NewPage();
    const QFont f = arial(10);
    const QString longText = "Aliment complet pour bovins à l'engraissement, granulé de quatre millimètres";
    const double line = Print::MeasureText("x", f, 0).height();
    EXPECT_NEAR(line, lineHeightMm(10), 2 * kDotMm);

    // Width 0, height 0: one line's height, as wide as the text.
    EXPECT_NEAR(job.AddText("Hello", f, 0, 0, 0, 0), line, 1e-4);
    // "Hello" in Arial advances 2.278 em.
    EXPECT_NEAR(texts(1).back()->rect.width(), 2.278 * 10 * 25.4 / 72, 0.02);

    // Width 50 with word wrap: the height of the wrapped lines.
    const float wrapped = job.AddText(longText, f, 0, 20, 50, 0, 0, true);
    EXPECT_GE(wrapped, 3 * line - 0.02);
    EXPECT_NEAR(wrapped, std::round(wrapped / line) * line, 1e-4);
    EXPECT_EQ(texts(1).back()->rect.size(), QSizeF(50, wrapped));

    // Width 50 and height 10: 0, and the box is 50 × 10 whatever its text.
    EXPECT_EQ(job.AddText(longText, f, 0, 40, 50, 10, 0, true), 0);
    EXPECT_EQ(texts(1).back()->rect.size(), QSizeF(50, 10));

    // Width 0, height 10: the width of the text.
    const float width = job.AddText("Quiverton", f, 0, 60, 0, 10);
    EXPECT_NEAR(width, Print::MeasureText("Quiverton", f, 0).width(), 1e-4);
    EXPECT_GT(width, 10);

    // Word wrap without a width does not wrap.
    EXPECT_NEAR(job.AddText(longText, f, 0, 80, 0, 0, 0, true), line, 1e-4);
    EXPECT_FALSE(texts(1).back()->wordWrap);

    // A width without word wrap keeps one line.
    EXPECT_NEAR(job.AddText(longText, f, 0, 90, 50, 0, 0, false), line, 1e-4);

    // Line breaks of the text make several lines; an empty line counts.
    EXPECT_NEAR(job.AddText("un\\ndeux\\n\\nquatre", f, 0, 100, 0, 0), 4 * line, 1e-4);

    // A tab advances to the next multiple of eight average character widths.
    const double tab = 8 * QFontMetricsF(Print::LayoutFont(f), Print::ReferenceDevice()).averageCharWidth() / Print::ReferenceDotsPerMm;
    EXPECT_NEAR(Print::MeasureText("a\tb", f, 0).width(), tab + Print::MeasureText("b", f, 0).width(), 0.01);
    EXPECT_NEAR(Print::MeasureText("Formule : VL 18\tLot", f, 0).width(), 2 * tab + Print::MeasureText("Lot", f, 0).width(), 0.01);

    // A negative size is ignored and does not count as 0 for the result.
    EXPECT_NEAR(job.AddText("Quiverton", f, 0, 120, 0, -5), width, 1e-4);
    EXPECT_NEAR(texts(1).back()->rect.height(), line, 1e-4);

    EXPECT_EQ(job.labelCount(), 8);
}

TEST_F(PrintTest, EmptyTextPlacesNothing) {
    start();
    job.NewPage();
    EXPECT_GT(job.AddText("#VIDE", arial(), 0, 0, 0, 0), 0);  // VIDE is unknown: stays as it is
    job.AddVariable("VIDE", "");
    EXPECT_EQ(job.AddText("#VIDE", arial(), 0, 0, 0, 0), 0);
    EXPECT_EQ(job.AddText("", arial(), 0, 0, 50, 10), 0);
    EXPECT_EQ(job.labelCount(), 1);
    EXPECT_EQ(textsOf(1), QStringList{"#VIDE"});
}

TEST_F(PrintTest, TextBoxPlacementColourAndAlignment) {
    start(1, 1, 5, 5);
    job.SetHeader("En-tête", arial(8), false);
    job.NewPage();
    const float top = 5 + job.headerHeight() + 5;
    job.AddText("Total", arial(12), 0, 10, job.PageWidth(), 0, 1, false, 255 + 128 * 256);
    const Print::PrintText* t = texts(1).back();
    EXPECT_EQ(t->rect.left(), 5);
    EXPECT_NEAR(t->rect.top(), top + 10, 1e-4);
    EXPECT_EQ(t->rect.right(), 5 + 196);  // right-aligned against the page's right edge
    EXPECT_EQ(t->align, 1);
    EXPECT_EQ(t->color, QColor(255, 128, 0));
}

TEST_F(PrintTest, LinesAndRectangles) {
    start(1, 1, 5, 5);
    job.NewPage();
    job.AddLine(0, 0, 0, 0, 3, 2);  // a line is always created
    job.AddRect(10, 20, 110, 70, 2, 1);
    EXPECT_EQ(job.lineCount(), 5);
    const auto l = lines(1);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0]->width, 3);
    EXPECT_EQ(l[0]->style, 2);
    const std::pair<QPointF, QPointF> sides[] = {
        {{15, 25}, {15, 75}},    // left
        {{15, 25}, {115, 25}},   // top
        {{15, 75}, {115, 75}},   // bottom
        {{115, 25}, {115, 75}},  // right
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l[size_t(i + 1)]->from, sides[i].first) << i;
        EXPECT_EQ(l[size_t(i + 1)]->to, sides[i].second) << i;
        EXPECT_EQ(l[size_t(i + 1)]->width, 2);
    }
}

TEST_F(PrintTest, Pictures) {
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QDir().mkpath(env.home() + "Common/Settings");
    ASSERT_TRUE(logo.save(env.home() + "Common/Settings/logo.png"));
    start(1, 1, 5, 5);
    job.AddVariable("LOGO", "logo.png");
    job.NewPage();

    job.AddImage("", 0, 0, 40, 0);
    EXPECT_EQ(job.imageCount(), 0);

    job.AddImage("#LOGO", 10, 20, 40, 0);  // found by the settings-file search
    auto images = sheet(1).all<Print::PrintImage>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0]->visible);
    EXPECT_EQ(images[0]->image.size(), QSize(200, 100));
    EXPECT_EQ(images[0]->rect.topLeft(), QPointF(15, 25));
    EXPECT_DOUBLE_EQ(images[0]->rect.width(), 40);
    EXPECT_NEAR(images[0]->rect.height(), 100 * 25.4 / 96, 1e-9);  // its own height

    job.AddImage("logo.png", 0, 0, 0, 0);  // its own size
    EXPECT_NEAR(sheet(1).all<Print::PrintImage>()[1]->rect.width(), 200 * 25.4 / 96, 1e-9);

    // A missing or unreadable picture: warned, reported; the element stays hidden.
    TempEnv::writeFile(env.home() + "Common/Settings/faux.png", "pas une image");
    for (const char* file : {"absent.png", "faux.png"}) {
        ui->boxes.clear();
        EXPECT_THROW(job.AddImage(file, 0, 0, 10, 10), KorvaneFunctions::KvError) << file;
        EXPECT_FALSE(sheet(1).all<Print::PrintImage>().back()->visible);
    }
    EXPECT_TRUE(firstError().contains("Image non valide"));
    EXPECT_EQ(job.imageCount(), 4);
}
