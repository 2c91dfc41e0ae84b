// The preview window: title and navigation, the buttons it enables, the page
// boxes' messages, and what each button makes of the job (a nested end).
#include "EndPrintFixture.h"

#include "print/FrmKorvanePrint.h"
#include "print/PrintFiles.h"
#include "base/SettingsStore.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>

using qvtest::EndPrintTest;
using qvtest::ScopedEnv;
using qvtest::TempEnv;

namespace {

class PreviewTest : public EndPrintTest {
protected:
    // A mail program on PATH, so that the e-mail button can be enabled.
    QString bin = env.root() + "bin/";
    bool mailerMade = [this] {
        TempEnv::writeFile(bin + "thunderbird", "#!/bin/sh\n");
        return QFile::setPermissions(bin + "thunderbird", QFile::ReadOwner | QFile::ExeOwner);
    }();
    ScopedEnv path{"PATH", QFile::encodeName(bin) + ":/usr/bin:/bin"};

    // Shows the preview of the job and runs the script on it.
    void preview(const std::function<void(FrmKorvanePrint&)>& script) {
        ui->dialogs.push_back([script](QDialog& d) { script(static_cast<FrmKorvanePrint&>(d)); });
        job.EndPrinting(0, 0);
    }
    static void click(FrmKorvanePrint& w, const char* key) { w.button(key)->trigger(); }
};

}  // namespace

