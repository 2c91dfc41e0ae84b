// A laid-out job rendered to PDF and read back as a user's viewer sees it:
// page count and size (pdfinfo), and where the words stand (pdftotext -bbox).
#include "PrintFixture.h"

#include "PopplerTools.h"

#include "print/PrintRenderer.h"
#include "print/TextLayout.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>

using qvtest::PrintTest;
using qvtest::havePoppler;
using qvtest::pdfInfo;
using qvtest::runPoppler;

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

struct PdfWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the top left
    QString text;
};

std::vector<PdfWord> readWords(const QString& pdf) {
    const QString html = runPoppler("pdftotext", {"-bbox", pdf, "-"});
    std::vector<PdfWord> words;
    static const QRegularExpression tag(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText()});
    }
    return words;
}

std::vector<PdfWord> wordsOf(const std::vector<PdfWord>& words, const QString& text, int page = 0) {
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.text == text && (page == 0 || w.page == page)) out.push_back(w);
    return out;
}

// Qt writes A4 as whole points (595 × 842); viewers still call it A4.
void expectA4(const QString& pdf, bool landscape) {
    const QString size = pdfInfo(pdf, "Page size");
    static const QRegularExpression form(R"(^([\d.]+) x ([\d.]+) pts \(A4\))");
    const auto m = form.match(size);
    ASSERT_TRUE(m.hasMatch()) << size.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), (landscape ? 297 : 210) * kPtPerMm, 1.0);
    EXPECT_NEAR(m.captured(2).toDouble(), (landscape ? 210 : 297) * kPtPerMm, 1.0);
}

class PdfOutputTest : public PrintTest {
protected:
    void SetUp() override {
        if (!havePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    }
    QString pdfPath() const { return env.root() + "sortie.pdf"; }
};

}  // namespace

// A list of several sheets: one PDF page per sheet, A4, and every word where
// the layout put it.
TEST_F(PdfOutputTest, WordsStandWhereTheLayoutPutThem) {
    start(1, 1, 5, 5);
    job.SetHeader("Liste des matières premières", arial(10), true);
    job.NewPage();
    const QFont big = arial(12);
    job.AddText("Quiverton", big, 20, 10, 0, 0);
    job.AddTable("MP", 10, 20, arial(9), job.GetFont("Arial|9|1"), false);
    job.AddCol("Nom", 40, 0, 0, false, false);
    job.AddCol("Quantité", 30, 0, 1, false, false);
    job.StartTable();
    for (int i = 1; i <= 90; ++i) job.AddRow({QString("Blé%1").arg(i), QString("%1 kg").arg(i * 10)});
    job.EndTable(false);
    ASSERT_GE(job.sheetCount(), 2);
    ASSERT_TRUE(Print::RenderToPdf(job, pdfPath()));

    EXPECT_EQ(pdfInfo(pdfPath(), "Pages").toInt(), job.sheetCount());
    expectA4(pdfPath(), false);
    const auto words = readWords(pdfPath());

    // The free text: left edge at the margin plus its X.
    const double headerHeight = job.headerHeight();
    const auto title = wordsOf(words, "Quiverton", 1);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0].xMin, (5 + 20) * kPtPerMm, 1.0);
    EXPECT_NEAR(title[0].yMin, (5 + headerHeight + 5 + 10) * kPtPerMm, 2.0);

    // The page number, right-aligned against the page's right edge on every sheet.
    const double numberWidth = Print::MeasureText("Page 1" + QString(3, QChar(0xA0)), arial(10), 0).width();
    for (int s = 1; s <= job.sheetCount(); ++s) {
        const auto page = wordsOf(words, "Page", s);
        ASSERT_EQ(page.size(), 1u) << s;
        EXPECT_NEAR(page[0].xMin, (5 + 196 - numberWidth) * kPtPerMm, 1.0) << s;
        EXPECT_EQ(wordsOf(words, QString::number(s), s).size(), 1u);
    }

    // Every row once, in its column: names at the cell's left edge, quantities
    // against the right edge of theirs; the column titles again on each sheet.
    for (int i = 1; i <= 90; ++i) {
        const auto name = wordsOf(words, QString("Blé%1").arg(i));
        ASSERT_EQ(name.size(), 1u) << i;
        EXPECT_NEAR(name[0].xMin, (5 + 10 + 2) * kPtPerMm, 1.0) << i;
        const auto kg = wordsOf(words, "kg", name[0].page);
        const double rightOfCell = (5 + 10 + 40 + 30 - 2) * kPtPerMm;
        EXPECT_TRUE(std::any_of(kg.begin(), kg.end(), [&](const PdfWord& w) {
            return std::abs(w.xMax - rightOfCell) < 1.0 && std::abs(w.yMin - name[0].yMin) < 1.0;
        })) << i;
    }
    EXPECT_EQ(wordsOf(words, "Quantité").size(), size_t(job.sheetCount()));
}

// A cell that wraps breaks at the same words in the PDF as in the layout the
// rows were measured with.
TEST_F(PdfOutputTest, WrappedCellBreaksAsMeasured) {
    start(1, 2);
    job.NewPage();
    const QFont font = arial(10);
    const QString text = "Aliment complet pour vaches laitières en production, granulé de 4 mm, livré en vrac";
    const float height = job.AddText(text, font, 30, 40, 35, 0, 0, true);
    const double lineHeight = Print::MeasureText("x", font, 0).height();
    const int expectedLines = qRound(height / lineHeight);
    ASSERT_GE(expectedLines, 3);
    ASSERT_TRUE(Print::RenderToPdf(job, pdfPath()));
    expectA4(pdfPath(), true);

    QList<double> tops;
    for (const PdfWord& w : readWords(pdfPath())) {
        EXPECT_GE(w.xMin, 30 * kPtPerMm - 1.0) << w.text.toStdString();
        EXPECT_LE(w.xMax, (30 + 35) * kPtPerMm + 1.0) << w.text.toStdString();
        if (!std::any_of(tops.begin(), tops.end(), [&](double y) { return std::abs(y - w.yMin) < 1; })) tops << w.yMin;
    }
    EXPECT_EQ(tops.size(), expectedLines);
}

TEST_F(PdfOutputTest, SheetRangeAndEmptyJob) {
    EXPECT_FALSE(Print::RenderToPdf(job, pdfPath()));  // nothing laid out
    start();
    for (int i = 1; i <= 3; ++i) {
        job.NewPage();
        job.AddText(QString("Feuille%1").arg(i), arial(), 10, 10, 0, 0);
    }
    ASSERT_TRUE(Print::RenderToPdf(job, pdfPath(), 2, 99));
    EXPECT_EQ(pdfInfo(pdfPath(), "Pages"), "2");
    const auto words = readWords(pdfPath());
    EXPECT_EQ(wordsOf(words, "Feuille2", 1).size(), 1u);
    EXPECT_EQ(wordsOf(words, "Feuille3", 2).size(), 1u);
    EXPECT_FALSE(Print::RenderToPdf(job, pdfPath(), 3, 2));
}
