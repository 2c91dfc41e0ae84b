// The direct lists of the reports: clients, open accounts (with totals, and
// grouped by representative with subtotals), batches, ordered products and
// the raw materials of order lines; their columns, page headers and files,
// read back from the PDF where the page matters.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "base/KvError.h"
#include "data/SqlRunner.h"
#include "reports/ReportLists.h"
#include "reports/Reports.h"
#include "shell/CommandRegistry.h"
#include "shell/ListPrintCommands.h"

#include <algorithm>

namespace report_lists {

using qvtest::joined;

// Separates the lines inside one cell: street and town, the phone numbers of a client, the depots
// of a formula.
const QString crlf = "\r\n";
const QString nbsp = QString(QChar(0x00A0));
// Lets an expected figure be typed with a plain space: kg("1 500") becomes "1", U+00A0, "500", the
// unbreakable space the lists put between thousands. A figure under a thousand needs no call, as
// in "700".
QString kg(const char* grouped) { return QString::fromUtf8(grouped).replace(' ', nbsp); }

// Ends open, right after "ORDER BY ", so each user must add the sort columns, and a test can slip
// a further condition in before those words. The LEFT JOIN keeps a contract whose client does not
// exist, with null client columns; the grouped test relies on such a row.
const char* kContracts = "SELECT * FROM contrat_client LEFT JOIN client ON contrat_client.idclient = client.idclient "
                         "LEFT JOIN formule ON contrat_client.idformule = formule.idformule "
                         "WHERE contrat_client.quantiterestante > 0 ORDER BY ";

// Besides the documents' mill: representative 2 "Dupont" with client 12,
// representative 3 "Martin" with none, client 13 without representative;
// open contracts 41 (client 10), 43 (client 12) and 44 (client 13).
class ReportListsTest : public qvtest::DocumentTest {
protected:
    // The base comes first because the rows below hang on its clients 10 and 11 and its formulas
    // 20 and 21. A skip in the base only leaves the base's own SetUp, so it is asked for here,
    // before a statement runs.
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        // This address line opens the page headers read back from the PDF, as in "Moulin Testard -
        // Liste des formules Page 1".
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
        insertRow("commercial", {{"idcommercial", 2}, {"nomcommercial", "Dupont"}, {"blcommercial", "Standard"}, {"eticommercial", "Standard"}});
        insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Martin"}, {"blcommercial", "Standard"}, {"eticommercial", "Standard"}});
        // The street is empty on purpose: the address cell must then still begin with its line
        // break, before "29000 Quimper".
        insertRow("client", {{"idclient", 12}, {"noclient", "000012"}, {"nomclient", "SCEA d'Arvor"}, {"adresse", ""},
                             {"codepostal", "29000"}, {"commune", "Quimper"}, {"idcommercial", 2}});
        // Representative 0 matches no row of commercial but is a value, not null. Grouping
        // therefore gives this client a page of its own, and that page comes first because 0 sorts
        // before 1 and 2.
        insertRow("client", {{"idclient", 13}, {"noclient", "000013"}, {"nomclient", "Sans commercial"}, {"commune", "Brest"},
                             {"idcommercial", 0}});
        KorvaneData::Execute("UPDATE client SET commune = 'Bréal' WHERE idclient = 11");
        // The two numbers cover both phone forms: ten digits are shown in pairs with the
        // description in brackets, while the one starting with "+33" stays as stored and, having
        // no description, gets no brackets.
        insertRow("client_tel", {{"idclienttel", 1}, {"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", "portable"}});
        insertRow("client_tel", {{"idclienttel", 2}, {"idclient", 10}, {"numerotel", "+33299000000"}, {"desctel", ""}});
        // End dates and ids run in different orders: by datefin the contracts come as 43, 41, 44.
        // What is left, 500 + 700 + 100, gives the grand total of 1 300, and each representative
        // has one contract, so the subtotals are those same three figures.
        contract(41, 10, 21, 2000, 500, "20260201", "20260731");
        contract(43, 12, 20, 1500, 700, "", "20260630");
        contract(44, 13, 20, 900, 100, "20260101", "20261130");
        // The fixed time gives the file names their ending "_2026-12-14_05h12". The names could
        // not be compared exactly with a running clock.
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    // The argument left goes into quantiterestante, which the statement requires to be above 0 and
    // which the totals add up; quantity is only shown. Dates are yyyyMMdd text, so sorting the
    // text sorts by time, and an empty one shows as an empty cell.
    void contract(int id, int client, int formula, int quantity, int left, const char* from, const char* to) {
        insertRow("contrat_client", {{"idcontrat", id}, {"nocontrat", ""}, {"idclient", client}, {"idformule", formula},
                                     {"quantitecontrat", quantity}, {"quantiterestante", left}, {"prixcontrat", ""}, {"tonnage", 0},
                                     {"datecontrat", ""}, {"datedebut", from}, {"datefin", to}, {"commentairecontrat", ""}});
    }
    // When grouped, client.idcommercial leads the sort so that the rows of one representative
    // follow each other; the end date then orders them within the group. The same flag goes into
    // the job as its last member, so the statement and the layout agree.
    static KorvaneMain::ListPrintJob contracts(bool grouped) {
        return {"A", "Liste des contrats non terminés [ 14/12/2026 05:12 ]",
                QString(kContracts) + (grouped ? "client.idcommercial, " : "") + "datefin, idcontrat;", {}, "contrat", grouped};
    }
    // The expected total row: empty cells, then the sum in the last one. The list starts with null
    // strings, which compare equal to "" in Qt. It needs at least one cell, since last() on an
    // empty list is not allowed.
    static QStringList total(int cells, const QString& sum) {
        QStringList row(cells);
        row.last() = sum;
        return row;
    }
    qvtest::ScopedClock clock;
};

// "*" lists every client by name, the representative's name only theirs; the
// cells, the title and the file; a name that is no representative's beeps;
// one without clients gives nothing, silently.
TEST_P(ReportListsTest, ClientList) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeClients(job, "A", "*"));
    EXPECT_EQ(job.docKey(), "ListeClients");
    EXPECT_EQ(job.outputFileName(), "listeclients_2026-12-14_05h12");
    // 2 stands for landscape and 1 for portrait, here and in the tests below.
    EXPECT_EQ(job.orientation(), 2);
    EXPECT_EQ(job.GetVariable("TITRE"), "Listes des clients [*]");
    const QList<QStringList> all = job.tables().value(0).Rows;
    ASSERT_EQ(all.size(), 5);  // the seeded "[divers]" too
    // Filled in row order, so the index of a name here is also the index of its row in all.
    QStringList names;
    for (const QStringList& r : all) names << r.value(1);
    // Client 11 comes before client 10, so the sort is by name and not by id. Only the relative
    // place is checked, which leaves the place of the other rows free.
    EXPECT_LT(names.indexOf("EARL Voisine"), names.indexOf("GAEC du Lac"));
    EXPECT_EQ(all[names.indexOf("GAEC du Lac")],
              QStringList({"000010", "GAEC du Lac", "Le Bourg" + crlf + "35000 Rennes",
                           "06 12 34 56 78 (portable)" + crlf + "+33299000000", "Par la D12", "Chien méchant"}));
    EXPECT_EQ(all[names.indexOf("SCEA d'Arvor")].value(2), crlf + "29000 Quimper");

    ClsKorvanePrint mine;
    ASSERT_TRUE(Reports::LayOutListeClients(mine, "A", "Dupont"));
    EXPECT_EQ(mine.GetVariable("TITRE"), "Listes des clients [Dupont]");
    ASSERT_EQ(mine.tables().value(0).Rows.size(), 1);
    // The first line of a page is its header and the second the column titles, as extracted from
    // the PDF with the cells parted by single spaces.
    const auto pages = pdfPages(mine, "clients");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].value(0), "Moulin Testard - Listes des clients [Dupont] Page 1");
    EXPECT_EQ(pages[0].value(1), "N° Nom Adresse Téléphone Itinéraire Commentaire");

    // An unknown name and an empty one each fail with a beep, two in all. Martin is a known
    // representative without clients, so the call after the loop fails as well but must leave the
    // count at 2.
    for (const char* name : {"Inconnu", ""}) {
        ClsKorvanePrint none;
        EXPECT_FALSE(Reports::LayOutListeClients(none, "A", name));
    }
    EXPECT_EQ(ui->beeps, 2);
    ClsKorvanePrint none;
    EXPECT_FALSE(Reports::LayOutListeClients(none, "A", "Martin"));
    EXPECT_EQ(ui->beeps, 2);
}

