// The save of a formula on every engine: the checks in their order with
// nothing written on a refusal, the header with its links, the dated
// versions (current = highest key, whatever its date), and texts that hold
// quotes and backslashes.
#include "DbFixture.h"
#include "ErrorOf.h"
#include "QtPrinters.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "formulas/FormulaRecord.h"
#include "base/ErrorHandler.h"

#include <QFile>

#include <functional>

using Formulas::FormuleInput;
using Formulas::LigneCompo;
using Formulas::Refus;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

namespace {

class FormulaSaveTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        for (auto [id, name] : {std::pair{2, "Orge"}, {3, "Soja"}, {4, "Maïs"}})
            insertRow("mp", {{"idmp", id}, {"nommp", QString::fromUtf8(name)}, {"afficher", "1"}});
        insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}, {"defautcdc", "0"}});
        insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "Sans OGM"}, {"defautcdc", "0"}});
        insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Silo Nord"}});
        insertRow("fab_famille", {{"idfabfamille", 3}, {"nomfamille", "Granulés"}});
    }

    // An existing formula's save as its editor calls it: decided from the
    // formula as it opened (a test that shows another workstation's change gives its own).
    static Formulas::SaveResult saveAsEditor(FormuleInput in) {
        if (!in.nouvelle && in.decided.IsEmpty())
            if (const std::optional<Formulas::FormuleData> shown = Formulas::LireFormule(in.noInt.toInt())) in.decided = shown->decided;
        return Formulas::EnregistrerFormule(in);
    }
    static FormuleInput typed(const QList<LigneCompo>& lignes) {
        FormuleInput in;
        in.nomformule = QStringLiteral("Vache 18");
        in.idcomplement = "1";
        in.idmodeemploi = "1";
        in.idfabfamille = "0";
        in.lignes = lignes;
        in.dateHeure = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
        return in;
    }

    // Rows of the five tables, to see that a refusal wrote nothing.
    QList<int> counts() {
        QList<int> out;
        for (const char* t : {"formule", "formule_compo", "formule_mp", "formule_cdc", "formule_depot"})
            out << GetCount(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
        return out;
    }
    // The box a refused save shows, or the text it raises; "" when neither.
    QString refusal(const std::function<void()>& save) {
        const qsizetype before = ui->boxes.size();
        try {
            save();
        } catch (const KorvaneFunctions::KvError& e) {
            if (ui->boxes.size() == before) return e.description();
        }
        return ui->boxes.size() > before ? ui->boxes.last().text : QString();
    }
    QStringList percents(qint32 idformulecompo) {
        QStringList out;
        for (const QVariant& v : KorvaneData::ListFromReq(
                 "SELECT pourcentmp FROM formule_mp WHERE idformulecompo = ? ORDER BY idformulemp", {idformulecompo}))
            out << QString::number(v.toDouble());
        return out;
    }
};

// Lines summing to 100 with −1 % and 101 % were stored; a line "abc" gave
// "Erreur n°13 : Type incompatible". Each is now one information box naming
// the field, with nothing written and nothing logged as an error.
TEST_P(FormulaSaveTest, LineOutOfItsDomainIsRefusedAsInformation) {
    const QList<QList<LigneCompo>> refused{
        {{"Orge", "-1"}, {"Soja", "101"}},
        {{"Orge", "101"}, {"Soja", "-1"}},
        {{"Orge", "abc"}, {"Soja", "100"}},
    };
    for (const QList<LigneCompo>& lignes : refused) {
        ui->boxes.clear();
        const QList<int> before = counts();
        KorvaneFunctions::Trap("FrmFormule.BtnOK_Click", KorvaneFunctions::Report, {},
                               [&] { Formulas::EnregistrerFormule(typed(lignes)); });
        ASSERT_EQ(ui->boxes.size(), 1) << lignes[0].pourcent.toStdString();
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.endsWith(QString::fromUtf8("« Pourcentage de la matière première » accepte un nombre de 0 à 100.")))
            << ui->boxes[0].text.toStdString();
        EXPECT_EQ(counts(), before);
        EXPECT_FALSE(QFile::exists(KorvaneFunctions::AppLogPath()));
    }
}