TEST_F(PreviewTest, TitleNavigationAndToolbar) {
    KorvaneFunctions::SaveSetting("Printers", "ListeMP\\Printer", "Atelier");
    layOut(3, "A");
    bool ran = false;
    preview([&](FrmKorvanePrint& w) {
        ran = true;
        EXPECT_TRUE(w.isModal());
        EXPECT_EQ(w.windowTitle(), "Aperçu avant impression - Page 1/3");
        EXPECT_EQ(w.TxtFirstPage->text(), "1");
        EXPECT_EQ(w.TxtLastPage->text(), "3");
        EXPECT_EQ(w.CmbPrinter->currentText(), "Atelier");
        QStringList printers;
        for (int i = 0; i < w.CmbPrinter->count(); ++i) printers << w.CmbPrinter->itemText(i);
        EXPECT_EQ(printers, QStringList({"Laser bureau", "Atelier", Print::PdfPrinterName}));

        // The toolbar in its order, with its tooltips.
        QStringList keys, tips;
        for (QAction* a : w.Toolbar1->actions()) {
            if (a->isSeparator() || (a->objectName().isEmpty() && a->toolTip() != "Supprimer cette page")) continue;
            keys << a->objectName();
            tips << a->toolTip();
        }
        EXPECT_EQ(keys, QStringList({"First", "Previous", "", "Next", "Last", "PDFOpen", "PDFSave", "PDFMail", "Excel", "Print"}));
        EXPECT_EQ(tips, QStringList({"Première page", "Page précédente", "Supprimer cette page", "Page suivante", "Dernière page",
                                     "Ouvrir en PDF", "Enregistrer en PDF", "Envoyer PDF par e-mail",
                                     "Exporter tableaux sur Excel", "Imprimer"}));

        // Navigation stays within the sheets; the canvas shows the sheet named.
        const struct {
            const char* key;
            int page;
        } steps[] = {{"Previous", 1}, {"Next", 2}, {"Next", 3}, {"Next", 3}, {"Previous", 2},
                     {"First", 1},    {"Last", 3}, {"Previous", 2}};
        for (const auto& s : steps) {
            click(w, s.key);
            EXPECT_EQ(w.CurrentPage(), s.page) << s.key;
            EXPECT_EQ(w.windowTitle(), QString("Aperçu avant impression - Page %1/3").arg(s.page));
            ASSERT_NE(w.PctPrint->sheet(), nullptr);
            EXPECT_EQ(w.PctPrint->sheet()->number, s.page);
        }
        // Real size: an A4 sheet at the screen's resolution.
        EXPECT_NEAR(w.PctPrint->width(), 210 / 25.4 * w.PctPrint->logicalDpiX(), 1.0);
        EXPECT_NEAR(w.PctPrint->height(), 297 / 25.4 * w.PctPrint->logicalDpiY(), 1.0);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ui->dialogTitles, QStringList({"Aperçu avant impression - Page 1/3"}));
}

// The PDF buttons need the PDF printer, the e-mail one the mail program too;
// the workbook export is always there; Print and PDF follow PrintButton and
// Excel follows ExcelButton once a table has ended.
TEST_F(PreviewTest, ButtonsEnabledByTheRules) {
    const struct {
        const char* name;
        bool pdfPrinter, mailer, printButtons, table;
        bool pdfOn, mailOn, printShown, excelShown;
    } cases[] = {
        {"everything", true, true, true, true, true, true, true, true},
        {"no PDF printer", false, true, true, false, false, false, true, false},
        {"no mail program", true, false, true, false, true, false, true, false},
        {"print buttons hidden", true, true, false, true, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printers->names = {"Laser bureau", "Atelier"};
        if (c.pdfPrinter) printers->names << Print::PdfPrinterName;
        KorvaneFunctions::SaveSetting("Main", "MailProgram", c.mailer ? "thunderbird" : "absent-mailer");
        layOut(1, "A");
        if (c.table) {
            job.AddTable("MP", 10, 30, job.GetFont("Arial|9"), job.GetFont("Arial|9|1"), false);
            job.AddCol("Nom", 40, 0, 0, false, false);
            job.StartTable();
            job.AddRow({"Blé"});
            job.EndTable(false);
            job.ExcelButton(true);
        }
        job.PrintButton(c.printButtons);
        preview([&](FrmKorvanePrint& w) {
            // A hidden action also reads as disabled: the rules show on visible ones.
            for (const char* key : {"Print", "PDFOpen", "PDFSave", "PDFMail"}) EXPECT_EQ(w.button(key)->isVisible(), c.printShown) << key;
            EXPECT_EQ(w.button("Excel")->isVisible(), c.excelShown);
            if (c.printShown) {
                EXPECT_EQ(w.button("PDFOpen")->isEnabled(), c.pdfOn);
                EXPECT_EQ(w.button("PDFSave")->isEnabled(), c.pdfOn);
                EXPECT_EQ(w.button("PDFMail")->isEnabled(), c.mailOn);
                EXPECT_TRUE(w.button("Print")->isEnabled());
            }
            EXPECT_EQ(w.button("PDFMail")->data().toString(), c.mailOn ? bin + "thunderbird" : QString());
            if (c.excelShown) {
                EXPECT_TRUE(w.button("Excel")->isEnabled());
            }
            EXPECT_FALSE(w.button("")->isEnabled());
            w.BtnFermer->click();
        });
    }
}

// Letters, or a number past 16 bits, in a page box: the message, the window
// stays and nothing is printed. Then a valid range prints on the printer
// picked in the list, from inside the preview.
TEST_F(PreviewTest, PageBoxesThenPrint) {
    layOut(3, "A");
    bool stillOpen = true, closed = false;
    preview([&](FrmKorvanePrint& w) {
        const struct {
            const char* first;
            const char* last;
            const char* message;
        } bad[] = {
            {"abc", "3", "Le numéro de la première page est invalide."},
            {"", "3", "Le numéro de la première page est invalide."},
            {"1", "x2", "Le numéro de la dernière page est invalide."},
            {"1", "99999", "Le numéro de la dernière page est invalide."},
        };
        for (const auto& b : bad) {
            ui->boxes.clear();
            w.TxtFirstPage->setText(b.first);
            w.TxtLastPage->setText(b.last);
            click(w, "Print");
            ASSERT_EQ(ui->boxes.size(), 1) << b.first << "/" << b.last;
            EXPECT_EQ(ui->boxes[0].text, b.message);
            EXPECT_EQ(ui->boxes[0].title, "Impression");
            EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
            stillOpen = stillOpen && w.isVisible();
        }
        EXPECT_TRUE(printers->printed.isEmpty());

        ui->boxes.clear();
        w.CmbPrinter->setCurrentIndex(w.CmbPrinter->findText("Atelier"));
        EXPECT_EQ(job.printerName(), "Atelier");
        w.TxtFirstPage->setText("2");
        w.TxtLastPage->setText("9");
        click(w, "Print");
        closed = !w.isVisible();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(closed);
    ASSERT_EQ(printers->printed.size(), 1);
    EXPECT_EQ(printers->printed[0].printer, "Atelier");
    EXPECT_EQ(printers->printed[0].sheets, QList<int>({2, 3}));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(job.sheetCount(), 0);
}

// Fermer, the close box and Escape discard every sheet and print nothing.
TEST_F(PreviewTest, ClosingDiscards) {
    const std::function<void(FrmKorvanePrint&)> ways[] = {
        [](FrmKorvanePrint& w) { w.BtnFermer->click(); },
        [](FrmKorvanePrint&) {},  // left open: the close box
        [](FrmKorvanePrint& w) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &escape);
        },
    };
    for (const auto& way : ways) {
        layOut(2, "A");
        preview(way);
        EXPECT_EQ(job.sheetCount(), 0);
        EXPECT_EQ(job.outputMode(), "");
    }
    EXPECT_TRUE(printers->printed.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// "Ouvrir en PDF" and "Envoyer PDF par e-mail" from the preview: the PDF of
// the range in the temporary folder, opened, or handed to the mail program.
TEST_F(PreviewTest, PdfButtons) {
    layOut(3, "A");
    preview([&](FrmKorvanePrint& w) {
        w.TxtFirstPage->setText("2");
        click(w, "PDFOpen");
    });
    const QString pdf = job.tempFolder() + "impression.pdf";
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(shell->opened, QStringList({pdf}));
    EXPECT_EQ(job.printerName(), Print::PdfPrinterName);
    EXPECT_EQ(printers->currentName, Print::PdfPrinterName);

    layOut(1, "A");
    preview([&](FrmKorvanePrint& w) { click(w, "PDFMail"); });
    EXPECT_TRUE(job.sendByMail());
    EXPECT_EQ(job.mailProgram(), bin + "thunderbird");
    EXPECT_EQ(job.deliveredFile(), job.tempFolder() + "impression_1.pdf");
    EXPECT_EQ(shell->opened.size(), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A real document in the preview, as the user sees it: the sheet is drawn
// (dark pixels where the texts and lines are) and the window holds it at real
// size with scroll bars when it is smaller. With QV_SHOT_DIR set, the picture
// is kept there as preview.png.
TEST_F(PreviewTest, ShowsTheDocument) {
    job.SetOutputFileName("listemp");
    job.StartPrintingDirect("ListeMP", "A", QString(), 1, 1, 5, 5);
    job.SetHeader("Liste des matières premières", job.GetFont("Arial|10|1"), true);
    for (int page = 1; page <= 2; ++page) {
        job.NewPage();
        job.AddText("Quiverton — moulin de Kerlann", job.GetFont("Arial|14|1"), 0, 2, 0, 0);
        job.AddRect(0, 12, 196, 22);
        job.AddText("Stock au 14/12/2026", job.GetFont("Arial|10"), 3, 15, 0, 0);
        job.AddTable("MP", 0, 28, job.GetFont("Arial|9"), job.GetFont("Arial|9|1"), false);
        job.AddCol("Code", 20, 0, 0, false, false);
        job.AddCol("Matière première", 80, 0, 0, false, false);
        job.AddCol("Stock (kg)", 30, 0, 1, false, false);
        job.StartTable();
        const char* names[] = {"Blé tendre", "Orge", "Maïs grain", "Tourteau de soja", "Tourteau de colza",
                               "Pulpe de betterave", "Luzerne déshydratée", "Mélasse de canne", "Carbonate de calcium",
                               "Sel", "Phosphate bicalcique", "Minéral vaches laitières"};
        int i = 0;
        for (const char* n : names) {
            ++i;
            job.AddRow({QString("MP%1").arg(page * 100 + i), QString::fromUtf8(n), QString("%1 kg").arg(1000 * i + 250 * page)});
        }
        job.EndTable(false);
    }
    job.ExcelButton(true);
    preview([&](FrmKorvanePrint& w) {
        w.resize(900, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), "Aperçu avant impression - Page 1/2");
        EXPECT_TRUE(w.PctPrintArea->verticalScrollBar()->isVisible());
        EXPECT_EQ(w.PctPrintArea->verticalScrollBar()->objectName(), "VScroll1");

        const QImage canvas = w.PctPrint->grab().toImage();
        const double pxPerMm = w.PctPrint->logicalDpiX() / 25.4;
        // The title's first letters, 5 mm in and below the header.
        int dark = 0;
        for (int y = int((5 + job.headerHeight() + 5) * pxPerMm); y < int((5 + job.headerHeight() + 12) * pxPerMm); ++y)
            for (int x = int(5 * pxPerMm); x < int(40 * pxPerMm); ++x) dark += qGray(canvas.pixel(x, y)) < 128;
        EXPECT_GT(dark, 20);
        // The paper's right margin stays white.
        int stray = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = int(203 * pxPerMm); x < canvas.width(); ++x) stray += qGray(canvas.pixel(x, y)) < 200;
        EXPECT_EQ(stray, 0);

        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
            w.resize(960, 1000);
            QCoreApplication::processEvents();
            EXPECT_TRUE(w.grab().save(QDir(dir).filePath("preview.png")));
        }
        w.BtnFermer->click();
    });
}