// Contracts in landscape with both dates, the formula and a grand total of
// what is left; exchanges in portrait with one date and the raw material.
TEST_P(ReportListsTest, ContractAndExchangeLists) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeContrats(job, contracts(false)));
    // The contract list goes by the key ListeEchanges too; its kind shows in the file name, the
    // table name and the orientation instead.
    EXPECT_EQ(job.docKey(), "ListeEchanges");
    EXPECT_EQ(job.outputFileName(), "listecontrats_2026-12-14_05h12");
    EXPECT_EQ(job.orientation(), 2);
    ASSERT_EQ(job.tables().size(), 1);
    const PrintTable& t = job.tables()[0];
    EXPECT_EQ(t.Name, "Contrats");
    ASSERT_EQ(t.Columns.size(), 7);
    // Sorted by end date: 30/06, 31/07, 30/11. The start date of contract 43 is empty, so its cell
    // stays empty while the row keeps its seven cells.
    EXPECT_EQ(t.Rows, QList<QStringList>({
                          {"43", "", "30/06/2026", "[000012] SCEA d'Arvor, Quimper", "VL 18", kg("1 500"), "700"},
                          {"41", "01/02/2026", "31/07/2026", "[000010] GAEC du Lac, Rennes", "VL Croissance", kg("2 000"), "500"},
                          {"44", "01/01/2026", "30/11/2026", "[000013] Sans commercial, Brest", "VL 18", "900", "100"},
                          total(7, kg("1 300")),
                      }));

    ClsKorvanePrint exchanges;
    // The word "echange" in the job gives this list its form: file listeechanges, table
    // "Échanges", portrait, and six columns instead of seven, with one date in place of two and
    // the raw material where the formula stood.
    ASSERT_TRUE(Reports::LayOutListeContrats(
        exchanges, {"A", "Liste des échanges non terminés",
                    "SELECT * FROM echange_client LEFT JOIN client ON echange_client.idclient = client.idclient "
                    "LEFT JOIN mp ON echange_client.idmp = mp.idmp WHERE echange_client.quantiterestante > 0 "
                    "ORDER BY dateechange, idechange;",
                    {}, "echange", false}));
    EXPECT_EQ(exchanges.outputFileName(), "listeechanges_2026-12-14_05h12");
    EXPECT_EQ(exchanges.orientation(), 1);
    EXPECT_EQ(exchanges.tables().value(0).Name, "Échanges");
    EXPECT_EQ(exchanges.tables().value(0).Rows,
              QList<QStringList>({{"50", "01/03/2026", "[000010] GAEC du Lac, Rennes", "BLÉ", kg("5 000"), kg("2 000")},
                                  total(6, kg("2 000"))}));

    // A filter that keeps nothing: no document.
    ClsKorvanePrint none;
    // The extra condition goes in before ORDER BY, where the WHERE clause still runs.
    // Representative 3 has no client, so no contract matches and the layout returns false.
    EXPECT_FALSE(Reports::LayOutListeContrats(
        none, {"A", "t", QString(kContracts).replace("ORDER BY ", "AND client.idcommercial = 3 ORDER BY ") + "datefin;", {},
               "contrat", false}));
}

