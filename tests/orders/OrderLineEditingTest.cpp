// The rules of the order line editor: the formula mix turned back into typed
// percentages, adding a formula by percent and by weight with its checks and
// questions, what the editor lets the user change, the refusals to delete a
// line, and the arithmetic and checks of the raw-material line dialog.
#include "../manufacturing/OrderFixture.h"
#include "FakeUi.h"
#include "base/AppState.h"
#include "orders/OrderLineEditing.h"

namespace {

using namespace Manufacturing;
using namespace Orders;

// A number as the workstation writes it.
QString n(const char* text) { return QString::fromLatin1(text).replace('.', KorvaneFunctions::DecimalSeparator); }

// A percentage row holds a single space as its kilograms, as AjoutFormulePourcent writes it, while
// a kilogram row holds an empty percentage. The last member, the real share, starts empty and is
// filled later by RafraichirMelange.
FormuleLigne pct(const QString& nom, const char* pourcent) { return {nom, "1", n(pourcent), " ", {}}; }
// A kilogram row that still shows its share of the line next to its weight, the state
// RecalcPourcentAvecKg has to undo.
FormuleLigne kgAvecPart(const QString& nom, const char* pourcent, const char* kg) { return {nom, "1", n(pourcent), kg, {}}; }
CompoLigne compo(const QString& nom, const char* pourcent) { return {nom, {}, n(pourcent), "0", {}, {}, false}; }

// Only the typed percentage column is compared, so the cases say nothing about names, kilograms or
// real shares.
QStringList pourcents(const FormuleListe& l) {
    QStringList out;
    for (const FormuleLigne& f : l.lignes) out << f.pourcent;
    return out;
}

// The share shown on a kilogram row is blanked, and each percent row is scaled by 100 over the sum
// of the percent rows. With 30 and 60 beside a 10 % kilogram row the sum is 90, so they become
// 33.33 and 66.67. If the percent rows add up to 0, or there are none, the whole list stays as it
// was, kilogram shares included.
TEST(RecalcPourcentAvecKg, TurnsSharesBackIntoTypedPercentages) {
    const struct {
        const char* name;
        QList<FormuleLigne> rows;
        QStringList expected;
    } cases[] = {
        {"a 40 % kilogram row and a 60 % row", {kgAvecPart("A", "40", "400"), pct("B", "60")}, {"", "100"}},
        {"two percent rows share what the kilograms leave", {pct("A", "30"), kgAvecPart("B", "40", "400"), pct("C", "30")}, {"50", "", "50"}},
        {"rounded to 2 decimals", {kgAvecPart("A", "10", "100"), pct("B", "30"), pct("C", "60")}, {"", n("33.33"), n("66.67")}},
        {"no kilogram row: unchanged", {pct("A", "60"), pct("B", "40")}, {"60", "40"}},
        {"kilogram rows already without share: unchanged", {{"A", "1", "", "400", {}}, pct("B", "100")}, {"", "100"}},
        {"percent rows totalling 0: unchanged, no division", {kgAvecPart("A", "100", "1000"), pct("B", "0")}, {"100", "0"}},
        {"only kilogram rows: unchanged", {kgAvecPart("A", "40", "400"), kgAvecPart("B", "60", "600")}, {"40", "60"}},
    };
    for (const auto& c : cases) {
        FormuleListe l{4, c.rows};
        RecalcPourcentAvecKg(l);
        EXPECT_EQ(pourcents(l), c.expected) << c.name;
    }
}

// The mix passed in is complete at 100 %, so the locks can only come from the line being produced,
// not from an unfinished composition.
TEST(EtatControlesLigne, ProducedLineLocksWhatMakesIt) {
    EtatLigne ligne;
    ligne.fabrique = true;
    ligne.ceres = true;
    const EtatControles e = EtatControlesLigne(ligne, {4, {pct("A", "100")}}, {4, {compo("Blé", "100")}});
    EXPECT_TRUE(e.fabrique);
    // One shared assertion covers the whole list, so a failure does not say which control was left
    // open. A new control that production must lock has to be added here by hand.
    for (bool b : {e.quantite, e.modifQuantite, e.optVrac, e.optSacs, e.optFormule, e.cmbFormule, e.pourcent, e.ajoutFormule, e.kg,
                   e.ajoutFormuleKg, e.supprFormule, e.optMP, e.noCellule, e.dateHeure, e.dtpDateHeure, e.moins, e.plus, e.ajoutCompo,
                   e.supprCompo, e.alFin, e.regrouper})
        EXPECT_FALSE(b);
    // The price stays editable while the line is not invoiced.
    EXPECT_TRUE(e.ceres);
    EXPECT_TRUE(e.prix);
    ligne.facture = true;
    // Invoicing closes the two controls that production alone had left open, the invoicing box and
    // the price.
    const EtatControles f = EtatControlesLigne(ligne, {4, {}}, {4, {}});
    EXPECT_FALSE(f.ceres);
    EXPECT_FALSE(f.prix);
}

// The flags come from the formula rows and the composition rows together, while the label and its
// colour come from the composition alone.
TEST(EtatControlesLigne, KindQuantityAndTotal) {
    // The total turns red once it is 0.05 or more away from 100: 99.95 and 100.05 are red, 99.96
    // and 100.04 black. The empty line is the exception, its 0% staying black. An empty percentage
    // cell adds nothing, so 60 and a blank give 60%.
    const struct {
        const char* name;
        bool mp;
        QList<FormuleLigne> formules;
        QList<CompoLigne> compo;
        // Raw material can be chosen on an empty line, or with one component and formulas at 100;
        // 99.5 is not enough. A line already marked as raw material that no longer meets this must
        // go back to formula, which choisirFormule signals. The quantity can be typed while no
        // formula row carries a percentage, so kilogram rows alone leave it open.
        bool optMP, choisirFormule, quantite;
        const char* label;
        bool rouge;
    } cases[] = {
        {"empty line", false, {}, {}, true, false, true, "0%", false},
        {"one raw material, formulas at 100", true, {pct("A", "100")}, {compo("Blé", "100")}, true, false, false, "100%", false},
        {"one raw material, formulas at 99.5", true, {pct("A", "99.5")}, {compo("Blé", "99.5")}, false, true, false, "99.5%", true},
        {"two raw materials", true, {pct("A", "100")}, {compo("Blé", "60"), compo("Orge", "40")}, false, true, false, "100%", false},
        {"kilogram rows only: quantity typed", false, {{"A", "1", "", "400", {}}}, {compo("Blé", "100")}, false, false, true, "100%", false},
        {"99.95 red", false, {pct("A", "100")}, {compo("Blé", "60"), compo("Orge", "39.95")}, false, false, false, "99.95%", true},
        {"100.05 red", false, {pct("A", "100")}, {compo("Blé", "60"), compo("Orge", "40.05")}, false, false, false, "100.05%", true},
        {"99.96 black", false, {pct("A", "100")}, {compo("Blé", "60"), compo("Orge", "39.96")}, false, false, false, "99.96%", false},
        {"100.04 black", false, {pct("A", "100")}, {compo("Blé", "60"), compo("Orge", "40.04")}, false, false, false, "100.04%", false},
        {"an empty cell counts 0", false, {pct("A", "100")}, {compo("Blé", "60"), {"Orge", {}, "", "0", {}, {}, false}}, false, false, false,
         "60%", true},
    };
    for (const auto& c : cases) {
        EtatLigne ligne;
        ligne.mp = c.mp;
        const EtatControles e = EtatControlesLigne(ligne, {4, c.formules}, {4, c.compo});
        EXPECT_EQ(e.optMP, c.optMP) << c.name;
        EXPECT_EQ(e.choisirFormule, c.choisirFormule) << c.name;
        EXPECT_EQ(e.quantite, c.quantite) << c.name;
        // The button that changes the quantity is the exact opposite of the free field: once
        // percentages depend on the quantity, it can only be changed through that button.
        EXPECT_EQ(e.modifQuantite, !c.quantite) << c.name;
        // The table writes its labels with a point, so n() puts in the workstation's decimal
        // separator before the comparison.
        EXPECT_EQ(e.labelPourcent, n(c.label)) << c.name;
        EXPECT_EQ(e.totalRouge, c.rouge) << c.name;
    }
}

// A raw material sold as such: the formula entry only while no formula is
// entered, the removal only once one is; the composition tools are off.
TEST(EtatControlesLigne, RawMaterialLine) {
    EtatLigne ligne;
    ligne.mp = true;
    // Set along with mp because the date picker is expected open below.
    ligne.dateHeure = true;
    EtatControles e = EtatControlesLigne(ligne, {4, {}}, {4, {}});
    EXPECT_TRUE(e.frameMP);
    EXPECT_TRUE(e.noCellule);
    EXPECT_TRUE(e.dtpDateHeure);
    EXPECT_TRUE(e.ajoutFormule);
    EXPECT_TRUE(e.cmbFormule);
    EXPECT_FALSE(e.supprFormule);
    EXPECT_FALSE(e.ajoutFormuleKg);
    EXPECT_FALSE(e.ajoutCompo);
    EXPECT_FALSE(e.lstCompo);
    // One formula at 100 % is enough to swap the two sides: entry closes and removal opens, so a
    // raw material line holds one formula at a time.
    e = EtatControlesLigne(ligne, {4, {pct("A", "100")}}, {4, {compo("Blé", "100")}});
    EXPECT_TRUE(e.frameMP);
    EXPECT_FALSE(e.ajoutFormule);
    EXPECT_FALSE(e.cmbFormule);
    EXPECT_TRUE(e.supprFormule);
}

// Comma and point are both read as the decimal mark, and the percentage is kept to 3 decimals,
// 33.3333 becoming 33.333. Half kilograms go to the even neighbour: 12.25 % of 1000 is 122.5 and
// gives 122, while 12.75 % is 127.5 and gives 128. Zero, negative values, more than 100 and
// letters give no result.
TEST(FrmCommandeMPArithmetic, PercentageMakesKilograms) {
    const struct {
        const char* typed;
        std::optional<std::pair<const char*, const char*>> expected;
    } cases[] = {
        {"12,5", {{"12.5", "125"}}},   {"12.5", {{"12.5", "125"}}},   {"12.25", {{"12.25", "122"}}}, {"12.75", {{"12.75", "128"}}},
        {"33.3333", {{"33.333", "333"}}}, {"100", {{"100", "1000"}}}, {"150", std::nullopt},      {"-5", std::nullopt},
        {"0", std::nullopt},           {"abc", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = PourcentEnKg(c.typed, 1000, false);
        // Must be an ASSERT: the lines below dereference both optionals, and this guarantees that
        // they are filled or empty together.
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.typed;
        if (!r) continue;
        EXPECT_EQ(r->pourcent, n(c.expected->first)) << c.typed;
        EXPECT_EQ(r->quantite, c.expected->second) << c.typed;
    }
    // Whole kilograms written plainly; a fraction stays as typed for OK to refuse, never rounded.
    EXPECT_EQ(ArrondirKg(" 122 "), "122");
    EXPECT_EQ(ArrondirKg("123,5"), "123,5");
    EXPECT_EQ(ArrondirKg("abc"), "abc");
    EXPECT_EQ(ArrondirKg("99999999999999"), "99999999999999") << "no quantity: left as typed, for OK to refuse";
}

// Two formulas with a composition and one without, for a client that saisie() names by number. VL
// 18 has an invoicing code and Porc has none, a difference the invoicing tests rely on.
class OrderLineEditingTest : public qvtest::OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        // A skip in the base SetUp only leaves that function, so without this return the inserts
        // below would still run.
        if (IsSkipped()) return;
        insertRow("client", {{"idclient", 10}, {"noclient", "000010"}, {"nomclient", "GAEC du Lac"}});
        mp(1, "Blé");
        mp(2, "Orge");
        // The second number is the composition's key, which the tests expect back in the formula
        // rows: "11" for VL 18 and "12" for Porc.
        formule(1, 11, "VL 18", {{1, 60}, {2, 40}});
        formule(2, 12, "Porc", {{1, 100}});
        // Can be manufactured but has no composition, so adding it must be refused just like an
        // unknown name.
        insertRow("formule", {{"idformule", 3}, {"nomformule", "Sans compo"}, {"fabricable", "1"}});
        KorvaneData::Execute("UPDATE formule SET codefacture = 'V18' WHERE idformule = 1");
        insertRow("parametre", {{"idparam", 900}, {"nomparam", "LimiteSacBig"}, {"descparam", ""}, {"typeparam", "N"}, {"valeurparam", "500"}});
    }
    // A valid entry on a 2000 kg line, from which each case changes only what it tests. The
    // invoicing box and bags are left alone, so no invoicing question is expected unless a test
    // sets ceres.
    SaisieFormule saisie(const char* formule, const char* pourcent, const char* kg = "") {
        SaisieFormule s;
        s.quantite = "2000";
        s.pourcent = n(pourcent);
        s.kg = kg;
        s.formule = formule;
        s.noclient = "000010";
        return s;
    }
    // Answers the message boxes in place of a user: replies are taken from ui->answers in order,
    // and each box shown is recorded in ui->boxes.
    qvtest::ScopedFakeUi ui;
};

