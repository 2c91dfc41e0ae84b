// Tables: titles, rows in the plain and the merge layout, page breaks with the
// titles repeated, frames and separators, and the tables kept for Excel.
#include "PrintFixture.h"

#include "print/TextLayout.h"
#include "base/AppState.h"

using qvtest::PrintTest;
using qvtest::TempEnv;

namespace {

class TablesTest : public PrintTest {
protected:
    void SetUp() override {
        start();
        job.NewPage();
        font = arial(10);
        h = float(Print::MeasureText("x", font, 0).height());
    }
    // The row rules of the sheet at y (thin horizontal lines; the frame is thick).
    std::vector<const Print::PrintLine*> rulesAt(int sheetNumber, double y) const {
        std::vector<const Print::PrintLine*> out;
        for (const auto* l : lines(sheetNumber))
            if (l->width == 1 && l->from.y() == l->to.y() && std::abs(l->from.y() - y) < 1e-4) out.push_back(l);
        return out;
    }
    // The frame's left side: the first width-2 vertical line of the sheet.
    const Print::PrintLine* frameLeft(int sheetNumber) const {
        for (const auto* l : lines(sheetNumber))
            if (l->width == 2 && l->from.x() == l->to.x()) return l;
        return nullptr;
    }
    int countText(int sheetNumber, const QString& text) const {
        int n = 0;
        for (const auto* t : texts(sheetNumber)) n += t->text == text;
        return n;
    }

    QFont font;
    float h = 0;  // one line of the cell font
};

}  // namespace