// The bonus list as its command words ask for it: the raw material's name, one date.
TEST_P(ReportListsTest, BonusListFromItsCommand) {
    insertRow("boni_client", {{"idboni", 71}, {"idclient", 10}, {"idmp", 4}, {"quantiteboni", 60}, {"quantiterestante", 50},
                              {"dateboni", ""}});
    // Stays empty unless the command calls the target, which the ASSERT_TRUE below catches before
    // the job is read.
    std::optional<KorvaneMain::ListPrintJob> asked;
    // Stands in for the real target and keeps the job the command builds, so the list is laid out
    // from the command's own statement. The handler holds a reference to the local asked, so it
    // must be removed before this test returns.
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ImprimerListeContrats, [&](const KorvaneMain::ListPrintJob& list) { asked = list; });
    KorvaneMain::PrintBonusList();
    KorvaneMain::CommandRegistry::remove("ImprimerListeContrats");
    ASSERT_TRUE(asked);
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeContrats(job, *asked));
    EXPECT_EQ(job.outputFileName(), "listebonis_2026-12-14_05h12");
    EXPECT_EQ(job.orientation(), 1);
    EXPECT_EQ(job.tables().value(0).Name, "Bonis");
    EXPECT_EQ(job.tables().value(0).Rows,
              QList<QStringList>({{"71", "", "[000010] GAEC du Lac, Rennes", "MAÏS", "60", "50"}, total(6, "50")}));
}

