// The Excel export: printed texts read back into typed cells, worksheet names,
// and whole workbooks written from a print job and read back with openpyxl as
// a spreadsheet user would see them.
#include "FakePrinters.h"
#include "FakeShell.h"
#include "FakeUi.h"
#include "ScopedState.h"
#include "TempEnv.h"
#include "print/ClsKorvanePrint.h"
#include "print/ExcelExport.h"
#include "print/PrintFiles.h"
#include "base/TempFiles.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Print::ExcelExport;

namespace {

const QString kNbsp = QStringLiteral("\u00A0");

// ---- Text → cell value ----------------------------------------------------

struct ValueCase {
    const char* text;
    qint32 code;
    CellValue expected;
};

std::string describe(const CellValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "(empty)";
    if (const auto* s = std::get_if<QString>(&v)) return "text \"" + s->toStdString() + "\"";
    if (const auto* d = std::get_if<double>(&v)) return "number " + QString::number(*d, 'g', 17).toStdString();
    return "date " + std::get<QDateTime>(v).toString(Qt::ISODate).toStdString();
}

QDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, n, s)); }

// Every code, with the odd texts a printed list holds (the workstation's
// decimal separator is ",").
TEST(ExcelCellValue, PrintedTextsReadBackByColumnCode) {
    const QString nb = kNbsp;
    const ValueCase cases[] = {
        // Text columns keep every text as printed, numbers and formulas included.
        {"1 234", 0, QStringLiteral("1 234")},
        {"0042", 0, QStringLiteral("0042")},
        {"=SOMME(A1:A3)", 0, QStringLiteral("=SOMME(A1:A3)")},
        {"05/03/19", 6, QStringLiteral("05/03/19")},
        {"12,5", 42, QStringLiteral("12,5")},
        {"", 0, CellValue{}},
        // Whole numbers: "kg", U+00A0 and blanks go, half to even.
        {"1\u00A0234 kg", 8, 1234.0},
        {"1 234 kg", 8, 1234.0},
        {"N/A", 8, CellValue{}},
        {"1 234 KG", 8, CellValue{}},
        {"-1\u00A0234 kg", 8, -1234.0},
        {"1\u00A0234\u00A0567", 1, 1234567.0},
        {"-12", 7, -12.0},
        {"12,5", 1, 12.0},
        {"13,5", 1, 14.0},
        {"12.5", 1, CellValue{}},
        {"", 1, CellValue{}},
        {"abc", 7, CellValue{}},
        {"3\u00A0000\u00A0000\u00A0000", 1, 3000000000.0},
        // Decimals: "€", "t", U+00A0 and blanks go, "." or "," as decimal point,
        // single precision without its binary tail.
        {"12,5 t", 9, 12.5},
        {"0,125 t", 9, 0.125},
        {"1\u00A0234,50 €", 5, 1234.5},
        {"-3,20 €", 5, -3.2},
        {"12,3", 2, 12.3},
        {"12.3", 2, 12.3},
        {"-0,25", 2, -0.25},
        {"1\u00A0234\u00A0567,89", 2, 1234567.9},
        {"1.234,5", 2, CellValue{}},
        {"abc", 2, CellValue{}},
        {"", 5, CellValue{}},
        // Dates: the six patterns, whole text only, days and times that exist.
        {"05/03/19", 3, at(2019, 3, 5)},
        {"05/03/2019", 3, at(2019, 3, 5)},
        {"05/03/2019 14:30", 4, at(2019, 3, 5, 14, 30)},
        {"05/03/19 14:30", 4, at(2019, 3, 5, 14, 30)},
        {"05/03/2019 14:30:15", 4, at(2019, 3, 5, 14, 30, 15)},
        {"05/03/19 14:30:15", 3, at(2019, 3, 5, 14, 30, 15)},
        {"2019-03-05", 3, CellValue{}},
        {"5/3/19", 3, CellValue{}},
        {" 05/03/19", 3, CellValue{}},
        {"05/03/2019 14:30 ", 4, CellValue{}},
        {"31/02/2019", 3, CellValue{}},
        {"05/13/2019", 3, CellValue{}},
        {"05/03/19 25:00", 4, CellValue{}},
        {"05/03/1850", 3, CellValue{}},
        {"", 4, CellValue{}},
    };
    for (const ValueCase& c : cases) {
        const CellValue got = CellValueOf(QString::fromUtf8(c.text), c.code);
        EXPECT_EQ(got, c.expected) << "\"" << c.text << "\" code " << c.code << ": got " << describe(got)
                                   << ", expected " << describe(c.expected);
    }
}

