// The detail sheets of the 26 kinds read back from a seeded mill: golden
// sheets, the placeholder sheets, the coded columns spelled out, the NULL
// forms, and the values that cannot be read failing up.
#include "TraceMill.h"
#include "base/KvError.h"
#include "data/SqlRunner.h"
#include "trace/TraceDetails.h"

namespace {

using Trace::GetDetails;

// Thousands separator expected in some quantities, as in "12" + Nbsp + "500 kg". An ordinary space
// looks the same on screen but fails the comparison. Other sheets print their quantities
// ungrouped, such as "24000 kg", so the goldens keep both forms.
const QString Nbsp = QString(QChar(0x00A0));
// How sheets that belong to client 7 name it: name, comma, town, then the client number in
// brackets. Delivery note 43 points to client 999 and keeps the same frame with its parts blank,
// giving ",  []".
const QString Client7 = QStringLiteral("GAEC DU PRÉ, Loudéac [000123]");

// Adds rows to the base fixture's mill, chosen so that filled records, sparse records and broken
// links each reach a sheet. Every test starts from this set-up, so a value changed here must also
// be changed in the goldens.
class TraceDetailsTest : public qvtest::TraceDbTest {
protected:
    void SetUp() override {
        TraceDbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so
        // without this check the inserts below would still run, with no usable database behind
        // them.
        if (IsSkipped() || HasFatalFailure()) return;
        // Phone 5 is inserted before phone 3 on purpose: the golden sheet of client 7 expects
        // Portable (3) before Bureau (5), so a sheet that followed insertion order would fail.
        insertRow("client_tel", {{"idclienttel", 5}, {"idclient", 7}, {"desctel", "Bureau"}, {"numerotel", "0296000000"}});
        insertRow("client_tel", {{"idclienttel", 3}, {"idclient", 7}, {"desctel", "Portable"}, {"numerotel", "0612345678"}});
        // Representative 77 is the broken link that PlaceholderSheets relies on; adding such a
        // representative would turn the expected placeholder into a real sheet.
        insertRow("client", {{"idclient", 8}, {"noclient", "000124"}, {"nomclient", "EARL SANS COMMERCIAL"}, {"idcommercial", 77}});
        // Gives letter L its word. Stock entry 16 and production 24 both store L and both expect
        // "Lavage"; a letter absent from this table, such as Z, is expected as "[aucun]" on the
        // production sheet.
        insertRow("changement", {{"idchangement", 1}, {"lettrechangement", "L"}, {"nomchangement", "Lavage"}});
        // Opposite flags to raw material 5: dlc 0 reads "non" and sacs 1 reads "sacs", where 5
        // expects "oui" and "vrac". The stock of 12500 is large enough to show the thousands
        // separator.
        insertRow("mp", {{"idmp", 8}, {"nommp", "Tourteau"}, {"dlc", "0"}, {"sacs", "1"}, {"quantitemp", 12500}});
        insertRow("formule", {{"idformule", 70}, {"nomformule", "Veau"}, {"idcomplement", 61}, {"idmodeemploi", 62},
                              {"echangeformule", "1"}, {"boniformule", "0"}});
        // Fills the columns behind the sheet so that each line has a value. Dates are stored as
        // digit strings: 202403051407 becomes 05/03/2024 14:07, and the eight-digit 20240905 is
        // still shown with a time, 00:00.
        insertRow("stock_entree", {{"idstockentree", 16}, {"idmp", 5}, {"quantitemp", 24000}, {"nocellule", "C2"},
                                   {"conditionnement", "S"}, {"bilanfincellule", 150}, {"nolot", "L77"}, {"origine", "France"},
                                   {"fournisseur", "Agri"}, {"transporteur", "TRB"}, {"provenance", "Pontivy"},
                                   {"mpavant", "Maïs"}, {"lettrechangement", "L"}, {"controles", "OK"},
                                   {"dateheureentree", "202403051407"}, {"dateperemption", "20240905"}});
        // The filled counterpart of production 20, whose golden shows the sparse forms: "[aucun]"
        // for the cleaning, "?" for the conformity and empty text for the technician.
        insertRow("fab", {{"idfab", 24}, {"nomfab", "Veau"}, {"quantitefab", 1000}, {"quantitedest", 900},
                          {"nomtechnicien", "Jean"}, {"nettmelangeuse", "L"}, {"siloattente", "S3"},
                          {"dateheurefab", "202403061430"}, {"conforme", "1"}, {"numof", "OF12"}, {"numlot", "LOT9"}});
        // Contrasts with product 33: a sack quantity of 25 reads "25 kg" where 33 expects
        // "[vrac]", and the order type reads "fabrication" instead of "MP sans fabrication".
        insertRow("commande_produit", {{"idproduit", 37}, {"idcommande", 30}, {"nomproduit", "Porcelet"},
                                       {"quantitecommandee", 1500}, {"quantitesac", 25}, {"quantitepesee", 1480},
                                       {"silolivraison", "Silo 2"}, {"statutproduit", "3"}, {"codefab", "PC1"}});
        // Used by UnreadableValuesFailUp, which removes order 999 before asking for this product's
        // sheet.
        insertRow("commande_produit", {{"idproduit", 38}, {"idcommande", 999}, {"nomproduit", "Orphelin"}});
        insertRow("commande_mp", {{"idcommandemp", 36}, {"idproduit", 33}, {"idmp", 5}, {"pourcentmp", 100},
                                  {"quantitecommandemp", 2250}, {"prixcommandemp", 185.5}});
        insertRow("commande_mp_produit", {{"idproduit", 33}, {"nocellule", "C3"}, {"nomtechnicien", "Luc"},
                                          {"siloattente", "S2"}, {"dateheure", "202403091400"}});
        // Covers the third billing code: facture 2 reads "ignoré", beside "non" on note 41 and
        // "oui" once CodedColumnsInWords sets it to 1. The date has no time part and is expected
        // at 00:00.
        insertRow("bl", {{"idbl", 43}, {"idclient", 999}, {"idplanning", 40}, {"fichierbl", "bl.dat"},
                         {"fichiereti", "eti.dat"}, {"dateheurebl", "20240308"}, {"facture", "2"}});
        // No column holds the delivered quantity: the sheet derives it as quantitecontrat minus
        // quantiterestante, 10000 - 2500 = 7500 kg. Changing either number here changes two golden
        // lines.
        insertRow("contrat_client", {{"idcontrat", 56}, {"nocontrat", "C-2024-3"}, {"idclient", 7}, {"idformule", 4},
                                     {"prixcontrat", "210"}, {"tonnage", 25}, {"quantitecontrat", 10000},
                                     {"quantiterestante", 2500}, {"datecontrat", "20231215"}, {"datedebut", "20240101"},
                                     {"datefin", "20240630"}, {"commentairecontrat", "Livraison mensuelle"}});
        // Ties cereal 64, "Blé tendre", to raw material 5. Exchange 57 names its cereal through
        // this row; exchange 58 uses raw material 6, which gets no such row here.
        insertRow("echange_compo", {{"idechangecompo", 1}, {"idechangemp", 64}, {"idmp", 5}});
        // Delivered is again total minus remaining, 12000 - 4000 = 8000 kg. The fractional values
        // check the decimal comma: 1.25 is expected as "1,25 %".
        insertRow("echange_client", {{"idechange", 57}, {"idclient", 7}, {"idmp", 5}, {"dateechange", "20240301"},
                                     {"quantiteechange", 12000}, {"quantiterestante", 4000}, {"prixechange", "180"},
                                     {"poidsbrut", 12400}, {"humidite", 14.5}, {"impurete", 1.25}, {"ps", 76.5}});
        insertRow("echange_client", {{"idechange", 58}, {"idclient", 7}, {"idmp", 6}, {"dateechange", "20240301"}});
        // The NULL external identifier must come out as an empty value, not as a failure. Colour
        // 12 is expected as "Rouge clair", and manufacturer 63 by its name.
        insertRow("depot", {{"iddepot", 68}, {"nomdepot", "Dépôt sud"}, {"couleurdepot", 12}, {"modeledepot", "Std"},
                            {"prefixedepot", "S"}, {"cellules", "C1,C2"}, {"idfabricant", 63}, {"typefab", "Auto"},
                            {"idextdepot", QVariant()}});
        // Colours count from 0, so 16 is the first value past the sixteen; UnreadableValuesFailUp
        // expects this sheet to throw.
        insertRow("depot", {{"iddepot", 69}, {"nomdepot", "Dépôt ouest"}, {"couleurdepot", 16}});
    }

