// The trace tree on paper: the direct printout read back from what the
// printer received (lines, indentation, fonts, pages, printer and copies),
// and the preview's layout with its page breaks, read back from its PDF.
#include "FakePrinters.h"
#include "TraceMill.h"
#include "../print/PopplerTools.h"
#include "base/KvError.h"
#include "base/SettingsStore.h"
#include "print/ClsKorvanePrint.h"
#include "print/PrintRenderer.h"
#include "trace/TracePrintout.h"

#include <QStringEncoder>

namespace {

using Trace::TraceTree;

class TracePrintoutTest : public qvtest::TraceDbTest {
protected:
    // A group root without tag over three records: an order line, a batch,
    // and a stock series without end (its empty line is left out).
    TraceTree tree() {
        TraceTree t;
        const int root = t.add(-1, "$ROOT", "Produits commandés (N° de client = 000123 [3])", {}, Trace::ImgFolderOpen,
                               Trace::ImgFolderClosed);
        t.add(root, {}, "Produit Truie", "commande_produit#33");
        t.add(root, {}, "Fab. Porc croissance", "fab#20");
        t.add(root, {}, "Stock Lysine", "stock_serie#14");
        return t;
    }
    void site(const QString& general) {
        QStringEncoder cp1252("windows-1252");
        qvtest::TempEnv::writeFile(env.data() + "trace.dat", cp1252("[General]\r\n" + QString(general).replace("\n", "\r\n")));
    }
    // "x|text" of every line printed, x in millimetres, page after page.
    static QStringList lines(const qvtest::FakePrinters::Job& job) {
        QStringList out;
        for (const Print::PrintSheet& page : job.pages)
            for (const Print::PrintText* t : page.all<Print::PrintText>())
                out << QString::number(t->rect.x(), 'f', 1) + "|" + t->text;
        return out;
    }
    qvtest::ScopedFakePrinters printers;
};

const QStringList Printed = {
    "0.0|Produits commandés (N° de client = 000123 [3])",
    "4.0|Produit Truie",
    "8.0|Numéro interne : 33",
    "8.0|Numéro de commande : 30",
    "8.0|Client : GAEC DU PRÉ, Loudéac [000123]",
    "8.0|Désignation : Truie",
    "8.0|Quantité : 2" + QString(QChar(0xA0)) + "250 kg",
    "8.0|Quantité sac : [vrac]",
    "8.0|Quantité pesée : 0 kg",
    "8.0|Date de livraison : 09/03/2024 14:00",
    "8.0|Statut : Initial",
    "8.0|Type de commande : fabrication",
    "4.0|Fab. Porc croissance",
    "8.0|Numéro interne : 20",
    "8.0|Désignation : Porc croissance",
    "8.0|Quantité : 4000",
    "8.0|Quantité utilisée : 0",
    "8.0|Nettoyage mélangeuse : [aucun]",
    "8.0|Date & heure : 06/03/2024 10:00",
    "8.0|Conforme : ?",
    "4.0|Stock Lysine",
    "8.0|Numéro interne : 14",
    "8.0|Nom MP : Lysine",
    "8.0|Date et heure début : 05/03/2024 08:00",
};

// Captions one indentation per level, detail lines one further, blank values
// left out and "0" kept; the shipped settings and a file without PrintIndent
// indent alike; the orientation goes to the printer.
TEST_P(TracePrintoutTest, PrintoutLinesIndentedByLevel) {
    struct Case {
        const char* general;
        int orientation;
    };
    const Case cases[] = {{nullptr, 1},
                          {"PrintOrientation=2\nPrintHeaderFont=Arial|10|True|0|0\nPrintFont=Arial|8|0|0|0\n", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general ? c.general : "shipped");
        if (c.general) site(c.general);
        printers->printed.clear();
        Trace::PrintTree(tree());
        ASSERT_EQ(printers->printed.size(), 1);
        const auto& job = printers->printed[0];
        EXPECT_EQ(job.docName, "Trace");
        EXPECT_EQ(job.printer, "Laser bureau");
        EXPECT_EQ(job.copies, 1);
        EXPECT_EQ(job.orientation, c.orientation);
        EXPECT_EQ(lines(job), Printed);
        const auto texts = job.pages[0].all<Print::PrintText>();
        EXPECT_TRUE(texts[0]->font.bold());
        EXPECT_FALSE(texts[2]->font.bold());
        EXPECT_EQ(texts[2]->font.pointSizeF(), 8);
        // Printing again gives the same document.
        Trace::PrintTree(tree());
        EXPECT_EQ(lines(printers->printed.last()), Printed);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The printer and copies saved for "Trace": the exact device name only, and
// a copy count that is no number stops before anything is printed.
TEST_P(TracePrintoutTest, PrinterAndCopiesOfTheDocument) {
    struct Case {
        const char* printer;
        const char* copies;
        const char* used;
        int count;
    };
    const Case cases[] = {{nullptr, nullptr, "Laser bureau", 1},
                          {"Atelier", "3", "Atelier", 3},
                          {"atelier", nullptr, "Laser bureau", 1},
                          {"Imprimante retirée", "2", "Laser bureau", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer ? c.printer : "none");
        printers->currentName = "Laser bureau";
        printers->copyCount = 1;
        printers->printed.clear();
        KorvaneFunctions::SaveSetting("Printers", "Trace\\Printer", c.printer ? c.printer : "");
        KorvaneFunctions::SaveSetting("Printers", "Trace\\Copies", c.copies ? c.copies : "1");
        Trace::PrintTree(tree());
        ASSERT_EQ(printers->printed.size(), 1);
        EXPECT_EQ(printers->printed[0].printer, c.used);
        EXPECT_EQ(printers->printed[0].copies, c.count);
    }
    printers->printed.clear();
    KorvaneFunctions::SaveSetting("Printers", "Trace\\Copies", "deux");
    EXPECT_THROW(Trace::PrintTree(tree()), KorvaneFunctions::KvError);
    EXPECT_THROW(Trace::PreviewTree(tree()), KorvaneFunctions::KvError);
    EXPECT_TRUE(printers->printed.isEmpty());
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

// Missing or malformed print settings, and an empty tree, print nothing.
TEST_P(TracePrintoutTest, NothingPrintedOnFaultsOrAnEmptyTree) {
    Trace::PrintTree(TraceTree());
    Trace::PreviewTree(TraceTree());
    EXPECT_EQ(ui->beeps, 2);
    const char* faults[] = {
        "PrintHeaderFont=Arial|10|1|0|0\n",
        "PrintHeaderFont=Arial|10|1|0\nPrintFont=Arial|8|0|0|0\n",
        "PrintIndent=quatre\nPrintHeaderFont=Arial|10|1|0|0\nPrintFont=Arial|8|0|0|0\n",
        "PrintHeaderFont=Arial|dix|1|0|0\nPrintFont=Arial|8|0|0|0\n",
    };
    for (const char* general : faults) {
        SCOPED_TRACE(general);
        site(general);
        EXPECT_THROW(Trace::PrintTree(tree()), KorvaneFunctions::KvError);
        EXPECT_THROW(Trace::PreviewTree(tree()), KorvaneFunctions::KvError);
    }
    // A node whose identifier is no number stops the walk: nothing is sent.
    site("PrintHeaderFont=Arial|10|1|0|0\nPrintFont=Arial|8|0|0|0\nMargin=10|10\n");
    TraceTree broken = tree();
    broken.add(broken.findKey("$ROOT"), {}, "Fab. ?", "fab#douze");
    EXPECT_THROW(Trace::PrintTree(broken), KorvaneFunctions::KvError);
    EXPECT_THROW(Trace::PreviewTree(broken), KorvaneFunctions::KvError);
    // The preview needs its margins; the printout does not.
    site("PrintHeaderFont=Arial|10|1|0|0\nPrintFont=Arial|8|0|0|0\n");
    EXPECT_THROW(Trace::PreviewTree(tree()), KorvaneFunctions::KvError);
    EXPECT_TRUE(printers->printed.isEmpty());
    Trace::PrintTree(tree());
    EXPECT_EQ(printers->printed.size(), 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

// A tree longer than a page goes on over several pages, never beyond the
// printable area, lines in order.
TEST_P(TracePrintoutTest, PrintoutOverflowsOntoNewPages) {
    TraceTree t;
    const int root = t.add(-1, "$ROOT", "Niveau conservé");
    QStringList expected = {"0.0|Niveau conservé"};
    for (int i = 1; i <= 120; ++i) {
        t.add(root, {}, QString("Noeud %1").arg(i));
        expected << QString("4.0|Noeud %1").arg(i);
    }
    printers->offsets["Laser bureau"] = QPointF(5, 5);
    Trace::PrintTree(t);
    ASSERT_EQ(printers->printed.size(), 1);
    const auto& job = printers->printed[0];
    EXPECT_GT(job.pages.size(), 1);
    EXPECT_EQ(lines(job), expected);
    for (const Print::PrintSheet& page : job.pages) {
        const auto texts = page.all<Print::PrintText>();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front()->rect.y(), 0);
        EXPECT_LE(texts.back()->rect.bottom(), 297 - 10 + 0.001);
    }
}

// A node starts a new page when less than 30 mm remain below it, a detail
// line when less than 5 mm remain; the test is made before each block.
TEST_P(TracePrintoutTest, PreviewPageBreaks) {
    const Trace::TracePrintStyle style{QFont("Arial", 10), QFont("Arial", 8), 4};
    struct Case {
        const char* tag;
        float below;  // mm from the threshold: positive is past it
        bool newPage;
    };
    const Case cases[] = {{"", 0, false}, {"", 0.5f, true}, {"", -7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        ClsKorvanePrint job;
        job.StartPrintingDirect("Trace", "A", QString(), 1, 1, 10, 10);
        job.NewPage();
        TraceTree t;
        const int node = t.add(-1, "$ROOT", "Noeud", c.tag);
        const float start = job.PageHeight() - 30 + c.below;
        const float end = Trace::RecursePreview(job, t, node, 1, start, style);
        EXPECT_EQ(job.sheetCount(), c.newPage ? 2 : 1);
        EXPECT_EQ(end < start, c.newPage);
        const auto texts = job.sheet(job.sheetCount())->all<Print::PrintText>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(texts[0]->rect.x() - job.pageOrigin().x() - job.margin().x(), 4, 0.01);
    }
    // The detail lines of a record started low on the page: each line is
    // tested on its own, so the break comes at the first line past the mark.
    ClsKorvanePrint job;
    job.StartPrintingDirect("Trace", "A", QString(), 1, 1, 10, 10);
    job.NewPage();
    TraceTree t;
    const int node = t.add(-1, "$ROOT", "Produit Truie", "commande_produit#33");
    const float height = job.PageHeight();
    Trace::RecursePreview(job, t, node, 0, height - 30, style);
    ASSERT_EQ(job.sheetCount(), 2);
    const auto first = job.sheet(1)->all<Print::PrintText>();
    const auto second = job.sheet(2)->all<Print::PrintText>();
    const double origin = job.pageOrigin().y() + job.margin().y();
    for (const Print::PrintText* text : first) EXPECT_LE(text->rect.y() - origin, height - 5 + 0.001);
    EXPECT_GT(first.back()->rect.bottom() - origin, height - 5);
    EXPECT_NEAR(second.front()->rect.y() - origin, 0, 0.001);
}

// The preview's document: portrait whatever the printout's orientation, the
// margins of the file, read back from its PDF.
TEST_P(TracePrintoutTest, PreviewReadBackFromItsPdf) {
    site("PrintOrientation=2\nPrintIndent=6\nPrintHeaderFont=Arial|10|1|0|0\nPrintFont=Arial|8|0|0|0\nMargin=15|12\n");
    ClsKorvanePrint job;
    Trace::LayOutTracePreview(job, tree());
    EXPECT_EQ(job.docKey(), "Trace");
    EXPECT_EQ(job.outputFileName(), "trace");
    EXPECT_EQ(job.orientation(), 1);
    EXPECT_TRUE(job.printButtonsVisible());
    const auto texts = job.sheet(1)->all<Print::PrintText>();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_NEAR(texts[1]->rect.x() - texts[0]->rect.x(), 6, 0.01);
    EXPECT_NEAR(texts[2]->rect.x() - texts[0]->rect.x(), 12, 0.01);
    if (!qvtest::havePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    const QString pdf = env.root() + "trace.pdf";
    ASSERT_TRUE(Print::RenderToPdf(job, pdf));
    const QString text = qvtest::runPoppler("pdftotext", {"-layout", pdf, "-"});
    for (const char* expected : {"Produits commandés (N° de client = 000123 [3])", "Produit Truie", "Désignation : Truie",
                                 "Conforme : ?", "Nom MP : Lysine"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(text.contains("Silo de livraison"));
    EXPECT_EQ(qvtest::pdfInfo(pdf, "Pages"), "1");
}

// The preview button opens the engine's preview.
TEST_P(TracePrintoutTest, PreviewButtonOpensThePreview) {
    Trace::PreviewTree(tree());
    ASSERT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_TRUE(ui->dialogTitles[0].startsWith("Aperçu avant impression")) << ui->dialogTitles[0].toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QV_DB_TEST_SUITE(TracePrintoutTest);

}  // namespace
