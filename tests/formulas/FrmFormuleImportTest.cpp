// The two import windows opened by their command words on a small site: the
// formulation program's formulas listed with their statuses, corrected line by
// line and imported; and written into a copy of a price workbook.
#include "AllixBytes.h"
#include "FakeShell.h"
#include "FormulaWindowFixture.h"
#include "PriceWorkbookFixture.h"
#include "data/SqlRunner.h"
#include "formulas/FrmFormuleImport.h"
#include "formulas/FrmFormuleImportTarif.h"
#include "shell/Commands.h"
#include "shell/PromptedCommands.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include "data/AppData.h"

using KorvaneData::GetCount;
using qvtest::AllixComp;
using qvtest::AllixRec;

namespace {

// Drives the import windows from the command word onwards. SetUp ties the codes used in the files
// to rows of the site, openWith queues the files and runs the word, and the static helpers read
// the lists of the window that opened.
class FrmFormuleImportTest : public qvtest::FormulaWindowTest {
protected:
    QTemporaryDir dir;

    void SetUp() override {
        FormulaWindowTest::SetUp();
        if (IsSkipped()) return;
        KorvaneMain::InstallPromptedCommands();
        // One raw material can carry several codes separated by semicolons; the files below use O1
        // for Orge and S1 for Soja.
        KorvaneData::Execute("UPDATE mp SET codeformule = 'O1;O2' WHERE idmp = 2");
        KorvaneData::Execute("UPDATE mp SET codeformule = 'S1' WHERE idmp = 3");
        KorvaneData::Execute("UPDATE formule SET codeformulation = 'VL18' WHERE idformule = 1");
        KorvaneData::Execute("UPDATE formule SET codeformulation = 'AG' WHERE idformule = 3");
    }
    void TearDown() override {
        QList<QPointer<QWidget>> open;
        // The base TearDown matches two exact names and would leave these windows open; the prefix
        // takes both import windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->parentWidget() && w->objectName().startsWith("FrmFormuleImport")) open << w;
        for (const QPointer<QWidget>& w : open) delete w.data();
        KorvaneMain::CommandRegistry::remove("FrmFormuleImport");
        KorvaneMain::CommandRegistry::remove("FrmFormuleImportTarif");
        for (const char* word : {"AskImportFormules", "AskTarifFormules"}) KorvaneMain::CommandRegistry::remove(word);
        // Last, since it clears the status bar pointer and closes the base fixture, which the
        // windows deleted above may still use.
        FormulaWindowTest::TearDown();
    }

