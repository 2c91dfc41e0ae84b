// The reference tables' domain code on every engine: what each editor writes
// from its dialog and lists back, the values it refuses to write, the checks
// and questions before a deletion, and what a deletion removes.
#include "DbFixture.h"
#include "ErrorOf.h"
#include "data/Domains.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "rawmaterials/RefTables.h"
#include "base/Conflict.h"

#include <gtest/gtest.h>
#include <functional>

using namespace RawMaterials;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

namespace {

// The helpers read through ListRows, so a check sees what the editor's list shows, names and all,
// and not the raw columns. They rely on the order of a row's cells: cell 0 is the key and the
// shown columns follow it.
class RefTablesTest : public qvtest::DbTest {
protected:
    // Compares the key as text and gives back a copy of the first match, or nothing. For
    // FrmFormuleCodeQuantite cell 0 holds the code, not the table's own number, so that editor's
    // rows are looked up by code.
    static std::optional<Row> rowWithKey(const RefTable& t, const QString& key) {
        for (const Row& r : ListRows(t))
            if (r.cells.value(0) == key) return r;
        return std::nullopt;
    }
    static QStringList withoutKey(const Row& r) { return r.cells.mid(1); }
    // The row whose shown cells (key left out) are these.
    static std::optional<Row> rowShowing(const RefTable& t, const QStringList& cells) {
        // The whole list of cells must match, in number and order, so a column added to an
        // editor's list breaks every expectation written for it. Two rows showing the same cells
        // cannot be told apart: the first one is returned.
        for (const Row& r : ListRows(t))
            if (withoutKey(r) == cells) return r;
        return std::nullopt;
    }
    // QStringList::value gives an empty string for a column the row does not have, so a column
    // index out of range shows up as blanks in the comparison and not as a crash.
    static QStringList texts(const QList<Row>& rows, int column) {
        QStringList out;
        for (const Row& r : rows) out << r.cells.value(column);
        return out;
    }
};

// Each editor: the add writes what the dialog held (converted where the column
// wants it) and the list shows it back; the change does the same on that row.
// Apostrophes and backslashes are stored as typed.
TEST_P(RefTablesTest, AddAndChangeEveryEditor) {
    // Neither list carries the key, except the depot's add. The loop puts it in front, so that the
    // values line up with the dialog's fields, where the key is field 1.
    struct Case {
        const char* form;
        QVariantList add;  // fields 2...; the depot's first value is the typed key
        QStringList listed;
        QVariantList change;  // empty: the editor has no change
        QStringList changed;
    };
    const Case cases[] = {
        {"FrmCompo", {"Matière grasse 'brute' \\ B"}, {"Matière grasse 'brute' \\ B"}, {"Cellulose"}, {"Cellulose"}},
        {"FrmVal",
         {"MG", "Matières grasses %val% l'été", "Mode d'emploi", 1, "Ligne 1\nligne 2"},
         {"MG", "Matières grasses %val% l'été", "Mode d'emploi", "oui", "Ligne 1\nligne 2"},
         {"MG2", "C:\\x", "Ne pas afficher", 0, ""},
         {"MG2", "C:\\x", "Ne pas afficher", "non", ""}},
        // Whole kilograms, read as typed (blanks, a sign, a decimal mark with nothing after it).
        {"FrmTolerance", {"12", " 3 ", "+4"}, {"12", "3", "4"}, {"14,0", "2", "1 007"}, {"14", "2", "1007"}},
        {"FrmComplement",
         {"Vaches l'été", "Aliment complémentaire\npour bovins", "Ovins"},
         {"Vaches l'été", "Aliment complémentaire\npour bovins", "Ovins"},
         {"Brebis", "Texte", "Matière première"},
         {"Brebis", "Texte", "Matière première"}},
        {"FrmModeEmploi", {"Distribuer", "2 kg/j, l'hiver"}, {"Distribuer", "2 kg/j, l'hiver"}, {"D2", "x"}, {"D2", "x"}},
        {"FrmFabFamille", {"Granulés", "3"}, {"Granulés", "3"}, {"Farines d'orge", "40000"}, {"Farines d'orge", "40000"}},
        {"FrmFormuleCodeQuantite", {"5", "25"}, {"25"}, {}, {}},  // the code is the row's text
        {"FrmFabricant",
         {"FR 12.345", "Moulin d'Arvor", "agrément"},
         {"FR 12.345", "Moulin d'Arvor", "agrément"},
         {"FR1", "Moulin", "enregistrement"},
         {"FR1", "Moulin", "enregistrement"}},
        {"FrmCamion",
         {"Volvo AB-123-CD", "3", "8000,8000,6000", 1, 0},
         {"Volvo AB-123-CD", "3", "8000,8000,6000", "oui", "non"},
         {"L'Renault", "2", "12000, 10000", 0, 1},
         {"L'Renault", "2", "12000, 10000", "non", "oui"}},
        {"FrmCDC",
         {"Bio", "Agriculture biologique", 1, 0, "EXT'1", 0, 1},
         {"Bio", "Agriculture biologique", "oui", "non", "EXT'1", "non", "oui"},
         {"Bio2", "", 0, 1, "", 1, 0},
         {"Bio2", "", "non", "oui", "", "oui", "non"}},
        {"FrmDepot",
         {"7", "Silo Sud", "Rouge", "Standard", "P'RE", "Fabricant", "Pyxolde", "C1,C2"},
         {"Silo Sud", "Rouge", "Standard", "P'RE", "Fabricant", "Pyxolde", "C1,C2", ""},
         {"Silo d'en bas", "Bleu clair", "Standard", "", "Fabricant", "", ""},
         {"Silo d'en bas", "Bleu clair", "Standard", "", "Fabricant", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const RefTable& t = Editor(c.form);
        QVariantList add = c.add;
        // Stands for the number the dialog proposes. FrmCompo's single value becomes two, the next
        // number and the name. An editor that writes its key, the depot, already has it as first
        // value, and one more in front would shift every field by one.
        if (!t.insertWritesKey) add.prepend(QString::number(KorvaneData::GetAutoIncrement(t.table, t.key)));
        ASSERT_TRUE(Add(t, add));
        // The new key is not known for certain at this point, so the row is found by what it
        // shows. This also proves that the stored numbers are turned back into the names that were
        // chosen.
        const auto added = rowShowing(t, c.listed);
        ASSERT_TRUE(added) << "not listed after the add";
        if (t.insertWritesKey) {
            EXPECT_EQ(added->cells.value(0), c.add.value(0).toString());
        }
        if (c.change.isEmpty()) continue;
        QVariantList change = c.change;
        // The key comes from the listed row for every editor, the depot included: its seven change
        // values become eight, with "7" in front, the same layout as its add.
        change.prepend(added->cells.value(0));
        ASSERT_TRUE(Change(t, change, *added));
        // Looked up by key this time, because all the text may have changed. Finding it proves
        // that the change kept the key and wrote to that row.
        const auto changed = rowWithKey(t, added->cells.value(0));
        ASSERT_TRUE(changed);
        EXPECT_EQ(withoutKey(*changed), c.changed);
    }
    // What the lists show as names is stored as numbers.
    EXPECT_EQ(GetStringValue("SELECT catval FROM val WHERE diminutifval = 'MG2'", ""), "0");
    // The stored number is the name's position in the list of choices, counted from 0: "(inconnu)"
    // is 0, "Ovins" is 2 and "Matière première" is 3.
    EXPECT_EQ(GetStringValue("SELECT typecomplement FROM complement WHERE titrecomplement = 'Brebis'", ""), "3");
    EXPECT_EQ(GetStringValue("SELECT typefabricant FROM fabricant WHERE nofabricant = 'FR1'", ""), "0");
    EXPECT_EQ(GetStringValue("SELECT couleurdepot FROM depot WHERE iddepot = 7", ""), "9");
    EXPECT_EQ(GetStringValue("SELECT afficherval FROM val WHERE diminutifval = 'MG2'", ""), "0");
}

// A value the table keeps once, added again: refused with the field it was
// typed in and the value, nothing written; not the engine's refusal of a
// duplicate, nor a number said taken by another workstation.
TEST_P(RefTablesTest, ValueKeptOnceAddedAgainIsRefused) {
    const QVariantList sud{"7", "Silo Sud", "Rouge", "Standard", "", "Fabricant", "", ""};
    ASSERT_TRUE(Add(Editor("FrmDepot"), sud));
    // The values are the number, the code and the quantity. The code "5" is the one kept once, so
    // the third case below, with another quantity, must still be refused.
    ASSERT_TRUE(Add(Editor("FrmFormuleCodeQuantite"), {"0", "5", "25"}));
    struct Case {
        const char* form;
        QVariantList add;
        QString told;
        const char* held;  // the rows holding the value
    };
    const Case cases[] = {
        {"FrmDepot", {"8", "Silo Sud", "Bleu clair", "Standard", "", "Fabricant", "", ""}, ValueTakenText("Nom", "Silo Sud"),
         "SELECT COUNT(*) FROM depot WHERE nomdepot = 'Silo Sud'"},
        {"FrmDepot", {"7", "Silo Nord", "Bleu clair", "Standard", "", "Fabricant", "", ""}, ValueTakenText("Identifiant", "7"),
         "SELECT COUNT(*) FROM depot WHERE iddepot = 7"},
        {"FrmFormuleCodeQuantite", {"0", "5", "50"}, ValueTakenText("Code", "5"), "SELECT COUNT(*) FROM formule_code_quantite WHERE code = '5'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        // Stays empty when Add returns without throwing, whether true or false, so a silent
        // acceptance fails the comparison with the expected text. An exception of another kind is
        // not caught here and fails the test as well.
        QString told;
        try {
            Add(Editor(c.form), c.add);
        } catch (const KorvaneFunctions::Refusal& r) {
            told = r.description();
        }
        EXPECT_EQ(told, c.told);
        // The one row is the one added at the start of the test, so the count would be 2 if the
        // refused value had been written.
        EXPECT_EQ(GetCount(c.held), 1);
    }
    // The second case has a free name and a taken number. Its own count looks only at number 7 and
    // would still be 1 if the new values had replaced that depot's; this one shows that the new
    // name went nowhere.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM depot WHERE nomdepot = 'Silo Nord'"), 0);
}

// Names chosen in the dialog's lists are stored as their numbers.
TEST_P(RefTablesTest, ListChoicesStoredAsNumbers) {
    // The first value is the key's place: blank where the insert does not write it, the typed
    // number for a depot. In the last depot the manufacturer is the sixth value, "Fabricant",
    // stored as 1; "Quiverton" after it belongs to another field.
    const struct {
        const char* form;
        QVariantList values;
        const char* query;
        const char* stored;
    } cases[] = {
        {"FrmVal", {"", "A", "t", "Mode d'emploi", 1, ""}, "SELECT catval FROM val WHERE diminutifval = 'A'", "10"},
        {"FrmVal", {"", "B", "t", "Ne pas afficher", 0, ""}, "SELECT catval FROM val WHERE diminutifval = 'B'", "0"},
        {"FrmVal", {"", "C", "t", "Additifs : substances aromatiques", 1, ""},
         "SELECT catval FROM val WHERE diminutifval = 'C'", "13"},
        {"FrmComplement", {"", "D", "t", "(inconnu)"}, "SELECT typecomplement FROM complement WHERE titrecomplement = 'D'",
         "0"},
        {"FrmComplement", {"", "E", "t", "Matière première"},
         "SELECT typecomplement FROM complement WHERE titrecomplement = 'E'", "3"},
        {"FrmFabricant", {"", "F1", "F", "agrément"}, "SELECT typefabricant FROM fabricant WHERE nomfabricant = 'F'", "1"},
        {"FrmDepot", {"20", "G", "Blanc pur", "Standard", "", "Fabricant", "", ""},
         "SELECT couleurdepot FROM depot WHERE iddepot = 20", "15"},
        {"FrmDepot", {"21", "H", "Noir", "Standard", "", "Fabricant", "Quiverton", ""},
         "SELECT idfabricant FROM depot WHERE iddepot = 21", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ASSERT_TRUE(Add(Editor(c.form), c.values));
        // "?" is none of the expected values, so a row that was not found cannot pass for a stored
        // "0".
        EXPECT_EQ(GetStringValue(c.query, "?"), c.stored);
    }
}

// A required value left empty writes nothing and says nothing (the value
// line's text carries no flag, so the dialog lets it through empty).
TEST_P(RefTablesTest, EmptyRequiredValueWritesNothing) {
    // A blank in the first place is the key and is normal, except for the second depot, where the
    // typed number is itself the missing value. Other blanks, such as the last value of FrmVal,
    // are optional fields; the adds of the tests above succeed with them empty.
    const struct {
        const char* form;
        QVariantList values;
    } cases[] = {
        {"FrmVal", {"", "MG", "", "Intro", 1, ""}},
        {"FrmCompo", {"", ""}},
        {"FrmDepot", {"8", "Silo", "", "Standard", "", "Fabricant", "", ""}},
        {"FrmDepot", {"", "Silo", "Noir", "Standard", "", "Fabricant", "", ""}},
        {"FrmCDC", {"", "", "x", 0, 0, "", 0, 0}},
        {"FrmCamion", {"", "V", "2", "", 1, 1}},
        {"FrmTolerance", {"", "500", "", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const RefTable& t = Editor(c.form);
        // Compared with the count before and not with 0, because some tables already hold rows
        // from the set-up, such as depot 11.
        const qint32 before = GetCount("SELECT COUNT(*) FROM " + t.table);
        // A missing value makes Add return false. That differs from a value that is refused, which
        // throws and names the field.
        EXPECT_FALSE(Add(t, c.values));
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM " + t.table), before);
    }
}

// A truck's capacities are one whole number of kg per compartment: any other
// list writes nothing, when adding or changing (the dialog says why).
TEST_P(RefTablesTest, TruckCapacitiesOnePerCompartmentInWholeKilograms) {
    // The number of entries must equal the compartments, and each entry must be a whole number, 0
    // included. "12000," for two compartments fails on its empty second entry, while "12000, 8000"
    // passes since a blank after the comma is accepted.
    const RefTable& t = Editor("FrmCamion");
    const struct {
        const char* nbcases;
        const char* capacites;
        bool accepted;
    } cases[] = {
        {"2", "12 tonnes", false}, {"2", "12000", false},         {"2", "12000,12000,8000", false},
        {"2", "12000,12.5", false}, {"2", "12000,-1", false},     {"2", "12000,", false},
        {"3", "12t,8t,6t", false},  {"2", "12000, 8000", true},  {"1", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacites);
        const qint32 before = GetCount("SELECT COUNT(*) FROM camion");
        EXPECT_EQ(Add(t, {"", "Volvo", c.nbcases, c.capacites, 0, 1}), c.accepted);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM camion"), before + (c.accepted ? 1 : 0));
    }
    // GetCount reads the first value of the query as a number, so it serves for a MAX too. The
    // highest number belongs to the last truck accepted above, the one with one compartment and
    // capacity "0", which is why "0" is expected after the refused change.
    const qint32 id = GetCount("SELECT MAX(idcamion) FROM camion");
    const std::optional<Row> shown = rowWithKey(t, QString::number(id));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(Change(t, {QString::number(id), "Volvo", "2", "12 tonnes", 0, 1}, *shown));
    EXPECT_EQ(GetStringValue(QString("SELECT capacites FROM camion WHERE idcamion = %1").arg(id), ""), "0");
}

// Numbers their column does not take are refused with the field's label (a
// priority past 32,767 was an overflow of a 16-bit conversion, "1,6" was
// stored 2) and write nothing; a typed depot number already taken fails on
// the key.
TEST_P(RefTablesTest, ValuesTheColumnCannotHoldWriteNothing) {
    // Each text breaks the rule in its own way: one past the largest 32-bit integer
    // (2,147,483,647), two with decimals, a negative, a hexadecimal notation and a word.
    const RefTable& family = Editor("FrmFabFamille");
    for (const char* typed : {"2147483648", "1,6", "100,01", "-1", "&H10", "abc"}) {
        try {
            Add(family, {"", "Trop", QString::fromLatin1(typed)});
            // Reached whenever Add returns, even with false: for these values only the exception
            // naming the field counts as a refusal.
            ADD_FAILURE() << typed << " taken";
        } catch (const KorvaneData::ValueRefused& r) {
            // The refusal carries the short label, although the dialog for adding shows "Priorité
            // (1 = plus prioritaire)".
            EXPECT_EQ(r.field(), "Priorité") << typed;
        }
    }
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_famille"), 0);

    const RefTable& depot = Editor("FrmDepot");
    // Depot 11 exists from the set-up, so its number is taken although the name is new. The two
    // checks after this one show that it is still the only depot and has kept its name.
    EXPECT_NE(qvtest::ErrorOf([&] { Add(depot, {"11", "Autre", "Noir", "Standard", "", "Fabricant", "", ""}); }), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM depot"), 1);
    EXPECT_EQ(GetStringValue("SELECT nomdepot FROM depot WHERE iddepot = 11", ""), "Dépôt principal");

    const RefTable& codes = Editor("FrmFormuleCodeQuantite");
    ASSERT_TRUE(Add(codes, {"", "4", "25"}));
    EXPECT_NE(qvtest::ErrorOf([&] { Add(codes, {"", "4", "50"}); }), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_code_quantite"), 1);
}

// Bands typed in the tolerance editor are the ones manufacturing weighs
// against: the first band at or above the planned quantity, else none (0, 0).
TEST_P(RefTablesTest, ToleranceBandsAsTheEditorStoresThem) {
    // The bands are added out of order on purpose. The list must come back in order of quantity as
    // a number: sorted as text, "1000" would come before "500".
    const RefTable& t = Editor("FrmTolerance");
    for (const QVariantList& band : {QVariantList{"", "5000", "20", "25"}, QVariantList{"", "500", "1", "3"},
                                     QVariantList{"", "1000", "5", "8"}})
        ASSERT_TRUE(Add(t, band));
    EXPECT_EQ(texts(ListRows(t), 1), QStringList({"500", "1000", "5000"}));
    using Manufacturing::GetTolerance;
    using Manufacturing::Tolerance;
    // A band's quantity belongs to the band: 500 gets the 500 band, and 501 already falls in the
    // next one, up to 1000. 6000 is above the highest band, 5000, and gets no tolerance.
    EXPECT_EQ(GetTolerance(500), (Tolerance{1, 3}));
    EXPECT_EQ(GetTolerance(501), (Tolerance{5, 8}));
    EXPECT_EQ(GetTolerance(6000), (Tolerance{0, 0}));
}

// What stops a deletion, and what is asked first, editor by editor.
TEST_P(RefTablesTest, ChecksAndQuestionsBeforeDeleting) {
    // The rows are laid out so that each number leads to one outcome in the table below: used now,
    // used only by a version to come, used by a single kind of record, or free. An extra link
    // added here can change the expected message of another case.
    insertRow("compo", {{"idcompo", 1}, {"nomcompo", "Protéines"}});
    insertRow("compo", {{"idcompo", 2}, {"nomcompo", "Amidon"}});
    insertRow("compo", {{"idcompo", 3}, {"nomcompo", "Sucres"}});
    insertRow("mp_compo", {{"idmp", 1}, {"idcompo", 1}, {"pourcentcompo", 10}});
    insertRow("mp_compo_version", {{"idmp", 1}, {"idcompo", 2}, {"dateapplication", "20300101"}, {"pourcentcompo", 5}});
    insertRow("val", {{"idval", 1}, {"diminutifval", "PB"}});
    insertRow("val", {{"idval", 2}, {"diminutifval", "MG"}});
    insertRow("mp_val", {{"idmp", 1}, {"idval", 1}, {"quantiteval", "12"}});
    insertRow("mp_val_version", {{"idmp", 1}, {"idval", 2}, {"dateapplication", "20300101"}, {"quantiteval", "3"}});
    insertRow("complement", {{"idcomplement", 2}, {"titrecomplement", "Formule"}});
    insertRow("complement", {{"idcomplement", 3}, {"titrecomplement", "MP"}});
    insertRow("modeemploi", {{"idmodeemploi", 2}, {"titremodeemploi", "MP"}});
    // Formula 1 holds complement 2 and raw material 2 holds complement 3, so each side of that
    // check is tried alone. Instructions 2 are held by raw material 2 only, yet the expected
    // message speaks of formulas.
    insertRow("formule", {{"idformule", 1}, {"nomformule", "F"}, {"idcomplement", 2}, {"idmodeemploi", 1}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "Orge"}, {"idcomplement", 3}, {"idmodeemploi", 2}, {"idfabricant", 2}});
    insertRow("fabricant", {{"idfabricant", 2}, {"nomfabricant", "Par MP"}});
    insertRow("fabricant", {{"idfabricant", 3}, {"nomfabricant", "Par dépôt"}});
    insertRow("fabricant", {{"idfabricant", 4}, {"nomfabricant", "Libre"}});
    insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Usine"}, {"idfabricant", 3}});
    insertRow("depot", {{"iddepot", 13}, {"nomdepot", "Commandes seules"}});
    insertRow("depot", {{"iddepot", 14}, {"nomdepot", "Vide"}});
    // Two identical lines for the same order: the message counts product lines, hence "2
    // produit(s) commandé(s)", and not distinct orders.
    for (int i = 0; i < 2; ++i) insertRow("commande_produit", {{"idcommande", 1}, {"iddepot", 12}});
    insertRow("formule_depot", {{"idformule", 1}, {"iddepot", 12}});
    insertRow("stock_entree", {{"idmp", 2}, {"iddepot", 13}});
    // Has to come before the rows are listed, because ListRows marks the default depot's row when
    // it builds it.
    SetDefaultDepot("14");
    insertRow("camion", {{"idcamion", 1}, {"nomcamion", "A"}});
    insertRow("camion", {{"idcamion", 2}, {"nomcamion", "B"}});
    insertRow("planning", {{"idcamion", 1}, {"statutplanning", "9"}});
    // The four cover every combination of links: 1 has clients and formulas, 2 clients only, 3
    // formulas only and 4 none. The wording of the question depends on which ones are found.
    for (int i = 1; i <= 4; ++i) insertRow("cdc", {{"idcdc", i}, {"titrecdc", QString("C%1").arg(i)}});
    insertRow("client_cdc", {{"idclient", 1}, {"idcdc", 1}});
    insertRow("formule_cdc", {{"idformule", 1}, {"idcdc", 1}});
    insertRow("client_cdc", {{"idclient", 1}, {"idcdc", 2}});
    insertRow("formule_cdc", {{"idformule", 1}, {"idcdc", 3}});
    insertRow("fab_famille", {{"idfabfamille", 1}, {"nomfamille", "A"}, {"priorite", 1}});
    insertRow("fab_famille", {{"idfabfamille", 2}, {"nomfamille", "B"}, {"priorite", 2}});
    insertRow("tolerance", {{"idtolerance", 1}, {"quantitesup", 100}});
    // The row's own number is 9 and its code is 5. The case below looks it up as "5", and the
    // question must name that code.
    insertRow("formule_code_quantite", {{"idformulecodequantite", 9}, {"code", "5"}, {"quantite", 25}});

    const QString compoUsed =
        "Ce composant est déjà utilisé par une ou plusieurs matières premières. Vous ne pouvez pas le supprimer.";
    const QString valUsed =
        "Cette valeur est déjà utilisée par une ou plusieurs matières premières. Vous ne pouvez pas la supprimer.";
    const QString complementUsed = "Ce complément est déjà utilisé par une ou plusieurs formules ou matières premières. "
                                   "Vous ne pouvez pas le supprimer.";
    const QString fabricantUsed =
        "Ce fabricant est utilisé par une ou plusieurs matières premières ou dépôts. Vous ne pouvez pas le supprimer.";
    const QString cdcAsk = "\n\nLe supprimer ?";
    // None means that the deletion goes ahead without a word. Status and Box are the two kinds of
    // refusal and Ask is a question; a refusal wins over a question, so each case has exactly one
    // outcome.
    enum Outcome { None, Status, Box, Ask };
    const struct {
        const char* form;
        const char* key;
        Outcome outcome;
        QString text;
    } cases[] = {
        {"FrmCompo", "1", Box, compoUsed},
        {"FrmCompo", "2", Box, compoUsed},  // only a pending version uses it: a use all the same
        {"FrmCompo", "3", None, {}},
        {"FrmVal", "1", Box, valUsed},
        {"FrmVal", "2", Box, valUsed},  // a pending version uses it
        {"FrmComplement", "2", Box, complementUsed},  // a formula
        {"FrmComplement", "3", Box, complementUsed},  // a raw material only
        {"FrmComplement", "1", Box, complementUsed},  // raw material 1 points to it
        {"FrmModeEmploi", "2", Box,
         "Ce mode d'emploi est déjà utilisé par une ou plusieurs formules. Vous ne pouvez pas le supprimer."},
        {"FrmModeEmploi", "1", Box,
         "Ce mode d'emploi est déjà utilisé par une ou plusieurs formules. Vous ne pouvez pas le supprimer."},
        {"FrmFabricant", "1", Status, "Vous ne pouvez pas supprimer le fabricant par défaut."},
        {"FrmFabricant", "2", Box, fabricantUsed},
        {"FrmFabricant", "3", Box, fabricantUsed},
        {"FrmFabricant", "4", Ask, "Etes-vous sûr(e) de vouloir supprimer ce fabricant ?"},
        {"FrmDepot", "14", Status, "Vous ne pouvez pas supprimer le dépôt par défaut."},
        {"FrmDepot", "12", Box,
         "Ce dépôt est utilisé par :\n- 2 produit(s) commandé(s)\n- 1 formule(s)\n\nVous ne pouvez pas le supprimer."},
        {"FrmDepot", "13", None, {}},  // receipts are not among the checks
        {"FrmCamion", "1", Box,
         "Ce camion est déjà utilisé par un ou plusieurs plannings. Vous ne pouvez pas le supprimer, seulement "
         "désactiver son affichage."},
        {"FrmCamion", "2", None, {}},
        {"FrmCDC", "1", Ask, "Il existe des formules et des clients associés à ce cahier des charges." + cdcAsk},
        {"FrmCDC", "2", Ask, "Il existe des clients associés à ce cahier des charges." + cdcAsk},
        {"FrmCDC", "3", Ask, "Il existe des formules associées à ce cahier des charges." + cdcAsk},
        {"FrmCDC", "4", None, {}},
        {"FrmFabFamille", "1", Ask, "Etes-vous sûr(e) de vouloir supprimer cette famille de fabrication ?"},
        // Neither protects its last row.
        {"FrmTolerance", "1", None, {}},
        {"FrmFormuleCodeQuantite", "5", Ask, "Supprimer le code dépôt 5 ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.key);
        const RefTable& t = Editor(c.form);
        // The number of rows is handed to CheckDelete for its last-row rule. That is why the
        // manufacturing families have two rows above, while the tolerances and codes, which have
        // no such rule, have one.
        const QList<Row> rows = ListRows(t);
        const auto row = rowWithKey(t, c.key);
        ASSERT_TRUE(row);
        const auto refusal = CheckDelete(t, int(rows.size()), *row);
        // The question is asked for only when nothing refuses the deletion; a case that expects a
        // refusal therefore never checks what the question would have been.
        const auto question = refusal ? std::nullopt : DeleteQuestion(t, *row);
        const Outcome got = refusal ? (refusal->kind == Refusal::Status ? Status : Box) : question ? Ask : None;
        EXPECT_EQ(got, c.outcome);
        if (refusal) {
            EXPECT_EQ(refusal->text, c.text);
        }
        if (question) {
            EXPECT_EQ(question->text, c.text);
        }
    }
    const auto& codes = Editor("FrmFormuleCodeQuantite");
    // The row can be dereferenced without a check, as the loop above has already stopped the test
    // if it was not listed.
    EXPECT_EQ(DeleteQuestion(codes, *rowWithKey(codes, "5"))->title, "Suppression");
    EXPECT_FALSE(DeleteQuestion(codes, *rowWithKey(codes, "5"))->questionIcon);
    EXPECT_EQ(DeleteQuestion(Editor("FrmCDC"), *rowWithKey(Editor("FrmCDC"), "1"))->title, "");
}

// The last row is kept where the editor protects it, before any other rule.
TEST_P(RefTablesTest, LastRowRule) {
    for (const char* form : {"FrmCompo", "FrmVal", "FrmComplement", "FrmModeEmploi", "FrmFabFamille", "FrmFabricant",
                             "FrmCamion", "FrmCDC", "FrmDepot", "FrmTolerance", "FrmFormuleCodeQuantite"}) {
        SCOPED_TRACE(form);
        const RefTable& t = Editor(form);
        // Built by hand, because the count of 1 alone must decide. Key "1" and the bold mark would
        // otherwise call up other rules, such as the default manufacturer's or the default
        // depot's, and the text checked below shows that the last-row rule comes first.
        Row only;
        only.cells << "1";
        only.bold = true;  // the depot: even when it is the default
        const auto refusal = CheckDelete(t, 1, only);
        const bool kept = t.form != "FrmTolerance" && t.form != "FrmFormuleCodeQuantite";
        ASSERT_EQ(bool(refusal), kept);
        if (refusal) {
            EXPECT_EQ(refusal->kind, Refusal::Status);
            EXPECT_EQ(refusal->text, LastRowText);
        }
    }
}

// A cahier des charges goes with its client and formula links; a code is deleted
// by its hidden number, not by the digit shown.
TEST_P(RefTablesTest, DeleteRemovesWhatItShould) {
    insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}});
    insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "Autre"}});
    insertRow("client_cdc", {{"idclient", 1}, {"idcdc", 1}});
    // This link belongs to the other cahier des charges and must survive: it is the single row
    // still expected in client_cdc at the end.
    insertRow("client_cdc", {{"idclient", 1}, {"idcdc", 2}});
    insertRow("formule_cdc", {{"idformule", 1}, {"idcdc", 1}});
    const RefTable& cdc = Editor("FrmCDC");
    Delete(cdc, *rowWithKey(cdc, "1"));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM cdc"), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_cdc WHERE idcdc = 1"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_cdc"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_cdc"), 1);

    // The numbers and codes are crossed: number 3 has code 7 and number 7 has code 3. Deleting the
    // row shown as "7" by mistaking its code for its number would remove code 3 and leave code 7,
    // the reverse of what is expected.
    insertRow("formule_code_quantite", {{"idformulecodequantite", 3}, {"code", "7"}, {"quantite", 25}});
    insertRow("formule_code_quantite", {{"idformulecodequantite", 7}, {"code", "3"}, {"quantite", 40}});
    const RefTable& codes = Editor("FrmFormuleCodeQuantite");
    Delete(codes, *rowWithKey(codes, "7"));
    EXPECT_EQ(texts(ListRows(codes), 0), QStringList({"3"}));
}

// The depot list: colour names, the manufacturer's name only when there is
// one, and the workstation's default depot marked and bold.
TEST_P(RefTablesTest, DepotColoursAndDefault) {
    // Manufacturer 0 stands for none, so the list must show a blank for this depot where the other
    // two show a name.
    insertRow("depot", {{"iddepot", 4}, {"nomdepot", "Silo"}, {"couleurdepot", 4}, {"idfabricant", 0}});
    insertRow("depot", {{"iddepot", 5}, {"nomdepot", "Hangar"}, {"couleurdepot", 15}, {"idfabricant", 1}});
    const RefTable& t = Editor("FrmDepot");
    EXPECT_EQ(DefaultDepot(), 0);
    QList<Row> rows = ListRows(t);
    // Depot 11 comes from the set-up. The order is that of the numbers: as text "11" would come
    // first, and by name "Dépôt principal" would.
    EXPECT_EQ(texts(rows, 0), QStringList({"4", "5", "11"}));
    EXPECT_EQ(texts(rows, 2), QStringList({"Rouge", "Blanc pur", "Noir"}));
    EXPECT_EQ(texts(rows, 5), QStringList({"", "Fabricant", "Fabricant"}));
    EXPECT_EQ(texts(rows, 8), QStringList({"", "", ""}));
    EXPECT_EQ(rows[0].iddepot, 4);
    // The two 4s are different things, a depot number on the left and a colour number on the
    // right. They agree because depot 4 was given colour 4 above.
    EXPECT_EQ(KorvaneData::GetDepotColor(4), KorvaneData::PaletteColor(4));

    SetDefaultDepot("5");
    // Listed again because the mark and the bold are set on the rows when they are built; the
    // earlier list would still show no default.
    rows = ListRows(t);
    EXPECT_EQ(texts(rows, 8), QStringList({"", "oui", ""}));
    EXPECT_FALSE(rows[0].bold);
    EXPECT_TRUE(rows[1].bold);
    // The proposed number is the table's next key.
    const auto fields = DialogFields(t, true, nullptr);
    EXPECT_EQ(fields[0].value.toString(), QString::number(KorvaneData::GetAutoIncrement("depot", "iddepot")));
    EXPECT_EQ(fields[0].type, Text);
    // The key can be typed only when adding. When changing it is read-only, since it is what
    // designates the row to update.
    EXPECT_EQ(DialogFields(t, false, &rows[0])[0].type, ReadOnly);
    EXPECT_EQ(fields[3].items, QStringList({"Standard"}));
}

// The dialog's fields where adding and changing differ.
TEST_P(RefTablesTest, DialogFieldsForAddingAndChanging) {
    Row valRow;
    valRow.cells = QStringList{"4", "MG", "t", "Intro", "non", "h"};
    const auto add = DialogFields(Editor("FrmVal"), true, nullptr);
    const auto change = DialogFields(Editor("FrmVal"), false, &valRow);
    // The help text gets fewer lines in the dialog for adding than in the one for changing.
    EXPECT_EQ(add[5].lines, 3);
    EXPECT_EQ(change[5].lines, 6);
    EXPECT_EQ(add[4].value.toInt(), 1);
    // The "non" of the list becomes an unticked 0, whereas a new value starts ticked.
    EXPECT_EQ(change[4].value.toInt(), 0);
    EXPECT_EQ(change[3].value.toString(), "Intro");
    EXPECT_EQ(change[0].value.toString(), "4");
    // Fourteen categories, numbered 0 to 13, which agrees with the 13 stored for the last kind of
    // additive in ListChoicesStoredAsNumbers.
    EXPECT_EQ(add[3].items.size(), 14);

    EXPECT_EQ(DialogFields(Editor("FrmFabFamille"), true, nullptr)[2].label, "Priorité (1 = plus prioritaire)");
    // The row is one of FrmVal's and does not fit this editor; it is there because a change needs
    // a row, and only the label is looked at.
    EXPECT_EQ(DialogFields(Editor("FrmFabFamille"), false, &valRow)[2].label, "Priorité");

    Row complement;
    complement.cells = QStringList{"1", "T", "x", "Ovins"};
    // A row given while adding supplies the starting choice: the new complement takes the type of
    // that row, "Ovins", and not the first of the list.
    EXPECT_EQ(DialogFields(Editor("FrmComplement"), true, &complement)[3].value.toString(), "Ovins");
    EXPECT_EQ(DialogFields(Editor("FrmFabricant"), true, nullptr)[3].value.toString(), "enregistrement");
    Row truck;
    truck.cells = QStringList{"1", "A", "2", "1,2", "oui", "non"};
    const auto camion = DialogFields(Editor("FrmCamion"), false, &truck);
    EXPECT_EQ(camion[4].value.toInt(), 1);
    EXPECT_EQ(camion[5].value.toInt(), 0);
}

// Stored codes the editors did not write: an empty category is the first
// name, one out of the list shows nothing.
TEST(RefTablesNames, StoredNumbersToNames) {
    // These functions work on lists of names alone, so this test needs no database and is not
    // repeated for each engine.
    const QStringList types = ComplementTypes();
    EXPECT_EQ(NameAt(types, ""), "(inconnu)");
    EXPECT_EQ(NameAt(types, QVariant()), "(inconnu)");
    EXPECT_EQ(NameAt(types, "3"), "Matière première");
    EXPECT_EQ(NameAt(types, "7"), "");
    // Text that is not a number shows nothing, unlike an empty value, which counts as 0 and shows
    // the first name.
    EXPECT_EQ(NameAt(types, "x"), "");
    EXPECT_EQ(NumberOf(types, "Ovins"), "2");
    // The search respects case, and a name not found gives "0", the same number as "(inconnu)". A
    // misspelt choice is therefore stored as unknown without any error.
    EXPECT_EQ(NumberOf(types, "ovins"), "0");
    EXPECT_EQ(FillColours().size(), 16);
    EXPECT_EQ(FillColours().value(4), "Rouge");
}

// Supplies the engines on which the TEST_P bodies above are run; without an instantiation they
// have no parameter and do not run.
QV_DB_TEST_SUITE(RefTablesTest);

}  // namespace
