// Printing on paper through the private CUPS server of the tests: what each
// printer receives (jobs, copies, pages), the printer the preview sends to,
// and a printer that has gone away.
#include "CupsPrinters.h"
#include "EndPrintFixture.h"
#include "PopplerTools.h"

#include "print/FrmKorvanePrint.h"
#include "base/KvError.h"
#include "base/SettingsStore.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

using KorvaneFunctions::SaveSetting;
using qvtest::CupsJob;
using qvtest::EndPrintTest;
using qvtest::pdfInfo;
using qvtest::pdfTextPages;

namespace {

class PaperTest : public EndPrintTest {
protected:
    qvtest::ScopedCupsPrinters cups;

    void SetUp() override {
        EndPrintTest::SetUp();
        if (!cups.missing().isEmpty()) GTEST_SKIP() << cups.missing().toStdString();
        if (!qvtest::havePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    }

    // The first line of each page of a job's document.
    static QStringList firstLines(const CupsJob& job) {
        QStringList lines;
        for (const QStringList& page : pdfTextPages(job.pdf)) lines << page.value(0);
        return lines;
    }
    QString errorText() { return ui->boxes.isEmpty() ? QString() : ui->boxes.first().text; }
};

}  // namespace

// A document printed directly arrives as one job on its printer, with its
// copies and one page per sheet in sheet order: on the default printer when
// the document has none of its own (the whole document sent at the end), on
// its stored printer (sheets sent as the next one starts), with the copies
// stored or asked by the document.
TEST_F(PaperTest, DirectJobsArriveWithTheirPagesAndCopies) {
    SaveSetting("Printers", "Stocks\\Printer", "Atelier");
    SaveSetting("Printers", "Stocks\\Copies", "2");
    SaveSetting("Printers", "ListeFab\\Printer", "Atelier");
    const struct {
        const char* docKey;
        const char* name;
        int askedCopies;  // by the document, 0 for none
        quint8 orientation;
        int sheets;
        const char* printer;
        int copies;
    } cases[] = {
        {"ListeMP", "liste", 0, 1, 3, "Bureau", 1},
        {"Stocks", "stocks", 0, 1, 3, "Atelier", 2},
        {"ListeFab", "fabrications", 3, 2, 2, "Atelier", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docKey);
        ClsKorvanePrint doc;
        doc.SetOutputFileName(c.name);
        doc.StartPrintingDirect(c.docKey, "P", QString(), 1, c.orientation, 5, 5);
        if (c.askedCopies) doc.Copies(qint16(c.askedCopies));
        for (int i = 1; i <= c.sheets; ++i) {
            doc.NewPage();
            doc.AddText(QString("Feuille%1").arg(i), doc.GetFont("Arial|12"), 10, 10, 0, 0);
        }
        doc.EndPrinting(0, 0);
        ASSERT_TRUE(ui->boxes.isEmpty()) << errorText().toStdString();
        const QList<CupsJob> jobs = cups.jobs();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].printer, c.printer);
        EXPECT_EQ(jobs[0].name, c.name);
        EXPECT_EQ(jobs[0].copies, c.copies);
        EXPECT_EQ(pdfInfo(jobs[0].pdf, "Pages"), QString::number(c.sheets));
        // "W x H pts (A4)", W above H in landscape.
        const QStringList size = pdfInfo(jobs[0].pdf, "Page size").split(' ');
        EXPECT_TRUE(size.join(' ').endsWith("(A4)")) << size.join(' ').toStdString();
        EXPECT_EQ(size.value(0).toDouble() > size.value(2).toDouble(), c.orientation == 2) << size.join(' ').toStdString();
        QStringList expected;
        for (int i = 1; i <= c.sheets; ++i) expected << QString("Feuille%1").arg(i);
        EXPECT_EQ(firstLines(jobs[0]), expected);
    }
    EXPECT_EQ(cups.queuesInOrder(), QStringList({"Bureau", "Atelier", "Atelier"}));
}

// The printer picked in the preview's list takes the range asked there, not
// the document's own printer.
// A long document's sheets, written out as they were laid out, are read back
// one at a time as the printer takes them.
TEST_F(PaperTest, PreviewSendsToThePrinterChosenThere) {
    SaveSetting("Printers", "ListeMP\\Printer", "Bureau");
    for (const int sheets : {3, 12}) {
        SCOPED_TRACE(sheets);
        layOut(sheets, "A");
        ui->dialogs.push_back([](QDialog& d) {
            auto& preview = static_cast<FrmKorvanePrint&>(d);
            EXPECT_EQ(preview.CmbPrinter->currentText(), "Bureau");
            EXPECT_GE(preview.CmbPrinter->findText("Atelier"), 0);
            preview.CmbPrinter->setCurrentIndex(preview.CmbPrinter->findText("Atelier"));
            preview.TxtFirstPage->setText("2");
            preview.button("Print")->trigger();
        });
        job.EndPrinting(0, 0);
        ASSERT_TRUE(ui->boxes.isEmpty()) << errorText().toStdString();
        const QList<CupsJob> jobs = cups.jobs();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].printer, "Atelier");
        QStringList expected;
        for (int i = 2; i <= sheets; ++i) expected << QString("Feuille%1").arg(i);
        EXPECT_EQ(firstLines(jobs[0]), expected);
    }
}

// A printer that goes away before CUPS takes the job: the print fails with
// the program's message instead of passing for printed, nothing arrives
// anywhere, and a document still whole can be printed again elsewhere.
TEST_F(PaperTest, PrinterGoneAway) {
    enum How { Rejecting, RemovedWhileSent, RemovedBeforeTheEnd };
    const struct {
        How how;
        const char* docKey;
        bool stored;  // the document's own printer, its sheets sent as laid out
    } cases[] = {
        {Rejecting, "Stocks", true},
        {RemovedWhileSent, "ListeFab", true},
        {RemovedBeforeTheEnd, "ListeMP", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docKey);
        ui->boxes.clear();
        const QString queue = cups.addQueue(QString("Partie%1").arg(int(c.how)));
        if (c.stored) SaveSetting("Printers", QString(c.docKey) + "\\Printer", queue);
        else Print::SysPrinters().select(queue);
        if (c.how == Rejecting) qvtest::ScopedCupsPrinters::run("cupsreject", {queue});

        ClsKorvanePrint doc;
        doc.StartPrintingDirect(c.docKey, "P", QString(), 1, 1, 5, 5);
        for (int i = 1; i <= 3; ++i) {
            doc.NewPage();
            doc.AddText(QString("Feuille%1").arg(i), doc.GetFont("Arial|12"), 10, 10, 0, 0);
            if (i == 2 && c.how != Rejecting) qvtest::ScopedCupsPrinters::run("lpadmin", {"-x", queue});
        }
        EXPECT_THROW(doc.EndPrinting(0, 0), KorvaneFunctions::KvError);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(errorText().contains(QString("L'impression sur « %1 » a échoué.").arg(queue))) << errorText().toStdString();
        EXPECT_NE(statusText(), "Impression en cours...");
        EXPECT_TRUE(cups.jobs().isEmpty());
        if (!c.stored) {
            // Kept whole: the user sends it again to a printer that is there.
            ASSERT_EQ(doc.sheetCount(), 3);
            doc.SetPrinter("Bureau");
            doc.EndPrinting(0, 0);
            const QList<CupsJob> again = cups.jobs();
            ASSERT_EQ(again.size(), 1);
            EXPECT_EQ(firstLines(again[0]), QStringList({"Feuille1", "Feuille2", "Feuille3"}));
        }
    }
}
