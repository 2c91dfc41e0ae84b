// The formulation program's file read byte for byte: line ends, fixed
// columns, Windows-1252, the record types, and the quantities that stop the
// reading.
#include "AllixBytes.h"
#include "ErrorOf.h"
#include "base/KvError.h"
#include "data/IncomingFile.h"
#include "formulas/AllixFile.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

using Formulas::AllixFormule;
using Formulas::LireAllix;

namespace {
const auto rec = qvtest::AllixRec;
const auto comp = qvtest::AllixComp;
}  // namespace

// CR LF and CR alone end a line, LF alone does not; names are Windows-1252;
// records before the first header, and unknown types, are skipped; "11"
// keeps 16 characters; "." and "," both read as the decimal point.
TEST(AllixFileTest, ReadsTheRecordsOfEachFormula) {
    const QByteArray file = rec("VL18", "01", "  VL 18 ") + "\r\n" +                   //
                            rec("VL18", "03", "Vache laiti\xE8re") + "\r" +            // CR alone
                            rec("VL18", "11", "14/12/2026 10:42:17 v2") + "\r\n" +     //
                            rec("VL18", "15", comp("A12", "Bl\xE9 tendre", "12.5")) + "\r\n" +
                            rec("VL18", "99", "ignored") + "\r\n" +                     //
                            rec("VL18", "15", comp("A13", "Orge\nbrass\xE9", "87,5")) + "\r\n" +  // LF inside
                            rec("PC", "01", "PC") + "\r\n" +                            //
                            rec("PC", "15", comp("A12", "Bl\xE9 tendre", "0")) + "\r\n" +  // as in VL18
                            rec("PC", "15", comp("Z9", "Soja \x9C\x80", "100"));      // no final line end
    const QList<AllixFormule> f = LireAllix(file);
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].codeFormulation, "VL18");
    EXPECT_EQ(f[0].code, "VL 18");
    EXPECT_EQ(f[0].nom, QString::fromUtf8("Vache laitière"));
    EXPECT_EQ(f[0].dateHeure, "14/12/2026 10:42");
    ASSERT_EQ(f[0].composants.size(), 2);
    EXPECT_EQ(f[0].composants[0].code, "A12");
    EXPECT_EQ(f[0].composants[0].nom, QString::fromUtf8("Blé tendre"));
    EXPECT_EQ(f[0].composants[0].quantite, 12.5f);
    EXPECT_EQ(f[0].composants[1].nom, QString::fromUtf8("Orge\nbrassé"));
    EXPECT_EQ(f[0].composants[1].quantite, 87.5f);
    ASSERT_EQ(f[1].composants.size(), 2);
    EXPECT_EQ(f[1].composants[0].code, f[0].composants[0].code);
    EXPECT_EQ(f[1].composants[0].nom, f[0].composants[0].nom);
    EXPECT_EQ(f[1].composants[1].nom, QString::fromUtf8("Soja œ€"));  // the code page's, not Latin-1's
    EXPECT_EQ(f[1].composants[1].quantite, 100.0f);

}

// LF alone ends no line of this format: a file whose lines end so is refused
// whole, named, rather than read as one formula of no component.
TEST(AllixFileTest, LfLineEndsAreRefused) {
    try {
        LireAllix(rec("A", "01", "A") + "\n" + rec("A", "03", "nom") + "\n" + rec("A", "15", comp("A12", "Orge", "100")) + "\n",
                  "VL.txt");
        ADD_FAILURE() << "read";
    } catch (const KorvaneData::FileRefused& e) {
        EXPECT_EQ(e.description(), QString::fromUtf8("Le fichier « VL.txt » est refusé, ligne 1 : ses lignes finissent par LF, ce format les "
                                                     "finit par CR LF ou CR. Rien n'a été enregistré."));
    }
}