TEST_P(OrderLineEditingTest, AddingByPercentage) {
    FormuleListe l{4, {}};
    AjoutFormule r = AjoutFormulePourcent(l, saisie("VL 18", "60"));
    ASSERT_TRUE(r.ajoute);
    // The result carries what is left to enter: 100 less 60 gives 40.
    EXPECT_EQ(r.pourcent, "40");
    // Just over the 40 % left, so it is refused on the percentage field; the row count checked
    // further down shows that nothing was added.
    r = AjoutFormulePourcent(l, saisie("Porc", "40.01"));
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(r.erreur->champ, ChampFormule::Pourcent);
    EXPECT_EQ(r.erreur->texte, "Le pourcentage");
    r = AjoutFormulePourcent(l, saisie("Porc", "40"));
    ASSERT_TRUE(r.ajoute);
    EXPECT_EQ(r.pourcent, "0");
    ASSERT_EQ(l.lignes.size(), 2);
    // The real share is still empty at this point, since adding a row does not compute it.
    EXPECT_EQ(l.lignes[1], (FormuleLigne{"Porc", "12", "40", " ", {}}));

    // The percentages cover the line: 10 % of 2000 kg goes in as 200 kg.
    r = AjoutFormulePourcent(l, saisie("VL 18", "10"));
    ASSERT_TRUE(r.ajoute);
    EXPECT_EQ(r.kg, "200");
    // The row is stored as a kilogram row with an empty percentage, so the typed percentages still
    // add up to 100.
    EXPECT_EQ(l.lignes.last(), (FormuleLigne{"VL 18", "11", "", "200", {}}));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_P(OrderLineEditingTest, RefusedChecksAddNothing) {
    // Each entry starts from a valid saisie() and spoils one thing, through a lambda called on the
    // spot where a field has to be changed, so the expected field and message can only come from
    // that change.
    const struct {
        const char* name;
        SaisieFormule s;
        ChampFormule champ;
        GenreErreur genre;
        const char* texte;
    } cases[] = {
        {"quantity no number", [&] { auto s = saisie("VL 18", "50"); s.quantite = "x"; return s; }(), ChampFormule::Quantite,
         GenreErreur::Invalide, "La quantité"},
        {"line quantity 0", [&] { auto s = saisie("VL 18", "50"); s.quantite = "0"; return s; }(), ChampFormule::Quantite,
         GenreErreur::Invalide, "La quantité"},
        {"line quantity negative", [&] { auto s = saisie("VL 18", "50"); s.quantite = "-600"; return s; }(), ChampFormule::Quantite,
         GenreErreur::Invalide, "La quantité"},
        {"percentage 0", saisie("VL 18", "0"), ChampFormule::Pourcent, GenreErreur::Invalide, "Le pourcentage"},
        {"percentage negative", saisie("VL 18", "-5"), ChampFormule::Pourcent, GenreErreur::Invalide, "Le pourcentage"},
        {"percentage above 100", saisie("VL 18", "100.5"), ChampFormule::Pourcent, GenreErreur::Invalide, "Le pourcentage"},
        {"bag below 1", [&] { auto s = saisie("VL 18", "50"); s.sacs = true; s.quantiteSac = "0"; return s; }(), ChampFormule::QuantiteSac,
         GenreErreur::Invalide, "La quantité du sac"},
        {"unknown formula", saisie("Inconnue", "50"), ChampFormule::Formule, GenreErreur::ExistePas, "Cette formule"},
        {"formula without composition", saisie("Sans compo", "50"), ChampFormule::Formule, GenreErreur::ExistePas, "Cette formule"},
        {"bagged line without invoicing code",
         [&] { auto s = saisie("Porc", "50"); s.ceres = true; s.sacs = true; s.quantiteSac = "25"; return s; }(), ChampFormule::Formule,
         GenreErreur::Perso, "Il n'y a pas de code facturation pour cette formule et ce conditionnement (sac ou big)"},
    };
    for (const auto& c : cases) {
        // A new list for each case, so that a row wrongly added by one cannot use up the
        // percentage left for the next.
        FormuleListe l{4, {}};
        const AjoutFormule r = AjoutFormulePourcent(l, c.s);
        ASSERT_TRUE(r.erreur) << c.name;
        EXPECT_EQ(r.erreur->champ, c.champ) << c.name;
        EXPECT_EQ(r.erreur->genre, c.genre) << c.name;
        EXPECT_EQ(r.erreur->texte, c.texte) << c.name;
        EXPECT_TRUE(l.lignes.isEmpty()) << c.name;
    }
    // Refusals come back in the result and open no box, even for a bagged line without invoicing
    // code, whereas the same lack on a bulk line is put as a question.
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The 500 kg row leaves 1500 kg of the 2000 kg line: 1501 is refused on the kilogram field and
// 1500, which fills the line exactly, is accepted.
TEST_P(OrderLineEditingTest, AddingByKilograms) {
    FormuleListe l{4, {{"VL 18", "11", "", "500", {}}}};
    AjoutFormule r = AjoutFormuleKg(l, saisie("Porc", "", "1501"));
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(r.erreur->champ, ChampFormule::Kg);
    EXPECT_EQ(r.erreur->texte, "La quantité");
    EXPECT_TRUE(AjoutFormuleKg(l, saisie("Porc", "", "0")).erreur);
    EXPECT_TRUE(AjoutFormuleKg(l, saisie("Porc", "", "x")).erreur);
    r = AjoutFormuleKg(l, saisie("Porc", "", "1500"));
    ASSERT_TRUE(r.ajoute);
    EXPECT_EQ(l.lignes.last(), (FormuleLigne{"Porc", "12", "", "1500", {}}));
    // A new quantity must stay above the kilogram rows.
    EXPECT_FALSE(NouvelleQuantite(l, "2000"));
    // The rows now weigh 500 + 1500 = 2000 kg. A quantity equal to that is refused, so 2001 is the
    // smallest one accepted.
    EXPECT_EQ(NouvelleQuantite(l, "2001"), 2001);
    EXPECT_FALSE(NouvelleQuantite(l, "abc"));
    // Figures no quantity holds are refused as the field's, not as overflows.
    for (const QString& trop : {QStringLiteral("99999999999999"), QString(300, QLatin1Char('9'))}) {
        // Fourteen nines are already beyond a 32-bit integer, and three hundred beyond a 64-bit
        // one.
        EXPECT_FALSE(NouvelleQuantite(l, trop));
        // The temporary byte array lives until the end of this statement, long enough for saisie()
        // to copy the text.
        r = AjoutFormuleKg(l, saisie("Porc", "", trop.toUtf8().constData()));
        ASSERT_TRUE(r.erreur);
        EXPECT_EQ(r.erreur->champ, ChampFormule::Kg);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Bulk without invoicing code asks; only Yes goes on. With the box unchecked
// nothing is asked.
TEST_P(OrderLineEditingTest, InvoicingCodeQuestion) {
    SaisieFormule s = saisie("Porc", "50");
    s.ceres = true;
    FormuleListe l{4, {}};
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    AjoutFormule r = AjoutFormulePourcent(l, s);
    // Answering No is a third outcome, neither added nor in error. Callers must test both, as a
    // missing error does not mean that the row went in.
    EXPECT_FALSE(r.ajoute);
    EXPECT_FALSE(r.erreur);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Il n'y a pas de code facturation vrac pour cette formule. Continuer ?");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Question);
    EXPECT_TRUE(l.lignes.isEmpty());
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
    EXPECT_TRUE(AjoutFormulePourcent(l, s).ajoute);
    // A formula with its bulk code is not asked about.
    s.formule = "VL 18";
    EXPECT_TRUE(AjoutFormulePourcent(l, s).ajoute);
    // Still the two boxes from the No and the Yes, which shows that VL 18 opened none.
    EXPECT_EQ(ui->boxes.size(), 2);
}

// The client holds all three specifications, VL 18 the first two and Porc only Label. No formula
// carries the default one, yet it is never reported as missing: VL 18 goes through without a
// question and Porc is asked about Bio alone.
TEST_P(OrderLineEditingTest, CahiersDesChargesQuestion) {
    insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}, {"defautcdc", "0"}});
    insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "Label"}, {"defautcdc", "0"}});
    insertRow("cdc", {{"idcdc", 3}, {"titrecdc", "Défaut"}, {"defautcdc", "1"}});
    for (int cdc : {1, 2, 3}) insertRow("client_cdc", {{"idclient", 10}, {"idcdc", cdc}});
    insertRow("formule_cdc", {{"idformule", 1}, {"idcdc", 1}});
    insertRow("formule_cdc", {{"idformule", 1}, {"idcdc", 2}});
    insertRow("formule_cdc", {{"idformule", 2}, {"idcdc", 2}});

    // VL 18 carries both: no question.
    FormuleListe l{4, {}};
    EXPECT_TRUE(AjoutFormulePourcent(l, saisie("VL 18", "50")).ajoute);
    EXPECT_TRUE(ui->boxes.isEmpty());

    // The No goes to the entry by percentage and the Yes to the one by kilograms. Both ask the
    // same kind of question, but the first with a critical icon and the second with none.
    ui->answers = {KorvaneFunctions::MsgAnswer::No, KorvaneFunctions::MsgAnswer::Yes};
    EXPECT_FALSE(AjoutFormulePourcent(l, saisie("Porc", "20")).ajoute);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Cahiers des charges");
    EXPECT_EQ(ui->boxes[0].text, "Attention, le client est agréé Bio mais pas la formule. Continuer la commande avec cette formule ?");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    // Only VL 18 is there, the refused Porc having left no row.
    EXPECT_EQ(l.lignes.size(), 1);
    EXPECT_TRUE(AjoutFormuleKg(l, saisie("Porc", "", "100")).ajoute);
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].icon, KorvaneFunctions::MsgIcon::None);
    EXPECT_EQ(l.lignes.size(), 2);

    // Both missing: the titles joined with ", ".
    KorvaneData::Execute("DELETE FROM formule_cdc WHERE idformule = 2");
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    // The outcome is ignored because only the text of the box matters here. With its last link
    // deleted, Porc lacks both Bio and Label.
    AjoutFormuleKg(l, saisie("Porc", "", "100"));
    ASSERT_EQ(ui->boxes.size(), 3);
    const QString texte = ui->boxes[2].text;
    // Either order of the titles is accepted, so the test does not depend on the order in which
    // the rows are read.
    EXPECT_TRUE(texte.contains("agréé Bio, Label mais") || texte.contains("agréé Label, Bio mais")) << texte.toStdString();
}