    // Three formulas: VL18 with 55 + 45, AG with a single line of 100, and XX, whose code no
    // formula of the site carries and which has no lines.
    QString allix() {
        const QByteArray file = AllixRec("VL18", "01", "VL 18") + "\r\n" + AllixRec("VL18", "03", "Vache") + "\r\n" +
                                AllixRec("VL18", "15", AllixComp("O1", "Orge", "55")) + "\r\n" +
                                AllixRec("VL18", "15", AllixComp("S1", "Soja", "45")) + "\r\n" +
                                AllixRec("AG", "01", "AG") + "\r\n" + AllixRec("AG", "15", AllixComp("S1", "Soja", "100")) + "\r\n" +
                                AllixRec("XX", "01", "XX") + "\r\n";
        return qvtest::WriteFile(dir.path() + "/formules.txt", file);
    }
    // Returns the window the command opened, or null when it opened none. A window of the same
    // kind left from an earlier call would be found as well, so a test that opens twice must get
    // rid of the first.
    template <class W>
    W* openWith(const char* word, const QStringList& files) {
        // Files are taken in the order the command asks for them: for the price window, the
        // formula file and then the workbook.
        for (const QString& f : files) ui->openFiles.push_back(f);
        KorvaneMain::Exec(QString::fromLatin1(word));
        flush();
        const QList<W*> open = windows<W>();
        return open.isEmpty() ? nullptr : open.first();
    }
    static void flush() {
        QApplication::processEvents();
        // processEvents alone doesn't carry out a deleteLater posted outside a running event loop,
        // so deferred deletions are sent explicitly. Without this a closed window would still be
        // found by windows().
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList column(QTreeWidget* l, int c) {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(c);
        return out;
    }
    // The status is kept as data on column 0, not as text; an item without it reads 0.
    static int status(QTreeWidget* l, int row) { return l->topLevelItem(row)->data(0, Formulas::StatusRole).toInt(); }
};

// The list, a correction in place (refused, then taken and checked again
// after the timer), a line moved up, a refusal, then the import.
TEST_P(FrmFormuleImportTest, CorrectsAndImportsAFormula) {
    FrmFormuleImport* w = openWith<FrmFormuleImport>("importformules", {allix()});
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Import de formules depuis Allix");
    EXPECT_EQ(w->objectName(), "FrmFormuleImport");
    // Names come from the site through codeformulation: VL18 gives Vache 18, AG gives Agneau, and
    // the unmatched XX shows a question mark.
    EXPECT_EQ(column(w->LstFormules, 2), (QStringList{"Vache 18", "Agneau", "?"}));
    EXPECT_EQ(column(w->LstFormules, 3), (QStringList{"100", "100", ""}));
    // Vache 18 arrives as 55/45 against a stored 60/40, while Agneau arrives as the same 100 %
    // Soja that is stored. The refusal further down relies on this difference.
    EXPECT_EQ(status(w->LstFormules, 0), 10);
    EXPECT_EQ(status(w->LstFormules, 1), 2);
    EXPECT_EQ(w->LstFormules->topLevelItem(2)->toolTip(0), QString::fromUtf8("La formule n'a pas été trouvée dans le logiciel de traçabilité"));

    w->LstFormules->topLevelItem(0)->setSelected(true);
    // Formulas are numbered from 1 here, while the rows of LstFormules start at 0.
    QTreeWidget* lines = w->ListeMP(1);
    EXPECT_TRUE(lines->isVisible());
    EXPECT_FALSE(w->LstMP->isVisible());
    // The current version is composition 2, so the Maïs of composition 1 must not appear.
    EXPECT_EQ(column(w->LstMPActuelles, 1), (QStringList{"Orge", "Soja"}));

    // Setting the text stands for an edit in place. The window handles it at once: the refused
    // text is already replaced by the old 55 on the next line.
    lines->topLevelItem(0)->setText(0, "abc");
    EXPECT_EQ(lines->topLevelItem(0)->text(0), "55");
    EXPECT_EQ(statusText(), "Le pourcentage est invalide.");
    lines->topLevelItem(0)->setText(0, "54.5");
    EXPECT_EQ(status(w->LstFormules, 0), 10);  // checked again only when the timer fires
    // Called directly so the test doesn't wait for the timer. The new total is 54.5 + 45 = 99.5,
    // shown with a comma although the edit was typed with a point.
    w->TmrRecalc_Timer();
    EXPECT_EQ(w->LstFormules->topLevelItem(0)->text(3), "99,5");
    EXPECT_EQ(status(w->LstFormules, 0), 7);

    lines->topLevelItem(1)->setSelected(true);
    w->BtnPlus->click();
    EXPECT_EQ(column(w->ListeMP(1), 1), (QStringList{"Soja", "Orge"}));

    w->LstFormules->topLevelItem(1)->setCheckState(0, Qt::Checked);
    w->BtnOK->click();
    EXPECT_EQ(statusText(), QString::fromUtf8("Seules les formules OK ou avec avertissements peuvent être importées"));
    // Still the three compositions of the site: the refusal came before any question and before
    // any write.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_compo"), 3);
    EXPECT_TRUE(ui->boxes.isEmpty());

    w->LstFormules->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    w->LstFormules->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Queued before the click, because the question is asked and answered while click() runs.
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8("Importer la formule sélectionnée ?"));
    EXPECT_EQ(statusText(), QString::fromUtf8("Import terminé !"));
    const qint32 id = KorvaneData::GetFormuleCompoID(1);
    // Soja (3) before Orge (2): the version written follows the order after the line was moved up,
    // not the order of the file.
    EXPECT_EQ(KorvaneData::ListFromReq("SELECT idmp FROM formule_mp WHERE idformulecompo = ? ORDER BY idformulemp", {id}),
              (QVariantList{3, 2}));
    // The window closes itself after the import; its deletion has to be carried out before the
    // list of open windows is read.
    flush();
    EXPECT_TRUE(windows<FrmFormuleImport>().isEmpty());
}

// A file that is no formula file opens nothing and says nothing.
// A file of many formulas: the window keeps their lines as data and one list
// shows those of the formula on view, whatever their number.
TEST_P(FrmFormuleImportTest, OneListOfLinesForAnyNumberOfFormulas) {
    // Opens a file of that many formulas and returns the number of widgets in the window, or -1
    // when it didn't open.
    const auto widgetsFor = [&](int formulas) {
        QByteArray file;
        for (int i = 1; i <= formulas; ++i) {
            const QByteArray code = "F" + QByteArray::number(i);
            // Formula i holds i and 100 - i, so each totals 100 and no two have the same lines:
            // formula 40 shows 40 and 60. Lines left over from another formula would be noticed.
            file += AllixRec(code, "01", code) + "\r\n" + AllixRec(code, "15", AllixComp("O1", "Orge", QByteArray::number(i))) + "\r\n" +
                    AllixRec(code, "15", AllixComp("S1", "Soja", QByteArray::number(100 - i))) + "\r\n";
        }
        FrmFormuleImport* w = openWith<FrmFormuleImport>("importformules", {qvtest::WriteFile(dir.path() + "/many.txt", file)});
        if (!w) return -1;
        EXPECT_EQ(w->LstFormules->topLevelItemCount(), formulas);
        // Each formula on view shows its own lines, edited or not.
        for (int f : {formulas, 1, formulas / 2}) {
            w->LstFormules->clearSelection();
            w->LstFormules->topLevelItem(f - 1)->setSelected(true);
            EXPECT_EQ(column(w->ListeMP(f), 0), (QStringList{QString::number(f), QString::number(100 - f)})) << f;
            EXPECT_TRUE(w->ListeMP(f)->isVisible());
        }
        // Counted after three formulas have been on view, so that widgets made only on display are
        // included.
        const int made = int(w->findChildren<QWidget*>().size());
        // Deleted before the next call, which could otherwise be handed this same window.
        delete w;
        flush();
        return made;
    };
    const int few = widgetsFor(2);
    // Rules out -1 and 0 first; two windows that failed to open would otherwise compare equal.
    ASSERT_GT(few, 0);
    EXPECT_EQ(widgetsFor(40), few);
}

TEST_P(FrmFormuleImportTest, RefusesAnotherFile) {
    // This file has an "03" record but no "01" record, which every formula in the accepted files
    // starts with.
    const QString other = qvtest::WriteFile(dir.path() + "/autre.txt", AllixRec("VL18", "03", "Vache") + "\r\n");
    EXPECT_FALSE(openWith<FrmFormuleImport>("importformules", {other}));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The price window: a formula written into a copy of the workbook, which is
// opened; an Excel 97-2003 file refused with a box.
TEST_P(FrmFormuleImportTest, WritesAPriceWorkbookCopy) {
    if (!qvtest::HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed for /usr/bin/python3";
    // Replaces the shell for the rest of the test, so the workbook opened after the import is
    // recorded in shell->opened.
    qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};
    const QString book = qvtest::MakePriceWorkbook(dir.path());
    // The lines add up to 12.3456 + 30 + 57.6544 = 100, with four decimals so that the rounding on
    // writing can be seen.
    const QByteArray file = AllixRec("VL18", "01", "VL18") + "\r\n" + AllixRec("VL18", "15", AllixComp("A12", "Orge", "12.3456")) +
                            "\r\n" + AllixRec("VL18", "15", AllixComp("C7", "Son", "30")) + "\r\n" +
                            AllixRec("VL18", "15", AllixComp("N9", "Pois", "57.6544")) + "\r\n";
    const QString formulas = qvtest::WriteFile(dir.path() + "/formules.txt", file);
    FrmFormuleImportTarif* w = openWith<FrmFormuleImportTarif>("tarifformules", {formulas, book});
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->BtnReimportAllix->isVisible());
    EXPECT_EQ(w->objectName(), "FrmFormuleImportTarif");
    EXPECT_EQ(status(w->LstFormules, 0), 9);
    w->LstFormules->topLevelItem(0)->setSelected(true);
    // Column 1 holds the figures of the formula file. There are four rows for three lines in the
    // file, and the third row has no figure from it.
    EXPECT_EQ(column(w->ListeMP(1), 1), (QStringList{"12,3456", "30", "", "57,6544"}));
    EXPECT_TRUE(w->ListeMP(1)->topLevelItem(0)->font(1).bold());
    w->LstFormules->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnOK->click();
    EXPECT_EQ(statusText(), QString::fromUtf8("Import terminé !"));
    ASSERT_EQ(shell->opened.size(), 1);
    EXPECT_EQ(shell->opened[0], w->CopieEcrite());
    // 12.3456 is written to the cell rounded to three decimals, as 12.346.
    EXPECT_EQ(qvtest::ReadBack(w->CopieEcrite())["cells"].toObject()["E6"].toObject()["value"].toDouble(), 12.346);

    // "Recharger" reads the file again against the workbook as written.
    w->BtnReimportAllix->click();
    w->LstFormules->topLevelItem(0)->setSelected(true);
    // Column 0 now shows the rounded figures just written, which still add up: 12.346 + 30 +
    // 57.654 = 100.
    EXPECT_EQ(column(w->ListeMP(1), 0), (QStringList{"12,346", "30", "57,654"}));

    const QString old = qvtest::WriteFile(dir.path() + "/ancien.xls", qvtest::VbaBytes());
    // Drops the question asked by the import, so that the single box counted below is the refusal.
    ui->boxes.clear();
    // The first price window has to be gone before the next attempt; openWith would otherwise
    // return it and hide the refusal.
    KorvaneMain::CommandRegistry::unloadForm(w);
    flush();
    EXPECT_FALSE(openWith<FrmFormuleImportTarif>("tarifformules", {formulas, old}));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("Excel 97-2003 (.xls)"));
}

}  // namespace

// TEST_P bodies run only once their suite is instantiated, which is done here for the fixture
// above.
QV_DB_TEST_SUITE(FrmFormuleImportTest);
