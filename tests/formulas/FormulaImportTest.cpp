// The formulation program's formulas set beside the database on every
// engine: raw materials matched by code or code list (wildcards literal), the
// statuses of the check, and the import of the ticked formulas as new dated
// compositions.
#include "DbFixture.h"
#include "base/Conflict.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "formulas/FormulaImport.h"

#include <QRegularExpression>

using Formulas::AllixComposant;
using Formulas::AllixFormule;
using Formulas::ImportFormules;
using KorvaneData::GetCount;

namespace {

class FormulaImportTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        const struct {
            int id;
            const char *name, *codes;
        } mps[] = {
            {2, "Orge", "A12;A13;A14"}, {3, "Soja", "A13"},   {4, "Maïs", "B1; B2"},
            {5, "Blé", "X_1;Y%2"},      {6, "Son", "C7"},     {7, "Colza", "K\\9"},
        };
        for (const auto& m : mps)
            insertRow("mp", {{"idmp", m.id}, {"nommp", QString::fromUtf8(m.name)}, {"afficher", "1"}, {"codeformule", m.codes}});
        // Formula 1: current composition Orge 60, Soja 40 (an older one differs).
        insertRow("formule", {{"idformule", 1}, {"nomformule", "Vache 18"}, {"codeformulation", "VL18"}});
        insertRow("formule_compo", {{"idformulecompo", 1}, {"idformule", 1}, {"dateheureformule", "202601010800"}});
        insertRow("formule_mp", {{"idformulecompo", 1}, {"idmp", 6}, {"pourcentmp", 100}});
        insertRow("formule_compo", {{"idformulecompo", 2}, {"idformule", 1}, {"dateheureformule", "202512010800"}});
        insertRow("formule_mp", {{"idformulecompo", 2}, {"idmp", 2}, {"pourcentmp", 60}});
        insertRow("formule_mp", {{"idformulecompo", 2}, {"idmp", 3}, {"pourcentmp", 40}});
        insertRow("formule", {{"idformule", 2}, {"nomformule", "Porc"}, {"codeformulation", "PC"}});
    }

    static AllixFormule formula(const char* code, QList<std::pair<const char*, float>> comps) {
        AllixFormule f;
        f.codeFormulation = QString::fromLatin1(code);
        f.code = f.codeFormulation + QStringLiteral(" x");
        f.nom = QStringLiteral("Nom ") + f.codeFormulation;
        f.dateHeure = QStringLiteral("14/12/2026 10:42");
        for (const auto& [c, q] : comps) f.composants << AllixComposant{QString::fromLatin1(c), QStringLiteral("n ") + c, q};
        return f;
    }
};

