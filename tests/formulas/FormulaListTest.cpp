// The formula list's query on every engine: its exact shape and bound values,
// its description, the raw-material filter on the current composition only,
// and the list print read back from its PDF.
#include "DbFixture.h"
#include "FakePrinters.h"
#include "FakeShell.h"
#include "QtPrinters.h"
#include "ScopedState.h"
#include "data/SqlRunner.h"
#include "formulas/FormulaList.h"
#include "print/FrmKorvanePrint.h"
#include "print/Printers.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using Formulas::FiltresFormules;

namespace {

class FormulaListTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        for (auto [id, name] : {std::pair{2, "Orge"}, {3, "Soja"}, {4, "Maïs"}, {5, "Luzerne"}})
            insertRow("mp", {{"idmp", id}, {"nommp", QString::fromUtf8(name)}, {"afficher", "1"}});
        insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}, {"defautcdc", "0"}});
        insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "STNO"}, {"defautcdc", "1"}});
        insertRow("fab_famille", {{"idfabfamille", 3}, {"nomfamille", "Granulés"}});
        insertRow("complement", {{"idcomplement", 2}, {"titrecomplement", "Complet"}});
        // Vache 18: its older composition had Maïs, its current one Orge and Luzerne.
        formule(1, "Vache 18", "1", 2, 3);
        compo(1, 1, {{4, 100}});
        compo(2, 1, {{2, 60}, {5, 40}});
        // L'orge d'hiver: inactive, Orge only.
        formule(2, "L'orge d'hiver", "0", 1, QVariant());
        compo(3, 2, {{2, 100}});
        // Maïs 20%: Maïs in its current composition.
        formule(3, "Maïs 20%", "1", 1, QVariant());
        compo(4, 3, {{4, 20}, {3, 80}});
        insertRow("formule_cdc", {{"idformule", 1}, {"idcdc", 1}});
        insertRow("formule_depot", {{"idformule", 1}, {"iddepot", 11}});
        insertRow("formule_depot", {{"idformule", 3}, {"iddepot", 11}});
    }
    void formule(int id, const QString& name, const char* afficher, int idcomplement, const QVariant& famille) {
        insertRow("formule", {{"idformule", id}, {"nomformule", name}, {"afficher", afficher}, {"idcomplement", idcomplement},
                              {"idmodeemploi", 1}, {"idfabfamille", famille}, {"codefacture", QString("F%1").arg(id)}});
    }
    void compo(int id, int idformule, const QList<std::pair<int, double>>& lines) {
        insertRow("formule_compo", {{"idformulecompo", id}, {"idformule", idformule}, {"dateheureformule", "202612010800"}});
        for (auto [idmp, pct] : lines) insertRow("formule_mp", {{"idformulecompo", id}, {"idmp", idmp}, {"pourcentmp", pct}});
    }
    static QStringList names(const Formulas::RequeteListe& q) {
        QStringList out;
        for (const auto& row : Formulas::ListerFormules(q)) out << row.nomformule;
        return out;
    }
    QString like() const {
        return kind() == qvtest::DbKind::PostgreSQL ? QStringLiteral("kv_fold(nomformule) COLLATE \"C\" LIKE kv_fold(?)")
                                                    : QStringLiteral("nomformule LIKE ?");
    }
};

// No filter but the active ones: one condition, the description "actives".
TEST_P(FormulaListTest, DefaultAndEveryFilterShapes) {
    Formulas::RequeteListe q = Formulas::ConstruireRequete({});
    EXPECT_EQ(q.sql, "SELECT * FROM formule WHERE 1=1 AND afficher = '1' ORDER BY nomformule");
    EXPECT_TRUE(q.params.isEmpty());
    EXPECT_EQ(q.desc, "actives");
    EXPECT_EQ(names(q), QStringList({"Maïs 20%", "Vache 18"}));

    FiltresFormules f;
    f.nom = "ac";
    f.inactives = true;
    f.idcomplement = "2", f.desccomplement = "Complet";
    f.idmodeemploi = "1", f.descmodeemploi = "Par défaut";
    f.idcdc = "1", f.desccdc = "Bio";
    f.iddepot = "11", f.descdepot = "Dépôt principal";
    f.idfabfamille = "3", f.descfabfamille = "Granulés";
    f.idmp = "5", f.descmp = "Luzerne";
    q = Formulas::ConstruireRequete(f);
    EXPECT_EQ(q.sql, "SELECT * FROM formule WHERE 1=1 AND " + like() +
                         " AND idcomplement = ? AND idmodeemploi = ?"
                         " AND idformule IN (SELECT idformule FROM formule_cdc WHERE idcdc = ?)"
                         " AND idformule IN (SELECT idformule FROM formule_depot WHERE iddepot = ?)"
                         " AND idfabfamille = ? AND idformule IN (1) ORDER BY nomformule");
    EXPECT_EQ(q.params, QVariantList({"%ac%", 2, 1, 1, 11, 3}));
    EXPECT_EQ(q.desc, "actives et inactives, nom contient ac, complément = Complet, mode d'emploi = Par défaut, CDC = Bio, "
                      "dépôt = Dépôt principal, fam. fab = Granulés, contient = Luzerne");
    EXPECT_EQ(names(q), QStringList({"Vache 18"}));
}

