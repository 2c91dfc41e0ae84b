// The printed list of value lines, laid out from the database and read back
// from its PDF as a viewer shows it: the header, the table's five columns at
// their widths, one row per line with its category name and its mark.
#include "DbFixture.h"
#include "FakePrinters.h"
#include "FixedClock.h"
#include "QtPrinters.h"
#include "ScopedState.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"
#include "print/PrintRenderer.h"
#include "rawmaterials/FrmRefTable.h"
#include "rawmaterials/ListeValPrint.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "../print/PopplerTools.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace {

// PDF coordinates count 72 points to the inch and an inch is 25.4 mm, so dividing by this factor
// gives millimetres: 85.04 points come out as 30 mm.
constexpr double kPtPerMm = 72.0 / 25.4;

struct PdfWord {
    double xMin = 0, yMin = 0;  // points from the top left
    QString text;
};

// Runs pdftotext in bounding-box mode and turns each word element of its output into a PdfWord, in
// the order the tool prints them. Output without a matching element gives an empty vector, so
// callers must check what they look up.
std::vector<PdfWord> readWords(const QString& pdf) {
    const QString html = qvtest::runPoppler("pdftotext", {"-bbox", pdf, "-"});
    std::vector<PdfWord> words;
    static const QRegularExpression tag(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The tool's output is markup, where characters such as & arrive as entities; passing the
        // text through an HTML fragment restores them before any comparison.
        words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(),
                         QTextDocumentFragment::fromHtml(m.captured(3)).toPlainText()});
    }
    return words;
}

// Returns the first word whose text is exactly equal, or nullptr. The pointer refers into the
// caller's vector, which must outlive it and stay unmodified.
const PdfWord* find(const std::vector<PdfWord>& words, const QString& text) {
    for (const PdfWord& w : words)
        if (w.text == text) return &w;
    return nullptr;
}

class ListeValPrintTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be tested
        // here before going on.
        if (IsSkipped()) return;
        if (!qvtest::havePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
        // The directory is created before the environment variable is pointed at it.
        QDir().mkpath(env.root() + "run");
        runtime = std::make_unique<qvtest::ScopedEnv>("XDG_RUNTIME_DIR", QFile::encodeName(env.root() + "run"));
    }
    qvtest::ScopedFakePrinters printers;
    // The fixed time makes the printed heading and the output file name predictable: 14:05 on 9
    // March 2026 gives 2026-03-09_14h05.
    qvtest::ScopedClock clock{std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 3, 9), QTime(14, 5)))};
    // Filled in SetUp because its path depends on env.root(); it stays null when the test is
    // skipped.
    std::unique_ptr<qvtest::ScopedEnv> runtime;
};

