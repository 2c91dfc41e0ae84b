// The PDF writer against what the sheet looks like when drawn by the painter
// (the preview's own routine), read back through poppler as a viewer shows it;
// and the plain-text layout against the text engine it stands in for.
#include "PopplerTools.h"
#include "PrintFixture.h"
#include "SheetImage.h"

#include "print/PrintRenderer.h"
#include "print/TextLayout.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>

using qvtest::PrintTest;

namespace {

// What the text engine makes of a text, measured as the print engine asks it.
QSizeF engineSize(const QString& text, const QFont& font, double wrapMm) {
    QString t = text;
    t.replace("\r\n", "\n").replace('\r', '\n');
    double width = 0, height = 0;
    for (const QString& para : t.split('\n')) {
        QTextLayout layout(para, Print::LayoutFont(font), const_cast<QPaintDevice*>(Print::ReferenceDevice()));
        QTextOption option;
        option.setWrapMode(wrapMm > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrapMm > 0 ? wrapMm * Print::ReferenceDotsPerMm : 1.0e6);
            height += line.height();
            width = qMax(width, line.naturalTextWidth());
        }
        layout.endLayout();
    }
    return {width / Print::ReferenceDotsPerMm, height / Print::ReferenceDotsPerMm};
}

}  // namespace

// Lines of Latin text are measured and placed without the engine: the sizes
// and glyph positions must be the engine's to the last fraction, or cells
// would wrap and rows move between the preview and the file.
TEST(PlainTextLayout, SizesAndGlyphsAreTheEngines) {
    QFont bold("Arial", 8);
    bold.setBold(true);
    QFont italic("Times New Roman", 11);
    italic.setItalic(true);
    const QList<QFont> fonts{QFont("Arial", 8), bold, italic, QFont("Courier New", 10), QFont("Arial", 24)};
    const QStringList texts{"VL 18 1",
                            "EARL du Moulin 12",
                            "Blé tendre, maïs & orge — 12,5 € « bio »",
                            "  espaces devant",
                            "espaces derrière   ",
                            "1\u00A0000 kg",
                            "fiole, flûte, effiloché",
                            "ligne 1\r\nligne 2\rligne 3\n",
                            "",
                            "   ",
                            "≤ 5 % → ok",
                            "Aliment complet vaches laitières haute production, granulé 4 mm n°7"};
    for (const QFont& font : fonts) {
        for (const QString& text : texts) {
            for (const double wrap : {0.0, 60.0, 400.0}) {
                SCOPED_TRACE(QString("%1 %2pt wrap %3: [%4]").arg(font.family()).arg(font.pointSizeF()).arg(wrap).arg(text).toStdString());
                const QSizeF expected = engineSize(text, font, wrap);
                const QSizeF measured = Print::MeasureText(text, font, wrap);
                EXPECT_DOUBLE_EQ(measured.width(), expected.width());
                EXPECT_DOUBLE_EQ(measured.height(), expected.height());
            }
        }
    }

    // Where each glyph of a right-aligned line stands.
    for (const QFont& font : fonts) {
        const QString text = "Blé tendre, maïs & orge — 12,5 €";
        SCOPED_TRACE(font.family().toStdString());
        Print::PrintText box;
        box.text = text;
        box.font = font;
        box.align = 1;
        box.rect = QRectF(10, 20, 150, 30);
        bool clip = true;
        const std::vector<Print::PlacedRun> runs = Print::PlaceText(box, &clip);
        EXPECT_FALSE(clip);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, text);

        QTextLayout layout(text, Print::LayoutFont(font), const_cast<QPaintDevice*>(Print::ReferenceDevice()));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1.0e6);
        layout.endLayout();
        const QPointF origin(box.rect.right() * Print::ReferenceDotsPerMm - line.naturalTextWidth(),
                             box.rect.top() * Print::ReferenceDotsPerMm);
        const QList<QGlyphRun> engine = line.glyphRuns();
        ASSERT_EQ(engine.size(), 1);
        ASSERT_EQ(engine[0].glyphIndexes().size(), qsizetype(runs[0].glyphs.size()));
        for (qsizetype i = 0; i < engine[0].glyphIndexes().size(); ++i) {
            EXPECT_EQ(runs[0].glyphs[size_t(i)], engine[0].glyphIndexes()[i]);
            EXPECT_NEAR(runs[0].positions[size_t(i)].x(), engine[0].positions()[i].x() + origin.x(), 1e-6);
            EXPECT_NEAR(runs[0].positions[size_t(i)].y(), engine[0].positions()[i].y() + origin.y(), 1e-6);
        }
    }
}