// The name filter is a substring, as the database compares text; a quote is
// only a character, "%" and "_" typed stay wildcards.
TEST_P(FormulaListTest, NameFilter) {
    const struct {
        const char* typed;
        QStringList listed;
    } cases[] = {
        {"vache", {"Vache 18"}},
        {"l'orge", {"L'orge d'hiver"}},
        {"MAIS", {"Maïs 20%"}},
        {"V_che", {"Vache 18"}},
        {"a%1", {"Vache 18"}},
        {"s 2", {"Maïs 20%"}},
        {"porc", {}},
    };
    for (const auto& c : cases) {
        FiltresFormules f;
        f.nom = QString::fromUtf8(c.typed);
        f.inactives = true;
        EXPECT_EQ(names(Formulas::ConstruireRequete(f)), c.listed) << c.typed;
    }
}

// Only the current composition counts: Vache 18 had Maïs once, no longer.
// A raw material in no current composition lists nothing.
TEST_P(FormulaListTest, RawMaterialOnTheCurrentVersionOnly) {
    EXPECT_EQ(Formulas::FormulesContenantMP(4), "3");
    FiltresFormules f;
    f.inactives = true;
    f.idmp = "4";
    EXPECT_EQ(names(Formulas::ConstruireRequete(f)), QStringList({"Maïs 20%"}));
    f.idmp = "2";
    EXPECT_EQ(names(Formulas::ConstruireRequete(f)), QStringList({"L'orge d'hiver", "Vache 18"}));
    f.idmp = "1";
    const Formulas::RequeteListe q = Formulas::ConstruireRequete(f);
    EXPECT_EQ(q.sql, "SELECT * FROM formule WHERE 1=1 AND 1=0 ORDER BY nomformule");
    EXPECT_TRUE(names(q).isEmpty());
    // A default cahier des charges is never linked: choosing it lists nothing.
    f.idmp = "0";
    f.idcdc = "2";
    EXPECT_TRUE(names(Formulas::ConstruireRequete(f)).isEmpty());
}

bool havePoppler() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// The list print, previewed and opened as PDF from the preview: the title,
// one row per formula in the query's order with its codes and depots. An
// empty query only beeps.
TEST_P(FormulaListTest, ListPrintReadBack) {
    if (!havePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    const QString run = env.root() + "run";
    QDir().mkpath(run);
    qvtest::ScopedEnv runtime{"XDG_RUNTIME_DIR", QFile::encodeName(run)};
    qvtest::ScopedFakePrinters printers;
    printers->names << Print::PdfPrinterName;
    qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};

    FiltresFormules f;
    f.inactives = true;
    const Formulas::RequeteListe q = Formulas::ConstruireRequete(f);
    ui->dialogs.push_back([](QDialog& d) { static_cast<FrmKorvanePrint&>(d).button("PDFOpen")->trigger(); });
    Formulas::ImprimerListeFormules({"A", "Liste des formules [actives et inactives]", q.sql, q.params, {}, false});
    ASSERT_EQ(shell->opened.size(), 1);
    QProcess p;
    p.start("pdftotext", {"-layout", shell->opened[0], "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Liste des formules [actives et inactives]")) << text.toStdString();
    const qsizetype mais = text.indexOf("Maïs 20%"), orge = text.indexOf("L'orge d'hiver"), vache = text.indexOf("Vache 18");
    EXPECT_TRUE(orge >= 0 && mais > orge && vache > mais) << text.toStdString();
    const QString vacheLine = text.mid(vache, text.indexOf('\n', vache) - vache);
    EXPECT_TRUE(vacheLine.contains("F1")) << vacheLine.toStdString();
    EXPECT_TRUE(vacheLine.contains("Dépôt principal")) << vacheLine.toStdString();

    const int beeps = ui->beeps;
    f.nom = "porc";
    const Formulas::RequeteListe none = Formulas::ConstruireRequete(f);
    Formulas::ImprimerListeFormules({"A", "Vide", none.sql, none.params, {}, false});
    EXPECT_EQ(ui->beeps, beeps + 1);
    EXPECT_EQ(shell->opened.size(), 1);
    EXPECT_TRUE(ui->dialogs.empty());
}

}  // namespace

QV_DB_TEST_SUITE(FormulaListTest);
