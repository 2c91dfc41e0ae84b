/*
 * Puts one recipe in the database three times, as a formula version, a batch and an order line, so
 * that labels for the three subjects can be held against the same figures. SetUp fills the tables
 * after the base fixture has run, on top of rows that are already there. The static helpers need
 * none of this state: args and open build the arguments of a label page, and textsOf and findText
 * look through the sheets of a job they are given.
 */
#pragma once
// A small mill for the feed labels: four raw materials (maïs, blé, soja,
// minéral) with one component each and a few value lines; formula 20 "VL 18"
// (version 200: 40/30/25/5 %), batch 30 and order line 40 made of the same
// kilograms; manufacturer 2 (approval), cattle complement 2, directions 2,
// prefix 376012 and the 25 kg quantity code "5". Labels are read back from
// their PDF and from their rendered pages.
#include "../print/PrintingDbTest.h"
#include "data/SqlRunner.h"
#include "documents/FeedLabelPrinting.h"
#include "print/ClsKorvanePrint.h"
#include "print/PrintRenderer.h"

#include <QDir>
#include <QRegularExpression>

namespace qvtest {

class LabelTest : public PrintingDbTest {
protected:
    void SetUp() override {
        PrintingDbTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the inserts would still run.
        if (IsSkipped()) return;
        seedMill();
    }

    void setOption(const QString& name, const QString& value) {
        // The value is bound before the name, the reverse of the parameter order. Being an UPDATE,
        // it creates no option: a name without a row in parametre leaves the table as it was.
        KorvaneData::Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?", {value, name});
    }

    void seedMill() {
        int id = 0;
        for (const char* nom : {"maïs", "blé", "tourteau de soja", "carbonate de calcium"})
            insertRow("compo", {{"idcompo", ++id}, {"nomcompo", QString::fromUtf8(nom)}});
        // The counter restarts so that each raw material meets its own component: BLÉ comes
        // second, gets idmp 9 + 2 = 11 and is tied to idcompo 2, "blé". The two name lists must
        // keep the same order.
        id = 0;
        for (const char* nom : {"MAÏS", "BLÉ", "SOJA 48", "MINÉRAL"}) {
            ++id;
            insertRow("mp", {{"idmp", 9 + id}, {"nommp", QString::fromUtf8(nom)}, {"idfabricant", 2}, {"idcomplement", 2},
                             {"idmodeemploi", 2}, {"codeean", ""}});
            insertRow("mp_compo", {{"idmpcompo", id}, {"idmp", 9 + id}, {"idcompo", id}, {"pourcentcompo", 100}});
        }
        insertRow("val", {{"idval", 1}, {"diminutifval", "MAT"}, {"nomval", "Protéine brute %val% %"}, {"catval", "2"}, {"afficherval", "1"}, {"enteteval", ""}});
        insertRow("val", {{"idval", 2}, {"diminutifval", "MGR"}, {"nomval", "Matières grasses brutes %val% %"}, {"catval", "2"}, {"afficherval", "1"}, {"enteteval", ""}});
        insertRow("val", {{"idval", 3}, {"diminutifval", "Ca"}, {"nomval", "Calcium %val% %"}, {"catval", "4"}, {"afficherval", "1"}, {"enteteval", ""}});
        insertRow("val", {{"idval", 4}, {"diminutifval", "VitA"}, {"nomval", "Vitamine A (3a672a) %val% UI/kg"}, {"catval", "5"}, {"afficherval", "1"}, {"enteteval", ""}});
        struct V {
            int idmp, idval;
            const char* q;
        };
        id = 0;
        // Quantities are passed as text, one with a decimal comma and one with a point, so both
        // spellings occur. Weighted by the shares below, MAT comes to 0.40 x 8.5 + 0.30 x 11 +
        // 0.25 x 46 = 18.2 and Ca to 0.05 x 30 = 1.5.
        for (const V& v : {V{10, 1, "8,5"}, V{10, 2, "3.9"}, V{11, 1, "11"}, V{12, 1, "46"}, V{13, 3, "30"}, V{13, 4, "100000"}})
            insertRow("mp_val", {{"idmpval", ++id}, {"idmp", v.idmp}, {"idval", v.idval}, {"quantiteval", v.q}});

        insertRow("formule", {{"idformule", 20}, {"nomformule", "VL 18"}, {"codeean", ""}, {"fabricable", "1"}});
        insertRow("formule_compo", {{"idformulecompo", 200}, {"idformule", 20}, {"dateheureformule", "202601010000"}});
        struct L {
            int idmp, pourcent, kg;
        };
        // The shares add up to 100 and the kilograms to 1000, the quantity of both the batch and
        // the order line below. A share and its kilograms must change together: 40 % of 1000 is
        // the 400 of the first line.
        const L lines[] = {{10, 40, 400}, {11, 30, 300}, {12, 25, 250}, {13, 5, 50}};
        id = 0;
        for (const L& l : lines) {
            ++id;
            insertRow("formule_mp", {{"idformulemp", id}, {"idformulecompo", 200}, {"idmp", l.idmp}, {"pourcentmp", l.pourcent}});
            insertRow("fab_mp", {{"idfabmp", id}, {"idfab", 30}, {"idmp", l.idmp}, {"pourcentmp", l.pourcent}, {"quantitefabmp", l.kg}});
            insertRow("commande_mp", {{"idcommandemp", id}, {"idproduit", 40}, {"idmp", l.idmp}, {"pourcentmp", l.pourcent},
                                      {"quantitecommandemp", l.kg}});
        }
        insertRow("fab", {{"idfab", 30}, {"nomfab", "VL 18"}, {"quantitefab", 1000}, {"dateheurefab", "202612141030"}});
        // The batch points at version 200, not at formula 20, and so does the order line in
        // commande_formule.
        insertRow("fab_formule", {{"idfabformule", 1}, {"idfab", 30}, {"idformulecompo", 200}, {"pourcentformule", 100}, {"quantiteformule", 1000}});
        insertRow("commande", {{"idcommande", 100}, {"idclient", 1}, {"datesouhaitee", "20261215"}});
        insertRow("commande_produit", {{"idproduit", 40}, {"idcommande", 100}, {"nomproduit", "VL 18 GAEC"}, {"quantitecommandee", 1000},
                                       {"quantitesac", 0}, {"quantitepesee", 0}});
        insertRow("commande_formule", {{"idcommandeformule", 1}, {"idproduit", 40}, {"idformulecompo", 200}, {"pourcentformule", 100}});

        // The raw materials above already name id 2 of these three tables, and args does too.
        // Formula 20 itself is given no complement or directions.
        insertRow("fabricant", {{"idfabricant", 2}, {"nofabricant", "FR 35 123 456"}, {"nomfabricant", "Moulin"}, {"typefabricant", "1"}});
        insertRow("complement", {{"idcomplement", 2}, {"titrecomplement", "VL"}, {"textecomplement", "Aliment complémentaire pour vaches laitières"},
                                 {"typecomplement", "1"}});
        insertRow("modeemploi", {{"idmodeemploi", 2}, {"titremodeemploi", "VL"}, {"textemodeemploi", "Distribuer 1 à 4 kg par vache et par jour."}});
        insertRow("formule_code_quantite", {{"idformulecodequantite", 1}, {"code", "5"}, {"quantite", 25}});
        setOption("EANPrefixe", "376012");
        // The Standard model is not inserted here; its row must already exist, or this statement
        // changes nothing.
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ?, adresse2 = ? WHERE nommodele = 'Standard'",
                             {"Moulin Testard", "La Chaussée 35000 Rennes"});
    }

