// The search catalogue on the small mill: every pair that trace.dat offers,
// with its query as run (values bound; the LIKE of PostgreSQL in its own
// shape) and the records found, on every engine; then the value rules (the
// identifier read as a number, the client-number length, "*", look-ups by
// equality, the conformity), the period, the contract span and the finished
// accounts.
#include "TraceLinkMill.h"
#include "base/KvError.h"
#include "data/SqlRunner.h"
#include "trace/TraceConfig.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceSearch.h"

#include <QRegularExpression>

namespace {

using KorvaneData::Execute;
using Trace::TraceExplorer;

// One catalogue row drives a whole check: key and value feed the search, sql and params are
// compared with the query that BuildSearch prepares, and found with the tags in the tree once
// Search has run. All members are plain C strings, so the table is constant data and is turned
// into QString only inside the test.
struct SearchCase {
    // Kind and field joined by a comma, split again at the first comma: "stock_entree,nolot" gives
    // kind "stock_entree" and field "nolot". Both halves must match the codes exactly, case
    // included.
    const char* key;
    // The text as a user would type it, so a star stays a star here; its bound form, such as "L1%"
    // for "L1*", belongs in params.
    const char* value;
    const char* sql;  // MariaDB's shape
    // The bound values as text, joined by ", ". Empty where the query binds nothing, as for
    // "fab,nolotsac", whose batch numbers are written into the IN list itself.
    const char* params;
    // Tags separated by one space and in string order, since they are compared as one string with
    // the result of found(). An empty string would make the test expect NotFound instead of Found.
    const char* found;  // tags, sorted
};

// clang-format off
const SearchCase SearchCatalogue[] = {
    {"stock_serie,id", "11", "SELECT * FROM stock_serie WHERE idstockserie = ?;", "11", "stock_serie#11"},
    {"stock_serie,nommp", "Blé", "SELECT * FROM stock_serie WHERE idmp = ? ORDER BY dateheurefin DESC;", "5", "stock_serie#11 stock_serie#13"},
    {"stock_entree,id", "12", "SELECT * FROM stock_entree WHERE idstockentree = ?;", "12", "stock_entree#12"},
    {"stock_entree,nolot", "L1*", "SELECT * FROM stock_entree WHERE nolot LIKE ? ORDER BY dateheureentree DESC;", "L1%", "stock_entree#12"},
    {"stock_entree,nocellule", "C3", "SELECT * FROM stock_entree WHERE nocellule LIKE ? ORDER BY dateheureentree DESC;", "C3", "stock_entree#12"},
    {"stock_entree,nommp", "Blé", "SELECT * FROM stock_entree WHERE idmp = ? ORDER BY dateheureentree DESC;", "5", "stock_entree#12"},
    {"stock_entree,originemp", "France", "SELECT * FROM stock_entree WHERE origine LIKE ? ORDER BY dateheureentree DESC;", "France", "stock_entree#12"},
    {"stock_entree,fournisseur", "Moulin d'Arvor", "SELECT * FROM stock_entree WHERE fournisseur LIKE ? ORDER BY dateheureentree DESC;", "Moulin d'Arvor", "stock_entree#12"},
    {"stock_entree,transporteur", "Trans*", "SELECT * FROM stock_entree WHERE transporteur LIKE ? ORDER BY dateheureentree DESC;", "Trans%", "stock_entree#12"},
    {"stock_entree,provenance", "Bretagne", "SELECT * FROM stock_entree WHERE provenance LIKE ? ORDER BY dateheureentree DESC;", "Bretagne", "stock_entree#12"},
    {"mp,id", "5", "SELECT * FROM mp WHERE idmp = ?;", "5", "mp#5"},
    {"mp,nommp", "Blé", "SELECT * FROM mp WHERE nommp LIKE ? ORDER BY nommp;", "Blé", "mp#5"},
    {"formule,id", "4", "SELECT * FROM formule WHERE idformule = ?;", "4", "formule#4"},
    {"formule,formule", "Porc croissance", "SELECT * FROM formule WHERE nomformule LIKE ? ORDER BY nomformule;", "Porc croissance", "formule#4"},
    {"fab,id", "20", "SELECT * FROM fab WHERE idfab = ?;", "20", "fab#20"},
    {"fab,nom", "*", "SELECT * FROM fab WHERE nomfab LIKE ? ORDER BY dateheurefab DESC;", "%", "fab#20 fab#23"},
    {"fab,technicien", "Paul", "SELECT * FROM fab WHERE nomtechnicien LIKE ? ORDER BY dateheurefab DESC;", "Paul", "fab#20"},
    {"fab,siloattente", "S*", "SELECT * FROM fab WHERE siloattente LIKE ? ORDER BY dateheurefab DESC;", "S%", "fab#20"},
    {"fab,conformite", "Non", "SELECT * FROM fab WHERE conforme = ? ORDER BY dateheurefab DESC;", "2", "fab#23"},
    {"fab,nolotsac", "SAC9", "SELECT * FROM fab WHERE idfab IN (20) ORDER BY dateheurefab DESC;", "", "fab#20"},
    {"fab,numof", "OF-7", "SELECT * FROM fab WHERE numof LIKE ? ORDER BY dateheurefab DESC;", "OF-7", "fab#20"},
    {"fab,numlot", "LOT20", "SELECT * FROM fab WHERE numlot LIKE ? ORDER BY dateheurefab DESC;", "LOT20", "fab#20"},
    {"commande,id", "30", "SELECT * FROM commande WHERE idcommande = ?;", "30", "commande#30"},
    {"commande,noclient", "000123", "SELECT * FROM commande WHERE idclient = ? ORDER BY datesouhaitee DESC;", "7", "commande#30 commande#34"},
    {"commande,commentaire", "urg*", "SELECT * FROM commande WHERE commentairecommande LIKE ? ORDER BY datesouhaitee DESC;", "urg%", "commande#30"},
    {"commande_produit,id", "31", "SELECT * FROM commande_produit WHERE idproduit = ?;", "31", "commande_produit#31"},
    {"commande_produit,noclient", "000123", "SELECT * FROM commande INNER JOIN commande_produit ON commande.idcommande = commande_produit.idcommande WHERE commande.idclient = ? ORDER BY datesouhaitee DESC;", "7", "commande_produit#31 commande_produit#33 commande_produit#35"},
    {"commande_produit,nom", "*", "SELECT * FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE nomproduit LIKE ? ORDER BY datesouhaitee DESC;", "%", "commande_produit#31 commande_produit#33 commande_produit#35"},
    {"commande_produit,technicien", "Paul", "SELECT commande_produit.* FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN (31) ORDER BY datesouhaitee DESC;", "", "commande_produit#31"},
    {"commande_produit,siloattente", "S*", "SELECT commande_produit.* FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN (31) ORDER BY datesouhaitee DESC;", "", "commande_produit#31"},
    {"planning,id", "40", "SELECT * FROM planning WHERE idplanning = ?;", "40", "planning#40"},
    {"planning,chauffeur", "Marc", "SELECT * FROM planning WHERE nomchauffeur LIKE ? ORDER BY dateheureplanning DESC;", "Marc", "planning#40"},
    {"planning,camion", "Renault 26T", "SELECT * FROM planning WHERE idcamion = ? ORDER BY dateheureplanning DESC;", "2", "planning#40 planning#42"},
    {"bl,id", "41", "SELECT * FROM bl WHERE idbl = ?;", "41", "bl#41"},
    {"client,id", "7", "SELECT * FROM client WHERE idclient = ?;", "7", "client#7"},
    {"client,noclient", "000123", "SELECT * FROM client WHERE noclient LIKE ? ORDER BY nomclient;", "000123", "client#7"},
    {"client,nom", "*", "SELECT * FROM client WHERE nomclient LIKE ? ORDER BY nomclient;", "%", "client#7"},
    {"client,adresse", "Le Bourg", "SELECT * FROM client WHERE adresse LIKE ? ORDER BY nomclient;", "Le Bourg", "client#7"},
    {"client,cp", "22*", "SELECT * FROM client WHERE codepostal LIKE ? ORDER BY nomclient;", "22%", "client#7"},
    {"client,commune", "Loudéac", "SELECT * FROM client WHERE commune LIKE ? ORDER BY nomclient;", "Loudéac", "client#7"},
    {"client,notel", "0296*", "SELECT client.*, client_tel.numerotel FROM client INNER JOIN client_tel ON client.idclient = client_tel.idclient WHERE numerotel LIKE ? ORDER BY nomclient;", "0296%", "client#7"},
    {"contrat_client,id", "50", "SELECT * FROM contrat_client WHERE idcontrat = ?;", "50", "contrat_client#50"},
    {"contrat_client,noclient", "000123", "SELECT * FROM contrat_client WHERE idclient = ? AND quantiterestante > 0 ORDER BY datecontrat DESC;", "7", "contrat_client#50"},
    {"contrat_client,nocontrat", "C-50", "SELECT * FROM contrat_client WHERE nocontrat LIKE ? AND quantiterestante > 0 ORDER BY datecontrat DESC;", "C-50", "contrat_client#50"},
    {"contrat_client,formule", "Porc croissance", "SELECT * FROM contrat_client WHERE idformule = ? AND quantiterestante > 0 ORDER BY datecontrat DESC;", "4", "contrat_client#50"},
    {"echange_client,id", "52", "SELECT * FROM echange_client WHERE idechange = ?;", "52", "echange_client#52"},
    {"echange_client,noclient", "000123", "SELECT * FROM echange_client WHERE idclient = ? AND quantiterestante > 0 ORDER BY dateechange DESC;", "7", "echange_client#52"},
    {"echange_client,nommp", "Blé", "SELECT * FROM echange_client WHERE idmp = ? AND quantiterestante > 0 ORDER BY dateechange DESC;", "5", "echange_client#52"},
    {"echange_client,mpechange", "Blé tendre", "SELECT * FROM echange_client WHERE idmp IN (SELECT idmp FROM echange_compo WHERE idechangemp = ?) AND quantiterestante > 0 ORDER BY dateechange DESC;", "64", "echange_client#52"},
    {"boni_client,id", "54", "SELECT * FROM boni_client WHERE idboni = ?;", "54", "boni_client#54"},
    {"boni_client,noclient", "000123", "SELECT * FROM boni_client WHERE idclient = ? AND quantiterestante > 0 ORDER BY dateboni DESC;", "7", "boni_client#54"},
    {"boni_client,nommp", "lysine", "SELECT * FROM boni_client WHERE idmp = ? AND quantiterestante > 0 ORDER BY dateboni DESC;", "6", "boni_client#54"},
    {"commercial,id", "3", "SELECT * FROM commercial WHERE idcommercial = ?;", "3", "commercial#3"},
    {"commercial,nom", "*", "SELECT * FROM commercial WHERE nomcommercial LIKE ? ORDER BY nomcommercial;", "%", "commercial#3"},
    {"commercial,bl", "Standard", "SELECT * FROM commercial WHERE blcommercial LIKE ? ORDER BY nomcommercial;", "Standard", "commercial#3"},
    {"commercial,eti", "Eti", "SELECT * FROM commercial WHERE eticommercial LIKE ? ORDER BY nomcommercial;", "Eti", "commercial#3"},
    {"camion,id", "2", "SELECT * FROM camion WHERE idcamion = ?;", "2", "camion#2"},
    {"camion,nom", "*", "SELECT * FROM camion WHERE nomcamion LIKE ? ORDER BY nomcamion;", "%", "camion#2"},
    {"cdc,id", "60", "SELECT * FROM cdc WHERE idcdc = ?;", "60", "cdc#60"},
    {"cdc,titrecdc", "Label*", "SELECT * FROM cdc WHERE titrecdc LIKE ? ORDER BY titrecdc;", "Label%", "cdc#60"},
    {"cdc,texte", "*", "SELECT * FROM cdc WHERE textecdc LIKE ? ORDER BY titrecdc;", "%", "cdc#60"},
    {"complement,id", "61", "SELECT * FROM complement WHERE idcomplement = ?;", "61", "complement#61"},
    {"complement,nom", "*", "SELECT * FROM complement WHERE titrecomplement LIKE ? ORDER BY titrecomplement;", "%", "complement#61"},
    {"complement,texte", "*", "SELECT * FROM complement WHERE textecomplement LIKE ? ORDER BY titrecomplement;", "%", "complement#61"},
    {"modeemploi,id", "62", "SELECT * FROM modeemploi WHERE idmodeemploi = ?;", "62", "modeemploi#62"},
    {"modeemploi,nom", "*", "SELECT * FROM modeemploi WHERE titremodeemploi LIKE ? ORDER BY titremodeemploi;", "%", "modeemploi#62"},
    {"modeemploi,texte", "*", "SELECT * FROM modeemploi WHERE textemodeemploi LIKE ? ORDER BY titremodeemploi;", "%", "modeemploi#62"},
    {"echange_mp,id", "64", "SELECT * FROM echange_mp WHERE idechangemp = ?;", "64", "echange_mp#64"},
    {"echange_mp,nom", "*", "SELECT * FROM echange_mp WHERE nomechangemp LIKE ? ORDER BY nomechangemp;", "%", "echange_mp#64 echange_mp#68"},
    {"compo,id", "65", "SELECT * FROM compo WHERE idcompo = ?;", "65", "compo#65"},
    {"compo,nom", "*", "SELECT * FROM compo WHERE nomcompo LIKE ? ORDER BY nomcompo;", "%", "compo#65"},
    {"val,id", "66", "SELECT * FROM val WHERE idval = ?;", "66", "val#66"},
    {"val,nom", "*", "SELECT * FROM val WHERE nomval LIKE ? ORDER BY diminutifval;", "%", "val#66"},
    {"val,diminutif", "PB", "SELECT * FROM val WHERE diminutifval LIKE ? ORDER BY diminutifval;", "PB", "val#66"},
    {"depot,id", "67", "SELECT * FROM depot WHERE iddepot = ?;", "67", "depot#67"},
    {"depot,nomdepot", "Dépôt nord", "SELECT * FROM depot WHERE nomdepot LIKE ? ORDER BY nomdepot;", "Dépôt nord", "depot#67"},
};
// clang-format on

class TraceSearchTest : public qvtest::TraceLinkDbTest {
protected:
    // The query as this engine gets it: PostgreSQL folds its LIKE operands.
    QString engineShape(const QString& sql) const {
        // Takes the bare column name in front of LIKE as group 1. A name qualified with its table
        // would match only from after the dot, so the rows above write their LIKE columns
        // unqualified.
        static const QRegularExpression like(R"((\w+) LIKE \?)");
        QString out = sql;
        // Only the first LIKE is looked for, which is enough because no catalogue query holds more
        // than one. A query without LIKE, such as an identifier row, comes back unchanged.
        const QRegularExpressionMatch m = like.match(sql);
        // The positions come from sql but are applied to out; that holds because out is still an
        // untouched copy at this point. For "nolot LIKE ?" the whole match is replaced by what the
        // dialect writes for the column nolot and the placeholder "?", and the rest of the query
        // stays as it was.
        if (m.hasMatch()) out.replace(m.capturedStart(), m.capturedLength(), dialect().likeCi(m.captured(1), "?"));
        return out;
    }
    // Reduces the tree to one comparable string. Repeated tags are kept, so a record that comes
    // back twice shows twice, which the phone case in ValueRules relies on.
    static QString found(const TraceExplorer& x) {
        QStringList tags;
        // Nodes with an empty tag stand for no record and are left out; otherwise they would add
        // stray spaces to the string.
        for (int n : x.tree.collection())
            if (!x.tree.node(n).tag.isEmpty()) tags << x.tree.node(n).tag;
        // Makes the result independent of the ORDER BY of each query. The order is that of text,
        // not of numbers: "fab#100" would sort before "fab#20".
        tags.sort();
        return tags.join(' ');
    }
    // Search reads the value from the explorer and not from an argument, so searchText has to be
    // set before the call. The outcome is handed back, but several tests ignore it and look only
    // at the tree.
    Trace::SearchOutcome search(TraceExplorer& x, const QString& pair, const QString& value, bool termines = false) {
        x.searchText = value;
        // The first section call takes the text before the first comma, the second everything
        // after it.
        return x.Search(pair.section(',', 0, 0), pair.section(',', 1), termines);
    }

