// Formulas written into a price workbook: the workbook read through its
// relations, each formula's lines before and after with its status, and the
// changes written into a copy that openpyxl reads back with its fills, its
// VBA project and the user's file untouched.
#include "ErrorOf.h"
#include "PriceWorkbookFixture.h"
#include "base/KvError.h"
#include "data/IncomingFile.h"
#include "formulas/FormulaImport.h"
#include "formulas/PriceImport.h"

#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>

using Formulas::AllixComposant;
using Formulas::AllixFormule;
using Formulas::ClasseurTarif;
using Formulas::ImportTarif;

namespace {

// The formula's name is its code behind "Nom ", which is how it shows up in the message about
// cells that can't be found. Component names stay empty, so a name such as "Orge" in a line can
// only have come from the workbook.
AllixFormule formula(const char* code, QList<std::pair<const char*, float>> comps) {
    AllixFormule f;
    f.code = QString::fromLatin1(code);
    f.nom = QStringLiteral("Nom ") + f.code;
    for (const auto& [c, q] : comps) f.composants << AllixComposant{QString::fromLatin1(c), QString(), q};
    return f;
}

// One line as before|after|raw material|matched code|row's code list|icon. An empty side leaves
// two bars together: "60||Colza|D8|D8|9" is a raw material at 60 that the formula no longer holds.
QString lineText(const Formulas::LigneTarif& l) {
    return QStringList{l.avant, l.apres, l.nommp, l.codeAllix, l.tag, QString::number(l.icone)}.join(QLatin1Char('|'));
}

// A package from its sheet's cells: texts inline, numbers as numbers.
QMap<QString, QByteArray> package(const QList<std::tuple<int, int, QVariant>>& cells, const QByteArray& sheetName = "détail") {
    // The map sorts the rows, but cells within a row keep the order of the list, so a test may put
    // column E before column C. Texts go into the XML unescaped and must hold no "&" or "<".
    QMap<int, QByteArray> rows;
    for (const auto& [r, c, v] : cells) {
        QByteArray ref;
        // Column letters count from 1 with no zero digit, hence the n - 1 in both places: 28 gives
        // 'B' (27 % 26 = 1), then n = 27 / 26 = 1 gives 'A', so "AB".
        for (int n = c; n > 0; n = (n - 1) / 26) ref.prepend(char('A' + (n - 1) % 26));
        ref += QByteArray::number(r);
        rows[r] += v.typeId() == QMetaType::QString
                       ? "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + v.toString().toUtf8() + "</t></is></c>"
                       : "<c r=\"" + ref + "\"><v>" + QByteArray::number(v.toDouble()) + "</v></c>";
    }
    QByteArray data;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) data += "<row r=\"" + QByteArray::number(it.key()) + "\">" + it.value() + "</row>";
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // The sheet can be reached only by following its name to r:id "rId7" and that relation to its
    // target. The part is called prix.xml, so a reader that assumed a usual name such as
    // sheet1.xml would find nothing.
    return {
        {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"" + sheetName + "\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId7\" Type=\"x/worksheet\" Target=\"worksheets/prix.xml\"/>"
                                       "</Relationships>"},
        {"xl/worksheets/prix.xml", "<worksheet " + ns + "><sheetData>" + data + "</sheetData></worksheet>"},
    };
}

class PriceImportTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each has its own folder, deleted at the end.
    // Workbooks of the same name and numbered copies from one test can't disturb another.
    QTemporaryDir dir;
};