// Exact first, then first, middle or last element of a ";" list; a blank
// beside ";" keeps an element from matching; "%", "_" and "\" are literal.
TEST_P(FormulaImportTest, MatchesRawMaterialCodes) {
    const struct {
        const char* code;
        qint32 idmp;
    } cases[] = {
        {"A12", 2}, {"A14", 2}, {"A13", 3}, {"a12", 2}, {"A1", 0},   {"B2", 0},  {"B1", 4},
        {"X_1", 5}, {"Y%2", 5}, {"_12", 0}, {"%", 0},   {"X%", 0},   {"K\\9", 7}, {"K9", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ImportFormules::MatchMP(QString::fromLatin1(c.code)), c.idmp) << c.code;
}

// A file of many formulas over the same raw materials matches each code and
// names each raw material once, and finds the formulas by code, their names
// and current compositions together: twenty formulas cost what one does (a
// file of the mill's 2,000 formulas sent 68,000 statements). Codes written
// otherwise than stored ("a12", or one element of a ";" list) still match.
TEST_P(FormulaImportTest, EachCodeIsMatchedOncePerFile) {
    const auto sent = [](const QList<AllixFormule>& file) {
        const qint64 before = KorvaneData::StatementCount;
        ImportFormules imp;
        imp.Ajouter(file);
        return KorvaneData::StatementCount - before;
    };
    const QList<std::pair<const char*, float>> comps = {{"A12", 50}, {"A13", 30}, {"C7", 10}, {"a12", 10}};
    const qint64 one = sent({formula("VL18", comps)});
    QList<AllixFormule> many;
    for (int i = 0; i < 20; ++i) many << formula(i % 2 ? "PC" : "VL18", comps);
    EXPECT_EQ(sent(many), one);
    ImportFormules imp;
    imp.Ajouter(many);
    for (int i = 0; i < imp.formules.size(); ++i) {
        const auto& f = imp.formules[i];
        ASSERT_EQ(f.lignes.size(), 3);
        EXPECT_EQ(f.lignes[0].nommp, "Orge");
        EXPECT_EQ(f.lignes[0].pourcent, "60");
        EXPECT_EQ(f.lignes[2].nommp, "Son");
        // Each formula named and checked against its own current composition.
        EXPECT_EQ(f.corresp, i % 2 ? "Porc" : "Vache 18");
        EXPECT_EQ(f.statut, Formulas::StatutOK);
    }
    // Each formula's latest composition comes with its code, and that
    // composition's lines in order from an index alone, not from a look-up of
    // each line's row (SQLite's plans of the statements sent).
    if (kind() == qvtest::DbKind::SQLite) {
        const QStringList sent = qvtest::StatementsLogged([&] { ImportFormules().Ajouter(many); });
        const QStringList codes = sent.filter("FROM formule WHERE"), lines = sent.filter("FROM formule_mp");
        ASSERT_EQ(codes.size(), 1);
        ASSERT_EQ(lines.size(), 1);
        const QString plan = qvtest::SqlitePlan(codes[0]) + qvtest::SqlitePlan(lines[0]);
        EXPECT_TRUE(plan.contains(QRegularExpression("SEARCH c USING COVERING INDEX \\w+ \\(idformule=\\?\\)"))) << qPrintable(plan);
        EXPECT_TRUE(plan.contains(QRegularExpression("SEARCH formule_mp USING COVERING INDEX \\w+ \\(idformulecompo=\\?\\)"))) << qPrintable(plan);
    }
    // A formula as its current composition is found identical, read with the others.
    imp.formules.clear();
    imp.Ajouter({formula("PC", comps), formula("VL18", {{"A12", 60}, {"A13", 40}}), formula("VL18", {{"C7", 100}})});
    EXPECT_EQ(imp.formules[0].statut, Formulas::StatutOK);
    EXPECT_EQ(imp.formules[1].statut, Formulas::StatutIdentique);
    EXPECT_EQ(imp.formules[2].statut, Formulas::StatutOK);
}

// The five statuses; the total rounded to 3 decimals decides 10 against 7.
TEST_P(FormulaImportTest, ChecksEachFormula) {
    ImportFormules imp;
    imp.Ajouter({formula("NONE", {{"A12", 100}}),                 // 8: no such formula
                 formula("VL18", {{"A12", 60}, {"ZZ", 40}}),      // 8: a component unmatched
                 formula("VL18", {{"A12", 60}, {"A13", 40}}),     // 2: as the current composition
                 formula("VL18", {{"A12", 59}, {"A13", 40}}),     // 7: 99
                 formula("PC", {{"C7", 50}, {"A13", 50}}),        // 10
                 formula("PC", {{"C7", 50}, {"A13", 49.9996f}}),  // 100 once rounded
                 formula("PC", {{"C7", 50}, {"A13", 49.9994f}})});
    const struct {
        int statut;
        const char *total, *tip;
    } want[] = {
        {8, "", "La formule n'a pas été trouvée dans le logiciel de traçabilité"},
        {8, "100", "Il manque au moins un composant de la formule dans le logiciel de traçabilité"},
        {2, "100", "Les composants sont identique à la formule déjà présente en base."},
        {7, "99", "Le total de la formule ne fait pas 100%."},
        {10, "100", "La formule peut être importée."},
        {10, "100", "La formule peut être importée."},
        {7, "99,999", "Le total de la formule ne fait pas 100%."},
    };
    ASSERT_EQ(imp.formules.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(imp.formules[i].statut, want[i].statut);
        EXPECT_EQ(imp.formules[i].total, QString::fromUtf8(want[i].total));
        EXPECT_EQ(imp.formules[i].infobulle, QString::fromUtf8(want[i].tip));
    }
    EXPECT_EQ(imp.formules[0].corresp, "?");
    EXPECT_EQ(imp.formules[2].corresp, "Vache 18");
    for (const auto& l : imp.formules[2].lignes) EXPECT_EQ(l.icone, Formulas::LigneIdentique);
    EXPECT_EQ(imp.formules[1].lignes[1].nommp, "?");
    EXPECT_EQ(imp.formules[1].lignes[1].icone, Formulas::StatutErreur);
}

// Identical needs every stored raw material met; no lines and no composition is identical.
TEST_P(FormulaImportTest, IdenticalMeansTheWholeComposition) {
    ImportFormules imp;
    imp.Ajouter({formula("VL18", {{"A12", 100}}), formula("PC", {})});
    EXPECT_EQ(imp.formules[0].statut, Formulas::StatutOK);  // Soja left out
    EXPECT_EQ(imp.formules[1].statut, Formulas::StatutIdentique);
}

// Percentages with decimals, as an import stores them, read back on every
// engine as the file's values: the same ones are identical, a last figure
// apart is not.
TEST_P(FormulaImportTest, StoredDecimalsAreReadAsTheFilesValues) {
    insertRow("formule_compo", {{"idformulecompo", 3}, {"idformule", 2}, {"dateheureformule", "202601020800"}});
    const struct {
        int idmp;
        const char* pourcent;
    } stored[] = {{6, "33.33333"}, {3, "0.000001"}, {4, "12.5"}, {5, "54.16667"}, {2, "0.1"}};
    for (const auto& l : stored) insertRow("formule_mp", {{"idformulecompo", 3}, {"idmp", l.idmp}, {"pourcentmp", QString::fromLatin1(l.pourcent)}});
    ImportFormules imp;
    imp.Ajouter({formula("PC", {{"C7", 33.33333f}, {"A13", 0.000001f}, {"B1", 12.5f}, {"X_1", 54.16667f}, {"A12", 0.1f}}),
                 formula("PC", {{"C7", 33.33334f}, {"A13", 0.000001f}, {"B1", 12.5f}, {"X_1", 54.16666f}, {"A12", 0.1f}}),
                 formula("PC", {{"C7", 33.33333f}, {"A13", 0.000002f}, {"B1", 12.5f}, {"X_1", 54.16667f}, {"A12", 0.1f}})});
    ASSERT_EQ(imp.formules.size(), 3);
    EXPECT_EQ(imp.formules[0].statut, Formulas::StatutIdentique);
    EXPECT_NE(imp.formules[1].statut, Formulas::StatutIdentique);
    EXPECT_NE(imp.formules[2].statut, Formulas::StatutIdentique);
}

// Two components on one raw material make one line; unmatched ones never merge.
TEST_P(FormulaImportTest, MergesComponentsOfOneRawMaterial) {
    ImportFormules imp;
    imp.Ajouter({formula("PC", {{"A12", 30}, {"Q1", 10}, {"A14", 20.5f}, {"Q1", 39.5f}})});
    const auto& lines = imp.formules[0].lignes;
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].pourcent, "50,5");
    EXPECT_EQ(lines[0].mpAllix, "n A12 ; n A14");
    EXPECT_EQ(lines[0].cle(), "050500");
    EXPECT_EQ(lines[1].nommp, "?");
    EXPECT_EQ(lines[2].nommp, "?");
}