// The total is summed in single precision and rounded to 2 decimals, half to
// even: exactly 100 passes, anything else is refused before a row is written.
TEST_P(FormulaSaveTest, TotalMustBe100) {
    const struct {
        QList<LigneCompo> lignes;
        bool saved;
        QStringList stored;
    } cases[] = {
        {{{"Orge", "33,33"}, {"Soja", "33,33"}, {"Maïs", "33,34"}}, true, {"33.33", "33.33", "33.34"}},
        {{{"Orge", "50"}, {"Soja", "49,99"}}, false, {}},
        {{{"Orge", "50"}, {"Soja", "50,004"}}, true, {"50", "50.004"}},
        {{{"Orge", "50"}, {"Soja", "50,01"}}, false, {}},
        {{{"Orge", "33,333"}, {"Soja", "33.333"}, {"Maïs", "33,333"}}, true, {"33.333", "33.333", "33.333"}},
        {{{"Orge", "0"}, {"Soja", "100"}}, true, {"0", "100"}},
        {{{"Orge", "12.5"}, {"Orge", "87,5"}}, true, {"12.5", "87.5"}},  // the same raw material twice: two lines
    };
    for (const auto& c : cases) {
        const QList<int> before = counts();
        const Formulas::SaveResult r = Formulas::EnregistrerFormule(typed(c.lignes));
        if (!c.saved) {
            EXPECT_EQ(r.refus, Refus::TotalPas100) << c.lignes.size();
            EXPECT_EQ(counts(), before);
            continue;
        }
        ASSERT_EQ(r.refus, Refus::Aucun);
        EXPECT_EQ(KorvaneData::GetFormuleCompoID(r.idformule), r.idformulecompo);
        EXPECT_EQ(percents(r.idformulecompo), c.stored);
    }
}

// The checks run in their order; the first that fails is the one reported,
// and no table receives a row.
TEST_P(FormulaSaveTest, RefusalsInOrderWriteNothing) {
    const QList<LigneCompo> good{{"Orge", "60"}, {"Soja", "40"}};
    struct Case {
        const char* what;
        std::function<void(FormuleInput&)> edit;
        Refus refus;
    };
    const Case cases[] = {
        {"empty name first", [](FormuleInput& f) { f.nomformule.clear(); f.lignes.clear(); f.codeean = "12"; }, Refus::NomVide},
        {"no line", [](FormuleInput& f) { f.lignes.clear(); f.codeean = "12"; }, Refus::ListeVide},
        {"EAN wrong check digit", [](FormuleInput& f) { f.codeean = "3760120004255"; }, Refus::EANInvalide},
        {"EAN of 12 digits", [](FormuleInput& f) { f.codeean = "376012000425"; }, Refus::EANInvalide},
        {"EAN with a letter", [](FormuleInput& f) { f.codeean = "376012000425A"; }, Refus::EANInvalide},
        {"EAN before the total", [](FormuleInput& f) { f.codeean = "1"; f.lignes = {{"Orge", "1"}}; }, Refus::EANInvalide},
        {"total before the names", [](FormuleInput& f) { f.lignes = {{"Avoine", "99"}}; }, Refus::TotalPas100},
        {"unknown raw material", [](FormuleInput& f) { f.lignes = {{"Orge", "60"}, {"Avoine", "40"}}; }, Refus::MPInconnue},
    };
    for (const Case& c : cases) {
        FormuleInput in = typed(good);
        in.cdc = {"Bio"};
        in.depots = {"Silo Nord"};
        c.edit(in);
        const Formulas::SaveResult r = saveAsEditor(in);
        EXPECT_EQ(r.refus, c.refus) << c.what;
        EXPECT_EQ(counts(), QList<int>({0, 0, 0, 0, 0})) << c.what;
        if (c.refus == Refus::MPInconnue) {
            EXPECT_EQ(r.mpInconnue, "Avoine");
        }
    }
    // A valid EAN passes; raw materials are found as the database compares names.
    FormuleInput in = typed({{"orge", "60"}, {"MAIS", "40"}});
    in.codeean = "3760120004254";
    const Formulas::SaveResult r = saveAsEditor(in);
    ASSERT_EQ(r.refus, Refus::Aucun);
    EXPECT_EQ(KorvaneData::ListFromReq("SELECT idmp FROM formule_mp ORDER BY idformulemp"), QVariantList({2, 4}));
}