// A workstation with "." as decimal separator reads whole numbers its own way;
// decimals accept either mark on every workstation.
TEST(ExcelCellValue, WorkstationDecimalSeparator) {
    qvtest::ScopedSeparator dot(QStringLiteral("."));
    EXPECT_EQ(CellValueOf("12.5", 1), CellValue(12.0));
    EXPECT_EQ(CellValueOf("12,5", 1), CellValue{});
    EXPECT_EQ(CellValueOf("12,5 t", 9), CellValue(12.5));
    EXPECT_EQ(CellValueOf("12.5 t", 9), CellValue(12.5));
}

TEST(ExcelCellValue, NumberFormatsFollowTheCode) {
    const struct {
        qint32 code;
        const char* format;
    } cases[] = {{0, ""},          {1, "#,###"},           {2, "0.00"},
                 {3, "dd/mm/yyyy"}, {4, "dd/mm/yyyy hh:mm"}, {5, "#,##0.00\" €\""},
                 {6, ""},          {7, "#,###"},           {8, "#,##0\" kg\""},
                 {9, "#,##0.###\" t\""}, {-1, ""},           {10, ""}};
    for (const auto& c : cases) EXPECT_EQ(NumberFormatOf(c.code), QString::fromUtf8(c.format)) << c.code;
}

// ---- Worksheet names ----------------------------------------------------------

TEST(ExcelSheetName, OwnNameThenNumberedThenDefault) {
    const QString long31(31, QLatin1Char('x'));
    const struct {
        QString name;
        int position;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"Produits", 1, {}, "Produits"},
        {"Produits", 2, {"Produits"}, "Produits#2"},
        {"PRODUITS", 2, {"produits"}, "PRODUITS#2"},
        {"CAFÉ", 2, {"café"}, "CAFÉ#2"},
        {"Table#4", 4, {"Produits"}, "Table#4"},
        {"Stock: silo", 3, {"A", "B"}, "Feuil3"},
        {"a/b", 1, {}, "Feuil1"},
        {"[x]", 1, {}, "Feuil1"},
        {"'Stock'", 2, {"A"}, "Feuil2"},
        {"Stock'", 2, {"A"}, "Stock'#2"},
        {"'Stock", 2, {"A"}, "Feuil2"},
        {"History", 1, {}, "History#1"},
        {long31, 1, {}, long31},
        {long31 + "y", 1, {}, "Feuil1"},
        {QString(29, 'z'), 2, {QString(29, 'z')}, QString(29, 'z') + "#2"},
        {QString(30, 'z'), 2, {QString(30, 'z')}, "Feuil2"},
        // The default name moves on when a table already took it.
        {"a:b", 2, {"Feuil2"}, "Feuil3"},
        {"Feuil1", 2, {"feuil1"}, "Feuil1#2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SheetName(c.name, c.position, c.taken), c.expected) << c.name.toStdString();
}

// ---- Workbooks ------------------------------------------------------------------

// Everything openpyxl reads of a workbook: per sheet its name, its cells
// (type, value, number format, bold, alignment, wrapping), column widths and
// the filter's range.
const char* kReader = R"py(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if isinstance(v, datetime.datetime):
                v = v.isoformat()
            cells[c.coordinate] = {"type": c.data_type, "value": v, "date": c.is_date,
                                   "format": c.number_format, "bold": bool(c.font.b),
                                   "align": c.alignment.horizontal, "wrap": bool(c.alignment.wrap_text)}
    widths = {k: d.width for k, d in ws.column_dimensions.items()}
    out.append({"name": ws.title, "cells": cells, "widths": widths,
                "filter": ws.auto_filter.ref,
                "rowBold": bool(ws.row_dimensions[1].has_style and ws.row_dimensions[1].font.b)})
# One write: json.dump would hand the pipe each small piece of the text.
sys.stdout.write(json.dumps(out))
)py";