    // Flattens a sheet to "label=value" strings, so one list comparison checks the labels, the
    // values, their order and the number of lines. Nothing after the "=" means an empty value. An
    // exception from GetDetails passes straight through.
    static QStringList sheet(const QString& kind, qint32 id) {
        QStringList out;
        for (const Trace::DetailLine& l : GetDetails(kind, id)) out << l.label + "=" + l.value;
        return out;
    }
};

struct SheetGolden {
    const char* kind;
    qint32 id;
    QStringList lines;
};

// One sheet of every kind, each line in its catalogue order and value form.
TEST_P(TraceDetailsTest, GoldenSheetsOfEveryKind) {
    const QList<SheetGolden> golden = {
        {"stock_serie", 11, {"Numéro interne=11", "Nom MP=Blé", "Date et heure début=05/03/2024 08:00",
                             "Date et heure fin=07/03/2024 17:00"}},
        {"stock_entree", 16, {"Numéro interne=16", "Matière première=Blé", "Quantité=24000 kg", "N° de cellule=C2",
                              "Conditionnement=sacs", "Bilan fin de cellule=150 kg", "N° de lot=L77", "Origine=France",
                              "Fournisseur=Agri", "Transporteur=TRB", "Provenance=Pontivy", "MP avant=Maïs",
                              "Nettoyage camion=Lavage", "Contrôles=OK", "Date & heure=05/03/2024 14:07",
                              "Date de péremption=05/09/2024 00:00"}},
        {"mp", 8, {"Numéro interne=8", "Nom=Tourteau", "Date limite de consommation=non", "Conditionnement=sacs",
                   "Stock actuel=12" + Nbsp + "500 kg"}},
        {"mp", 5, {"Numéro interne=5", "Nom=Blé", "Date limite de consommation=oui", "Conditionnement=vrac",
                   "Stock actuel=0 kg"}},
        {"formule", 70, {"Numéro interne=70", "Nom=Veau", "Complément=Vitamines", "Mode d'emploi=Distribuer à volonté",
                         "Echange=oui", "Boni=non"}},
        {"formule_compo", 9, {"Numéro interne=9", "Nom=Porc croissance", "Date & heure=01/03/2024 10:30"}},
        {"formule_compo", 10, {"Numéro interne=10", "Nom=", "Date & heure=01/03/2024 10:30"}},
        {"fab", 24, {"Numéro interne=24", "Désignation=Veau", "Quantité=1000", "Quantité utilisée=900",
                     "Nom technicien=Jean", "Nettoyage mélangeuse=Lavage", "Silo d'attente=S3",
                     "Date & heure=06/03/2024 14:30", "Conforme=Oui", "Numéro d'OF=OF12", "Numéro de lot=LOT9"}},
        {"fab", 20, {"Numéro interne=20", "Désignation=Porc croissance", "Quantité=4000", "Quantité utilisée=0",
                     "Nom technicien=", "Nettoyage mélangeuse=[aucun]", "Silo d'attente=", "Date & heure=06/03/2024 10:00",
                     "Conforme=?", "Numéro d'OF=", "Numéro de lot="}},
        {"fab_mp", 21, {"Numéro interne=21", "Numéro de fabrication=20", "Matière première=Blé", "Pourcentage=62,5 %",
                        "Quantité=2" + Nbsp + "500 kg", "Quantité pesée= ", "N° de cellule=",
                        "Date & heure=06/03/2024 10:05", "N° de lot des sacs="}},
        {"commande", 30, {"Numéro interne=30", "Client=" + Client7, "Date de la commande=01/03/2024 12:00",
                          "Date souhaitée=08/03/2024 00:00", "Date limite=", "Commentaire=", "Statut=Initial"}},
        {"commande_produit", 37, {"Numéro interne=37", "Numéro de commande=30", "Client=" + Client7,
                                  "Désignation=Porcelet", "Quantité=1" + Nbsp + "500 kg", "Quantité sac=25 kg",
                                  "Quantité pesée=1" + Nbsp + "480 kg", "Silo de livraison=Silo 2", "Date de livraison=",
                                  "Statut=Livré", "Type de commande=fabrication", "Code de fabrication=PC1"}},
        {"commande_produit", 33, {"Numéro interne=33", "Numéro de commande=30", "Client=" + Client7, "Désignation=Truie",
                                  "Quantité=2" + Nbsp + "250 kg", "Quantité sac=[vrac]", "Quantité pesée=0 kg",
                                  "Silo de livraison=", "Date de livraison=09/03/2024 14:00", "Statut=Initial",
                                  "Type de commande=MP sans fabrication", "Code de fabrication="}},
        {"commande_mp", 36, {"Numéro interne=36", "N° du produit commandé=33", "Matière première=Blé",
                             "Pourcentage=100 %", "Quantité=2" + Nbsp + "250 kg", "Prix MP=185,5 €/t",
                             "N° de cellule=C3", "Nom technicien=Luc", "Silo d'attente=S2",
                             "Date et heure=09/03/2024 14:00"}},
        {"commande_mp", 32, {"Numéro interne=32", "N° du produit commandé=31", "Matière première=Lysine",
                             "Pourcentage=0 %", "Quantité=24 kg", "Prix MP= ", "N° de cellule= ", "Nom technicien= ",
                             "Silo d'attente= ", "Date et heure= "}},
        {"planning", 40, {"Numéro interne=40", "Camion=Renault 26T", "Chauffeur=Marc", "Statut=En cours",
                          "Date & heure=08/03/2024 13:30"}},
        {"bl", 41, {"Numéro interne=41", "Client=" + Client7, "N° de planning=40", "Modèle de BL=",
                    "Modèle d'étiquette=", "Date & heure=08/03/2024 15:00", "Facturé=non"}},
        {"bl", 43, {"Numéro interne=43", "Client=,  []", "N° de planning=40", "Modèle de BL=bl.dat",
                    "Modèle d'étiquette=eti.dat", "Date & heure=08/03/2024 00:00", "Facturé=ignoré"}},
        {"client", 7, {"Numéro interne=7", "Numéro de client=000123", "Nom=GAEC DU PRÉ", "Adresse=", "Code postal=",
                       "Ville=Loudéac", "Commercial=Durand", "Itinéraire=", "Commentaire=",
                       "Tél. Portable=0612345678", "Tél. Bureau=0296000000"}},
        {"contrat_client", 56, {"Numéro interne=56", "Numéro de contrat=C-2024-3", "Client=" + Client7,
                                "Formule=Porc croissance", "Prix=210", "Quantité de livraison=25",
                                "Quantité totale=10000 kg", "Quantité livrée=7500 kg", "Quantité restante=2500 kg",
                                "Date de début=01/01/2024", "Date de fin=30/06/2024", "Date du contrat=15/12/2023",
                                "Commentaire=Livraison mensuelle"}},
        {"echange_client", 57, {"Numéro interne=57", "Client=" + Client7, "Matière première=Blé",
                                "Céréale=Blé tendre", "Quantité totale=12000 kg", "Quantité livrée=8000 kg",
                                "Quantité restante=4000 kg", "Prix=180 €/t", "Poids brut=12400 kg", "PS=76,5",
                                "Humidité=14,5 %", "Impureté=1,25 %", "Date & heure=01/03/2024"}},
        {"boni_client", 54, {"Numéro interne=54", "Client=" + Client7, "Matière première=Lysine",
                             "Quantité totale=500 kg", "Quantité livrée=500 kg", "Quantité restante=0 kg",
                             "Date & heure=20/02/2024"}},
        {"commercial", 3, {"Numéro interne=3", "Nom=Durand", "Modèle de BL=", "Modèle d'étiquettes="}},
        {"camion", 2, {"Numéro interne=2", "Nom=Renault 26T", "Nb de cases=0", "Capacités=", "Afficher=oui"}},
        {"cdc", 60, {"Numéro interne=60", "Nom=Label rouge", "Texte=", "Par défaut=non"}},
        {"complement", 61, {"Numéro interne=61", "Nom=Vitamines", "Texte="}},
        {"modeemploi", 62, {"Numéro interne=62", "Nom=Distribuer à volonté", "Texte="}},
        {"fabricant", 63, {"Numéro interne=63", "Nom du fabricant=Moulin Ouest", "Numéro d'enregistrement=F12"}},
        {"echange_mp", 64, {"Numéro interne=64", "Nom=Blé tendre"}},
        {"compo", 65, {"Numéro interne=65", "Nom=Protéines"}},
        {"val", 66, {"Numéro interne=66", "Nom=Protéines brutes", "Diminutif=PB"}},
        {"depot", 68, {"Numéro interne=68", "Nom=Dépôt sud", "Couleur=Rouge clair", "Modèle=Std", "Préfixe BL=S",
                       "Cellules=C1,C2", "Fabricant=Moulin Ouest", "Type de fab=Auto", "ID externe="}},
        {"depot", 67, {"Numéro interne=67", "Nom=Dépôt nord", "Couleur=Noir", "Modèle=", "Préfixe BL=", "Cellules=",
                       "Fabricant=", "Type de fab=", "ID externe="}},
    };
    for (const SheetGolden& g : golden) {
        // Names the record in a failure message, for example "mp#8"; the kind alone would not tell
        // apart the two records that some kinds have.
        SCOPED_TRACE(QString("%1#%2").arg(g.kind).arg(g.id).toStdString());
        EXPECT_EQ(sheet(g.kind, g.id), g.lines);
    }
    // Checked once after the loop, so a message box raised by any of the sheets fails the test.
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Kinds without a sheet, and records that are not there, give one line with an empty value.
TEST_P(TraceDetailsTest, PlaceholderSheets) {
    // The message sits in the label and the value stays empty. Two different messages keep a kind
    // without a sheet apart from a known kind whose record is absent.
    const QStringList unknown = {"Type de données non défini="};
    const QStringList missing = {"Aucun détail disponible="};
    // "MP" is here because kinds are matched by exact case: "mp" has a sheet, "MP" does not.
    for (const char* kind : {"", "MP", "contrat_op", "echange_op", "boni_op", "trajet"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(sheet(kind, 1), unknown);
    }
    EXPECT_EQ(sheet("stock_entree", 999), missing);
    EXPECT_EQ(sheet("client", 999), missing);
    // The client is read with its representative: without one it is not found.
    EXPECT_EQ(sheet("client", 8), missing);
    // An exchange whose raw material is in no cereal's composition.
    EXPECT_EQ(sheet("echange_client", 58), missing);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The coded columns spelled out, codes outside the tables included.
TEST_P(TraceDetailsTest, CodedColumnsInWords) {
    // The table name also serves as the kind given to GetDetails, so a case fits only where the
    // two are the same. The line is a zero-based index into the sheet: the status of an order is
    // its seventh line, hence 6.
    struct Case {
        const char* table;
        const char* column;
        const char* key;
        qint32 id;
        const char* code;
        int line;
        const char* word;
    };
    const Case cases[] = {
        {"commande", "statutcommande", "idcommande", 30, "1", 6, "Planifié"},
        {"commande", "statutcommande", "idcommande", 30, "2", 6, "En livraison"},
        {"commande", "statutcommande", "idcommande", 30, "3", 6, "Livré"},
        {"commande", "statutcommande", "idcommande", 30, "7", 6, "[inconnu]"},
        {"commande_produit", "statutproduit", "idproduit", 33, "", 9, "[inconnu]"},
        {"fab", "conforme", "idfab", 24, "2", 8, "Non"},
        {"fab", "conforme", "idfab", 24, "x", 8, "?"},
        {"bl", "facture", "idbl", 41, "1", 6, "oui"},
        {"planning", "statutplanning", "idplanning", 40, "2", 3, "Finalisé"},
        {"stock_entree", "conditionnement", "idstockentree", 16, "V", 4, "vrac"},
        {"camion", "affichercamion", "idcamion", 2, "0", 4, "non"},
        {"cdc", "defautcdc", "idcdc", 60, "1", 3, "oui"},
        {"fab", "nettmelangeuse", "idfab", 24, "Z", 5, "[aucun]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1.%2=%3").arg(c.table, c.column, c.code).toStdString());
        // Table and column names cannot be bound as SQL parameters, so they are written into the
        // text; the code and the id are bound. Updates are not undone between cases, which works
        // because each case sets the column it then checks.
        KorvaneData::Execute(QString("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(c.table, c.column, c.key), {c.code, c.id});
        const QList<Trace::DetailLine> lines = GetDetails(c.table, c.id);
        // Stops before the index below can run past the end, as it would if the record were not
        // found and the sheet had only its single placeholder line.
        ASSERT_GT(lines.size(), c.line);
        EXPECT_EQ(lines.at(c.line).value, c.word);
    }
}

// A whole number that cannot be read, or a colour beyond the sixteen, fails
// up to the caller instead of giving a sheet.
TEST_P(TraceDetailsTest, UnreadableValuesFailUp) {
    // The order of the line is gone (a site made before orders were kept): its client cannot be found as a number.
    withoutKeptReferences();
    // Must follow the call above: product 38 still points to order 999, and enforced references
    // would stand in the way of deleting it alone.
    KorvaneData::Execute("DELETE FROM commande WHERE idcommande = 999");
    // Unlike delivery note 43, which holds its client's number itself, a product reaches its
    // client through the order, so losing the order leaves no number to read.
    EXPECT_THROW(GetDetails("commande_produit", 38), KorvaneFunctions::KvError);
    EXPECT_THROW(GetDetails("depot", 69), KorvaneFunctions::KvError);
    // The counterpart to the failures: the weighed quantity that the golden sheet shows as a
    // single space becomes "12 kg" once a number is stored, at index 5 of the sheet.
    KorvaneData::Execute("UPDATE fab_mp SET quantitepesee = 12 WHERE idfabmp = ?", {21});
    EXPECT_EQ(GetDetails("fab_mp", 21).at(5).value, "12 kg");
}

// TEST_P only defines test patterns; they run once the suite is instantiated with parameters, so
// the tests above depend on this line.
QV_DB_TEST_SUITE(TraceDetailsTest);

}  // namespace
