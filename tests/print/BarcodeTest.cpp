// Text in a barcode font family prints as real bars that a scanner reads:
// rendered to PNG and to PDF, then decoded with zbarimg.
#include "PopplerTools.h"
#include "PrintFixture.h"
#include "SheetImage.h"

#include "print/Barcodes.h"
#include "print/DisplayList.h"
#include "print/PrintRenderer.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

using qvtest::PrintTest;
using qvtest::haveZbar;
using qvtest::renderAt;
using qvtest::zbar;

namespace {

QString fromCodes(std::initializer_list<int> codes) {
    QString s;
    for (int c : codes) s += QChar(char16_t(c));
    return s;
}

// The label's strings for 3760120004254, 25 kg, 15/03/2025, batch L123.
const QString kEanFont = QStringLiteral("3HGKLMA*aaecfe+");
const QString kGs1Font = fromCodes({210, 33, 35, 108, 33, 52, 32, 74, 86, 47, 57, 35, 47, 63, 32, 32, 32, 57, 42, 205,
                                    76, 49, 50, 51, 83, 211});

}  // namespace

TEST(BarcodeFontTest, FamiliesStandForTheirSymbols) {
    EXPECT_EQ(Print::BarcodeFamily("Code EAN13"), Print::BarcodeKind::Ean13);
    EXPECT_EQ(Print::BarcodeFamily("ean-13 b"), Print::BarcodeKind::Ean13);
    EXPECT_EQ(Print::BarcodeFamily("Code 128"), Print::BarcodeKind::Code128);
    EXPECT_EQ(Print::BarcodeFamily("Arial"), Print::BarcodeKind::None);
}

TEST(BarcodeFontTest, FontStringsDecodeBackToTheirData) {
    EXPECT_EQ(Print::DecodeEan13Font(kEanFont), "3760120004254");
    // First digit 0: set A throughout.
    EXPECT_EQ(Print::DecodeEan13Font("0DHJHCJ*aaaaaf+"), "0379729000005");
    struct Bad {
        QString text;
        const char* why;
    };
    for (const Bad& b : {Bad{"3HGKLMA*aaecff+", "wrong check digit"}, Bad{"3HGKLMA*aaecfe", "no end guard"},
                         Bad{"3HGKLMAaaaecfe+", "no centre guard"}, Bad{"3HGKLMA*aaEcfe+", "left character on the right"},
                         Bad{"", "empty"}})
        EXPECT_EQ(Print::DecodeEan13Font(b.text), "") << b.why;

    EXPECT_EQ(Print::DecodeCode128Font(kGs1Font), "010376012000425415250315310000002510L123");
    // All digits: the string stays in set C.
    EXPECT_EQ(Print::DecodeCode128Font(fromCodes({210, 44, 46, 211})), "12");  // check (105 + 12) % 103 = 14
    QString badCheck = kGs1Font;
    badCheck[badCheck.size() - 2] = QChar(u'T');
    for (const QString& bad : {badCheck, kGs1Font.left(kGs1Font.size() - 1), QString("hello"), QString()})
        EXPECT_EQ(Print::DecodeCode128Font(bad), "") << bad.toStdString();
}

TEST(BarcodeFontTest, DataSplitsIntoApplicationIdentifiers) {
    struct Case {
        QString data, bracketed;
    };
    for (const Case& c : {Case{"010376012000425415250315310000002510L123", "[01]03760120004254[15]250315[3100]000025[10]L123"},
                          Case{"15250315", "[15]250315"},
                          Case{"1525031510", ""},        // batch identifier with no batch
                          Case{"0103760120004", ""},     // GTIN cut short
                          Case{"99ABC", ""},             // no identifier the labels use
                          Case{"15AB0315", ""}})         // letters in a fixed-length date
        EXPECT_EQ(Print::Gs1Bracketed(c.data), c.bracketed) << c.data.toStdString();
}

TEST_F(PrintTest, BarcodeFontsPrintBarsThatScannersRead) {
    if (!haveZbar()) GTEST_SKIP() << "zbarimg is not installed";
    start();
    job.NewPage();
    const QFont ean = job.GetFont("Code EAN13|36");
    const QFont gs1 = job.GetFont("Code 128|28");
    const float eanHeight = job.AddText(kEanFont, ean, 20, 20, 0, 0, 0, false, 0);
    job.AddText(kGs1Font, gs1, 20, 70, 0, 0, 0, false, 0);
    job.AddText("Code 128 sans code", gs1, 20, 130, 0, 0, 0, false, 0);

    // The box takes the symbol's size, so what follows is placed below the bars.
    const QSizeF size = Print::BarcodeSize(kEanFont, ean);
    EXPECT_GT(size.width(), 35.0);
    EXPECT_NEAR(eanHeight, size.height(), 0.01);
    EXPECT_NEAR(findText(1, kEanFont)->rect.width(), size.width(), 0.01);

    QTemporaryDir dir;
    const QString png = dir.filePath("label.png");
    ASSERT_TRUE(renderAt(sheet(1), 300).save(png));
    const QString pdf = dir.filePath("label.pdf");
    ASSERT_TRUE(Print::RenderToPdf(job, pdf));
    const QString fromPdf = qvtest::pdfFirstPagePng(pdf, 300, dir.filePath("fromPdf"));
    ASSERT_FALSE(fromPdf.isEmpty());

    for (const QString& image : {png, fromPdf}) {
        SCOPED_TRACE(image.toStdString());
        const QString xml = zbar(image);
        EXPECT_TRUE(xml.contains("type='EAN-13'")) << xml.toStdString();
        EXPECT_TRUE(xml.contains("3760120004254")) << xml.toStdString();
        // FNC1 after the start character: zbar reports the symbol as GS1.
        EXPECT_TRUE(xml.contains("type='CODE-128'") && xml.contains("GS1")) << xml.toStdString();
        EXPECT_TRUE(xml.contains("010376012000425415250315310000002510L123")) << xml.toStdString();
    }
    // A string that is no symbol prints as the text it is.
    EXPECT_FALSE(findText(1, "Code 128 sans code") == nullptr);
}