// A file is read a block at a time: a line end cut by a block's end (CR
// last, LF first of the next) is one line end, and a line longer than a
// block is read whole. A file's first line is looked at without being read.
TEST(AllixFileTest, ReadsAcrossTheReadingBlocks) {
    constexpr qsizetype Block = 64 * 1024;
    const QByteArray header = rec("A", "01", "A") + "\r\n";
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\r")})
        for (const qsizetype cr : {Block - 2, Block - 1, Block, Block + 1}) {
            SCOPED_TRACE(testing::Message() << "CR at " << cr << (end.size() == 2 ? " then LF" : " alone"));
            const QByteArray pad = rec("A", "99", QByteArray(cr - header.size() - rec("A", "99", "").size(), 'x'));
            const QByteArray file = header + pad + end + rec("A", "03", "nom") + end + rec("A", "15", comp("A12", "Orge", "100"));
            ASSERT_EQ(file.indexOf('\r', header.size()), cr);
            const QList<AllixFormule> f = LireAllix(file);
            ASSERT_EQ(f.size(), 1);
            EXPECT_EQ(f[0].nom, "nom");
            ASSERT_EQ(f[0].composants.size(), 1);
            EXPECT_EQ(f[0].composants[0].nom, "Orge");
        }
    const QByteArray name(3 * Block, 'n');
    QTemporaryFile disk;
    ASSERT_TRUE(disk.open());
    disk.write(header + rec("A", "03", name) + "\r\n" + rec("A", "15", comp("A12", "Orge", "100")) + "\r\n");
    QFile in;
    Formulas::Ouvrir(in, disk.fileName());
    EXPECT_TRUE(Formulas::EstFichierAllix(in));
    const QList<AllixFormule> f = LireAllix(in);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].code, "A");
    EXPECT_EQ(f[0].nom, QString::fromLatin1(name));
    EXPECT_EQ(f[0].composants.size(), 1);
}

// Only "|01|" at columns 16 to 19 of the first line makes a formula file.
TEST(AllixFileTest, RecognisesTheFileByItsFirstLine) {
    const struct {
        QByteArray bytes;
        bool file;
    } cases[] = {
        {rec("VL18", "01", "VL18") + "\r\n", true},
        {rec("VL18", "01", ""), true},
        {rec("VL18", "03", "nom") + "\r\n" + rec("VL18", "01", "VL18"), false},
        {" " + rec("VL18", "01", "VL18"), false},
        {"VL18|01|x", false},
        {"", false},
        {"\r\n" + rec("VL18", "01", "VL18"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(Formulas::EstFichierAllix(c.bytes), c.file) << c.bytes.toStdString();
}

// A quantity that is no percentage stops the whole reading, and the refusal
// names its line of the file.
TEST(AllixFileTest, AQuantityThatIsNoNumberStopsTheReading) {
    for (const char* qty : {"abc", "", "1.2.3", "12%", "&H10", "1e2", "-5", "101"}) {
        const QByteArray file = rec("A", "01", "A") + "\r\n" + rec("A", "03", "nom") + "\r\n" + rec("A", "15", comp("A12", "Orge", qty));
        try {
            LireAllix(file, "VL.txt");
            ADD_FAILURE() << "read " << qty;
        } catch (const KorvaneData::FileRefused& e) {
            EXPECT_EQ(e.line(), 3) << qty;
            EXPECT_TRUE(e.description().startsWith(QString::fromUtf8("Le fichier « VL.txt » est refusé, ligne 3 : champ « Quantité »")))
                << e.description().toStdString();
        }
    }
}

// The hidden sort key and the rounded total the checks compare with 100.
TEST(AllixFileTest, SortKeysAndRoundedTotals) {
    EXPECT_EQ(Formulas::CleTri(12.5), "012500");
    EXPECT_EQ(Formulas::CleTri(0), "000000");
    EXPECT_EQ(Formulas::CleTri(0.0125), "000012");  // 12.5 half to even
    EXPECT_EQ(Formulas::CleTri(100), "100000");
    EXPECT_EQ(Formulas::CleTri(999.9994), "999999");
    EXPECT_EQ(Formulas::CleTri(1234.5678), "234568");  // the last six digits
    EXPECT_EQ(Formulas::CleTri(-1.5), "0-1500");
    EXPECT_EQ(Formulas::TotalArrondi(99.9996f), 100.0);
    EXPECT_EQ(Formulas::TotalArrondi(99.9994f), 99.999);
    EXPECT_EQ(Formulas::TotalArrondi(12.3456f), 12.346);
}
