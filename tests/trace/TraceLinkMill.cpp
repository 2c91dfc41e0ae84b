/*
 * Adds to the base mill the rows the links walk through, and lets a test read back the SQL a link
 * sent. Set-up runs the base set-up first, writes the rows, then sets the /logsql command line;
 * tear-down clears it before the base cleans up. statements() reads the trace file again on each
 * call and hands out the lines past read_, so a test calls it once before an action to drop what
 * came earlier and once after it to collect.
 */
#include "TraceLinkMill.h"

#include "TempEnv.h"
#include "base/AppState.h"
#include "data/SqlRunner.h"

#include <QRegularExpression>

namespace qvtest {

void TraceLinkDbTest::SetUp() {
    TraceDbTest::SetUp();
    // A skip or a fatal failure in the base set-up only returns from that function, so it has to
    // be tested here before rows go into a database that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    using KorvaneData::Execute;
    insertRow("stock_op", {{"idstockop", 70}, {"idstockserie", 11}, {"idstockentree", 12}, {"quantiteop", 12500},
                           {"nocellule", "C3"}, {"lettrechangement", "E"}, {"dateheureop", "202403050815"}});
    insertRow("stock_op", {{"idstockop", 71}, {"idstockserie", 11}, {"idstockentree", QVariant()}, {"quantiteop", -2500},
                           {"nocellule", "C3"}, {"lettrechangement", "S"}, {"dateheureop", "202403061005"}});
    // Receipt 12 reaches series 13 through a movement lettered R, not E: links that ask for
    // lettrechangement = 'E' find series 11 alone, while stockstout finds 11 and 13.
    insertRow("stock_op", {{"idstockop", 72}, {"idstockserie", 13}, {"idstockentree", 12}, {"quantiteop", 9800},
                           {"nocellule", "C3"}, {"lettrechangement", "R"}, {"dateheureop", "202403052300"}});
    insertRow("stock_op", {{"idstockop", 73}, {"idstockserie", 14}, {"idstockentree", 15}, {"quantiteop", 800},
                           {"nocellule", ""}, {"lettrechangement", "E"}, {"dateheureop", "202403050815"}});
    insertRow("stock_op", {{"idstockop", 74}, {"idstockserie", 14}, {"idstockentree", QVariant()}, {"quantiteop", -24},
                           {"nocellule", ""}, {"lettrechangement", "M"}, {"dateheureop", "202403081400"}});
    Execute("UPDATE fab_mp SET idstockop = 71 WHERE idfabmp = 21");
    insertRow("fab", {{"idfab", 23}, {"nomfab", "Truie"}, {"quantitefab", 2000}, {"dateheurefab", "202403011000"}});
    insertRow("fab_mp", {{"idfabmp", 24}, {"idfab", 23}, {"idmp", 5}, {"pourcentmp", 50}, {"quantitefabmp", 1000},
                         {"dateheure", "202403011005"}});
    insertRow("fab_formule", {{"idfabformule", 1}, {"idfab", 20}, {"idformulecompo", 9}});
    insertRow("commande_formule", {{"idcommandeformule", 1}, {"idproduit", 31}, {"idformulecompo", 9}});
    insertRow("commande_fab", {{"idcommandefab", 1}, {"idproduit", 31}, {"idfab", 20}, {"quantite", 4000}});
    insertRow("commande_fab", {{"idcommandefab", 2}, {"idproduit", 33}, {"idfab", 23}, {"quantite", 2000}});
    insertRow("commande_planning", {{"idcommandeplanning", 1}, {"idplanning", 40}, {"idproduit", 31}});
    insertRow("commande_planning", {{"idcommandeplanning", 2}, {"idplanning", 40}, {"idproduit", 33}});
    insertRow("commande_planning", {{"idcommandeplanning", 3}, {"idplanning", 42}, {"idproduit", 35}});
    insertRow("commande_mp_produit", {{"idproduit", 31}, {"idstockop", 74}});
    insertRow("formule_mp", {{"idformulemp", 1}, {"idformulecompo", 9}, {"idmp", 5}, {"pourcentmp", 62.5}});
    Execute("UPDATE mp SET idcomplement = 61, idmodeemploi = 62, idfabricant = 63 WHERE idmp = 5");
    Execute("UPDATE formule SET idcomplement = 61, idmodeemploi = 62 WHERE idformule = 4");
    // Formula 8 here and raw material 6 below have afficher '0' and share depot 67 with active
    // ones, so the depot's "actives" links return fewer rows than its "tout" links.
    insertRow("formule", {{"idformule", 8}, {"nomformule", "Veau"}, {"afficher", "0"}});
    insertRow("formule_depot", {{"idformuledepot", 1}, {"idformule", 4}, {"iddepot", 67}});
    insertRow("formule_depot", {{"idformuledepot", 2}, {"idformule", 8}, {"iddepot", 67}});
    insertRow("stock_depot", {{"idmp", 5}, {"iddepot", 67}});
    insertRow("stock_depot", {{"idmp", 6}, {"iddepot", 67}});
    Execute("UPDATE mp SET afficher = '0' WHERE idmp = 6");
    insertRow("mp_compo", {{"idmpcompo", 1}, {"idmp", 5}, {"idcompo", 65}});
    insertRow("mp_val", {{"idmpval", 1}, {"idmp", 5}, {"idval", 66}});
    insertRow("echange_mp", {{"idechangemp", 68}, {"nomechangemp", "Céréales mélangées"}});
    insertRow("echange_compo", {{"idechangecompo", 1}, {"idechangemp", 64}, {"idmp", 5}});
    insertRow("echange_compo", {{"idechangecompo", 2}, {"idechangemp", 68}, {"idmp", 5}});
    insertRow("formule_cdc", {{"idformulecdc", 1}, {"idformule", 4}, {"idcdc", 60}});
    insertRow("client_cdc", {{"idclientcdc", 1}, {"idclient", 7}, {"idcdc", 60}});
    // No two lines of the client share a delivery date: the orders stay the same on every engine.
    Execute("UPDATE commande_produit SET datelivraison = '202403011200' WHERE idproduit = 35");
    KorvaneFunctions::ProcessCommandLine = QStringLiteral("/logsql");
}

void TraceLinkDbTest::TearDown() {
    // The command line outlives the fixture: left set, the trace switch would carry over into the
    // tests that follow.
    KorvaneFunctions::ProcessCommandLine.clear();
    TraceDbTest::TearDown();
}

QStringList TraceLinkDbTest::statements() {
    const QString trace =
        QString::fromUtf8(TempEnv::readFile(KorvaneFunctions::DataPath + KorvaneFunctions::AppExeName + "-sql.log"));
    // Cuts the leading stamp of a trace line: "[...] (3) SELECT 1" becomes "SELECT 1".
    static const QRegularExpression stamp(R"(^\[[^\]]*\] \(\d+\) )");
    QStringList out;
    for (QString line : trace.mid(read_).split("\r\n", Qt::SkipEmptyParts)) out << line.remove(stamp);
    // read_ counts characters of the decoded text, as mid() does, and not bytes of the file:
    // accented names take more bytes than characters.
    read_ = trace.size();
    return out;
}

}  // namespace qvtest