// Grouped: a page per representative, the one of no representative too, each
// with its name in the header, its column titles and its subtotal; no grand
// total. A row without representative value stops the list.
TEST_P(ReportListsTest, GroupedByRepresentative) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeContrats(job, contracts(true)));
    const QList<PrintTable>& tables = job.tables();
    ASSERT_EQ(tables.size(), 3);
    EXPECT_EQ(tables[1].Name, "Commercial 01");
    EXPECT_EQ(tables[2].Name, "Dupont");
    // The first group is representative 0: contract 44 of client 13 and a subtotal of 100.
    EXPECT_EQ(tables[0].Rows.value(0).value(0), "44");
    EXPECT_EQ(tables[0].Rows.value(1), total(7, "100"));
    EXPECT_EQ(tables[1].Rows.value(1), total(7, "500"));
    EXPECT_EQ(tables[2].Rows, QList<QStringList>({{"43", "", "30/06/2026", "[000012] SCEA d'Arvor, Quimper", "VL 18", kg("1 500"), "700"},
                                                  total(7, "700")}));

    const auto pages = pdfPages(job, "groupes");
    ASSERT_EQ(pages.size(), 3);
    // The dash belongs to the common part: a group without a name leaves it hanging before "Page
    // 1", while the others put their name after it.
    const QString head = "Moulin Testard - Liste des contrats non terminés [ 14/12/2026 05:12 ] -";
    EXPECT_EQ(pages[0].value(0), head + " Page 1");
    EXPECT_EQ(pages[1].value(0), head + " Commercial 01 Page 2");
    EXPECT_EQ(pages[2].value(0), head + " Dupont Page 3");
    for (const QStringList& page : pages) {
        EXPECT_EQ(page.value(1), "N° Date début Date fin Client Formule Quantité Reste");
        // Four lines a page: the header, the column titles, one contract and the subtotal. A grand
        // total would make a fifth on the last page.
        EXPECT_EQ(page.size(), 4) << joined(page).toStdString();
    }
    EXPECT_EQ(pages[2].value(3), "700");

    // Client 999 does not exist, so the join yields a null representative. Unlike the 0 of client
    // 13, which is a group of its own, null makes the layout throw.
    contract(45, 999, 20, 10, 10, "", "20260101");
    ClsKorvanePrint broken;
    EXPECT_THROW(Reports::LayOutListeContrats(broken, contracts(true)), KorvaneFunctions::KvError);
}