// A mix added by percent then refreshed: the composition of both formulas,
// grouped or not, and the designation unless the line is produced.
TEST_P(OrderLineEditingTest, RefreshAfterTheMixChanged) {
    FormuleListe l{4, {}};
    ASSERT_TRUE(AjoutFormulePourcent(l, saisie("VL 18", "50")).ajoute);
    ASSERT_TRUE(AjoutFormulePourcent(l, saisie("Porc", "50")).ajoute);
    // Starts with a hand-made row to show that a refresh replaces the composition instead of
    // adding to it.
    CompoListe c{4, {{"À la main", {}, "0", "0", {}, {}, false}}};
    // Captures the list by reference, so each call reads the rows as the latest refresh left them.
    auto lignes = [&] {
        QStringList out;
        for (const CompoLigne& r : c.lignes) out << r.nom + "|" + r.quantite;
        return out;
    };
    EXPECT_EQ(RafraichirMelange(l, c, 2000, true, false, nullptr, false), QString("VL 18 [50 %] + Porc [50 %]"));
    // Each formula makes 1000 kg of the 2000. VL 18 gives 600 of Blé and 400 of Orge, Porc 1000 of
    // Blé, and grouping joins the two Blé rows into 1600.
    EXPECT_EQ(lignes(), QStringList({"Blé|1600", "Orge|400"}));
    // The refresh fills in the real share that adding left empty; a line cannot be saved without
    // it.
    EXPECT_EQ(l.lignes[0].reel, "50");
    // The last argument marks the line as produced, so no designation comes back and the stored
    // one must be kept.
    EXPECT_FALSE(RafraichirMelange(l, c, 2000, false, false, nullptr, true));
    EXPECT_EQ(lignes(), QStringList({"Blé|600", "Orge|400", "Blé|1000"}));
}

