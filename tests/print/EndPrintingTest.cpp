// The end of a job: the range of sheets printed, the PDF made and delivered
// (saved, opened, mailed), a PDF that cannot be written, and discarding.
#include "EndPrintFixture.h"

#include "ErrorOf.h"
#include "PopplerTools.h"

#include "print/PrintFiles.h"
#include "base/SettingsStore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using qvtest::EndPrintTest;
using qvtest::havePoppler;
using qvtest::pdfInfo;
using qvtest::runPoppler;
using qvtest::ScopedEnv;
using qvtest::TempEnv;

namespace {

// The words of each page, in reading order.
QList<QStringList> pdfPages(const QString& pdf) {
    QList<QStringList> pages;
    for (const QString& page : runPoppler("pdftotext", {"-layout", pdf, "-"}).split('\f'))
        if (!page.trimmed().isEmpty()) pages << page.simplified().split(' ');
    return pages;
}

}  // namespace

// The range of sheets as the preview's boxes give it: out-of-range ends are
// brought back to the document, an inverted range prints nothing.
TEST_F(EndPrintTest, RangeOfSheetsOnPaper) {
    const struct {
        qint16 first, last;
        QList<int> printed;  // empty: nothing sent
    } cases[] = {
        {0, 0, {1, 2, 3}},  {2, 99, {2, 3}}, {3, 2, {}},   {-4, 2, {1, 2}},
        {7, 1, {1}},        {2, 2, {2}},     {3, 0, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        printers->printed.clear();
        layOut(3);
        job.EndPrinting(c.first, c.last);
        if (c.printed.isEmpty()) {
            EXPECT_TRUE(printers->printed.isEmpty());
            EXPECT_EQ(statusText(), "Aucune donnée à imprimer !");
            EXPECT_EQ(statusIcon(), KorvaneMain::IconError1);
            EXPECT_EQ(job.sheetCount(), 3);  // nothing was released
        } else {
            ASSERT_EQ(printers->printed.size(), 1);
            EXPECT_EQ(printers->printed[0].sheets, c.printed);
            EXPECT_EQ(statusText(), "Prêt");
            EXPECT_EQ(job.sheetCount(), 0);
        }
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The printer receives the sheets themselves, in order, under the document's
// name, with the copies and orientation of the job.
TEST_F(EndPrintTest, PrinterReceivesTheDocument) {
    KorvaneFunctions::SaveSetting("Printers", "ListeMP\\Printer", "Atelier");
    job.SetOutputFileName("listemp");
    layOut(4, "P", 2);
    job.Copies(3);
    job.EndPrinting(0, 0);
    ASSERT_EQ(printers->printed.size(), 1);
    const auto& printed = printers->printed[0];
    EXPECT_EQ(printed.printer, "Atelier");
    EXPECT_EQ(printed.docName, "listemp");
    EXPECT_EQ(printed.copies, 3);
    EXPECT_EQ(printed.orientation, 2);
    EXPECT_EQ(printed.sheets, QList<int>({1, 2, 3, 4}));
    for (int i = 0; i < 4; ++i) {
        const auto texts = printed.pages[i].all<Print::PrintText>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text, QString("Feuille%1").arg(i + 1));
        EXPECT_EQ(printed.pages[i].size, QSizeF(297, 210));
    }

    // A document without copies of its own takes the stored number.
    KorvaneFunctions::SaveSetting("Printers", "ListeMP\\Copies", "2");
    layOut(1);
    job.EndPrinting(0, 0);
    ASSERT_EQ(printers->printed.size(), 2);
    EXPECT_EQ(printers->printed[1].copies, 2);
}

// A printer that cannot take the job is a failure of the job, not "Prêt".
TEST_F(EndPrintTest, PrinterFailureIsReported) {
    printers->failPrint = true;
    layOut(2);
    EXPECT_NE(qvtest::ErrorOf([&] { job.EndPrinting(0, 0); }), 0);  // passed up to the document
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("Laser bureau")) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(job.sheetCount(), 2);  // still there for another try
}

TEST_F(EndPrintTest, NothingToPrintAndDiscard) {
    job.StartPrintingDirect("ListeMP", "P", QString(), 1, 1, 0, 0);
    job.EndPrinting(0, 0);  // no page at all
    EXPECT_EQ(statusText(), "Aucune donnée à imprimer !");
    job.Device("A");
    job.EndPrinting(0, 0);  // no preview for an empty document
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    EXPECT_EQ(statusText(), "Aucune donnée à imprimer !");

    layOut(2);
    job.Device("");
    job.EndPrinting(0, 0);
    EXPECT_EQ(job.sheetCount(), 0);
    EXPECT_EQ(statusText(), "Prêt");
    EXPECT_TRUE(printers->printed.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// "PDFOpen" twice: impression.pdf, then impression_1.pdf beside it, each
// opened; the pages, their size and their words are the document's.
TEST_F(EndPrintTest, PdfInTheTemporaryFolderIsOpened) {
    if (!havePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    const QString temp = job.tempFolder();
    EXPECT_EQ(temp, env.root() + "run/quiverton/");
    for (const char* expected : {"impression.pdf", "impression_1.pdf"}) {
        SCOPED_TRACE(expected);
        layOut(3);
        job.SetPrinter(Print::PdfPrinterName);
        job.SetSendByMail(false, QString());
        job.SetAskSavePath(false);
        double drawn = 100;  // a long document's drawing filled the gauge
        KorvaneFunctions::StatusProgress(drawn);
        ASSERT_FALSE(gauge().isEmpty());
        job.EndPrinting(2, 3);
        const QString pdf = temp + expected;
        ASSERT_TRUE(QFileInfo::exists(pdf));
        EXPECT_EQ(job.deliveredFile(), pdf);
        EXPECT_EQ(shell->opened.last(), pdf);
        EXPECT_FALSE(QFileInfo::exists(temp + "3.pdf"));  // moved, not copied
        EXPECT_EQ(pdfInfo(pdf, "Pages"), "2");
        EXPECT_TRUE(pdfInfo(pdf, "Page size").contains("(A4)"));
        EXPECT_EQ(pdfInfo(pdf, "Title"), "impression");
        EXPECT_EQ(pdfPages(pdf), QList<QStringList>({{"Feuille2"}, {"Feuille3"}}));
        EXPECT_TRUE(printers->printed.isEmpty());
        // The status bar says where it went.
        EXPECT_EQ(statusText(), "Fichier PDF enregistré : " + pdf);
        EXPECT_EQ(gauge(), "");
    }
    EXPECT_EQ(shell->opened.size(), 2);
    EXPECT_TRUE(ui->boxes.isEmpty());
    // Nobody else may read the folder.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// "PDFSave": the save dialog proposes the document's name; the file lands
// where the user said, named in the status bar, and nothing is opened. A
// cancelled dialog leaves the merged file in the temporary folder, with no
// message.
TEST_F(EndPrintTest, PdfSavedWhereTheUserSays) {
    job.SetOutputFileName("BL_1042");
    const QString chosen = env.root() + "documents/bl 1042.pdf";
    QDir().mkpath(env.root() + "documents");
    TempEnv::writeFile(chosen, "older file");
    ui->saveFiles = {chosen, QString()};
    for (int round = 0; round < 2; ++round) {
        layOut(2);
        job.SetPrinter(Print::PdfPrinterName);
        job.SetAskSavePath(true);
        job.EndPrinting(0, 0);
        // Saved: the status bar names the file; cancelled: back to normal.
        EXPECT_EQ(statusText(), round == 0 ? "Fichier PDF enregistré : " + chosen : QString("Prêt"));
    }
    ASSERT_EQ(ui->fileRequests.size(), 2);
    EXPECT_EQ(ui->fileRequests[0].title, "Enregistrer sous...");
    EXPECT_EQ(ui->fileRequests[0].fileName, "BL_1042.pdf");
    EXPECT_EQ(ui->fileRequests[0].filter, "Fichier PDF (*.pdf)");
    EXPECT_TRUE(TempEnv::readFile(chosen).startsWith("%PDF"));
    EXPECT_EQ(job.deliveredFile(), chosen);
    EXPECT_TRUE(QFileInfo::exists(job.tempFolder() + "2.pdf"));  // the cancelled one
    EXPECT_TRUE(shell->opened.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A target that cannot be written is reported, never shown as done; the
// merged file stays in the temporary folder for another try.
TEST_F(EndPrintTest, PdfWriteFailureIsReported) {
    const struct {
        const char* name;
        QString target;
    } cases[] = {
        {"target folder missing", env.root() + "nowhere/stats.pdf"},
        {"a file stands where the folder should", env.root() + "plain.txt/stats.pdf"},
    };
    TempEnv::writeFile(env.root() + "plain.txt", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        layOut(2);
        job.SetOutputFile(c.target);
        job.SetPrinter(Print::PdfPrinterName);
        job.SetAskSavePath(false);
        EXPECT_NE(qvtest::ErrorOf([&] { job.EndPrinting(0, 0); }), 0);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.contains("Impossible d'enregistrer le fichier PDF")) << ui->boxes[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.target));
        EXPECT_TRUE(job.deliveredFile().isEmpty());
        EXPECT_TRUE(shell->opened.isEmpty());
        EXPECT_NE(statusText(), "Impression en cours...");
        EXPECT_TRUE(QFileInfo::exists(job.tempFolder() + "2.pdf"));
    }
}

// The e-mail: the mail program gets -compose with the subject and the PDF as a
// file:// URL, as two arguments; quotes and commas in the name cannot end a
// field early.
TEST_F(EndPrintTest, PdfSentByMail) {
    const QString bin = env.root() + "bin/";
    const QString record = env.root() + "args.txt";
    TempEnv::writeFile(bin + "thunderbird",
                       QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                           .arg(record)
                           .toUtf8());
    QFile::setPermissions(bin + "thunderbird", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedEnv path("PATH", QFile::encodeName(bin) + ":" + qgetenv("PATH"));
    ASSERT_EQ(Print::MailProgramPath(), bin + "thunderbird");

    job.SetOutputFileName("BL 12, l'Étang");
    layOut(1);
    job.SetSendByMail(true, Print::MailProgramPath());
    job.SetPrinter(Print::PdfPrinterName);
    job.EndPrinting(0, 0);
    ASSERT_TRUE(ui->boxes.isEmpty()) << ui->boxes[0].text.toStdString();
    const QString pdf = job.tempFolder() + "BL 12, l'Étang.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));

    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(record) && waited.elapsed() < 20000) QThread::msleep(20);
    const QStringList args = QString::fromUtf8(TempEnv::readFile(record)).split('\n', Qt::SkipEmptyParts);
    const QString url = "file://" + QString(job.tempFolder()).replace(" ", "%20") + "BL%2012%2C%20l%27%C3%89tang.pdf";
    ASSERT_EQ(args, QStringList({"-compose", "subject='BL 12, l\u2019Étang',attachment='" + url + "'"}));
    EXPECT_EQ(QUrl(url).toLocalFile(), pdf);
    EXPECT_TRUE(shell->opened.isEmpty());
}

TEST_F(EndPrintTest, MailProgramIsAWorkstationSetting) {
    const QString bin = env.root() + "bin/";
    TempEnv::writeFile(bin + "mailer", "#!/bin/sh\n");
    QFile::setPermissions(bin + "mailer", QFile::ReadOwner | QFile::ExeOwner);
    ScopedEnv path("PATH", QFile::encodeName(bin));
    EXPECT_EQ(Print::MailProgramPath(), "");  // no thunderbird on this PATH
    KorvaneFunctions::SaveSetting("Main", "MailProgram", "mailer");
    EXPECT_EQ(Print::MailProgramPath(), bin + "mailer");
    KorvaneFunctions::SaveSetting("Main", "MailProgram", bin + "mailer");
    EXPECT_EQ(Print::MailProgramPath(), bin + "mailer");
    KorvaneFunctions::SaveSetting("Main", "MailProgram", env.root() + "absent");
    EXPECT_EQ(Print::MailProgramPath(), "");
}

// The real printer list always ends with the built-in PDF printer, which is
// never sent paper jobs: the job makes the PDF itself.
TEST(QtPrinters, PdfPrinterIsBuiltIn) {
    auto real = Print::MakeQtPrinters();
    const QStringList names = real->deviceNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last(), Print::PdfPrinterName);
    EXPECT_EQ(names.count(Print::PdfPrinterName), 1);
    real->select(Print::PdfPrinterName);
    EXPECT_EQ(real->current(), Print::PdfPrinterName);
    EXPECT_EQ(real->printingOffset(), QPointF());
    Print::PrintSheet sheet;
    sheet.number = 1;
    sheet.size = QSizeF(210, 297);
    EXPECT_FALSE(real->print("essai", {&sheet}, 1, 1));
}