// Batches: their name with the raw materials added by weight, kilograms with
// no unit. Ordered lines: the date alone at midnight, the client of the
// order (only separators when it is gone), kilograms with " kg"; a line
// without its order stops the list.
TEST_P(ReportListsTest, BatchAndOrderedLineLists) {
    // A batch with one raw material added by weight.
    const auto addBatch = [&](int idfab, const char* nomfab, const char* date, int quantite, int idmp, int ajout) {
        // The batch's id serves as the id of its fab_mp row too, so a batch can get only one raw
        // material this way. The share is 0 and ajout holds the kilograms, which makes it an
        // addition by weight.
        insertRow("fab", {{"idfab", idfab}, {"nomfab", nomfab}, {"dateheurefab", date}, {"quantitefab", quantite},
                          {"quantitedest", quantite}, {"nomtechnicien", ""}, {"siloattente", ""}});
        insertRow("fab_mp", {{"idfabmp", idfab}, {"idfab", idfab}, {"idmp", idmp}, {"nocellule", ""}, {"pourcentmp", 0},
                             {"quantitefabmp", ajout}, {"dateheure", ""}, {"nosac", ""}});
    };
    // The start bound is included and is bound as a parameter. Dates are yyyyMMddHHmm text, so
    // comparing them as text compares them in time; batches 40 and 41 both fall on 14 December,
    // after midnight.
    const KorvaneMain::ListPrintJob batchList{"A", "Fabrications", "SELECT idfab, dateheurefab, nomfab, quantitefab FROM fab WHERE dateheurefab >= ? ORDER BY dateheurefab;",
                                              {"202612140000"}, {}, false};
    addBatch(40, "VL 18", "202612141030", 2500, 3, 25);
    ClsKorvanePrint batches;
    ASSERT_TRUE(Reports::LayOutListeFabrications(batches, batchList));
    EXPECT_EQ(batches.docKey(), "ListeFabrications");
    EXPECT_EQ(batches.outputFileName(), "listefab");
    EXPECT_EQ(batches.orientation(), 1);
    EXPECT_EQ(batches.tables().value(0).Rows,
              QList<QStringList>({{"40", "14/12/2026 10:30", "VL 18 + MINÉRAL [25 kg]", kg("2 500")}}));

    KorvaneData::Execute("UPDATE commande SET datesouhaitee = '202612150000' WHERE idcommande = 100");
    KorvaneData::Execute("UPDATE commande SET datesouhaitee = '202612151430' WHERE idcommande = 101");
    KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = 0 WHERE idproduit = 15");
    // NATURAL joins on the column the two tables share, and LEFT keeps a line whose order does not
    // exist, its client and date null. The last case of this test needs that row to reach the
    // layout.
    const QString lines = "SELECT idproduit, idclient, datesouhaitee, nomproduit, quantitepesee, quantitecommandee "
                          "FROM commande_produit NATURAL LEFT JOIN commande "
                          "ORDER BY commande.datesouhaitee, commande.idclient, idproduit;";
    ClsKorvanePrint ordered;
    ASSERT_TRUE(Reports::LayOutListeProduits(ordered, {"A", "Produits", lines, {}, {}, false}));
    EXPECT_EQ(ordered.docKey(), "ListeProduits");
    EXPECT_EQ(ordered.outputFileName(), "listeproduits");
    EXPECT_EQ(ordered.orientation(), 2);
    EXPECT_EQ(ordered.tables().value(0).Rows,
              QList<QStringList>({
                  {"12", "15/12/2026", "GAEC du Lac, Rennes [000010]", "VL 18 mélange + MINÉRAL [25 kg]", kg("12 500") + " kg"},
                  {"15", "15/12/2026", "GAEC du Lac, Rennes [000010]", "VL Croissance", kg("3 000") + " kg"},
                  {"13", "15/12/2026 14:30", "EARL Voisine, Bréal [000011]", "Voisin", "500 kg"},
              }));

    withoutKeptReferences();  // an order saved before clients were kept
    KorvaneData::Execute("UPDATE commande SET idclient = 999 WHERE idcommande = 101");
    ClsKorvanePrint gone;
    ASSERT_TRUE(Reports::LayOutListeProduits(gone, {"A", "Produits", lines, {}, {}, false}));
    EXPECT_EQ(gone.tables().value(0).Rows.value(2).value(2), ",  []");

    // A batch whose raw material added by weight is gone: its name fails and
    // is reported; the list goes on with the others, the row without a name.
    addBatch(41, "VL 20", "202612141100", 1000, 77, 5);
    ClsKorvanePrint failing;
    ASSERT_TRUE(Reports::LayOutListeFabrications(failing, batchList));
    const QList<QStringList> rows = failing.tables().value(0).Rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(2), "VL 18 + MINÉRAL [25 kg]");
    EXPECT_EQ(rows[1].value(0), "41");
    EXPECT_EQ(rows[1].value(2), "");
    // One box for the one name that failed; batch 40 reports nothing.
    ASSERT_EQ(ui->boxes.size(), 1);
    ui->boxes.clear();

    // Order 555 does not exist, so client and date come back null and the layout throws. This is
    // stricter than for a client that is gone, which only empties the cell.
    insertRow("commande_produit", {{"idproduit", 16}, {"idcommande", 555}, {"nomproduit", "Orphelin"}, {"quantitecommandee", 1},
                                   {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", ""}, {"iddepot", 11}});
    ClsKorvanePrint orphan;
    EXPECT_THROW(Reports::LayOutListeProduits(orphan, {"A", "Produits", lines, {}, {}, false}), KorvaneFunctions::KvError);
}

// A list of batches over many pages: every batch once, in the statement's
// order, the supplement only on the batches that have one, page after page
// as the rows were laid out (the early pages written out to the job's file
// and read back for the PDF).
TEST_P(ReportListsTest, LongBatchListPrintsEveryRowInOrder) {
    const int count = 260;
    // Kilograms in thousands: "10 083" (its space unbreakable).
    const auto grouped = [](int q) {
        // One separator is enough for the figures here: they run from 500, left as it is, to 500 +
        // 37 * 259 = 10083, shown as "10 083".
        QString text = QString::number(q);
        if (text.size() > 3) text.insert(text.size() - 3, nbsp);
        return text;
    };
    QList<QStringList> expected;
    for (int i = 0; i < count; ++i) {
        const int idfab = 1000 + i;
        // Days stop at 28 so that each date exists in its month. For i = 100 this gives
        // 202605170440. Month, day, hour and minute together repeat only after 840 batches, so the
        // 260 dates are all different.
        const QString date = QString("2026%1%2%3%4").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'))
                                 .arg(i % 24, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'));
        const QString name = i % 3 == 0 ? "VL 18" : i % 3 == 1 ? "Porc croissance" : "Génisse";
        const int quantite = 500 + 37 * i;
        insertRow("fab", {{"idfab", idfab}, {"nomfab", name}, {"dateheurefab", date}, {"quantitefab", quantite},
                          {"quantitedest", quantite}, {"nomtechnicien", ""}, {"siloattente", ""}});
        QString shown = name;
        // Batches 0, 7, 14 and so on get a supplement of 10 + i kilograms, such as "[17 kg]" for i
        // = 7. The largest is 269, so these weights need no thousands separator.
        if (i % 7 == 0) {
            insertRow("fab_mp", {{"idfabmp", idfab}, {"idfab", idfab}, {"idmp", 3}, {"nocellule", ""}, {"pourcentmp", 0},
                                 {"quantitefabmp", 10 + i}, {"dateheure", ""}, {"nosac", ""}});
            shown += QString(" + MINÉRAL [%1 kg]").arg(10 + i);
        }
        // Turns the stored 202605170440 into the shown "17/05/2026 04:40".
        expected << QStringList{QString::number(idfab), date.mid(6, 2) + "/" + date.mid(4, 2) + "/" + date.left(4) + " " +
                                                            date.mid(8, 2) + ":" + date.mid(10, 2),
                                shown, grouped(quantite)};
    }
    // The rows were built in id order, but the statement sorts by date. The key turns "17/05/2026
    // 04:40" back into "2026051704:40" and adds the id, so text order is time order. The ids all
    // have four digits, from 1000 to 1259, and so compare as text too.
    std::sort(expected.begin(), expected.end(), [](const QStringList& a, const QStringList& b) {
        const auto key = [](const QStringList& r) { return r[1].mid(6, 4) + r[1].mid(3, 2) + r[1].left(2) + r[1].mid(11) + r[0]; };
        return key(a) < key(b);
    });
    // The end bound is left out of the period: before 202701010000 takes in the last minute of
    // 2026.
    const KorvaneMain::ListPrintJob list{"A", "Fabrications entre le 01/01/2026 et le 31/12/2026",
                                         "SELECT idfab, dateheurefab, nomfab, quantitefab FROM fab WHERE dateheurefab >= ? AND "
                                         "dateheurefab < ? ORDER BY dateheurefab, idfab;",
                                         {"202601010000", "202701010000"}, {}, false};
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeFabrications(job, list));
    QList<QStringList> rows;
    // Gathers the rows of all the job's tables, so the comparison holds however many tables the
    // layout uses.
    for (const PrintTable& t : job.tables()) rows += t.Rows;
    EXPECT_EQ(rows, expected);
    // Stops here if the rows fit on a few sheets, as the page-by-page reading below would then
    // prove little.
    ASSERT_GT(job.sheetCount(), 5);

    // The PDF's pages: each a run of the rows, in order, none lost or repeated.
    const auto pages = pdfPages(job, "batches");
    ASSERT_EQ(pages.size(), job.sheetCount());
    // The row looked for next. It moves on only when a line starts with that row's number and
    // date, so headers and titles are passed over, and a row lost or out of order holds it back
    // and fails the final count. The size test keeps the index valid once the last row is found.
    qsizetype next = 0;
    for (const QStringList& page : pages)
        for (const QString& line : page)
            if (next < expected.size() && line.startsWith(expected[next][0] + " " + expected[next][1])) {
                // Looks for the first 12 characters only, such as "Porc croissa" or "VL 18 +
                // MINÉ"; the full names were already compared in the rows above.
                EXPECT_TRUE(line.contains(expected[next][2].left(12))) << line.toStdString();
                ++next;
            }
    EXPECT_EQ(next, expected.size());
}

// Formulas: depots and cahiers des charges one per line (a comma in a name breaks
// it too), the reference titles, the latest composition date, the exchange
// mark; the header in regular type. No formula: a beep.
TEST_P(ReportListsTest, FormulaList) {
    // The comma splits this name as if it were two depots: the cell gets "Silo" and " Nord" on
    // separate lines, the second keeping its leading space.
    insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Silo, Nord"}, {"couleurdepot", 0}, {"modeledepot", ""}, {"prefixedepot", "S"},
                        {"cellules", ""}, {"idfabricant", 1}, {"typefab", ""}});
    // Depot 12 is linked before depot 11, yet the cell names "Dépôt principal" first, so the order
    // of the links does not decide.
    insertRow("formule_depot", {{"idformuledepot", 1}, {"idformule", 20}, {"iddepot", 12}});
    insertRow("formule_depot", {{"idformuledepot", 2}, {"idformule", 20}, {"iddepot", 11}});
    insertRow("complement", {{"idcomplement", 5}, {"titrecomplement", "Minéral A"}, {"textecomplement", ""}});
    insertRow("modeemploi", {{"idmodeemploi", 5}, {"titremodeemploi", "Mode 1"}, {"textemodeemploi", ""}});
    insertRow("fab_famille", {{"idfabfamille", 5}, {"nomfamille", "Famille 1"}, {"priorite", 0}});
    // Only formula 20 gets the exchange mark, the code and the three references; formula 21 goes
    // without and shows those cells empty.
    KorvaneData::Execute("UPDATE formule SET echangeformule = '1', codeformulation = 'F-20', idcomplement = 5, idmodeemploi = 5, "
                         "idfabfamille = 5 WHERE idformule = 20");
    // Noon on 15 March 2026 shows as "15/03/2026", the time dropped.
    insertRow("formule_compo", {{"idformulecompo", 201}, {"idformule", 20}, {"dateheureformule", "202603151200"}});
    const KorvaneMain::ListPrintJob list{"A", "Liste des formules", "SELECT * FROM formule WHERE afficher = '1' ORDER BY nomformule;", {}, {}, false};
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeFormules(job, list));
    EXPECT_EQ(job.docKey(), "ListeFormules");
    EXPECT_EQ(job.outputFileName(), "listeformules_2026-12-14_05h12");
    EXPECT_EQ(job.orientation(), 2);
    ASSERT_EQ(job.tables().size(), 1);
    EXPECT_EQ(job.tables()[0].Name, "Formules");
    EXPECT_EQ(job.tables()[0].Rows,
              QList<QStringList>({{"20", "VL 18", "X", "Dépôt principal" + crlf + "Silo" + crlf + " Nord", "OGM", "Minéral A", "Mode 1",
                                   "Famille 1", "F-20", "15/03/2026"},
                                  {"21", "VL Croissance", "", "", "OGM", "", "", "", "", "01/01/2026"}}));
    const auto pages = pdfPages(job, "formules");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].value(0), "Moulin Testard - Liste des formules Page 1");
    EXPECT_EQ(pages[0].value(1), "N° Formule Echg Dépôts CDC Compl. M. emploi. Fam. fab. Code form. Date");

    ClsKorvanePrint none;
    EXPECT_FALSE(Reports::LayOutListeFormules(none, {"A", "t", "SELECT * FROM formule WHERE idformule = 0;", {}, {}, false}));
    EXPECT_EQ(ui->beeps, 1);
}