TEST_P(ListeValPrintTest, TableReadBackFromThePdf) {
    KorvaneData::Execute("UPDATE modele_eti SET adresse1 = 'Moulin Testard' WHERE nommodele = 'Standard'");
    // The three rows cover a category with a mark, one without a mark, and an empty category,
    // which prints as "Ne pas afficher". The %val% in the name must reach the page unchanged.
    insertRow("val", {{"idval", 1}, {"diminutifval", "PB"}, {"nomval", "Protéine brute %val%"}, {"catval", "2"},
                      {"afficherval", "1"}, {"enteteval", "Analyse"}});
    insertRow("val", {{"idval", 2}, {"diminutifval", "Dose"}, {"nomval", "Distribuer"}, {"catval", "10"},
                      {"afficherval", "0"}, {"enteteval", ""}});
    insertRow("val", {{"idval", 3}, {"diminutifval", "Vide"}, {"nomval", "Sans"}, {"catval", ""},
                      {"afficherval", "1"}, {"enteteval", ""}});

    ClsKorvanePrint job;
    ASSERT_TRUE(RawMaterials::LayOutListeVal(job, "A", "Liste des valeurs nutritionnelles",
                                                "SELECT * FROM val ORDER BY idval;"));
    EXPECT_EQ(job.docKey(), "ListeVal");
    EXPECT_EQ(job.outputFileName(), "liste_val_2026-03-09_14h05");
    ASSERT_EQ(job.tables().size(), 1);
    const PrintTable& table = job.tables()[0];
    EXPECT_EQ(table.Name, "Valeurs nutritionnelles");
    QStringList titles;
    QList<float> widths;
    // The comma operator keeps both appends inside the loop body, so titles and widths stay in
    // step.
    for (const PrintColumn& c : table.Columns) titles << c.Title, widths << c.Width;
    EXPECT_EQ(titles, QStringList({"Nom", "Texte", "Catégorie", "Afficher", "En-tête"}));
    EXPECT_EQ(widths, QList<float>({30, 70, 35, 17, 45}));
    EXPECT_EQ(table.Columns[3].Align, 2);

    const QString pdf = env.root() + "liste_val.pdf";
    ASSERT_TRUE(Print::RenderToPdf(job, pdf));
    EXPECT_EQ(qvtest::pdfInfo(pdf, "Pages"), "1");
    const QString text = qvtest::runPoppler("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("Moulin Testard - Liste des valeurs nutritionnelles - 09/03/2026 14h05")) << text.toStdString();
    static const QRegularExpression spaces(" +");
    QStringList lines;
    // Runs of spaces are collapsed because the layout mode pads columns; empty cells therefore
    // vanish, and the "Dose" row ends at its category.
    for (const QString& line : text.split('\n')) lines << line.trimmed().replace(spaces, " ");
    EXPECT_TRUE(lines.contains("Nom Texte Catégorie Afficher En-tête")) << text.toStdString();
    EXPECT_TRUE(lines.contains("PB Protéine brute %val% Constituants analytiques X Analyse")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Dose Distribuer Mode d'emploi")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Vide Sans Ne pas afficher X")) << text.toStdString();

    // Each column starts where the widths before it end.
    const auto words = readWords(pdf);
    const PdfWord* nom = find(words, "Nom");
    ASSERT_TRUE(nom);
    // Measuring from the first heading's own left edge cancels the page margin and any cell
    // padding shared by the columns.
    const double left = nom->xMin;
    const struct {
        const char* word;
        double mm;  // from the table's left edge
    } starts[] = {{"Texte", 30}, {"Catégorie", 100}, {"En-tête", 152}, {"Constituants", 100}, {"Analyse", 152}};
    for (const auto& s : starts) {
        const PdfWord* w = find(words, s.word);
        ASSERT_TRUE(w) << s.word;
        EXPECT_NEAR((w->xMin - left) / kPtPerMm, s.mm, 1.0) << s.word;
    }
    // The mark is centred in its 17 mm column.
    const PdfWord* mark = find(words, "X");
    ASSERT_TRUE(mark);
    // The column runs from 135 to 152 mm, so the mark's left edge must fall between 140 and 147; a
    // left-aligned mark would sit near 135 and fail.
    EXPECT_GT((mark->xMin - left) / kPtPerMm, 135 + 5);
    EXPECT_LT((mark->xMin - left) / kPtPerMm, 152 - 5);
}

// An empty table only beeps; the window's "Imprimer" previews every line.
TEST_P(ListeValPrintTest, EmptyListBeepsAndTheWindowPreviews) {
    RawMaterials::ImprimerListeVal("A", "Liste", "SELECT * FROM val;");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    insertRow("val", {{"idval", 1}, {"diminutifval", "PB"}, {"catval", "2"}});
    // This fixture's SetUp does not install the editors, so the command word below depends on this
    // call.
    RawMaterials::InstallReferenceEditors();
    KorvaneMain::Exec("valeurs");
    auto* w = qobject_cast<FrmRefTable*>(KorvaneMain::CommandRegistry::loadedForm("FrmVal"));
    ASSERT_TRUE(w);
    w->findChild<QPushButton*>("BtnImprimer")->click();
    EXPECT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_TRUE(ui->dialogTitles.value(0).startsWith("Aperçu avant impression")) << ui->dialogTitles.value(0).toStdString();
    // Still one beep, the one from the empty list: the preview added none.
    EXPECT_EQ(ui->beeps, 1);
    delete w;
    for (const RawMaterials::RefTable& t : RawMaterials::Editors()) KorvaneMain::CommandRegistry::remove(t.form);
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Db, ListeValPrintTest, ::testing::Values(qvtest::DbKind::SQLite), ::qvtest::DbKindParamName());

}  // namespace
