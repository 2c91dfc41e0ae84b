// Each document kind goes to its own printer with its own number of copies,
// stored per workstation in section "Printers"; the current printer is shared
// by every job of the process.
#include "PrintFixture.h"

#include "base/SettingsStore.h"

using KorvaneFunctions::SaveSetting;
using qvtest::PrintTest;
using qvtest::TempEnv;

namespace {

class PrinterChoiceTest : public PrintTest {
protected:
    void startDoc(const QString& docKey, const QString& printer = QString()) {
        ClsKorvanePrint j;
        j.StartPrintingDirect(docKey, "P", printer, 1, 1, 5, 5);
        lastPrinterName = j.printerName();
    }
    QString lastPrinterName;
};

}  // namespace

TEST_F(PrinterChoiceTest, StoredPrinterAndCopiesPerDocument) {
    SaveSetting("Printers", "BonFabrication\\Printer", "Atelier");
    SaveSetting("Printers", "Etiquette\\Copies", "3");
    SaveSetting("Printers", "BonCommande\\Printer", "Ancienne imprimante");  // removed since

    struct {
        const char* docKey;
        const char* printer;  // given to the start
        const char* expectedCurrent;
        int expectedCopies;
    } steps[] = {
        {"ListeMP", "", "Laser bureau", 1},          // nothing stored: current printer, one copy
        {"BonFabrication", "", "Atelier", 1},
        {"ListeMP", "", "Atelier", 1},               // the current printer stays what the last job chose
        {"BonCommande", "", "Atelier", 1},           // a printer no longer installed: no error, no change
        {"Etiquette", "", "Atelier", 3},
        {"ListeClients", "", "Atelier", 1},          // back to one copy
        {"BonFabrication", "Laser bureau", "Laser bureau", 1},  // a printer given by the caller wins
        {"ListeMP", "laser bureau", "Laser bureau", 1},         // device names compare exactly
    };
    printers->currentName = "Laser bureau";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.docKey);
        startDoc(s.docKey, s.printer);
        EXPECT_EQ(printers->currentName, s.expectedCurrent);
        EXPECT_EQ(printers->copyCount, s.expectedCopies);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(PrinterChoiceTest, PrinterNameTakesTheStoredValue) {
    SaveSetting("Printers", "BonLivraisonBis\\Printer", "Atelier");
    startDoc("BonLivraisonBis");
    EXPECT_EQ(lastPrinterName, "Atelier");
    startDoc("BonLivraison");
    EXPECT_EQ(lastPrinterName, "");
}

// Copies set after the start apply at every ConfigPrinter; set before, the
// start takes them back and the stored number applies.
TEST_F(PrinterChoiceTest, CopiesAskedByTheDocument) {
    SaveSetting("Printers", "BonLivraison\\Copies", "3");
    job.Copies(2);
    job.StartPrintingDirect("BonLivraison", "P", QString(), 1, 1, 0, 0);
    EXPECT_EQ(job.copyCount(), 0);
    job.ConfigPrinter();  // as the end of the job does before printing
    EXPECT_EQ(printers->copyCount, 3);
    job.Copies(2);
    job.ConfigPrinter();
    EXPECT_EQ(printers->copyCount, 2);
    EXPECT_EQ(job.copyCount(), 2);
}

TEST_F(PrinterChoiceTest, RefusedCopies) {
    // The stored number refused: the printer keeps its own, silently.
    SaveSetting("Printers", "Etiquette\\Copies", "0");
    printers->copyCount = 2;
    startDoc("Etiquette");
    EXPECT_EQ(printers->copiesAsked, QList<int>{0});
    EXPECT_EQ(printers->copyCount, 2);
    EXPECT_TRUE(ui->boxes.isEmpty());

    // The number asked by the document refused: reported.
    printers->refusedCopies = {5};
    start();
    job.Copies(5);
    EXPECT_THROW(job.ConfigPrinter(), KorvaneFunctions::KvError);
    EXPECT_EQ(printers->copyCount, 1);
    EXPECT_TRUE(firstError().contains("Valeur de propriété non valide"));
}

// An unreadable stored number stops ConfigPrinter after the printer choice,
// and the start fails with it.
TEST_F(PrinterChoiceTest, UnreadableStoredCopiesFailTheStart) {
    SaveSetting("Printers", "Stocks\\Printer", "Atelier");
    SaveSetting("Printers", "Stocks\\Copies", "deux");
    EXPECT_THROW(job.StartPrintingDirect("Stocks", "P", QString(), 1, 1, 5, 5), KorvaneFunctions::KvError);
    EXPECT_EQ(printers->currentName, "Atelier");
    ASSERT_EQ(ui->boxes.size(), 1);
    const QString log = QString::fromUtf8(TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    EXPECT_TRUE(log.contains("ClsKorvanePrint.ConfigPrinter\r\nClsKorvanePrint.StartPrintingDirect(Stocks,P,1,1,5,5)\r\n"))
        << log.toStdString();
}