// The formula list's statements do not grow with the formulas: five more,
// each with two depots, a cahier des charges and two compositions, cost no
// statement more (the latest composition still gives the date).
TEST_P(ReportListsTest, FormulaListStatementsDoNotGrowWithTheFormulas) {
    const KorvaneMain::ListPrintJob list{"A", "Liste des formules", "SELECT * FROM formule WHERE afficher = '1' ORDER BY nomformule;", {}, {}, false};
    // Takes the job from the caller, so the rows can still be read after the count; the difference
    // covers the layout alone, not the inserts made between two calls.
    const auto statements = [&](ClsKorvanePrint& job) {
        const qint64 before = KorvaneData::StatementCount;
        EXPECT_TRUE(Reports::LayOutListeFormules(job, list));
        return KorvaneData::StatementCount - before;
    };
    ClsKorvanePrint few;
    const qint64 baseline = statements(few);
    insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Silo Nord"}, {"couleurdepot", 0}, {"modeledepot", ""}, {"prefixedepot", "S"},
                        {"cellules", ""}, {"idfabricant", 1}, {"typefab", ""}});
    // The ids are spread so that none collide: links 10 to 19, compositions 300 to 309. Each
    // formula is composed on 2 January and on 6 May, and its row must show the later date,
    // 06/05/2026.
    for (int k = 0; k < 5; ++k) {
        insertRow("formule", {{"idformule", 30 + k}, {"nomformule", QString("Z %1").arg(k)}, {"fabricable", "1"}});
        insertRow("formule_depot", {{"idformuledepot", 10 + 2 * k}, {"idformule", 30 + k}, {"iddepot", 11}});
        insertRow("formule_depot", {{"idformuledepot", 11 + 2 * k}, {"idformule", 30 + k}, {"iddepot", 12}});
        insertRow("formule_cdc", {{"idformulecdc", 10 + k}, {"idformule", 30 + k}, {"idcdc", 1}});
        insertRow("formule_compo", {{"idformulecompo", 300 + 2 * k}, {"idformule", 30 + k}, {"dateheureformule", "202601021200"}});
        insertRow("formule_compo", {{"idformulecompo", 301 + 2 * k}, {"idformule", 30 + k}, {"dateheureformule", "202605061200"}});
    }
    ClsKorvanePrint many;
    EXPECT_EQ(statements(many), baseline);
    // The two formulas of the first count and the five new ones; without this check, equal counts
    // could also mean that the new ones were not listed.
    ASSERT_EQ(many.tables().value(0).Rows.size(), 7);
    EXPECT_EQ(many.tables()[0].Rows.last(),
              QStringList({"34", "Z 4", "", "Dépôt principal" + crlf + "Silo Nord", "Défaut", "", "", "", "", "06/05/2026"}));
}