// The sheets of a workbook as openpyxl reads them; empty (with a failure) when it cannot.
QJsonArray readWorkbook(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

bool haveOpenpyxl() {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The file keeps a column's width in characters plus the cell padding (5
// pixels of a 7-pixel digit), in 1/256ths of a character.
double storedWidth(double characters) {
    return std::floor((std::floor(characters * 7 + 0.5) + 5) / 7 * 256) / 256;
}

class ExcelExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed for /usr/bin/python3";
        shell->startResult = false;
        job.StartPrintingDirect(QStringLiteral("ListeMP"), QStringLiteral("A"), QString(), 1, 1, 0, 0);
        job.NewPage();
        font = job.GetFont(QStringLiteral("Arial|8"));
    }
    void table(const QString& name, const QList<std::tuple<QString, float, qint32, qint32, bool>>& columns,
               const QList<QVariantList>& rows) {
        job.AddTable(name, 10, 10, font, font, false);
        for (const auto& [title, width, code, align, wrap] : columns)
            job.AddCol(title, width, code, align, wrap, false);
        job.StartTable();
        for (const QVariantList& row : rows) job.AddRow(row);
        job.EndTable(false);
    }
    // Where the job keeps its files: the per-user private folder.
    QString tempFolder() const { return KorvaneFunctions::PrivateTempFolder(); }

    qvtest::TempEnv env;
    // The system's temporary folder, pointed into the test's own tree.
    bool tmpMade = QDir().mkpath(env.root() + "tmp/");
    qvtest::ScopedEnv tmp{"TMPDIR", QFile::encodeName(env.root() + "tmp/")};
    qvtest::ScopedFakeUi ui;
    qvtest::ScopedFakePrinters printers;
    // Opens files as the desktop would, and records them; starts nothing.
    qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};
    ClsKorvanePrint job;
    QFont font;
};

QJsonObject cell(const QJsonObject& sheet, const char* ref) { return sheet["cells"].toObject()[ref].toObject(); }
bool isEmptyCell(const QJsonObject& sheet, const char* ref) {
    const QJsonValue v = cell(sheet, ref)["value"];
    return v.isNull() || v.isUndefined();
}