// Before and after per line, the codes of a row's list falling on one line,
// bold marks on what changes, and the five statuses.
TEST_F(PriceImportTest, ReadsEachFormulaAgainstItsColumn) {
    ClasseurTarif wb;
    wb.Ouvrir(qvtest::MakePriceWorkbook(dir.path()));
    ImportTarif imp(wb);
    // The order matters: open the workbook, find the raw material rows, then read the formulas.
    // "Matière Première" stands in row 5 and "TOTAL" in row 10, so the rows between run from 6 to
    // 9.
    ASSERT_TRUE(imp.TrouverLignesMP());
    EXPECT_EQ(imp.PremiereLigneMP, 6);
    EXPECT_EQ(imp.DerniereLigneMP, 9);
    imp.Lire({formula("VL18", {{"A12", 12.3456f}, {"C7", 30}, {"N9", 57.6544f}}),  // 9
              formula("PC", {{"C7", 50}, {"A13", 30}, {"A12", 20}}),                // 2: A12 and A13 on one row
              formula("XX", {{"C7", 100}}),                                         // 8: no column
              formula("PC", {{"C7", 50}, {"ZZ", 50}}),                              // 8: ZZ in no row
              formula("PC", {{"C7", 49}, {"A12", 50}})});                           // 7
    ASSERT_EQ(imp.formules.size(), 5);
    const auto& vl = imp.formules[0];
    // VL18 is in column E, the fifth, counted from 1; the matching name comes from the cell below
    // the code, in row 4.
    EXPECT_EQ(vl.colonne, 5);
    EXPECT_EQ(vl.corresp, "Vache 18");
    QStringList lines;
    for (const auto& l : vl.lignes) lines << lineText(l);
    // The lines follow the sheet's rows. Orge goes from 10 to 12,3456, Son stays at 30 and gets
    // icon 10, Colza is removed, and Pois is added in a cell that was blank. Numbers are shown
    // with a decimal comma.
    EXPECT_EQ(lines, (QStringList{"10|12,3456|Orge|A12|A12;A13|9", "30|30|Son|C7|C7|10", "60||Colza|D8|D8|9", "|57,6544|Pois|N9|N9|9"}));
    // A changed line has its new value and its raw material in bold but not the old value; a
    // removed line has the old value in bold, as there is no new one.
    EXPECT_TRUE(vl.lignes[0].grasApres && vl.lignes[0].grasMP && !vl.lignes[0].grasAvant);
    EXPECT_TRUE(vl.lignes[2].grasAvant && !vl.lignes[2].grasApres);
    EXPECT_FALSE(vl.lignes[1].grasMP);

    // In the order of the formulas passed to Lire. The second is identical because A13 and A12
    // share the Orge row: 30 + 20 = 50, what the PC column already holds. The last adds up to 49 +
    // 50 = 99. Without a column, the column is 0 and the total is empty.
    const struct {
        int statut, colonne;
        const char *total, *tip;
    } want[] = {
        {9, 5, "100", "La formule peut être importée."},
        {2, 6, "100", "Les composants sont identique à la formule déjà présente en base."},
        {8, 0, "", "La formule n'a pas été trouvée dans le fichier Excel de tarification"},
        {8, 6, "100", "Il manque au moins un composant de la formule dans le fichier Excel de tarification"},
        {7, 6, "99", "Le total de la formule ne fait pas 100%."},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(imp.formules[i].statut, want[i].statut);
        EXPECT_EQ(imp.formules[i].colonne, want[i].colonne);
        EXPECT_EQ(imp.formules[i].total, QString::fromUtf8(want[i].total));
        EXPECT_EQ(imp.formules[i].infobulle, QString::fromUtf8(want[i].tip));
    }
    EXPECT_EQ(imp.formules[2].corresp, "?");
    EXPECT_EQ(imp.formules[2].lignes[0].icone, Formulas::StatutErreur);
    EXPECT_EQ(imp.formules[1].lignes[0].apres, "50");

    // The first formula can be imported and the last, at 99%, can't: one ticked formula with a
    // refusing status is enough to refuse the whole import.
    imp.formules[0].coche = imp.formules[4].coche = true;
    EXPECT_EQ(imp.Refus(), ImportTarif::StatutRefuse);
}