// The header with its links on insert, then an update: links rewritten,
// family NULL for 0, and no version added while the box is unticked
// (even with lines that name nothing: they are not looked at then).
TEST_P(FormulaSaveTest, HeaderLinksAndVersions) {
    FormuleInput in = typed({{"Orge", "60"}, {"Soja", "40"}});
    in.idfabfamille = "3";
    in.echange = true;
    in.cdc = {"Bio", "Sans OGM", "Disparu"};
    in.depots = {"Dépôt principal", "Silo Nord"};
    in.modifierCompo = false;  // a new formula gets its first composition anyway
    const Formulas::SaveResult first = saveAsEditor(in);
    ASSERT_EQ(first.refus, Refus::Aucun);
    ASSERT_NE(first.idformulecompo, 0);
    const qint32 id = first.idformule;
    EXPECT_EQ(GetCount("SELECT idfabfamille FROM formule WHERE idformule = ?", {id}), 3);
    QString flags;
    for (const char* column : {"echangeformule", "boniformule", "afficher", "fabricable"})
        flags += GetStringValue(QStringLiteral("SELECT %1 FROM formule WHERE idformule = ?").arg(QLatin1String(column)), "", {id});
    EXPECT_EQ(flags, "1011");
    EXPECT_EQ(KorvaneData::ListFromReq("SELECT idcdc FROM formule_cdc WHERE idformule = ? ORDER BY idformulecdc", {id}), QVariantList({1, 2}));
    EXPECT_EQ(KorvaneData::ListFromReq("SELECT iddepot FROM formule_depot WHERE idformule = ? ORDER BY iddepot", {id}), QVariantList({11, 12}));
    EXPECT_EQ(GetStringValue("SELECT dateheureformule FROM formule_compo WHERE idformulecompo = ?", "", {first.idformulecompo}),
              "202612140930");

    in.nouvelle = false;
    in.noInt = QString::number(id);
    in.idfabfamille = "0";
    in.cdc.clear();
    in.depots = {"Silo Nord"};
    in.lignes = {{"Inconnue", "100"}};
    Formulas::SaveResult r = saveAsEditor(in);
    ASSERT_EQ(r.refus, Refus::Aucun);
    EXPECT_EQ(r.idformulecompo, 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_compo WHERE idformule = ?", {id}), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule WHERE idformule = ? AND idfabfamille IS NULL", {id}), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_cdc WHERE idformule = ?", {id}), 0);
    EXPECT_EQ(KorvaneData::ListFromReq("SELECT iddepot FROM formule_depot WHERE idformule = ?", {id}), QVariantList({12}));

    // Ticked, the same lines make a full new version, current even though dated earlier.
    in.lignes = {{"Orge", "60"}, {"Soja", "40"}};
    in.modifierCompo = true;
    in.dateHeure = QDateTime(QDate(2025, 1, 2), QTime(8, 5));
    r = saveAsEditor(in);
    ASSERT_EQ(r.refus, Refus::Aucun);
    EXPECT_GT(r.idformulecompo, first.idformulecompo);
    EXPECT_EQ(KorvaneData::GetFormuleCompoID(id), r.idformulecompo);
    EXPECT_EQ(percents(r.idformulecompo), percents(first.idformulecompo));
    const auto shown = Formulas::LireFormule(id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->idformulecompo, r.idformulecompo);
    ASSERT_EQ(shown->lignes.size(), 2);
    EXPECT_EQ(shown->lignes[0].nommp, "Orge");
    EXPECT_EQ(shown->lignes[0].pourcent, "60");
    EXPECT_EQ(shown->depots, QStringList({"Silo Nord"}));
    EXPECT_EQ(shown->idfabfamille, 0);
    EXPECT_FALSE(Formulas::LireFormule(id + 100));
}