// A document of several tables becomes one workbook with a sheet per table,
// typed cells under formatted columns, and is opened for the user.
TEST_F(ExcelExportTest, OneSheetPerTableWithTypedCells) {
    table("Produits",
          {{"Nom", 30, 0, 0, true},
           {"Poids", 24, 8, 1, false},
           {"Prix", 21, 5, 2, false},
           {"Tonnage", 18, 9, 1, false},
           {"Date", 15, 3, 0, false},
           {"Heure", 27, 4, 0, false}},
          {{"Blé tendre", "1" + kNbsp + "234 kg", "1" + kNbsp + "234,50 €", "12,5 t", "05/03/19", "05/03/2019 14:30"},
           {"Orge", "N/A", "x", "", "2019-03-05", ""},
           // A short row leaves its last cells empty; extra values are not exported.
           {"Maïs"},
           {"Avoine", "3 kg", "1 €", "1 t", "01/01/2020", "01/01/2020 00:00", "de trop"}});
    table("Produits", {{"Lot", 20, 0, 0, false}}, {{"0042"}});
    table("Stock: silo", {{"Cellule", 20, 0, 0, false}}, {{"C1"}});
    table("", {{"#TITRE", 20, 1, 0, false}}, {{"7"}});

    job.ExportExcel();

    const QString path = tempFolder() + "impression.xlsx";
    ASSERT_EQ(shell->opened, QStringList{path});
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    const QJsonArray sheets = readWorkbook(path);
    ASSERT_EQ(sheets.size(), 4);
    QStringList names;
    for (const auto& s : sheets) names << s.toObject()["name"].toString();
    EXPECT_EQ(names, QStringList({"Produits", "Produits#2", "Feuil3", "Table#4"}));

    const QJsonObject produits = sheets[0].toObject();
    // Titles: bold text, left-aligned and unwrapped whatever their columns are.
    const char* titleRefs[] = {"A1", "B1", "C1", "D1", "E1", "F1"};
    const char* titles[] = {"Nom", "Poids", "Prix", "Tonnage", "Date", "Heure"};
    for (int j = 0; j < 6; ++j) {
        const QJsonObject t = cell(produits, titleRefs[j]);
        EXPECT_EQ(t["value"].toString(), titles[j]);
        EXPECT_TRUE(t["bold"].toBool()) << titleRefs[j];
        EXPECT_EQ(t["format"].toString(), "@") << titleRefs[j];
        EXPECT_EQ(t["align"].toString(), "left") << titleRefs[j];
        EXPECT_FALSE(t["wrap"].toBool()) << titleRefs[j];
    }
    EXPECT_TRUE(produits["rowBold"].toBool());

    const QJsonObject a2 = cell(produits, "A2");
    EXPECT_EQ(a2["value"].toString(), "Blé tendre");
    EXPECT_FALSE(a2["bold"].toBool());
    EXPECT_TRUE(a2["wrap"].toBool());
    EXPECT_EQ(a2["align"].toString(), "left");

    const QJsonObject b2 = cell(produits, "B2");
    EXPECT_EQ(b2["type"].toString(), "n");
    EXPECT_EQ(b2["value"].toDouble(), 1234);
    EXPECT_EQ(b2["format"].toString(), "#,##0\" kg\"");
    EXPECT_EQ(b2["align"].toString(), "right");

    const QJsonObject c2 = cell(produits, "C2");
    EXPECT_EQ(c2["value"].toDouble(), 1234.5);
    EXPECT_EQ(c2["format"].toString(), "#,##0.00\" €\"");
    EXPECT_EQ(c2["align"].toString(), "center");

    EXPECT_EQ(cell(produits, "D2")["value"].toDouble(), 12.5);
    EXPECT_EQ(cell(produits, "D2")["format"].toString(), "#,##0.###\" t\"");

    const QJsonObject e2 = cell(produits, "E2");
    EXPECT_TRUE(e2["date"].toBool());
    EXPECT_EQ(e2["value"].toString(), "2019-03-05T00:00:00");
    EXPECT_EQ(e2["format"].toString(), "dd/mm/yyyy");
    const QJsonObject f2 = cell(produits, "F2");
    EXPECT_TRUE(f2["date"].toBool());
    EXPECT_EQ(f2["value"].toString(), "2019-03-05T14:30:00");
    EXPECT_EQ(f2["format"].toString(), "dd/mm/yyyy hh:mm");

    // What does not read as the column's kind leaves the cell empty.
    for (const char* ref : {"B3", "C3", "D3", "E3", "F3", "B4", "C4", "D4", "E4", "F4"})
        EXPECT_TRUE(isEmptyCell(produits, ref)) << ref;
    EXPECT_EQ(cell(produits, "B5")["value"].toDouble(), 3);
    EXPECT_EQ(cell(produits, "F5")["value"].toString(), "2020-01-01T00:00:00");
    EXPECT_FALSE(produits["cells"].toObject().contains("G5"));

    // Widths in characters: mm / 1.5.
    const QJsonObject widths = produits["widths"].toObject();
    const struct {
        const char* col;
        double mm;
    } w[] = {{"A", 30}, {"B", 24}, {"C", 21}, {"D", 18}, {"E", 15}, {"F", 27}};
    for (const auto& c : w) EXPECT_NEAR(widths[c.col].toDouble(), storedWidth(c.mm / 1.5), 1e-9) << c.col;

    // Filter buttons over the titles, every row and every column.
    EXPECT_EQ(produits["filter"].toString(), "A1:F5");

    // A text column keeps its texts as text, leading zeros and all.
    const QJsonObject lot = cell(sheets[1].toObject(), "A2");
    EXPECT_EQ(lot["type"].toString(), "s");
    EXPECT_EQ(lot["value"].toString(), "0042");
    // A title reaches the sheet as stored, with its variable.
    EXPECT_EQ(cell(sheets[3].toObject(), "A1")["value"].toString(), "#TITRE");
    EXPECT_EQ(cell(sheets[3].toObject(), "A2")["value"].toDouble(), 7);
    EXPECT_EQ(cell(sheets[3].toObject(), "A2")["format"].toString(), "#,###");
}