// New, removed and changed cells get their value and fill in a copy; the
// formatting, the formulas, the other sheet and the VBA project stay; the
// calculation chain goes and Excel recalculates on opening; the user's file
// is not touched. A second writing gives the same cells in a second copy.
TEST_F(PriceImportTest, WritesTheChangesIntoACopy) {
    if (!qvtest::HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed for /usr/bin/python3";
    const QString path = qvtest::MakePriceWorkbook(dir.path());
    // Taken before the workbook is opened, so the comparison after saving covers reading, changing
    // and saving together.
    const QByteArray original = qvtest::FileBytes(path);
    ClasseurTarif wb;
    wb.Ouvrir(path);
    ImportTarif imp(wb);
    ASSERT_TRUE(imp.TrouverLignesMP());
    // PC gives the Orge row its 50 through A13 alone and Son its 50, so nothing changes in column
    // F. The three writes counted below are E6, E8 and E9 of VL18; E7 stays at 30.
    imp.Lire({formula("VL18", {{"A12", 12.3456f}, {"C7", 30}, {"N9", 57.6544f}}), formula("PC", {{"C7", 50}, {"A13", 50}})});
    imp.formules[0].coche = imp.formules[1].coche = true;
    ASSERT_EQ(imp.Refus(), ImportTarif::Accepte);
    QStringList missing;
    EXPECT_EQ(imp.Ecrire([&](const QString& m) { missing << m; }), 3);
    EXPECT_TRUE(missing.isEmpty());
    const QString copy = Formulas::NomCopieClasseur(path);
    EXPECT_EQ(QFileInfo(copy).fileName(), "tarif (import).xlsm");
    wb.EnregistrerSous(copy);
    // The copy now exists, and saving over it must raise an error instead of replacing it.
    EXPECT_EQ(qvtest::ErrorOf([&] { wb.EnregistrerSous(copy); }), KorvaneFunctions::Err::FileAccess);
    EXPECT_EQ(qvtest::FileBytes(path), original);

    const QJsonObject back = qvtest::ReadBack(copy);
    const QJsonObject cells = back["cells"].toObject();
    auto cell = [&](const char* ref) { return cells[QLatin1String(ref)].toObject(); };
    // Values are written to three decimals: 12.3456 becomes 12.346 and, further down, 57.6544
    // becomes 57.654. The fill tells the kind of change: FFC000 for a changed value, FF0000 for a
    // removed one, 92D050 for a new one, each behind an opaque FF.
    EXPECT_EQ(cell("E6")["value"].toDouble(), 12.346);
    EXPECT_EQ(cell("E6")["fill"].toString(), "FFFFC000");
    // The number format and border were on the cell before. Giving it a fill must add to its
    // style, not replace it.
    EXPECT_EQ(cell("E6")["format"].toString(), "0.000");
    EXPECT_EQ(cell("E6")["border"].toString(), "thin");
    EXPECT_EQ(cell("E7")["value"].toDouble(), 30);
    EXPECT_TRUE(cell("E7")["fill"].isNull());
    EXPECT_TRUE(cell("E8")["value"].isNull());
    EXPECT_EQ(cell("E8")["fill"].toString(), "FFFF0000");
    EXPECT_EQ(cell("E9")["value"].toDouble(), 57.654);
    EXPECT_EQ(cell("E9")["fill"].toString(), "FF92D050");
    EXPECT_EQ(cell("E9")["format"].toString(), "0.000");
    EXPECT_EQ(cell("F6")["value"].toDouble(), 50);
    EXPECT_TRUE(cell("F6")["fill"].isNull());
    // openpyxl loads the formula text here, not the cached result, so this shows that the total is
    // still a formula after the cells it sums have changed.
    EXPECT_EQ(cell("E10")["value"].toString(), "=SUM(E6:E9)");
    EXPECT_EQ(cell("C5")["value"].toString(), QString::fromUtf8("Matière Première"));
    EXPECT_EQ(back["sheets"].toArray().toVariantList(), (QVariantList{"Notes", QString::fromUtf8("détail")}));
    EXPECT_EQ(back["vba"].toString().toLatin1(), qvtest::Sha1(qvtest::VbaBytes()));
    // The totals keep cached results from before the changes, so Excel has to be told to
    // recalculate everything on loading.
    EXPECT_TRUE(back["fullCalc"].toBool());
    // The part, its content type and its relation have to go together: an entry left behind would
    // point to a part that is no longer in the package.
    EXPECT_FALSE(back["names"].toArray().contains(QStringLiteral("xl/calcChain.xml")));
    EXPECT_FALSE(back["types"].toString().contains("calcChain"));
    EXPECT_FALSE(back["rels"].toString().contains("calcChain"));

    // The same open workbook, already changed, is written again, this time with an empty callback.
    // The count is still 3, and since the first copy is there, the next free name carries a 2.
    EXPECT_EQ(imp.Ecrire({}), 3);
    const QString second = Formulas::NomCopieClasseur(path);
    EXPECT_EQ(QFileInfo(second).fileName(), "tarif (import 2).xlsm");
    wb.EnregistrerSous(second);
    const QJsonObject again = qvtest::ReadBack(second)["cells"].toObject();
    // Whole cells are compared, with value, fill, format and border, so a second pass that altered
    // the style again would show.
    EXPECT_EQ(again["E6"].toObject(), cell("E6"));
    EXPECT_EQ(again["E8"].toObject(), cell("E8"));
    EXPECT_EQ(again["E9"].toObject(), cell("E9"));
}

// The markers: "Matière Première" within rows 1-20, "TOTAL" within 1-200.
// With "TOTAL" above, no row lies between them: lines found while reading
// cannot be written. A 0 gives a line; a percentage on a row without code
// gives a line without tag.
TEST_F(PriceImportTest, MarkersAndRawMaterialRows) {
    // One raw material, A1 Orge, at 100 in the VL18 column; a row of 0 leaves that marker out.
    const auto base = [](int marker, int total) {
        QList<std::tuple<int, int, QVariant>> c{{3, 5, "VL18"}, {4, 5, "Vache"}, {6, 2, "A1"}, {6, 3, "Orge"}, {6, 5, 100.0}};
        if (marker) c.append({marker, 3, QString::fromUtf8("Matière Première")});
        if (total) c.append({total, 3, "TOTAL"});
        return c;
    };
    // The limits from both sides: a marker in row 20 with a total in row 200 is found, while a
    // marker in row 21 or a total in row 201 is not. A missing marker fails as well.
    const struct {
        int marker, total;
        bool found;
    } cases[] = {{5, 7, true}, {21, 30, false}, {5, 0, false}, {5, 201, false}, {0, 7, false}, {20, 200, true}};
    for (const auto& c : cases) {
        ClasseurTarif wb;
        wb.OuvrirParties(package(base(c.marker, c.total)));
        ImportTarif imp(wb);
        EXPECT_EQ(imp.TrouverLignesMP(), c.found) << c.marker << " " << c.total;
    }
    EXPECT_EQ(Formulas::MessageMarqueurs(),
              QString::fromUtf8("Impossible de localiser la liste des MP (colonne 3, entre \"Matière Première\" et \"TOTAL\""));

    ClasseurTarif above;
    // The marker is in row 7 and the total in row 5, yet both are found. Orge in row 6 is still
    // matched by its code, but its old value reads as empty although E6 holds 100, and both lines
    // are then reported instead of written.
    above.OuvrirParties(package(base(7, 5)));
    ImportTarif imp(above);
    ASSERT_TRUE(imp.TrouverLignesMP());
    imp.Lire({formula("VL18", {{"A1", 90}, {"B2", 10}})});
    ASSERT_EQ(imp.formules[0].lignes.size(), 2);
    EXPECT_EQ(lineText(imp.formules[0].lignes[0]), "|90|Orge|A1|A1|9");
    imp.formules[0].coche = true;
    QStringList missing;
    EXPECT_EQ(imp.Ecrire([&](const QString& m) { missing << m; }), 0);
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[0], QString::fromUtf8("Formule Nom VL18\r\nMP Orge\r\n\r\nImpossible trouver la cellule Excel à modifier."));

    // The raw material rows are now 6 to 8. Row 7 has a 0 with neither code nor name, and row 8
    // has a 4 and a name but no code. A1 matches at 100, yet the formula ends in error with these
    // two rows present.
    auto cells = base(5, 9);
    cells << std::tuple{7, 5, QVariant(0.0)} << std::tuple{8, 5, QVariant(4.0)} << std::tuple{8, 3, QVariant("Sel")};
    ClasseurTarif zero;
    zero.OuvrirParties(package(cells));
    ImportTarif withZero(zero);
    ASSERT_TRUE(withZero.TrouverLignesMP());
    withZero.Lire({formula("VL18", {{"A1", 100}})});
    QStringList lines;
    for (const auto& l : withZero.formules[0].lignes) lines << lineText(l);
    EXPECT_EQ(lines, (QStringList{"100|100|Orge|A1|A1|10", "0|||||9", "4||Sel|||9"}));
    EXPECT_EQ(withZero.formules[0].statut, Formulas::StatutErreur);
}

