// The consumption window with the program's wiring: its two buttons reach
// the real reports, whose previews are opened as PDF and read back.
#include "../documents/DocumentFixture.h"

#include "FakeShell.h"
#include "FixedClock.h"
#include "app/Wiring.h"
#include "base/SettingsStore.h"
#include "print/FrmKorvanePrint.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "stock/FrmMPConso.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>

namespace {

// Runs the window on one depot with two raw materials in stock and one order line, at a fixed
// date, so that the titles and quantities in the PDFs are known in advance.
class ConsumptionWindowPrintTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The test types no dates into the window, so the 14/12/2026 expected in both titles
        // depends on this clock.
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
        // Must match the iddepot of the stock rows below.
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "11");
        insertRow("stock_depot", {{"idstockdepot", 1}, {"iddepot", 11}, {"idmp", 2}, {"quantitemp", 0}});
        insertRow("stock_depot", {{"idstockdepot", 2}, {"iddepot", 11}, {"idmp", 4}, {"quantitemp", 0}});
        // 1 000 kg of BLÉ on line 12, wished on the 15th.
        insertRow("commande_mp", {{"idcommandemp", 2}, {"idproduit", 12}, {"idmp", 2}, {"pourcentmp", 100},
                                  {"quantitecommandemp", 1000}});
        printers->names << Print::PdfPrinterName;
    }
    // The window stays registered after the test, so it is deleted while the fixture's database
    // and fakes still exist; the lookup gives null when the test was skipped before opening it.
    void TearDown() override {
        if (QWidget* w = KorvaneMain::CommandRegistry::loadedForm("FrmMPConso")) delete w;
        DocumentTest::TearDown();
    }
    // The text of the PDF the preview opened for the button.
    QString printed(QPushButton* button) {
        // Queued before the click, because the preview is answered while click() is still running.
        // The cast relies on the next dialog being the print preview.
        ui->dialogs.push_back([](QDialog& d) { static_cast<FrmKorvanePrint&>(d).button("PDFOpen")->trigger(); });
        // Both buttons share the list of opened files, so each call checks that it grew by exactly
        // one: 0 to 1, then 1 to 2.
        const qsizetype before = shell->opened.size();
        button->click();
        if (shell->opened.size() != before + 1) {
            ADD_FAILURE() << "no PDF opened";
            return {};
        }
        // The final "-" sends the text to standard output instead of a file.
        return qvtest::runPoppler("pdftotext", {"-layout", shell->opened.last(), "-"});
    }

    qvtest::ScopedClock clock;
    qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};
};

TEST_P(ConsumptionWindowPrintTest, BothButtonsPrintTheTickedRawMaterial) {
    if (!qvtest::havePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    App::app::Wire();
    KorvaneMain::Exec("consomp");
    QApplication::processEvents();
    auto* w = qobject_cast<FrmMPConso*>(KorvaneMain::CommandRegistry::loadedForm("FrmMPConso"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->LstMP->count(), 2);
    ASSERT_EQ(w->LstMP->item(0)->text(), "BLÉ");
    // Only the first of the two materials is ticked, so finding MAÏS in the report would mean the
    // selection was ignored.
    w->LstMP->item(0)->setCheckState(Qt::Checked);

    const QString conso = printed(w->BtnOK);
    EXPECT_TRUE(conso.contains("Consommation de MP du 14/12/2026 au 22/12/2026")) << conso.toStdString();
    EXPECT_TRUE(conso.contains("BLÉ")) << conso.toStdString();
    EXPECT_FALSE(conso.contains("MAÏS")) << conso.toStdString();
    // The thousands separator may be read back as a no-break or an ordinary space.
    EXPECT_TRUE(conso.contains(QString("1\u00A0000")) || conso.contains("1 000")) << conso.toStdString();

    const QString previsions = printed(w->BtnPrevisions);
    EXPECT_TRUE(previsions.contains("Prévisions conso de MP du 14/12/2026 au 22/12/2026")) << previsions.toStdString();
    EXPECT_TRUE(previsions.contains("BLÉ")) << previsions.toStdString();

    // The saved selection is the idmp of BLÉ, 2, not its row in the list, 0.
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "ConsoMPSelection"), "2");
    EXPECT_EQ(ui->dialogTitles.size(), 2);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, ConsumptionWindowPrintTest, ::testing::Values(qvtest::DbKind::SQLite),
                         ::qvtest::DbKindParamName());

}  // namespace