// A job that kept no table: a beep, no workbook, nothing opened.
TEST_F(ExcelExportTest, NoTableBeepsAndWritesNothing) {
    job.ExportExcel();
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(shell->opened.isEmpty());
    EXPECT_TRUE(QDir(tempFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Each export writes a new workbook over the older one; when the older one
// cannot go (here a folder of that name), the numbered names are taken in turn.
TEST_F(ExcelExportTest, OlderWorkbookReplacedOrNumberedNameTaken) {
    table("Produits", {{"Nom", 30, 0, 0, false}}, {{"Blé"}});
    job.ExportExcel();
    job.ExportExcel();
    const QString first = tempFolder() + "impression.xlsx";
    EXPECT_EQ(shell->opened, QStringList({first, first}));
    EXPECT_EQ(QDir(tempFolder()).entryList(QDir::Files), QStringList{"impression.xlsx"});

    job.SetOutputFileName("liste:mp");
    QDir().mkpath(tempFolder() + "liste_mp.xlsx");
    QDir().mkpath(tempFolder() + "liste_mp_1.xlsx");
    qvtest::TempEnv::writeFile(tempFolder() + "liste_mp_2.xlsx", "ancien");
    job.ExportExcel();
    EXPECT_EQ(shell->opened.last(), tempFolder() + "liste_mp_2.xlsx");
    ASSERT_EQ(readWorkbook(shell->opened.last()).size(), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// No program to open the workbook, or no folder to save it in: one error box,
// a log line naming the export, and the failure passed up to the preview.
TEST_F(ExcelExportTest, FailuresReachTheErrorChain) {
    table("Produits", {{"Nom", 30, 0, 0, false}}, {{"Blé"}});
    shell->openResult = false;
    EXPECT_THROW(job.ExportExcel(), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("impression.xlsx")) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()).contains("ClsKorvanePrint.ExportExcel"));
    EXPECT_TRUE(QFile::exists(tempFolder() + "impression.xlsx"));

    ui->boxes.clear();
    shell->opened.clear();
    shell->openResult = true;
    QDir(tempFolder()).removeRecursively();
    EXPECT_THROW(job.ExportExcel(), KorvaneFunctions::KvError);
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(shell->opened.isEmpty());
}

// A long list keeps only its last rows in memory, the others written out as it
// goes; its workbook is the one its rows, all held, would give: every row in
// order, the short and the extra-long ones too, and the table after it.
TEST_F(ExcelExportTest, LongTableWrittenOutExportsEveryRow) {
    PrintTable given;
    given.Name = QStringLiteral("Lignes");
    QList<QVariantList> rows;
    for (int r = 1; r <= 2600; ++r) {
        if (r == 1500) rows << QVariantList{QString::number(r)};  // short
        else if (r == 2001) rows << QVariantList{QString::number(r), "1 kg", "02/01/2026", "de trop"};
        else rows << QVariantList{QString::number(r), QString::number(r % 997) + " kg", QString("%1/03/2025").arg(1 + r % 28, 2, 10, QChar('0'))};
    }
    for (const QVariantList& row : rows) {
        QStringList texts;
        for (const QVariant& v : row) texts << v.toString();
        given.Rows << texts;
    }
    table("Lignes", {{"N°", 20, 0, 0, false}, {"Poids", 24, 8, 1, false}, {"Date", 15, 3, 0, false}}, rows);
    table("Suite", {{"Lot", 20, 0, 0, false}}, {{"0042"}});

    ASSERT_EQ(job.tables().size(), 2);
    const PrintTable& kept = job.tables()[0];
    EXPECT_EQ(kept.RowCount(), 2600);
    EXPECT_LE(kept.Rows.size(), 1000);
    given.Columns = kept.Columns;

    job.ExportExcel();
    const QString path = tempFolder() + "impression.xlsx";
    ASSERT_EQ(shell->opened, QStringList{path});
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    PrintTable suite;
    suite.Name = QStringLiteral("Suite");
    suite.Columns = job.tables()[1].Columns;
    suite.Rows = {{"0042"}};
    const QString expected = env.root() + "held.xlsx";
    WriteWorkbook({given, suite}, expected);
    const QJsonArray sheets = readWorkbook(path);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(cell(sheets[0].toObject(), "A2601")["value"].toString(), "2600");
    EXPECT_EQ(sheets, readWorkbook(expected));
}

// Rows are not counted in 16 bits: a list past 32 767 rows is exported whole.
TEST(ExcelWorkbook, LongTableExportedWhole) {
    if (!haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed for /usr/bin/python3";
    qvtest::TempEnv env;
    PrintTable t;
    t.Name = QStringLiteral("Mouvements");
    PrintColumn c;
    c.Title = QStringLiteral("Quantité");
    c.Width = 30;
    c.ExportFormat = 8;
    t.Columns << c;
    for (int r = 1; r <= 33000; ++r) t.Rows << QStringList{QString::number(r) + QStringLiteral(" kg")};
    const QString path = env.root() + "long.xlsx";
    WriteWorkbook({t}, path);
    const QJsonArray sheets = readWorkbook(path);
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    EXPECT_EQ(cell(sheet, "A33001")["value"].toDouble(), 33000);
    EXPECT_EQ(sheet["filter"].toString(), "A1:A33001");
}

}  // namespace