    // One page of a series, as the label dialog passes it for a 25 kg bag.
    static Documents::EtiquetteArgs args(qint32 typeeti, qint32 id, qint16 nocopie = 1, qint16 nbcopies = 1) {
        // Fields not assigned here, such as nom and eana4, keep the defaults of the struct. For a
        // formula the dialog passes type 1 with the id of the version, so the matching id in this
        // mill is 200, not 20.
        Documents::EtiquetteArgs a;
        // The dialog passes "A" when its preview box is ticked and "P" when it is not.
        a.mode = "A";
        a.nommodele = "Standard";
        a.nocopie = nocopie;
        a.nbcopies = nbcopies;
        a.typeeti = typeeti;
        a.conditionnement = 2;
        a.id = id;
        a.nolot = "L123";
        a.poids = 25;
        a.idfabricant = 2;
        a.idcomplement = 2;
        a.idmodeemploi = 2;
        a.dateperemption = QDate(2027, 6, 14);
        return a;
    }

    // The first page of a longer series: the document stays open to be read
    // (an ended one hands its sheets to the preview, which lets them go).
    static Documents::EtiquetteArgs open(qint32 typeeti, qint32 id) { return args(typeeti, id, 1, 2); }

    // Every text placed on a sheet, in the order placed.
    static QStringList textsOf(const ClsKorvanePrint& job, int sheet) {
        // A sheet the job does not have gives an empty list, just like a sheet without texts.
        QStringList out;
        if (const auto s = job.sheet(sheet))
            for (const Print::PrintText* t : s->all<Print::PrintText>()) out << t->text;
        return out;
    }
    // The whole text must match, and the first match in placing order wins. Null means either no
    // such sheet or no such text. The pointer is no copy, so use it only while the job still holds
    // the sheet.
    static const Print::PrintText* findText(const ClsKorvanePrint& job, int sheet, const QString& text) {
        if (const auto s = job.sheet(sheet))
            for (const Print::PrintText* t : s->all<Print::PrintText>())
                if (t->text == text) return t;
        return nullptr;
    }

};

}  // namespace qvtest