TEST_P(OrderLineEditingTest, DeleteRefusals) {
    commande(1, 10);
    for (int id : {1, 2, 3, 4}) ligne(id, 1);
    fab(1, 1000);
    commandeFab(1, 1, 1000);
    commandeFab(2, 1, 0);
    voyage(1, "0");
    charge(1, 1);
    charge(1, 3);
    EXPECT_EQ(RefusSuppressionProduit(1), "Ce produit est déjà fabriqué et planifié !");
    EXPECT_EQ(RefusSuppressionProduit(2), "Ce produit est déjà fabriqué !");
    EXPECT_EQ(RefusSuppressionProduit(3), "Ce produit est déjà planifié !");
    // An empty text means that the line may be deleted.
    EXPECT_EQ(RefusSuppressionProduit(4), "");
}

// The share and the kilograms are checked separately and not against each other: 100 % with 0 kg
// is accepted. A share of 0.0004 is refused because it rounds to 0, and "ble" finds Blé despite
// its case and accent.
TEST_P(OrderLineEditingTest, RawMaterialLineChecks) {
    const struct {
        const char* name;
        SaisieMP s;
        std::optional<ChampMP> champ;
        // Tells a wrong value from a field left blank, which only the empty name is here. Accepted
        // cases do not read it.
        bool invalide;
        const char* label;
        const char* prix;
    } cases[] = {
        {"empty name", {"  ", "10", "100", "", true}, ChampMP::NomMP, false, "Nom de la matière première", ""},
        {"unknown name", {"Maïs", "10", "100", "", true}, ChampMP::NomMP, true, "Le nom de la matière première", ""},
        {"quantity no number", {"Blé", "10", "x", "", true}, ChampMP::Quantite, true, "La quantité", ""},
        {"percentage 0", {"Blé", "0", "0", "", true}, ChampMP::Pourcent, true, "Le pourcentage", ""},
        {"percentage rounding to 0", {"Blé", "0.0004", "0", "", true}, ChampMP::Pourcent, true, "Le pourcentage", ""},
        {"price no number", {"Blé", "10", "100", "abc", true}, ChampMP::Prix, true, "Le prix", ""},
        {"negative price", {"Blé", "10", "100", "-5", true}, ChampMP::Prix, true, "Le prix", ""},
        {"price 150", {"ble", "12,5", "125", "150", true}, std::nullopt, true, "", "150"},
        {"price 0: none", {"Blé", "10", "100", "0", true}, std::nullopt, true, "", ""},
        {"empty price: none", {"Blé", "10", "100", "", true}, std::nullopt, true, "", ""},
        {"price hidden: none", {"Blé", "10", "100", "150", false}, std::nullopt, true, "", ""},
        {"negative percentage", {"Blé", "-60", "0", "", true}, ChampMP::Pourcent, true, "Le pourcentage", ""},
        {"percentage above 100", {"Blé", "150", "0", "", true}, ChampMP::Pourcent, true, "Le pourcentage", ""},
        {"percentage 100", {"Blé", "100", "0", "", true}, std::nullopt, true, "", ""},
        {"negative kilograms", {"Blé", "10", "-600", "", true}, ChampMP::Quantite, true, "La quantité", ""},
        {"kilograms abc", {"Blé", "10", "abc", "", true}, ChampMP::Quantite, true, "La quantité", ""},
    };
    for (const auto& c : cases) {
        EditedMPLine ligne;
        const auto e = ValiderMPLine(c.s, ligne);
        ASSERT_EQ(e.has_value(), c.champ.has_value()) << c.name;
        if (e) {
            EXPECT_EQ(e->champ, *c.champ) << c.name;
            EXPECT_EQ(e->invalide, c.invalide) << c.name;
            EXPECT_EQ(e->label, c.label) << c.name;
            // A refusal leaves the output line without a key, so a caller cannot mistake it for a
            // filled one.
            EXPECT_EQ(ligne.IDMP, 0) << c.name;
        } else {
            EXPECT_EQ(ligne.IDMP, 1) << c.name;
            // A price of 0, an empty one and one typed while the price is hidden all end up as no
            // price, not as zero.
            EXPECT_EQ(ligne.Prix, c.prix) << c.name;
        }
    }
    EditedMPLine fraction;
    const auto refus = ValiderMPLine({"Orge", "12.5", "124.5", "", false}, fraction);
    ASSERT_TRUE(refus) << "124,5 kg was stored 124";
    EXPECT_EQ(refus->champ, ChampMP::Quantite);
    EditedMPLine ligne;
    // The same entry with whole kilograms passes, so the refusal above was due to the half
    // kilogram alone.
    ASSERT_FALSE(ValiderMPLine({"Orge", "12.5", "124", "", false}, ligne));
    EXPECT_EQ(ligne.IDMP, 2);
    EXPECT_FLOAT_EQ(ligne.Pourcent, 12.5f);
    EXPECT_EQ(ligne.Quantite, 124);
}

// TEST_P bodies run only for a suite that has been instantiated, so the fixture must be named
// here. The plain TEST cases above do not use it.
QV_DB_TEST_SUITE(OrderLineEditingTest);

}  // namespace