// Values as the workbook holds them; the sheet named in any case through its
// relation; a part outside the package and a missing sheet refused.
TEST_F(PriceImportTest, ReadsCellValues) {
    // The capital É makes the name match depend on more than ASCII case. The sheet's target starts
    // with "/" and counts from the package root, whereas "sst.xml" is relative to the workbook's
    // folder, xl/.
    auto parts = package({{1, 1, "x"}}, "DÉTAIL");
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships><Relationship Id=\"rId7\" Type=\"x/worksheet\" Target=\"/xl/worksheets/prix.xml\"/>"
        "<Relationship Id=\"rId8\" Type=\"http://x/sharedStrings\" Target=\"sst.xml\"/></Relationships>";
    // The second string is split into formatted runs that must be joined, keeping the space at the
    // end of "Blé ". Its phonetic text (rPh) is not part of the value.
    parts["xl/sst.xml"] = "<sst><si><t>Orge</t></si><si><r><t xml:space=\"preserve\">Blé </t></r><r><t>dur</t></r>"
                          "<rPh><t>ignored</t></rPh></si></sst>";
    // A cell or row without a reference takes the place after the one before: the cell after A2 is
    // B2, and the row after row 2 is row 3. I2 has a style but no value, and J2 points to string
    // 99 where there are only two; both read as empty text.
    parts["xl/worksheets/prix.xml"] =
        "<worksheet><sheetData><row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c t=\"s\"><v>0</v></c><c r=\"C2\"><v>12.5</v></c>"
        "<c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" t=\"str\"><f>A2&amp;\"\"</f><v>cuit</v></c><c r=\"F2\"><f>1/3</f><v>0.33333333333333331</v></c>"
        "<c r=\"G2\" t=\"e\"><v>#N/A</v></c><c r=\"H2\" t=\"inlineStr\"><is><t>en ligne</t></is></c><c r=\"I2\" s=\"3\"/>"
        "<c r=\"J2\" t=\"s\"><v>99</v></c></row><row><c><v>7</v></c></row></sheetData></worksheet>";
    ClasseurTarif wb;
    wb.OuvrirParties(parts);
    // Texts come out as a French user sees them, with "Vrai" for a true boolean and a decimal
    // comma. The third is cut to 15 significant digits. The value itself stays a double, as
    // checked below.
    const QStringList want{QString::fromUtf8("Blé dur"), "Orge", "12,5", "Vrai", "cuit", "0,333333333333333", "#N/A", "en ligne", "", ""};
    for (int c = 1; c <= want.size(); ++c) EXPECT_EQ(wb.Texte(2, c), want[c - 1]) << c;
    EXPECT_EQ(wb.Valeur(2, 3).typeId(), QMetaType::Double);
    EXPECT_FALSE(wb.Valeur(2, 9).isValid());
    EXPECT_EQ(wb.Texte(3, 1), "7");

    auto outside = package({{1, 1, "x"}});
    // Seen from xl/, the first ".." reaches the package root and the second leaves it.
    outside["xl/_rels/workbook.xml.rels"] =
        "<Relationships><Relationship Id=\"rId7\" Type=\"x/worksheet\" Target=\"../../etc/prix.xml\"/></Relationships>";
    EXPECT_EQ(qvtest::ErrorOf([&] { ClasseurTarif().OuvrirParties(outside); }), KorvaneFunctions::Err::FileAccess);
    EXPECT_EQ(qvtest::ErrorOf([&] { ClasseurTarif().OuvrirParties(package({{1, 1, "x"}}, "Feuil1")); }), KorvaneFunctions::Err::OutOfRange);
    EXPECT_EQ(qvtest::ErrorOf([&] { ClasseurTarif().Ouvrir(dir.path() + "/absent.xlsx"); }), KorvaneFunctions::Err::FileNotFound);
    const QString text = dir.path() + "/texte.xlsx";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pas un classeur");
    f.close();
    // A file the user chose that is no workbook is information about it, not a program fault.
    try {
        ClasseurTarif().Ouvrir(text);
        ADD_FAILURE() << "opened";
    } catch (const KorvaneData::FileRefused& e) {
        // The exception carries the file's bare name, without its folder.
        EXPECT_EQ(e.file(), "texte.xlsx");
    }
}