// The raw materials of the given lines by name, those adding up to 0 left
// out, and the total.
TEST_P(ReportListsTest, RawMaterialsOfOrderLines) {
    insertRow("commande_mp", {{"idcommandemp", 2}, {"idproduit", 15}, {"idmp", 2}, {"pourcentmp", 100}, {"quantitecommandemp", 3000}});
    insertRow("commande_mp", {{"idcommandemp", 3}, {"idproduit", 15}, {"idmp", 4}, {"pourcentmp", 0}, {"quantitecommandemp", 0}});
    insertRow("commande_mp", {{"idcommandemp", 4}, {"idproduit", 13}, {"idmp", 2}, {"pourcentmp", 100}, {"quantitecommandemp", 500}});
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeMP(job, "A", "MP du mois", {12, 15}));
    EXPECT_EQ(job.docKey(), "ListeMP");
    EXPECT_EQ(job.outputFileName(), "listemp_2026-12-14_05h12");
    EXPECT_EQ(job.orientation(), 1);
    EXPECT_EQ(job.tables().value(0).Name, "Matières premières");
    EXPECT_EQ(job.tables().value(0).Rows,
              QList<QStringList>({{"2", "BLÉ", kg("3 000")}, {"3", "MINÉRAL", "25"}, {"", "", kg("3 025")}}));
    // No line at all and a line that does not exist end the same way, with false.
    for (const QList<qint32>& none : {QList<qint32>{}, QList<qint32>{999}}) {
        ClsKorvanePrint empty;
        EXPECT_FALSE(Reports::LayOutListeMP(empty, "A", "t", none));
    }

    // One statement for every raw material, not one each: two more raw
    // materials on the lines cost nothing more.
    const auto statements = [] {
        ClsKorvanePrint again;
        const qint64 before = KorvaneData::StatementCount;
        EXPECT_TRUE(Reports::LayOutListeMP(again, "A", "t", {12, 15}));
        return KorvaneData::StatementCount - before;
    };
    const qint64 few = statements();
    // Adds material 1 to the lines and lifts material 4 from 0 to 9 kg, so two more materials now
    // have a weight to show.
    insertRow("commande_mp", {{"idcommandemp", 5}, {"idproduit", 12}, {"idmp", 1}, {"pourcentmp", 0}, {"quantitecommandemp", 7}});
    insertRow("commande_mp", {{"idcommandemp", 6}, {"idproduit", 15}, {"idmp", 4}, {"pourcentmp", 0}, {"quantitecommandemp", 9}});
    EXPECT_EQ(statements(), few);
}