// A page with every kind of element: read back from the file, it looks like
// the sheet the painter draws, its fonts are embedded subsets that read back
// as text, and a picture shown on several pages is stored once.
TEST_F(PrintTest, PdfPagesLookLikeTheDrawnSheets) {
    if (!qvtest::havePoppler() || QStandardPaths::findExecutable("pdftoppm").isEmpty() ||
        QStandardPaths::findExecutable("pdffonts").isEmpty())
        GTEST_SKIP() << "poppler-utils are needed";
    QTemporaryDir dir;
    const QString logo = dir.filePath("logo.png");
    {
        // About the page image's resolution: the two rasterisers resample
        // a picture their own ways.
        QImage img(240, 120, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.fillRect(20, 20, 200, 80, QColor(200, 30, 30));
        p.fillRect(80, 0, 40, 120, QColor(0, 0, 0, 128));
        p.end();
        ASSERT_TRUE(img.save(logo));
    }

    start();
    for (int page = 0; page < 3; ++page) {
        job.NewPage();
        QFont bold = job.GetFont("Arial|14|1");
        job.AddText("Bon de livraison n° 4512", bold, 20, 15, 0, 0);
        job.AddText("Blé tendre, maïs & orge — 12,5 € « bio »", job.GetFont("Times New Roman|11|0|1"), 20, 30, 170, 0, 1);
        job.AddText("Texte rouge centré", arial(10), 20, 40, 170, 0, 2, false, 0x0000C0);
        // Clipped to its box, between a red text and black ones.
        job.AddText("Texte beaucoup trop long pour sa boîte", arial(12), 20, 80, 30, 6);
        job.AddText("Aliment complet vaches laitières haute production, granulé 4 mm, sac de 25 kg, livré en vrac", arial(9),
                    20, 50, 50, 0, 0, true);
        job.AddText("≤ 5 % d'humidité\tTab", arial(10), 100, 50, 0, 0);
        job.AddText("Courier 0123456789", job.GetFont("Courier New|10"), 100, 80, 0, 0);
        job.AddText("Total à payer", job.GetFont("Arial|12|1|0|1"), 100, 90, 0, 0);
        job.AddLine(20, 100, 190, 100, 2, 1);
        job.AddLine(20, 105, 190, 105, 1, 2);
        job.AddLine(20, 110, 190, 110, 0, 3);
        job.AddRect(20, 120, 80, 140, 3, 1);
        job.AddImage(logo, 100, 120, 40, 20);
    }
    ASSERT_EQ(firstError(), QString());
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(Print::RenderToPdf(job, pdf, 0, 0, "essai"));

    // Against the painter's drawing, square millimetre by square millimetre:
    // the two rasterisers shade the edges of glyphs their own way, but a text,
    // line or picture out of place by half a millimetre darkens other squares.
    constexpr int kDpi = 150, kSquare = 6;
    const QImage fromPdf = QImage(qvtest::pdfFirstPagePng(pdf, kDpi, dir.filePath("page"))).convertToFormat(QImage::Format_RGB888);
    const QImage drawn = qvtest::renderAt(sheet(1), kDpi).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(fromPdf.isNull());
    // The page is A4 in whole points, the sheet in millimetres: a row apart at most.
    ASSERT_LE(std::abs(fromPdf.height() - drawn.height()), 1);
    ASSERT_LE(std::abs(fromPdf.width() - drawn.width()), 1);
    // Each colour apart, so that a text in the wrong colour shows too.
    auto shade = [](const QImage& image, int left, int top, int channel) {
        int sum = 0;
        for (int y = top; y < top + kSquare; ++y)
            for (int x = left; x < left + kSquare; ++x) sum += image.constScanLine(y)[x * 3 + channel];
        return sum / (kSquare * kSquare);
    };
    int inked = 0, differing = 0;
    for (int top = 0; top + kSquare <= qMin(drawn.height(), fromPdf.height()); top += kSquare)
        for (int left = 0; left + kSquare <= qMin(drawn.width(), fromPdf.width()); left += kSquare) {
            bool ink = false, differs = false;
            for (int channel = 0; channel < 3; ++channel) {
                const int a = shade(drawn, left, top, channel), b = shade(fromPdf, left, top, channel);
                ink = ink || a < 250 || b < 250;
                differs = differs || std::abs(a - b) > 48;
            }
            inked += ink;
            differing += differs;
        }
    EXPECT_GT(inked, 1500);
    EXPECT_LT(differing, inked / 50) << differing << " of " << inked << " squares";

    const QString fonts = qvtest::runPoppler("pdffonts", {pdf});
    int embedded = 0;
    for (const QString& line : fonts.split('\n').mid(2)) {
        if (line.trimmed().isEmpty()) continue;
        ++embedded;
        EXPECT_TRUE(line.contains(QRegularExpression("\\+\\S+\\s+CID TrueType\\s+Identity-H\\s+yes yes yes"))) << line.toStdString();
    }
    EXPECT_GE(embedded, 4);  // regular, bold, italic serif, fixed pitch

    const QList<QStringList> pages = qvtest::pdfTextPages(pdf);
    ASSERT_EQ(pages.size(), 3);
    const QString first = pages[0].join('\n');
    for (const char* expected : {"Bon de livraison n° 4512", "Blé tendre, maïs & orge — 12,5 € « bio »", "Texte rouge centré",
                                 "≤ 5 % d'humidité", "Courier 0123456789"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(expected))) << expected << "\n" << first.toStdString();
    EXPECT_EQ(qvtest::pdfInfo(pdf, "Title"), "essai");

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("/Subtype /Image"), 2);  // the picture and its transparency, once
}