TEST_F(TablesTest, FrameSeparatorsAndRowPitch) {
    job.AddTable("Stocks", 10, 20, font, font, false);
    job.AddCol("Nom", 20, 0, 0, false, false);
    job.AddCol("Quantité", 30, 1, 1, false, false);
    EXPECT_EQ(job.openTable().RightEdge, 60);
    job.StartTable();
    const float titleBottom = 20 + h + 4;
    EXPECT_FLOAT_EQ(job.openTable().CursorY, titleBottom);
    job.AddRow({"Blé", "120 kg"});
    EXPECT_FLOAT_EQ(job.openTable().CursorY, titleBottom + h + 4);
    job.AddRow({"Orge", "80 kg"});
    const float bottom = job.EndTable(false);
    EXPECT_FLOAT_EQ(bottom, titleBottom + 2 * (h + 4));

    // Titles and cells 2 mm inside their column, 4 mm narrower.
    const Print::PrintText* title = findText(1, "Quantité");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.topLeft(), QPointF(32, 22));
    EXPECT_FLOAT_EQ(title->rect.width(), 26);
    EXPECT_EQ(title->align, 1);
    const Print::PrintText* cell = findText(1, "80 kg");
    ASSERT_NE(cell, nullptr);
    EXPECT_FLOAT_EQ(cell->rect.left(), 32);
    EXPECT_FLOAT_EQ(cell->rect.top(), titleBottom + h + 4 + 2);

    // A rule at each row's top (none above the titles), the frame, one separator.
    const auto l = lines(1);
    ASSERT_EQ(l.size(), 2u + 4u + 1u);
    EXPECT_EQ(l[0]->from, QPointF(10, titleBottom));
    EXPECT_EQ(l[0]->to, QPointF(60, titleBottom));
    EXPECT_EQ(l[0]->width, 1);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(l[size_t(i)]->width, 2);
    EXPECT_EQ(l[2]->from, QPointF(10, 20));         // frame: left side
    EXPECT_FLOAT_EQ(l[2]->to.y(), bottom);
    EXPECT_EQ(l[5]->from, QPointF(60, 20));         // right side
    EXPECT_EQ(l[6]->from, QPointF(30, 20));         // separator
    EXPECT_FLOAT_EQ(l[6]->to.y(), bottom);

    // Kept for the Excel export; no table open any more.
    ASSERT_EQ(job.tables().size(), 1);
    EXPECT_EQ(job.tables()[0].Name, "Stocks");
    EXPECT_EQ(job.tables()[0].Rows, (QList<QStringList>{{"Blé", "120 kg"}, {"Orge", "80 kg"}}));
    EXPECT_EQ(job.tables()[0].Columns[1].ExportFormat, 1);
    EXPECT_TRUE(job.openTable().Name.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(TablesTest, RowIsAsTallAsItsTallestCell) {
    job.AddTable("T", 0, 0, font, font, false);
    job.AddCol("Formule", 30, 0, 0, true, false);
    job.AddCol("Lot", 20, 0, 0, false, false);
    const float top = job.openTable().CursorY;  // no titles
    job.AddRow({"Aliment complet vaches laitières en granulés", "L12"});
    const float rowHeight = job.openTable().CursorY - top;
    const float wrapped = float(Print::MeasureText("Aliment complet vaches laitières en granulés", font, 26).height());
    EXPECT_GE(wrapped, 3 * h - 1e-4);
    EXPECT_FLOAT_EQ(rowHeight, wrapped + 4);
    EXPECT_FLOAT_EQ(findText(1, "L12")->rect.top(), top + 2);  // the neighbour stays at the top
}

TEST_F(TablesTest, ValuesAndColumnsThatDoNotMatch) {
    job.AddTable("T", 0, 0, font, font, false);
    job.AddCol("A", 20, 0, 0, false, false);
    job.AddCol("B", 20, 0, 0, false, false);
    job.AddRow({"a1", "b1", "c1"});  // the extra value is kept, not printed
    job.AddRow({"a2"});              // the second column stays empty
    job.AddRow({12.5, 3});           // numbers are kept as their text
    job.EndTable(false);
    EXPECT_EQ(textsOf(1), (QStringList{"a1", "b1", "a2", "12,5", "3"}));
    EXPECT_EQ(job.tables()[0].Rows, (QList<QStringList>{{"a1", "b1", "c1"}, {"a2"}, {"12,5", "3"}}));
    EXPECT_TRUE(ui->boxes.isEmpty());

    // A value with no text form fails the row.
    job.AddTable("U", 0, 100, font, font, false);
    job.AddCol("A", 20, 0, 0, false, false);
    EXPECT_THROW(job.AddRow({QVariant::fromValue(nullptr)}), KorvaneFunctions::KvError);
    EXPECT_TRUE(TempEnv::readFile(KorvaneFunctions::AppLogPath()).contains("ClsKorvanePrint.AddRow("));
}

// Repeated values of a merge column print once; the cell reaches down over
// the rows that repeat it, with no rule between them.
TEST_F(TablesTest, MergedRepeats) {
    job.AddTable("Compo", 0, 0, font, font, false);
    job.AddCol("Famille", 30, 0, 0, false, true);
    job.AddCol("Produit", 30, 0, 0, false, false);
    EXPECT_TRUE(job.openTable().HasMergeColumns);
    const float y1 = job.openTable().CursorY;
    job.AddRow({"A", "p1"});
    job.AddRow({"A", "p2"});
    job.AddRow({"B", "p3"});
    job.AddRow({"", "p4"});
    job.AddRow({"", "p5"});  // an empty value never merges
    const float bottom = job.EndTable(false);

    EXPECT_EQ(textsOf(1), (QStringList{"A", "p1", "p2", "B", "p3", "p4", "p5"}));
    const float pitch = h + 4;
    const float tops[] = {y1, y1 + pitch, y1 + 2 * pitch, y1 + 3 * pitch, y1 + 4 * pitch};
    EXPECT_FLOAT_EQ(findText(1, "p2")->rect.top(), tops[1] + 2);
    EXPECT_FLOAT_EQ(findText(1, "B")->rect.top(), tops[2] + 2);
    EXPECT_EQ(rulesAt(1, tops[0]).size(), 2u);
    ASSERT_EQ(rulesAt(1, tops[1]).size(), 1u);  // only over Produit
    EXPECT_EQ(rulesAt(1, tops[1])[0]->from.x(), 30);
    EXPECT_EQ(rulesAt(1, tops[2]).size(), 2u);
    EXPECT_EQ(rulesAt(1, tops[3]).size(), 2u);
    EXPECT_EQ(rulesAt(1, tops[4]).size(), 2u);
    EXPECT_NEAR(bottom, y1 + 5 * pitch, 1e-4);
    EXPECT_EQ(job.tables()[0].Rows.size(), 5);
}

TEST_F(TablesTest, MergeLayoutNeedsOneValuePerColumn) {
    job.AddTable("T", 0, 0, font, font, false);
    for (const char* c : {"A", "B", "C", "D"}) job.AddCol(c, 20, 0, 0, false, QString(c) == "A");
    job.AddRow({"a", "b", "c"});
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Nombre de colonnes incorrect dans le tableau");
    EXPECT_EQ(textsOf(1), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(rulesAt(1, 0).size(), 4u);  // the fourth cell is there, empty
    job.AddRow({"a", "b", "c", "d", "e"});
    EXPECT_EQ(ui->boxes.size(), 2);
    EXPECT_FALSE(textsOf(1).contains("e"));
    EXPECT_EQ(job.openTable().Rows.last().size(), 5);
}

// The row that does not fit moves whole to the next page, after the titles
// printed again; the frame of the page left ends under its last row.
TEST_F(TablesTest, PageBreakRepeatsTitles) {
    job.SetHeader("Liste", font, false);  // takes effect on the next sheet
    job.AddTable("Liste", 5, 10, font, font, false);
    job.AddCol("N°", 20, 0, 0, false, false);
    job.AddCol("Nom", 40, 0, 0, false, false);
    job.StartTable();
    for (int i = 1; i <= 60; ++i) job.AddRow({QString::number(i), QString("MP %1").arg(i)});
    const float bottom = job.EndTable(false);
    ASSERT_EQ(job.sheetCount(), 2);

    const QStringList first = textsOf(1), second = textsOf(2);
    const int lastOnFirst = first.last().mid(3).toInt();
    EXPECT_EQ(first.mid(0, 2), (QStringList{"N°", "Nom"}));
    EXPECT_EQ(second.mid(0, 3), (QStringList{"Liste", "N°", "Nom"}));  // header, then the titles again
    EXPECT_EQ(second.at(3), QString::number(lastOnFirst + 1));
    EXPECT_EQ(first.size() + second.size(), 2 + 3 + 120);               // every row once

    // Sheet 1: rows stop where the next one would not fit; the frame closes on the last.
    const float titleBottom = 10 + h + 4, pitch = h + 4;
    const float lastBottom = titleBottom + lastOnFirst * pitch;
    EXPECT_LE(lastBottom, 283);
    EXPECT_GT(lastBottom + pitch, 283);
    ASSERT_NE(frameLeft(1), nullptr);
    EXPECT_NEAR(frameLeft(1)->to.y(), lastBottom, 1e-3);

    // Sheet 2: the table goes on at the top of the page's usable area.
    const float top2 = job.headerHeight() + 5;
    ASSERT_NE(frameLeft(2), nullptr);
    EXPECT_NEAR(frameLeft(2)->from.y(), top2, 1e-4);
    EXPECT_NEAR(bottom, h + 4 + (60 - lastOnFirst) * pitch, 1e-3);  // in the page's own coordinates
    EXPECT_EQ(job.tables()[0].Rows.size(), 60);
    EXPECT_EQ(job.tables()[0].Rows[lastOnFirst], (QStringList{QString::number(lastOnFirst + 1), QString("MP %1").arg(lastOnFirst + 1)}));
}

// At a break in the merge layout the frame of the page left closes under the
// rows printed there, not under the taller row that moved on.
TEST_F(TablesTest, MergedPageBreak) {
    job.AddTable("Compo", 0, 0, font, font, false);
    job.AddCol("Formule", 40, 0, 0, false, true);
    job.AddCol("MP", 40, 0, 0, false, false);
    job.StartTable();
    const float pitch = h + 4;
    float bottom = 0;
    int rows = 0;
    // One-line rows until a three-line row no longer fits.
    do {
        job.AddRow({"VL 18", QString("MP %1").arg(++rows)});
        bottom = job.openTable().CursorY + pitch;
    } while (bottom + 3 * h + 4 <= 283);
    ASSERT_EQ(job.sheetCount(), 1);
    job.AddRow({"VL 18", "trois\\nlignes\\nici"});
    job.EndTable(false);
    ASSERT_EQ(job.sheetCount(), 2);

    ASSERT_NE(frameLeft(1), nullptr);
    EXPECT_NEAR(frameLeft(1)->to.y(), bottom, 1e-3);
    // The merged cell starts again on the new page, above the row that moved.
    EXPECT_EQ(countText(1, "VL 18"), 1);
    EXPECT_EQ(textsOf(2), (QStringList{"Formule", "MP", "VL 18", "trois\r\nlignes\r\nici"}));
    EXPECT_EQ(job.tables()[0].Rows.size(), rows + 1);
}

// A row taller than a whole page goes on a fresh page anyway, overflowing it,
// instead of breaking pages for ever.
TEST_F(TablesTest, RowTallerThanAPage) {
    QString huge = "début";
    for (int i = 0; i < 90; ++i) huge += "\\nligne";
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge layout" : "plain layout");
        ClsKorvanePrint j;
        j.StartPrintingDirect("ListeMP", "A", QString(), 1, 1, 0, 0);
        j.NewPage();
        j.AddTable("T", 0, 0, font, font, false);
        j.AddCol("Texte", 60, 0, 0, false, merge);
        j.StartTable();
        j.AddRow({"avant"});
        j.AddRow({huge});
        j.AddRow({"après"});
        j.EndTable(false);
        ASSERT_EQ(j.sheetCount(), 3);
        const auto onSheet = [&](int n) {
            QStringList out;
            for (const auto* t : j.sheet(n)->all<Print::PrintText>()) out << t->text.left(5);
            return out;
        };
        EXPECT_EQ(onSheet(1), (QStringList{"Texte", "avant"}));
        EXPECT_EQ(onSheet(2), (QStringList{"Texte", "début"}));
        EXPECT_EQ(onSheet(3), (QStringList{"Texte", "après"}));
        EXPECT_EQ(j.tables()[0].Rows.size(), 3);
    }
}

TEST_F(TablesTest, RefusalsShowTheirMessageAndChangeNothing) {
    EXPECT_EQ(job.EndTable(false), 0);
    job.AddCol("A", 20, 0, 0, false, false);
    job.AddTable("Premier", 0, 0, font, font, false);
    job.AddTable("Second", 0, 0, font, font, false);
    const QStringList shown = [&] {
        QStringList out;
        for (const auto& b : ui->boxes) out << b.text;
        return out;
    }();
    EXPECT_EQ(shown, (QStringList{"Impossible de terminer le tableau : aucun tableau en cours",
                                  "Impossible d'ajouter une colonne : aucun tableau en cours de création",
                                  "Impossible d'ajouter un tableau : un autre tableau est en cours d'impression."}));
    EXPECT_EQ(job.openTable().Name, "Premier");
    EXPECT_TRUE(lines(1).empty());
    EXPECT_FALSE(QFile::exists(KorvaneFunctions::AppLogPath()));  // refusals are not errors
}

TEST_F(TablesTest, UnnamedTablesAreNumbered) {
    for (int i = 1; i <= 3; ++i) {
        job.AddTable(QString(), 0, 0, font, font, false);
        EXPECT_EQ(job.openTable().Name, QString("Table#%1").arg(i));
        job.EndTable(false);
    }
}

TEST_F(TablesTest, TableFromATemplateSection) {
    const QString name = writeTemplate("bonfab.dat",
                                       "[FORMULES]\r\nX=#GAUCHE\r\nY=30,5\r\nFont=Arial|9\r\nHeaderFont=Arial|9|1\r\n"
                                       "HeaderWordWrap=1\r\n"
                                       "Col1=Formule|60|0|1|0\r\n"
                                       "Col2=Quantit\xE9|25,5|1|0|0|en trop\r\nFont2=Arial|8\r\n"
                                       "Col3=Lot|20|2|0|1\r\n"
                                       "Col5=jamais|10|0|0|0\r\n"
                                       "[COURTE]\r\nX=0\r\nY=0\r\nFont=Arial|9\r\nHeaderFont=Arial|9\r\n"
                                       "Col1=A|20|0|0|0\r\nCol2=B|20\r\n"
                                       "[SANSX]\r\nY=0\r\nFont=Arial|9\r\nHeaderFont=Arial|9\r\nCol1=A|20|0|0|0\r\n");
    job.AddVariable("GAUCHE", "12");
    job.ParseTable(name, "FORMULES");
    const PrintTable& t = job.openTable();
    EXPECT_EQ(t.Name, "FORMULES");
    EXPECT_EQ(t.X, 12);
    EXPECT_FLOAT_EQ(t.Y, 30.5f);
    EXPECT_TRUE(t.HeaderWordWrap);
    EXPECT_TRUE(t.HeaderFont.bold());
    ASSERT_EQ(t.Columns.size(), 3);
    EXPECT_EQ(t.Columns[0].Title, "Formule");
    EXPECT_TRUE(t.Columns[0].WordWrap);
    EXPECT_EQ(t.Columns[0].Font.pointSizeF(), 9);
    EXPECT_EQ(t.Columns[1].Title, "Quantité");
    EXPECT_FLOAT_EQ(t.Columns[1].Width, 25.5f);
    EXPECT_EQ(t.Columns[1].Align, 1);
    EXPECT_EQ(t.Columns[1].Font.pointSizeF(), 8);
    EXPECT_EQ(t.Columns[2].Align, 2);
    EXPECT_TRUE(t.Columns[2].MergeRepeats);
    EXPECT_EQ(t.Columns[2].ExportFormat, 0);
    EXPECT_TRUE(t.HasMergeColumns);
    EXPECT_FLOAT_EQ(t.RightEdge, 12 + 60 + 25.5f + 20);
    EXPECT_TRUE(texts(1).empty());  // titles wait for StartTable
    job.EndTable(false);

    // A column of fewer than five fields fails, leaving the columns read so far.
    EXPECT_THROW(job.ParseTable(name, "COURTE"), KorvaneFunctions::KvError);
    EXPECT_EQ(job.openTable().Name, "COURTE");
    EXPECT_EQ(job.openTable().Columns.size(), 1);
    job.EndTable(false);
    // A missing X fails before any table is opened.
    EXPECT_THROW(job.ParseTable(name, "SANSX"), KorvaneFunctions::KvError);
    EXPECT_TRUE(job.openTable().Name.isEmpty());
}
