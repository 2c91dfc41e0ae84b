// A job that goes straight to the PDF printer it chose draws each sheet there
// once the next one starts, and drops it; the preview keeps them.
#include "EndPrintFixture.h"

#include "PopplerTools.h"

#include "print/PrintRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

using qvtest::EndPrintTest;
using qvtest::havePoppler;
using qvtest::runPoppler;

namespace {

// A list of several sheets: a running header with page numbers, a table
// whose middle column wraps, its titles repeated on every sheet.
void layOutList(ClsKorvanePrint& job, const QString& mode, const QString& printer, int rows) {
    job.SetOutputFileName("listefab");
    job.StartPrintingDirect("ListeFab", mode, printer, 1, 1, 5, 5);
    job.AddVariable("TITRE", "Liste des fabrications");
    job.SetHeader("Moulin - #TITRE", job.GetFont("Arial|8"), true);
    job.NewPage();
    job.AddTable("Fabrications", 0, 0, job.GetFont("Arial|8"), job.GetFont("Arial|8|1"), false);
    job.AddCol("N° lot", 20, 0, 1, false, false);
    job.AddCol("Formule", 60, 0, 0, true, false);
    job.AddCol("Quantité", 30, 0, 1, false, false);
    job.StartTable();
    for (int i = 1; i <= rows; ++i) {
        const QString formule = i % 5 == 0 ? QString("Aliment complet vaches laitières haute production n°%1").arg(i)
                                           : QString("VL 18 n°%1").arg(i);
        job.AddRow({QString::number(190000 + i), formule, QString("%1 kg").arg(1000 + i)});
    }
    job.EndTable(false);
}

QStringList pdfPageTexts(const QString& pdf) {
    return runPoppler("pdftotext", {"-layout", pdf, "-"}).split('\f', Qt::SkipEmptyParts);
}

QStringList pdfsIn(const QString& folder) { return QDir(folder).entryList({"*.pdf"}, QDir::Files); }

}  // namespace