// An editor opened on a formula while another workstation made it inactive,
// gave it a code or a new composition: the editor's save wrote its older
// header back (the formula active again, the code gone), unseen. Now the save
// reads the formula as the editor showed it again under its lock, and refuses.
TEST_P(FormulaSaveTest, SaveOverAnotherWorkstationsChangeIsRefused) {
    const qint32 id = Formulas::EnregistrerFormule(typed({{"Orge", "60"}, {"Soja", "40"}})).idformule;
    const struct {
        const char* what;
        std::function<void(FormuleInput&)> other;
        const char* kept;  // SQL giving 1 while the other's change is there
    } cases[] = {
        {"made inactive", [](FormuleInput& o) { o.afficher = false; }, "SELECT COUNT(*) FROM formule WHERE idformule = ? AND afficher = '0'"},
        {"a code", [](FormuleInput& o) { o.codefacture = "F18"; }, "SELECT COUNT(*) FROM formule WHERE idformule = ? AND codefacture = 'F18'"},
        {"a composition",
         [](FormuleInput& o) {
             o.modifierCompo = true;
             o.lignes = {{"Orge", "50"}, {"Soja", "50"}};
         },
         "SELECT COUNT(*) FROM formule_compo WHERE idformule = ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Formulas::FormuleData> shown = Formulas::LireFormule(id);
        ASSERT_TRUE(shown);
        // The other workstation's editor, opened after ours, saves first.
        FormuleInput other = typed(shown->lignes);
        other.nouvelle = false;
        other.noInt = QString::number(id);
        other.afficher = shown->afficher;
        other.codefacture = shown->codefacture;
        other.decided = Formulas::LireFormule(id)->decided;
        c.other(other);
        ASSERT_EQ(Formulas::EnregistrerFormule(other).refus, Refus::Aucun);
        const int kept = GetCount(c.kept, {id});
        // Ours, with the name changed only.
        FormuleInput mine = typed(shown->lignes);
        mine.nouvelle = false;
        mine.noInt = QString::number(id);
        mine.nomformule = "Vache 18 bis";
        mine.afficher = shown->afficher;
        mine.codefacture = shown->codefacture;
        mine.decided = shown->decided;
        EXPECT_EQ(refusal([&] { Formulas::EnregistrerFormule(mine); }).toStdString(),
                  (Formulas::MessageFormuleChangee() + " Elle n'a pas été enregistrée.").toStdString());
        EXPECT_EQ(GetCount(c.kept, {id}), kept) << "the other's change kept";
        EXPECT_EQ(GetStringValue("SELECT nomformule FROM formule WHERE idformule = ?", "", {id}), "Vache 18");
    }
    // Read again, it saves.
    FormuleInput mine = typed({{"Orge", "100"}});
    mine.nouvelle = false;
    mine.noInt = QString::number(id);
    mine.decided = Formulas::LireFormule(id)->decided;
    EXPECT_EQ(Formulas::EnregistrerFormule(mine).refus, Refus::Aucun);
}

// Quotes and backslashes are stored as typed, on insert and on update.
TEST_P(FormulaSaveTest, QuotesAndBackslashesRoundTrip) {
    FormuleInput in = typed({{"Orge", "100"}});
    in.nomformule = QStringLiteral("L'orge \\ d'hiver \\'");
    in.codefacture = QStringLiteral("A'\\B");
    in.codeformulation = QStringLiteral("\\\\x");
    const qint32 id = saveAsEditor(in).idformule;
    auto f = Formulas::LireFormule(id);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nomformule, in.nomformule);
    EXPECT_EQ(f->codefacture, in.codefacture);
    EXPECT_EQ(f->codeformulation, in.codeformulation);
    EXPECT_EQ(KorvaneData::GetFormuleID(in.nomformule), id);

    in.nouvelle = false;
    in.noInt = QString::number(id);
    in.nomformule = QStringLiteral("\\'Vache'\\");
    in.codefacturecontrat = QStringLiteral("C\\'1");
    ASSERT_EQ(saveAsEditor(in).refus, Refus::Aucun);
    f = Formulas::LireFormule(id);
    EXPECT_EQ(f->nomformule, in.nomformule);
    EXPECT_EQ(f->codefacturecontrat, in.codefacturecontrat);
}

// A statement that fails half-way undoes the whole save: no header without
// its composition.
TEST_P(FormulaSaveTest, FailureMidSaveLeavesNothing) {
    KorvaneData::Execute("DROP TABLE formule_mp");
    EXPECT_NE(qvtest::ErrorOf([&] { Formulas::EnregistrerFormule(typed({{"Orge", "100"}})); }), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_compo"), 0);
}

// The texts the editor derives from its lines.
TEST(FormulaTexts, TotalsPercentagesAndSms) {
    using L = QList<LigneCompo>;
    EXPECT_EQ(Formulas::TexteTotal(L{{"a", "50"}, {"b", "30"}, {"c", "20"}}), "Total : 100%");
    EXPECT_EQ(Formulas::TexteTotal(L{{"a", "33,333"}, {"b", "33,333"}, {"c", "33,333"}}), "Total : 100%");
    EXPECT_EQ(Formulas::TexteTotal(L{{"a", "50"}}), "Total : 50%");
    EXPECT_EQ(Formulas::TexteTotal(L{{"a", "12,5"}, {"b", "x"}}), "Total : 12,5%");
    EXPECT_EQ(Formulas::TexteTotal(L{}), "Total : 0%");

    const struct {
        const char* typed;
        std::optional<QString> line;
    } quantities[] = {{"0", "0"}, {"100", "100"}, {"12.50", "12,5"}, {"12,5", "12,5"}, {"-1", std::nullopt},
                      {"100.5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}};
    for (const auto& q : quantities) EXPECT_EQ(Formulas::PourcentLigne(q.typed), q.line) << q.typed;
    EXPECT_EQ(Formulas::PourcentModifie("150"), "150");
    EXPECT_EQ(Formulas::PourcentModifie("x"), std::nullopt);
    // A figure the total's single precision overflows is no percentage: the line keeps its own.
    EXPECT_EQ(Formulas::PourcentModifie(QString(300, QLatin1Char('9'))), std::nullopt);
    EXPECT_EQ(Formulas::PourcentModifie("99999999999999"), "99999999999999");

    EXPECT_EQ(Formulas::TexteSMS("Vache 18", L{{"Orge", "60"}, {"Soja", "40"}}), "Vache 18\r\nOrge (60%), Soja (40%)");
}

}  // namespace

QV_DB_TEST_SUITE(FormulaSaveTest);