// Only statuses 7 and 10 go in; each ticked formula gets a composition
// dated now with its lines in list order; a refusal writes nothing.
// A formula of no component (its component lines lost, or never written) is
// never importable, and never imported even when ticked.
TEST_P(FormulaImportTest, AFormulaOfNoComponentIsNeverImported) {
    ImportFormules imp;
    imp.Ajouter({formula("VL18", {}), formula("PC", {{"C7", 100}})});
    EXPECT_EQ(imp.formules[0].statut, Formulas::StatutErreur);
    EXPECT_EQ(imp.formules[0].infobulle, QString::fromUtf8("La formule n'a aucun composant dans le fichier"));
    imp.formules[0].coche = true;
    EXPECT_EQ(imp.Refus(), ImportFormules::StatutRefuse);
    imp.formules[0].statut = Formulas::StatutTotal;  // whatever the list shows
    imp.formules[1].coche = true;
    const qint64 before = GetCount("SELECT COUNT(*) FROM formule_compo");
    EXPECT_THROW(imp.Importer(QDateTime(QDate(2026, 12, 14), QTime(10, 42))), KorvaneFunctions::Refusal);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_compo"), before);
}

TEST_P(FormulaImportTest, ImportsTheTickedFormulas) {
    ImportFormules imp;
    imp.Ajouter({formula("VL18", {{"A12", 60}, {"A13", 40}}), formula("VL18", {{"A13", 39}, {"C7", 60}}),
                 formula("PC", {{"C7", 25}, {"A12", 75}})});
    EXPECT_EQ(imp.Refus(), ImportFormules::AucuneCochee);
    imp.formules[0].coche = true;
    EXPECT_EQ(imp.Refus(), ImportFormules::StatutRefuse);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_compo"), 2);

    imp.formules[0].coche = false;
    imp.formules[1].coche = imp.formules[2].coche = true;
    imp.formules[2].lignes.move(1, 0);  // moved up by the user
    ASSERT_EQ(imp.Refus(), ImportFormules::Accepte);
    QList<double> progress;
    const QList<qint32> ids = imp.Importer(QDateTime(QDate(2026, 12, 14), QTime(10, 42, 17)), [&](double p) { progress << p; });
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(progress, (QList<double>{50, 100}));
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT dateheureformule FROM formule_compo WHERE idformulecompo = ?", "", {ids[0]}),
              "202612141042");
    EXPECT_EQ(KorvaneData::GetFormuleCompoID(1), ids[0]);
    EXPECT_EQ(KorvaneData::GetFormuleCompoID(2), ids[1]);
    auto lines = [](qint32 id) {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idmp, pourcentmp FROM formule_mp WHERE idformulecompo = ? ORDER BY idformulemp", {id});
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Field("idmp").toString() + "=" + QString::number(rs.Field("pourcentmp").toDouble());
        KorvaneData::CloseRs(rs);
        return out;
    };
    EXPECT_EQ(lines(ids[0]), (QStringList{"3=39", "6=60"}));
    EXPECT_EQ(lines(ids[1]), (QStringList{"2=75", "6=25"}));
}

// A raw material deleted by another workstation after the file was checked:
// the import is refused whole, naming what happened, and writes nothing.
TEST_P(FormulaImportTest, RawMaterialDeletedSinceTheCheckImportsNothing) {
    ImportFormules imp;
    imp.Ajouter({formula("VL18", {{"A13", 39}, {"C7", 60}}), formula("PC", {{"C7", 25}, {"A12", 75}})});
    imp.formules[0].coche = imp.formules[1].coche = true;
    ASSERT_EQ(imp.Refus(), ImportFormules::Accepte);
    const qint64 before = GetCount("SELECT COUNT(*) FROM formule_compo"), linesBefore = GetCount("SELECT COUNT(*) FROM formule_mp");
    KorvaneData::Execute("DELETE FROM mp WHERE idmp = 2");
    try {
        imp.Importer(QDateTime(QDate(2026, 12, 14), QTime(10, 42)), {});
        ADD_FAILURE() << "imported";
    } catch (const KorvaneFunctions::Refusal& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("vient d'être supprimée par un autre poste"))) << e.what();
    }
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_compo"), before);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_mp"), linesBefore);
}

}  // namespace

QV_DB_TEST_SUITE(FormulaImportTest);