    // Completes the base mill with values for the searched columns. The records chosen here and
    // the found column of the catalogue depend on each other: changing a value or a WHERE below
    // can change which tags a row must expect.
    void SetUp() override {
        TraceLinkDbTest::SetUp();
        // Returning from the base SetUp does not stop this one, so a skip or a fatal failure there
        // has to be tested before any statement is sent.
        if (IsSkipped() || HasFatalFailure()) return;
        // The doubled apostrophe is SQL's escape, so the stored name is Moulin d'Arvor. The lot
        // L12 is what "L1*" finds in the catalogue.
        Execute("UPDATE stock_entree SET nolot = 'L12', origine = 'France', fournisseur = 'Moulin d''Arvor', "
                "transporteur = 'Trans Ouest', provenance = 'Bretagne' WHERE idstockentree = 12");
        // Batch 20 gets conforme '1' and batch 23 gets '2' just below, so each answer of the
        // conformity search picks out exactly one of them.
        Execute("UPDATE fab SET nomtechnicien = 'Paul', siloattente = 'S1', conforme = '1', numof = 'OF-7', numlot = 'LOT20' "
                "WHERE idfab = 20");
        Execute("UPDATE fab SET conforme = '2' WHERE idfab = 23");
        // The bag lot sits on a fab_mp row, not on fab. That is why the search for SAC9 first has
        // to turn it into batch numbers and ends as "idfab IN (20)".
        Execute("UPDATE fab_mp SET nosac = 'SAC9' WHERE idfabmp = 22");
        // Only order 30 is given the comment. Order 34 of the same client is left alone, so "urg*"
        // finds one order where the client number finds two.
        Execute("UPDATE commande SET commentairecommande = 'urgent' WHERE idcommande = 30");
        // No WHERE, so every row of the table changes. The technician and silo searches on
        // commande_produit reach their products through these rows, and the catalogue expects
        // product 31 alone from them.
        Execute("UPDATE commande_mp_produit SET nomtechnicien = 'Paul', siloattente = 'S2', dateheure = '202403081400'");
        Execute("UPDATE client SET adresse = 'Le Bourg', codepostal = '22600'");
        // Stored under identifier 1; ValueRules adds a second number for the same client under
        // identifier 2.
        insertRow("client_tel", {{"idclienttel", 1}, {"idclient", 7}, {"numerotel", "0296000000"}});
        // The list searches on contracts, exchanges and bonuses keep only rows with
        // quantiterestante > 0. Without a positive remainder here and in the next two updates,
        // those catalogue rows would find nothing.
        Execute("UPDATE contrat_client SET nocontrat = 'C-50', quantiterestante = 1000");
        Execute("UPDATE echange_client SET quantiterestante = 500");
        Execute("UPDATE boni_client SET quantiterestante = 100");
        Execute("UPDATE commercial SET blcommercial = 'Standard', eticommercial = 'Eti'");
        // LIKE '%' matches any text, even an empty one, but never NULL. The text columns searched
        // with "*" are therefore given a value here and in the two updates that follow.
        Execute("UPDATE cdc SET textecdc = 'Sans OGM'");
        Execute("UPDATE complement SET textecomplement = 'Vitamine A'");
        Execute("UPDATE modeemploi SET textemodeemploi = 'A volonté'");
    }
};

// Every pair of the shipped trace.dat: the query and its bound values, and
// what it finds.
TEST_P(TraceSearchTest, EveryPairRunsItsQuery) {
    // The same total is asserted for the search pairs, for the fields offered and for the
    // catalogue. Adding a pair means changing all three figures and adding a row above.
    ASSERT_EQ(Trace::SearchPairCount(), 76);
    int offered = 0;
    for (const Trace::TraceEntry& k : Trace::TraceKindList())
        for (const Trace::TraceEntry& f : Trace::TraceFields(k.code)) {
            // Counted apart from the check below, so that a pair offered without a search fails by
            // name while the total still shows whether the list itself has grown or shrunk.
            ++offered;
            EXPECT_TRUE(Trace::HasSearchPair(k.code, f.code)) << qPrintable(k.code + "," + f.code);
        }
    EXPECT_EQ(offered, 76);
    // The cast avoids comparing the unsigned result of std::size with a signed number.
    ASSERT_EQ(int(std::size(SearchCatalogue)), 76);
    for (const SearchCase& p : SearchCatalogue) {
        SCOPED_TRACE(p.key);
        const QString pair = p.key;
        // A new explorer for each row keeps the tree and the settings of one search from reaching
        // the next.
        TraceExplorer x;
        x.searchText = p.value;
        // Building is checked apart from running, because the finished SQL can be read only here.
        // Names are already resolved at this stage: "Blé" arrives as the bound identifier 5.
        const Trace::BuiltSearch b = Trace::BuildSearch(x, pair.section(',', 0, 0), pair.section(',', 1), false);
        // Found means here that a query could be built; whether it returns records is checked
        // further down. An ASSERT leaves the whole test, not just this row, so the rows after a
        // failing one are not tried.
        ASSERT_EQ(b.outcome, Trace::SearchOutcome::Found);
        EXPECT_EQ(b.query.sql, engineShape(p.sql));
        QStringList params;
        // Comparing as text makes the check blind to the type of a value: the number 5 and the
        // string "5" both pass.
        for (const QVariant& v : b.query.params) params << v.toString();
        EXPECT_EQ(params.join(", "), p.params);
        // The same explorer is now searched for real, which sets the value again, runs the query
        // and fills the tree.
        const Trace::SearchOutcome o = search(x, pair, p.value);
        EXPECT_EQ(o, QString(p.found).isEmpty() ? Trace::SearchOutcome::NotFound : Trace::SearchOutcome::Found);
        EXPECT_EQ(found(x), p.found);
        if (o == Trace::SearchOutcome::Found) {
            // A successful search leaves the root selected rather than the first record found.
            EXPECT_EQ(x.tree.selected(), x.tree.findKey("$ROOT"));
        }
    }
    // Checked once after the loop, so it covers every row: none of these searches may open a
    // message box.
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The identifier rows read the value as a number, halves to even; a batch
// also as the lot its label prints ("F" and the number), no other kind; anything
// else is refused before any query, and a number beyond 32 bits fails.
TEST_P(TraceSearchTest, IdentifierValues) {
    // The last member is the identifier expected in the query, and it is not read where the
    // outcome is InvalidNumber. Point and comma both serve as decimal mark: "2,5" gives 2 and
    // "3.5" gives 4, each half going to the even neighbour, while "19.6" simply rounds to 20.
    // After an "F" only a whole number is accepted, so "F2.5" is refused although "2.5" alone
    // would be read.
    const struct {
        const char* value;
        Trace::SearchOutcome outcome;
        int id;
    } cases[] = {{"12", Trace::SearchOutcome::NotFound, 12},  {"20", Trace::SearchOutcome::Found, 20},
                 {"19.6", Trace::SearchOutcome::Found, 20}, {"2,5", Trace::SearchOutcome::NotFound, 2},
                 {"3.5", Trace::SearchOutcome::NotFound, 4}, {" 20 ", Trace::SearchOutcome::Found, 20},
                 {"12*", Trace::SearchOutcome::InvalidNumber, 0}, {"", Trace::SearchOutcome::InvalidNumber, 0},
                 {"abc", Trace::SearchOutcome::InvalidNumber, 0}, {"F20", Trace::SearchOutcome::Found, 20},
                 {" f 20 ", Trace::SearchOutcome::Found, 20}, {"F", Trace::SearchOutcome::InvalidNumber, 0},
                 {"F2.5", Trace::SearchOutcome::InvalidNumber, 0}, {"FF20", Trace::SearchOutcome::InvalidNumber, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TraceExplorer x;
        // The result is dropped on purpose: reading the statements also empties the log, so the
        // list taken after the search holds that search's queries only.
        statements();
        EXPECT_EQ(search(x, "fab,id", c.value), c.outcome);
        const QStringList st = statements();
        if (c.outcome == Trace::SearchOutcome::InvalidNumber) {
            EXPECT_TRUE(st.isEmpty());
        } else {
            // value(0) gives an empty string on an empty list, so a search that sent nothing fails
            // the comparison instead of crashing. The log writes the bound values in brackets
            // after the SQL: "19.6" must end in "[20]". NotFound cases are checked too, which
            // proves that the query ran with the rounded number.
            EXPECT_EQ(st.value(0), QString("SELECT * FROM fab WHERE idfab = ?; [%1]").arg(c.id));
        }
    }
    TraceExplorer x;
    // The "F" prefix is accepted for fab alone; the same text that finds batch 20 above is no
    // number for an order.
    EXPECT_EQ(search(x, "commande,id", "F20"), Trace::SearchOutcome::InvalidNumber);
    // 99999999999 lies above 2147483647, the largest signed 32-bit value. This ends in an
    // exception and not in an InvalidNumber outcome, so a caller cannot rely on the return value
    // alone.
    EXPECT_ANY_THROW(search(x, "fab,id", "99999999999"));
    // One box for the whole test, so the refused values in the loop must not have opened any of
    // their own.
    EXPECT_EQ(ui->boxes.size(), 1);
}

// A client number of the wrong length runs no query; a pair the catalogue
// lacks says so and leaves the tree empty, even after a search that found.
TEST_P(TraceSearchTest, RefusedPairsAndValues) {
    TraceExplorer x;
    // Fills the tree first; without a record in it, the empty tree asserted at the end would prove
    // nothing. The log is emptied right after, so this search does not count in the final check.
    ASSERT_EQ(search(x, "fab,id", "20"), Trace::SearchOutcome::Found);
    statements();
    // Five characters where the mill's client number "000123" has six. The leading zeros count:
    // the value is judged as text and not as the number 123.
    EXPECT_EQ(search(x, "commande,noclient", "00123"), Trace::SearchOutcome::InvalidClient);
    EXPECT_EQ(search(x, "bl,noclient", "000123"), Trace::SearchOutcome::Unavailable);
    // The codes are case-sensitive: "fab,id" exists, "FAB,id" does not.
    EXPECT_EQ(search(x, "FAB,id", "20"), Trace::SearchOutcome::Unavailable);
    EXPECT_EQ(x.tree.count(), 0);
    // Covers the three refused searches together: none of them may reach the database, not even
    // for a look-up.
    EXPECT_TRUE(statements().isEmpty());
}

// "*" is the LIKE wildcard and "_" one character; the look-up rows compare by
// equality, so a star there finds nothing; an apostrophe reaches SQL bound;
// the conformity is '2' for exactly "Non"; a bag lot nobody holds finds no
// batch; a client with two matching phones is found twice; a group caption
// shows the typed text.
TEST_P(TraceSearchTest, ValueRules) {
    // With L12 from SetUp there are now three lots. "L1*" takes L12 and L13, while "L_" takes only
    // L2, because the other two are three characters long. A plain "L1" finds nothing, since
    // without a star the whole value must match.
    insertRow("stock_entree", {{"idstockentree", 16}, {"idmp", 5}, {"nolot", "L13"}, {"dateheureentree", "202403060800"}});
    insertRow("stock_entree", {{"idstockentree", 17}, {"idmp", 5}, {"nolot", "L2"}, {"dateheureentree", "202403070800"}});
    // The phone search joins client to client_tel, so two matching numbers give two rows for
    // client 7 and its tag appears twice.
    insertRow("client_tel", {{"idclienttel", 2}, {"idclient", 7}, {"numerotel", "0296111111"}});
    // "BLE" finds what is stored as "Blé": equality on names ignores case and accents, though it
    // knows no wildcard. LIKE ignores case as well, as the supplier row shows. The conformity is
    // stricter: "non" in lower case is not "Non", so it is taken as '1' and finds batch 20, just
    // as "Oui" does.
    const struct {
        const char* pair;
        const char* value;
        const char* found;
    } cases[] = {{"stock_entree,nolot", "L1*", "stock_entree#12 stock_entree#16"},
                 {"stock_entree,nolot", "L1", ""},
                 {"stock_entree,nolot", "L_", "stock_entree#17"},
                 {"stock_entree,nommp", "Bl*", ""},
                 {"stock_entree,nommp", "BLE", "stock_entree#12 stock_entree#16 stock_entree#17"},
                 {"stock_entree,fournisseur", "moulin d'arvor", "stock_entree#12"},
                 {"fab,conformite", "Oui", "fab#20"},
                 {"fab,conformite", "non", "fab#20"},
                 {"fab,nolotsac", "SAC0", ""},
                 {"client,notel", "0296*", "client#7 client#7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 = %2").arg(c.pair, c.value).toStdString());
        TraceExplorer x;
        // The outcome is not looked at; a search without result shows as an empty string from
        // found().
        search(x, c.pair, c.value);
        EXPECT_EQ(found(x), c.found);
    }
    TraceExplorer x;
    search(x, "stock_entree,nolot", "L1*");
    // The caption keeps the star as typed, not the "%" that was bound, and ends with the number of
    // records in brackets: two here, L12 and L13.
    EXPECT_EQ(x.tree.node(x.tree.findKey("$ROOT")).text, "Entrées MP (n° de lot = L1* [2])");
}

// The period: a series is found when it began or ended in it; a contract when
// its span meets it, both ends included; the period has no effect on an
// identifier row. Finished accounts only with "Afficher terminés".
TEST_P(TraceSearchTest, PeriodsAndFinishedAccounts) {
    TraceExplorer x;
    // The period counts only while this flag is set. The explorer is reused through the whole
    // test, so flag and dates stay in force until they are changed again.
    x.period = true;
    x.debut = QDate(2024, 3, 6);
    // The last day is included: a period ending on 10 March becomes "< '202403110000'" in the
    // query. The bounds are text written as year, month, day, hour and minute, so comparing them
    // as strings follows the order of time.
    x.fin = QDate(2024, 3, 10);
    statements();
    search(x, "stock_serie,nommp", "Blé");
    // The rows counted, then those shown read (the cap is on).
    const QString period = "idmp = ? AND ((dateheuredebut >= '202403060000' AND dateheuredebut < '202403110000') "
                           "OR (dateheurefin >= '202403060000' AND dateheurefin < '202403110000'))";
    // Entry 0 is left unchecked because the name "Blé" has to be resolved to idmp 5 before the
    // count can bind it. The count and the read must share the same condition, or the number
    // announced would not fit the rows shown; only the read carries the order and the limit.
    const QStringList sent = statements();
    EXPECT_EQ(sent.value(1), "SELECT COUNT(*) FROM stock_serie WHERE " + period + "; [5]");
    EXPECT_EQ(sent.value(2), "SELECT * FROM stock_serie WHERE " + period + " ORDER BY dateheurefin DESC LIMIT 50; [5]");
    // Without a period the catalogue finds series 11 and 13 for the same value, so series 13 is
    // what the dates remove.
    EXPECT_EQ(found(x), "stock_serie#11");

    // The cases are a period inside the contract, one that only touches it on 1 January 2024, one
    // that only touches it on 31 December 2024, and one that starts a day later and must find
    // nothing.
    const struct {
        QDate debut, fin;
        const char* found;
    } spans[] = {{{2024, 6, 15}, {2024, 6, 20}, "contrat_client#50"},
                 {{2023, 12, 1}, {2024, 1, 1}, "contrat_client#50"},
                 {{2024, 12, 31}, {2025, 1, 31}, "contrat_client#50"},
                 {{2025, 1, 1}, {2025, 1, 31}, ""}};
    for (const auto& s : spans) {
        x.debut = s.debut;
        x.fin = s.fin;
        search(x, "contrat_client,noclient", "000123");
        EXPECT_EQ(found(x), s.found) << s.debut.toString().toStdString();
        // Repeated for each period, including the last one, where the list search has just come
        // back empty.
        search(x, "contrat_client,id", "50");
        EXPECT_EQ(found(x), "contrat_client#50");
    }
    // Switched off so that the empty result below can come only from the remaining quantity and
    // not from the dates.
    x.period = false;
    // With nothing left, exchange 52 fails the condition quantiterestante > 0 of the list search.
    // The identifier search has no such condition and still finds it.
    KorvaneData::Execute("UPDATE echange_client SET quantiterestante = 0");
    search(x, "echange_client,noclient", "000123");
    EXPECT_EQ(found(x), "");
    search(x, "echange_client,id", "52");
    EXPECT_EQ(found(x), "echange_client#52");
    // The last argument asks for finished accounts as well, which brings the same exchange back
    // although its remainder is 0.
    search(x, "echange_client,noclient", "000123", true);
    EXPECT_EQ(found(x), "echange_client#52");
}

// TEST_P bodies run only through an instantiation of their suite, which supplies the parameter,
// here the database engine.
QV_DB_TEST_SUITE(TraceSearchTest);

}  // namespace
