// Output settings of a job and the properties the preview steers it by.
#include "PrintFixture.h"

#include <QDir>

using qvtest::PrintTest;

// The values are read without calling start(), so they are what the job holds before a document is
// begun.
TEST_F(PrintTest, OutputDefaults) {
    EXPECT_EQ(job.outputFileName(), "impression");
    EXPECT_FALSE(job.sendByMail());
    EXPECT_TRUE(job.askSavePath());
    EXPECT_TRUE(job.outputFile().isEmpty());
    EXPECT_TRUE(job.tempFolder().endsWith('/'));
    EXPECT_TRUE(QDir(job.tempFolder()).exists());
    EXPECT_TRUE(job.printButtonsVisible());
}

// Each forbidden character becomes one underscore, so the length stays the same: in "BL 12/3:
// copie?" the slash, colon and question mark are replaced while the spaces stay.
TEST_F(PrintTest, OutputFileNameLosesCharactersNoFileNameMayHold) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"BL 12/3: copie?", "BL 12_3_ copie_"},
        {"a*b\"c<d>e|f", "a_b_c_d_e_f"},
        {"stats\\mars", "stats\\mars"},  // a backslash stays
        {"liste_val_2019-03-05_14h07", "liste_val_2019-03-05_14h07"},
    };
    // One job takes all the names in turn, so each call must replace the previous name entirely.
    for (const auto& c : cases) {
        job.SetOutputFileName(c.given);
        EXPECT_EQ(job.outputFileName(), c.kept);
    }
}

TEST_F(PrintTest, SettersAndProperties) {
    start();
    EXPECT_EQ(job.outputMode(), "A");
    job.Device("P");
    EXPECT_EQ(job.outputMode(), "P");
    // An empty device is kept as given; it does not fall back to the "A" seen after start().
    job.Device("");
    EXPECT_EQ(job.outputMode(), "");
    job.SetOutputFile("/tmp/stats.pdf");
    job.SetSendByMail(true, "/usr/bin/thunderbird");
    job.SetAskSavePath(false);
    job.SetPrinter("Atelier");
    EXPECT_EQ(job.outputFile(), "/tmp/stats.pdf");
    EXPECT_TRUE(job.sendByMail());
    EXPECT_EQ(job.mailProgram(), "/usr/bin/thunderbird");
    EXPECT_FALSE(job.askSavePath());
    EXPECT_EQ(job.printerName(), "Atelier");
    EXPECT_EQ(printers->currentName, "Laser bureau");  // only the next ConfigPrinter selects it
}

// The Excel button shows only once a table has finished.
TEST_F(PrintTest, ToolbarButtons) {
    int changes = 0;
    // Connected before start(), so a signal sent while starting would count too.
    QObject::connect(&job, &ClsKorvanePrint::toolbarChanged, [&] { ++changes; });
    start();
    job.NewPage();
    job.ExcelButton(true);
    EXPECT_FALSE(job.excelButtonVisible());
    job.AddTable("T", 0, 0, arial(), arial(), false);
    job.AddCol("A", 20, 0, 0, false, false);
    job.EndTable(false);
    EXPECT_TRUE(job.excelButtonVisible());
    job.ExcelButton(false);
    EXPECT_FALSE(job.excelButtonVisible());
    // The table finished earlier still counts, so the button returns without a new one.
    job.ExcelButton(true);
    EXPECT_TRUE(job.excelButtonVisible());
    job.PrintButton(false);
    EXPECT_FALSE(job.printButtonsVisible());
    // The total matches the visible changes: EndTable shows the Excel button, two calls hide and
    // show it again, and PrintButton hides the print buttons.
    EXPECT_EQ(changes, 4);
}