// The written copy opens in LibreOffice too, where it is installed.
TEST_F(PriceImportTest, CopyOpensInLibreOffice) {
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    ClasseurTarif wb;
    wb.Ouvrir(qvtest::MakePriceWorkbook(dir.path()));
    ImportTarif imp(wb);
    ASSERT_TRUE(imp.TrouverLignesMP());
    imp.Lire({formula("VL18", {{"A12", 12.3456f}, {"C7", 30}, {"N9", 57.6544f}})});
    imp.formules[0].coche = true;
    imp.Ecrire({});
    const QString copy = dir.path() + "/copie.xlsm";
    wb.EnregistrerSous(copy);
    QProcess p;
    // A profile of its own in the test folder keeps the run apart from the user's LibreOffice
    // settings and from an instance already open. The converted file is what proves that the copy
    // was read; the exit code isn't looked at.
    p.start(office, {"--headless", "-env:UserInstallation=file://" + dir.path() + "/lo", "--convert-to", "csv", "--outdir",
                     dir.path() + "/csv", copy});
    ASSERT_TRUE(p.waitForFinished(180000));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/csv/copie.csv")) << p.readAllStandardError().toStdString();
}

// Excel 97-2003 files are told by their name or their signature.
TEST_F(PriceImportTest, TellsBinaryWorkbooks) {
    const QString disguised = dir.path() + "/ancien.xlsx";
    QFile f(disguised);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes start with D0CF11E0A1B11AE1, the signature of the compound files that Excel
    // 97-2003 writes, so the content gives the file away despite its .xlsx name.
    f.write(qvtest::VbaBytes());
    f.close();
    // No file of this name is created here: the extension alone decides, in capitals too.
    EXPECT_TRUE(ClasseurTarif::EstClasseurBinaire(dir.path() + "/tarif.XLS"));
    EXPECT_TRUE(ClasseurTarif::EstClasseurBinaire(disguised));
    EXPECT_FALSE(ClasseurTarif::EstClasseurBinaire(qvtest::MakePriceWorkbook(dir.path())));
}

}  // namespace