// Straight to the PDF printer: the finished sheets are gone before the end,
// and the file holds the same pages, word for word, as the same list kept
// for the preview and drawn whole; no partial file stays behind.
TEST_F(EndPrintTest, StreamedPdfHasThePagesOfTheKeptDocument) {
    if (!havePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    const QString target = env.root() + "liste.pdf";
    job.SetOutputFile(target);
    layOutList(job, "P", Print::PdfPrinterName, 150);
    const int sheets = job.sheetCount();
    ASSERT_GE(sheets, 3);
    EXPECT_EQ(job.sheet(1), nullptr);
    ASSERT_NE(job.sheet(sheets), nullptr);  // the one being laid out
    job.EndPrinting(0, 0);
    ASSERT_TRUE(ui->boxes.isEmpty()) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(job.deliveredFile(), target);
    EXPECT_EQ(job.sheetCount(), 0);
    EXPECT_EQ(statusText(), "Fichier PDF enregistré : " + target);
    EXPECT_TRUE(printers->printed.isEmpty());
    EXPECT_TRUE(pdfsIn(job.tempFolder()).isEmpty()) << pdfsIn(job.tempFolder()).join(' ').toStdString();
    // Written in the private folder, but with the permissions any new file gets.
    QFile probe(env.root() + "probe");
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    EXPECT_EQ(QFileInfo(target).permissions(), probe.permissions());
    EXPECT_EQ(qvtest::pdfInfo(target, "Title"), "listefab");

    ClsKorvanePrint kept;
    layOutList(kept, "A", Print::PdfPrinterName, 150);
    ASSERT_EQ(kept.sheetCount(), sheets);
    for (int i = 1; i <= sheets; ++i) ASSERT_NE(kept.sheet(i), nullptr) << i;  // the preview shows every sheet
    const QString whole = env.root() + "whole.pdf";
    ASSERT_TRUE(Print::RenderToPdf(kept, whole));

    const QStringList streamed = pdfPageTexts(target);
    ASSERT_EQ(streamed.size(), sheets);
    EXPECT_EQ(streamed, pdfPageTexts(whole));
    EXPECT_TRUE(streamed.last().contains(QString("Page %1").arg(sheets)));
    EXPECT_TRUE(streamed.last().contains("190150"));
}

// A streamed job given up before its end leaves no file in the temporary folder.
TEST_F(EndPrintTest, StreamedPdfGivenUpLeavesNothing) {
    const struct {
        const char* name;
        std::function<void(ClsKorvanePrint&)> giveUp;
    } cases[] = {
        {"discarded", [](ClsKorvanePrint& j) { j.Device(""); j.EndPrinting(0, 0); }},
        {"started again", [](ClsKorvanePrint& j) { j.StartPrintingDirect("ListeFab", "A", QString(), 1, 1, 5, 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layOutList(job, "P", Print::PdfPrinterName, 100);
        ASSERT_EQ(job.sheet(1), nullptr);
        c.giveUp(job);
        EXPECT_EQ(job.sheetCount(), 0);
        EXPECT_TRUE(pdfsIn(job.tempFolder()).isEmpty()) << pdfsIn(job.tempFolder()).join(' ').toStdString();
    }
    {
        ClsKorvanePrint destroyed;
        layOutList(destroyed, "P", Print::PdfPrinterName, 100);
        ASSERT_EQ(destroyed.sheet(1), nullptr);
    }
    EXPECT_TRUE(pdfsIn(job.tempFolder()).isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A preview of hundreds of sheets holds a few of them: the finished ones are
// written out as the next starts and read back when drawn. Drawn to PDF or
// sent to paper, they are the sheets the streamed job drew as it laid them
// out, text and pixels alike.
TEST_F(EndPrintTest, LongPreviewHoldsFewSheetsAndDrawsThemAsLaidOut) {
    if (!havePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    const int rows = 30000;
    const QString target = env.root() + "liste.pdf";
    job.SetOutputFile(target);
    layOutList(job, "P", Print::PdfPrinterName, rows);
    const int sheets = job.sheetCount();
    ASSERT_GE(sheets, 500);
    job.EndPrinting(0, 0);
    ASSERT_EQ(job.deliveredFile(), target);

    ClsKorvanePrint kept;
    int mostHeld = 0;
    QObject::connect(&kept, &ClsKorvanePrint::sheetAdded, [&] { mostHeld = qMax(mostHeld, kept.sheetsHeld()); });
    layOutList(kept, "A", Print::PdfPrinterName, rows);
    ASSERT_EQ(kept.sheetCount(), sheets);
    EXPECT_LE(mostHeld, 8);
    // Every sheet read back, in any order, is whole.
    for (const int i : {sheets, 1, sheets / 2, 2})
        EXPECT_TRUE(kept.sheet(i) && kept.sheet(i)->number == i && !kept.sheet(i)->elements.empty()) << i;
    const QString whole = env.root() + "whole.pdf";
    ASSERT_TRUE(Print::RenderToPdf(kept, whole));
    EXPECT_LE(kept.sheetsHeld(), 8);

    const QStringList streamed = pdfPageTexts(target);
    ASSERT_EQ(streamed.size(), sheets);
    EXPECT_EQ(pdfPageTexts(whole), streamed);
    EXPECT_TRUE(streamed.last().contains(QString::number(190000 + rows)));
    for (const int page : {1, sheets / 2, sheets}) {
        SCOPED_TRACE(page);
        QByteArray drawn[2];
        for (int k = 0; k < 2; ++k) {
            const QString stem = env.root() + QString("p%1-%2").arg(page).arg(k);
            runPoppler("pdftoppm", {"-r", "50", "-f", QString::number(page), "-l", QString::number(page), "-png",
                                    "-singlefile", k == 0 ? target : whole, stem});
            QFile png(stem + ".png");
            ASSERT_TRUE(png.open(QIODevice::ReadOnly));
            drawn[k] = png.readAll();
        }
        EXPECT_EQ(drawn[0], drawn[1]);
    }

    // On paper: every sheet, in order, as laid out; none is held after.
    kept.Device("P");
    kept.SetPrinter("Laser bureau");
    kept.EndPrinting(0, 0);
    ASSERT_EQ(printers->printed.size(), 1);
    const auto& paper = printers->printed[0];
    ASSERT_EQ(paper.sheets.size(), sheets);
    for (int i = 0; i < sheets; ++i) ASSERT_EQ(paper.sheets[i], i + 1);
    const auto holds = [](const Print::PrintSheet& sheet, const QString& text) {
        for (const Print::PrintText* t : sheet.all<Print::PrintText>())
            if (t->text == text) return true;
        return false;
    };
    EXPECT_TRUE(holds(paper.pages.first(), "190001"));
    EXPECT_TRUE(holds(paper.pages.last(), QString::number(190000 + rows)));
    EXPECT_EQ(kept.sheetCount(), 0);
    EXPECT_EQ(kept.sheetsHeld(), 0);
}

// Escape while a long document is drawn to PDF stops it: no file is
// delivered or left behind, and the bar says it was stopped.
TEST_F(EndPrintTest, EscapeStopsALongPdf) {
    const QString target = env.root() + "liste.pdf";
    layOutList(job, "A", Print::PdfPrinterName, 3000);
    ASSERT_GT(job.sheetCount(), 40);
    job.Device("P");
    job.SetOutputFile(target);
    QCoreApplication::postEvent(&job, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    job.EndPrinting(0, 0);
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    EXPECT_EQ(statusText(), "Interrompu à la demande de l'utilisateur");
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(job.deliveredFile().isEmpty());
    EXPECT_TRUE(pdfsIn(job.tempFolder()).isEmpty()) << pdfsIn(job.tempFolder()).join(' ').toStdString();
    EXPECT_EQ(job.sheetCount(), 0);
}