// The command words' targets preview their lists.
TEST_P(ReportListsTest, RegisteredTargetsPreview) {
    // Registers the real targets, which the calls below reach through the registry just as the
    // command words do.
    Reports::InstallReports();
    KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerListeClients, QString("A"), QString("*"));
    KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerListeContrats, contracts(true));
    KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerListeProduits,
                              KorvaneMain::ListPrintJob{"A", "t", "SELECT idproduit, idclient, datesouhaitee, nomproduit, quantitepesee, "
                                                                 "quantitecommandee FROM commande_produit NATURAL LEFT JOIN commande;",
                                                        {}, {}, false});
    // Checks each target, then removes it, so the registry does not carry it into later tests of
    // the same process.
    for (const char* name : {"ImprimerListeClients", "ImprimerListeContrats", "ImprimerListeFabrications", "ImprimerListeProduits",
                             "ImprimerListeFormules", "ImprimerStocks"}) {
        EXPECT_TRUE(KorvaneMain::CommandRegistry::has(name)) << name;
        KorvaneMain::CommandRegistry::remove(name);
    }
    // One preview dialog for each of the three calls above.
    ASSERT_EQ(ui->dialogTitles.size(), 3);
    for (const QString& title : ui->dialogTitles) EXPECT_TRUE(title.startsWith("Aperçu avant impression")) << title.toStdString();
}

// The tests above are TEST_P cases, which run only once their suite is instantiated.
QV_DB_TEST_SUITE(ReportListsTest);

}  // namespace report_lists