// Characters the document's fonts lack are drawn from a font of the system
// that has them (here the CJK fallback font of the test packages), and the
// text layer reads back every character as it is, those no font has too
// (each drawn as the same box).
TEST_F(PrintTest, PdfTextBeyondTheDocumentsFonts) {
    if (!qvtest::havePoppler() || QStandardPaths::findExecutable("pdffonts").isEmpty()) GTEST_SKIP() << "poppler-utils are needed";
    const QString cjk = QString::fromUtf8("飼料 漢字");
    const QString none = QString::fromUtf8("x\U00013000\U00013001\U00013002y");  // in no font installed
    QTemporaryDir dir;
    start();
    job.NewPage();
    job.AddText("Aliment " + cjk + " VL", arial(14), 20, 20, 0, 0);
    job.AddText(none, arial(14), 20, 40, 0, 0);
    job.AddText(cjk + " " + none, arial(14), 20, 60, 170, 0, 0, true);
    // Shaped: ligatures and a combining accent, with a box among them.
    const QString shaped = QString::fromUtf8("ﬃ affiche officielle \u00E9\u0301 \U00013000");
    job.AddText(shaped, job.GetFont("Times New Roman|14"), 20, 80, 0, 0);
    ASSERT_EQ(firstError(), QString());
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(Print::RenderToPdf(job, pdf, 0, 0, "essai"));

    const QString text = qvtest::pdfTextPages(pdf).value(0).join('\n');
    EXPECT_TRUE(text.contains("Aliment " + cjk + " VL")) << text.toStdString();
    EXPECT_TRUE(text.contains(none)) << text.toStdString();
    EXPECT_TRUE(text.contains(cjk + " " + none)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("affiche officielle"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\U00013000"))) << text.toStdString();

    const bool cjkFont = QFontDatabase::families().contains("Droid Sans Fallback");
    if (!cjkFont) GTEST_SKIP() << "no CJK font installed (fonts-droid-fallback)";
    EXPECT_TRUE(qvtest::runPoppler("pdffonts", {pdf}).contains("DroidSansFallback"));
    // The CJK text is drawn, not boxed: the painter and the file ink its place alike.
    const QImage fromPdf = QImage(qvtest::pdfFirstPagePng(pdf, 100, dir.filePath("page"))).convertToFormat(QImage::Format_Grayscale8);
    const QImage drawn = qvtest::renderAt(sheet(1), 100).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(fromPdf.isNull());
    auto ink = [](const QImage& image) {
        // The band of the first line, from the first CJK character on.
        const double dots = 100 / 25.4;
        int dark = 0;
        for (int y = int(20 * dots); y < int(27 * dots); ++y)
            for (int x = int(45 * dots); x < int(80 * dots); ++x) dark += image.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    EXPECT_GT(ink(drawn), 100);
    EXPECT_NEAR(ink(fromPdf), ink(drawn), ink(drawn) / 5);
}

// A file that cannot be made is a failure, not an empty success.
TEST_F(PrintTest, PdfThatCannotBeWrittenFails) {
    start();
    job.NewPage();
    job.AddText("x", arial(), 10, 10, 0, 0);
    QTemporaryDir dir;
    EXPECT_FALSE(Print::RenderToPdf(job, dir.filePath("absent/out.pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath("absent/out.pdf")));
}
