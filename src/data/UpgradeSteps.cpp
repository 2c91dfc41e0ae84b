/*
 * Holds the ordered steps that carry an older MariaDB/MySQL database from version 250 to 290, with
 * the data moves that plain SQL text cannot express. Steps() builds the list once; a step joins a
 * start version, a target version and its actions, an action being either a SQL text with an
 * optional condition or a function. The moves pass nothing to each other in memory: the presence
 * of a table, column or row tells a rerun what has been done. Order inside a step therefore
 * matters, above all in step 258, where letters are saved, shifted and released, and older stock
 * data is converted before its tables are dropped.
 */
#include "data/UpgradeSteps.h"
#include "data/LockCheck.h"
#include "base/Status.h"

#include "data/DataHooks.h"
#include "data/DialectMoves.h"
#include "data/SqlRunner.h"
#include "data/Upgrade.h"
#include "data/UpgradeChecks.h"
#include "base/AppState.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cmath>

namespace KorvaneData::upgrade {

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

// Fills the text and the condition of an Action and leaves its function empty. The text is read as
// UTF-8 because the list holds accented data, such as the depot name 'Dépôt principal' in step
// 268. Left out, the condition is an empty std::function, which throws when called, so code that
// runs an action has to test it first.
Action Sql(const char* sql, std::function<bool()> needed = {}) {
    return Action{QString::fromUtf8(sql), std::move(needed), {}};
}

// Fills only the function of an Action; the text and the condition stay empty. A move made this
// way has no condition in the list, so its own body must find out what a rerun still has to do, as
// copyOldReceipts does by looking for mp_stock.
Action Move(std::function<void(const StepRun&)> move) {
    return Action{QString(), {}, std::move(move)};
}

// The text is converted and copied into the lambda when the list is built, but shown only when the
// action runs. Such an action leaves the database as it is, so repeating it in a rerun merely
// shows the message again.
Action Status(const char* text, int icon, int durationMs) {
    return Move([message = QString::fromUtf8(text), icon, durationMs](const StepRun&) {
        KorvaneFunctions::StatusText(message, icon, durationMs);
    });
}

// Expects a query whose result is one count, with no parameters to bind. It reads the database at
// the moment of the call, so inside a condition it must be wrapped in a lambda, as actions 17 and
// 18 of step 258 do; called while the list is built, it would freeze an answer from before the
// earlier actions.
bool exists(const char* sql) {
    return GetCount(QString::fromUtf8(sql)) > 0;
}

// --- Step 258: the stock model -------------------------------------------

// The ledger and the batch lines are rewritten by several whole-table
// statements of the stock and date steps. On MyISAM an UPDATE reads and
// writes them a row per system call (about 40 s per million rows, even when
// no row changes); in InnoDB they stay in the buffer pool and columns are
// added and dropped in place. They are converted first, as the end of the
// upgrade would convert them anyway; one the server refuses stays as it is
// and is reported by that conversion.
void startStockModel(const StepRun&) {
    // Shown before the table conversions because these may take long. The last action of the step,
    // showUpgradeTime, follows with its own message.
    KorvaneFunctions::StatusText(QStringLiteral("Mise à jour majeure en cours, merci de patienter..."), KorvaneFunctions::IconWait1, 0);
    for (const char* table : {"stock_op", "fab_mp"}) {
        // The count is 0 for a table that is missing as well as for one already in InnoDB, so a
        // rerun goes past both without rebuilding anything.
        if (GetCount(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                    "AND TABLE_NAME = ? AND ENGINE IN ('MyISAM', 'Aria')"),
                     {QLatin1String(table)}) == 0)
            continue;
        // The try stands inside the loop, so that a refusal for stock_op still leaves fab_mp its
        // turn. Only KvError is absorbed; another kind of exception leaves the function and breaks
        // the step.
        try {
            // A table name cannot be bound as a parameter, so it is written into the text; it
            // comes from the fixed list of the loop. The statement rebuilds the table with its
            // rows.
            Execute(QStringLiteral("ALTER TABLE `%1` ENGINE = InnoDB").arg(QLatin1String(table)));
        } catch (const KorvaneFunctions::KvError&) {
            // Left to the conversion at the end, which names the table and stops there.
        }
    }
}

// An earlier try may have copied part of the older receipts: copy them all
// again into an empty table (no one else writes it before the step ends).
void copyOldReceipts(const StepRun&) {
    // This test has to come before the DELETE. Once action 6 has dropped mp_stock, stock_entree
    // holds the only copy of the receipts, and a rerun that emptied it would have nothing to fill
    // it from.
    if (!TableExists(QStringLiteral("mp_stock"))) return;  // copied and dropped already
    // Needed when an earlier try finished the copy but broke before mp_stock was dropped: the same
    // receipts would otherwise be inserted a second time.
    Execute(QStringLiteral("DELETE FROM `stock_entree`;"));
    // With neither side naming columns, values are matched by position, so the table made by
    // action 4 must keep the column count and order of mp_stock. This is also why the copy comes
    // before action 7, which puts new columns such as conditionnement and idmarchandise in the
    // middle of stock_entree.
    Execute(QStringLiteral("INSERT INTO `stock_entree` SELECT * FROM `mp_stock`;"));
}

// The cleaning letters of stock operations and receipts move up ('5' to '6',
// then '4' to '5') once. Run twice, the second shift would corrupt them, and
// the data alone cannot tell whether it ran: the letters before the shift are
// kept in a snapshot until the new kind 14 is in, and a second run first puts
// them back.
const QString LettersSnapshot = QStringLiteral("upgrade_258_letters");

// True from the creation of the snapshot in action 19 until action 24 drops it. Actions 20 to 23
// take this function itself as their condition, so it is asked just before each of them and not
// when the list is built. In a rerun after action 24 the snapshot is gone and the four updates are
// skipped; otherwise action 22 would turn a receipt's new '5', once a '4', into '6'.
bool letterShiftPending() {
    return TableExists(LettersSnapshot);
}

// Example: a ledger row has '4', and the step breaks after action 20 has made it '5'. The rerun
// finds the snapshot, puts '4' back, leaves the row alone in the '5' to '6' update below, and
// action 20 makes it '5' again. Without the restoration that update would take it for an old '5'
// and give '6'.
void shiftStockLetters(const StepRun&) {
    if (letterShiftPending()) {
        // The source mark is part of the join because operations and receipts are numbered
        // separately: operation 12 and receipt 12 may both be in the snapshot with different
        // letters. Rows whose letter was not concerned are not in it and stay untouched.
        Execute(QStringLiteral("UPDATE `stock_op` o JOIN `upgrade_258_letters` s ON s.source = 'O' AND s.id = o.idstockop "
                               "SET o.lettrechangement = s.letter;"));
        // Receipts are put back as well, although their own shift only comes in actions 22 and 23,
        // since the broken run may already have reached those.
        Execute(QStringLiteral("UPDATE `stock_entree` e JOIN `upgrade_258_letters` s ON s.source = 'E' AND s.id = e.idstockentree "
                               "SET e.lettrechangement = s.letter;"));
    } else {
        // Two situations have no snapshot: the shift has not begun, or it is over. Kind 14 with
        // level 'C', the row addDetergent inserts, tells them apart, as the older kind 14 has by
        // now been moved to 15 with level 'D' by action 18. The snapshot is made before the first
        // letter changes, so neither snapshot nor new kind means that the letters are still the
        // old ones.
        if (exists("SELECT COUNT(*) FROM changement WHERE idchangement = 14 AND niveauchangement = 'C'")) return;  // done
        // One statement, so that the snapshot is whole or absent. The letters
        // as bytes: the two tables' collations differ.
        Execute(QStringLiteral(
            "CREATE TABLE `upgrade_258_letters` ENGINE = InnoDB "
            "SELECT 'O' AS source, idstockop AS id, CAST(lettrechangement AS BINARY) AS letter FROM stock_op "
            "WHERE lettrechangement IN ('4', '5', 'M') "
            "UNION ALL SELECT 'E', idstockentree, CAST(lettrechangement AS BINARY) FROM stock_entree "
            "WHERE lettrechangement IN ('4', '5');"));
    }
    // The higher letter has to move first. If '4' became '5' before this update, the former '4'
    // and '5' rows would both end as '6' and could no longer be told apart. It is the first letter
    // change of the step and stands after the snapshot in the same action, so no row is shifted
    // before its old letter is kept.
    Execute(QStringLiteral("UPDATE `stock_op` SET `lettrechangement` = '6' WHERE `lettrechangement` = '5';"));
}

// Closes the letter shift, in an order that matters: the new kind goes in first, then the snapshot
// is dropped. The other way round, a break between the two would leave neither of them, and
// shiftStockLetters would take the moved letters for old ones and shift them again. A break in the
// present order leaves both; the rerun then restores the letters, repeats the shift and comes back
// here to drop the snapshot.
void addDetergent(const StepRun&) {
    // The number alone is enough here: action 18 has emptied number 14, so a row found under it
    // was inserted by an earlier try. The INSERT names no columns and gives four values, the last
    // being niveauchangement, so action 12 must have added that column before.
    if (!exists("SELECT COUNT(*) FROM changement WHERE idchangement = 14"))
        Execute(QStringLiteral("INSERT INTO `changement` VALUES (14, '4', 'Détergent', 'C');"));
    // PendingStatements returns an empty list when the snapshot table is not there, so the loop
    // runs nothing where a plain DROP TABLE would fail.
    for (const QString& sql : PendingStatements(QStringLiteral("DROP TABLE `upgrade_258_letters`;"))) Execute(sql);
}

void convertStocks(const StepRun&) {
    // The conversion reads the older stock tables; the first of them goes in
    // the statement after it, so a missing one means it has run.
    if (!ColumnExists(QStringLiteral("stock_entree"), QStringLiteral("idstockop"))) return;
    // Looked up only after the column test, so that a rerun with the conversion behind it does not
    // need the service at all.
    StockServices* stock = services::stock.get();
    // Raising stops the step here. Carrying on without the conversion would let actions 29 to 36
    // drop stock_entree.idstockop and the older stock tables while their contents had not been
    // carried over.
    if (!stock) KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("La conversion des stocks n'est pas disponible."));
    // Comes after the actions that add the new columns of stock_entree, stock_serie and stock_op,
    // and before those that drop the old ones. If it throws, stock_entree.idstockop is still
    // there, so the next start calls it again.
    stock->ConvertStocks();
}

// One statement per line, read as Windows-1252 text; blank lines are left out
// (an empty statement would stop the upgrade for good).
void runUpgradeScript(const StepRun&) {
    // An empty path is taken as "not found". The search comes before the goods list is emptied, so
    // a missing script stops the step with marchandise as it was. A site without goods of its own
    // still needs the file, but an empty one will do: the loop below then has no statement to run.
    const QString path = KorvaneFunctions::GetFilePath(ScriptFileName, false);
    // The script is the site's own, not the program's: say what it is and where it goes.
    if (path.isEmpty())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound,
                                QStringLiteral("Fichier introuvable : %1\n\nCe script propre au site (une instruction SQL par ligne) "
                                               "remplit la liste des marchandises pendant la mise à jour de la base. Placez-le "
                                               "dans le dossier du programme (%2), vide si le site n'en a pas, puis relancez le "
                                               "programme : la mise à jour reprendra là où elle s'est arrêtée.")
                                    .arg(ScriptFileName, QDir::toNativeSeparators(KorvaneFunctions::AppPath)));
    // The whole file is read into memory before the TRUNCATE, so a file that cannot be opened also
    // leaves the goods list untouched. It is opened without the Text flag, so Windows line ends
    // arrive as they are and the loop removes the carriage return itself.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au fichier : ") + path);
    // In this encoding an accented letter is a single byte, "é" being 0xE9. Read as UTF-8, such a
    // byte would be invalid and the goods names would lose their accents.
    QStringDecoder decode("windows-1252");
    const QString text = decode(file.readAll());
    file.close();
    // The script fills the goods list made just before; after a broken run it
    // starts again from an empty list.
    Execute(QStringLiteral("TRUNCATE TABLE `marchandise`;"));
    // A statement has to fit on one line, since each line is sent by itself. Example: a file
    // holding one INSERT, a blank line and a final line end, all in Windows form, splits into the
    // INSERT with a carriage return, a lone carriage return and an empty text; only the first is
    // run.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Trimming serves the blank test only; the line is sent with its own spaces. A failing
        // line raises out of the loop with the lines before it already applied. The next try
        // clears them with the TRUNCATE, which also restarts the numbering of idmarchandise, so
        // the goods get the same numbers again. Only marchandise is emptied, so a script line that
        // changes another table is applied once more in a rerun.
        if (!line.trimmed().isEmpty()) Execute(line);
    }
}

// Ticks are divided by 1000 to give seconds. With the default rounding mode, 2500 ticks give 2 and
// 3500 give 4, while 2501 give 3.
void showUpgradeTime(const StepRun& run) {
    // Whole seconds, halves to even.
    const double seconds = std::nearbyint(double(KorvaneFunctions::SysClock().ticks() - run.startTicks) / 1000.0);
    // Last action of step 258, and a message only: a rerun that has nothing left to change still
    // ends by showing it.
    KorvaneFunctions::StatusText(QStringLiteral("Mise à jour terminée en %1 secondes.").arg(qint64(seconds)), 9, 5000);
}

}  // namespace

// --- Step 260: stock dates -----------------------------------------------

// Once repaired, an adjustment no longer matches.
void RepairAdjustmentDates() {
    // Example: '05/11/2009 14:30' gives '2009', '11' and '05' from positions 7, 4 and 1, and with
    // '0000' appended becomes '200911050000', the time of day being dropped. The result has no
    // slash, so the LIKE '%/2009%' passes over it in a rerun. Asking for idstockentree = 0 works
    // because action 11 of step 258 turned 0 into NULL except for letters 'E' and 'R'.
    const KorvaneData::lockcheck::Pause alone;  // an upgrade step: the tables change before any save
    // "dd/mm/yyyy ..." read by position, as a text too short gives it.
    Execute(QStringLiteral("UPDATE stock_op SET dateheureop = %1 WHERE idstockentree = 0 AND quantiteop < 0 "
                           "AND lettrechangement = 'R' AND dateheureop LIKE '%/2009%';")
                .arg(ConcatSql(CurrentDialect(), {QStringLiteral("SUBSTR(dateheureop, 7, 4)"), QStringLiteral("SUBSTR(dateheureop, 4, 2)"),
                                                  QStringLiteral("SUBSTR(dateheureop, 1, 2)"), QStringLiteral("'0000'")})));
}

void DatesFromBatchLines() {
    // The Pause is a named object so that it lasts until the function returns and covers the
    // statement; an unnamed temporary would end on this very line. In the statement's last
    // arguments "s" stands for the rows of the SELECT and "t" for stock_op. The letter 'S'
    // includes the former 'M' rows, renamed by action 21 of step 258, so this must follow that
    // step.
    const KorvaneData::lockcheck::Pause alone;  // an upgrade step: the tables change before any save
    // Read from the few uses to repair, not from every batch line. The uses
    // are gathered first (a derived table with a key), so that each batch
    // line is looked up among them instead of in the whole ledger (which an
    // older site has without the batch lines' index: an IN subquery there
    // costs a primary-key read of stock_op per batch line).
    Execute(UpdateFromSql(
        CurrentDialect(), QStringLiteral("stock_op"),
        QStringLiteral("SELECT f.idstockop, f.dateheure FROM fab_mp f JOIN (SELECT MAX(b.idfabmp) AS idfabmp FROM fab_mp b "
                       "JOIN (SELECT DISTINCT idstockop FROM stock_op WHERE idstockentree IS NULL AND quantiteop < 0 "
                       "AND lettrechangement = 'S' AND dateheureop LIKE '19%') r ON r.idstockop = b.idstockop "
                       "GROUP BY b.idstockop) l ON l.idfabmp = f.idfabmp"),
        QStringLiteral("s.idstockop = t.idstockop"), {{QStringLiteral("dateheureop"), QStringLiteral("s.dateheure")}}));
}

// --- Step 277: clients that never ordered ----------------------------------

// The older program's list of clients with orders read "NULL" when empty,
// which marked no one.
void MarkClientsWithoutOrders() {
    // Example: with clients 1, 2 and 3 and orders for client 2 only, client 3 gets '8'; client 1
    // is left out by number. The inner IS NOT NULL is essential: a single NULL in the list makes
    // NOT IN unknown for clients without orders, and none would be marked. The EXISTS at the end
    // covers a database with no client orders, where NOT IN over an empty list would mark them all
    // except client 1. The column codestatut exists only once action 2 of step 277 has renamed
    // afficher, so the call has to stay behind it.
    const KorvaneData::lockcheck::Pause alone;  // an upgrade step: the tables change before any save
    // The clients with orders read once into a derived table, not the
    // orders once per client.
    Execute(QStringLiteral("UPDATE client SET codestatut = '8' WHERE idclient <> 1 "
                           "AND idclient NOT IN (SELECT o.idclient FROM (SELECT DISTINCT idclient FROM commande "
                           "WHERE idclient IS NOT NULL) o) "
                           "AND EXISTS (SELECT 1 FROM commande WHERE idclient IS NOT NULL);"));
}

// --- Step 287: stock and formulas by depot ---------------------------------

// New rows numbered in the order of the raw materials, as the row-by-row copy did.
void FillStockDepot() {
    // Example: raw material 5 in depot 11 with a quantity of 300 becomes the row (5, 11, 300). A
    // raw material without a stock series gets no row. The series number itself is not carried
    // over, so idstockserie takes its default, NULL, in the new row. Depot numbers must not be
    // NULL, as stock_depot refuses them; step 282 had put 11 where mp had none.
    const KorvaneData::lockcheck::Pause alone;  // an upgrade step: the tables change before any save
    // The NOT EXISTS skips pairs already present, so a rerun adds only what is missing. Without it
    // the unique index on (idmp, iddepot) would refuse the first repeated pair and the whole
    // INSERT with it. The ORDER BY settles the order in which the automatic idstockdepot numbers
    // are handed out.
    Execute(QStringLiteral("INSERT INTO stock_depot (idmp, iddepot, quantitemp) SELECT m.idmp, m.iddepot, m.quantitemp FROM mp m "
                           "WHERE m.idstockserie IS NOT NULL "
                           "AND NOT EXISTS (SELECT 1 FROM stock_depot d WHERE d.idmp = m.idmp AND d.iddepot = m.iddepot) "
                           "ORDER BY m.idmp;"));
}

// Attaches the formulas with afficher = '1' to depot 11, the one inserted by step 268; a formula
// with another value gets no row here. The number is written both in the inserted value and in the
// NOT EXISTS, and the two must stay equal: if they differed, a rerun would no longer recognise its
// own rows and would run into the unique index on (idformule, iddepot).
void FillFormuleDepot() {
    const KorvaneData::lockcheck::Pause alone;  // an upgrade step: the tables change before any save
    // The depot is a constant because formule has no depot column to read, unlike mp in
    // FillStockDepot. Formulas already attached to depot 11 are passed over, while a row for
    // another depot does not prevent the one for 11.
    Execute(QStringLiteral("INSERT INTO formule_depot (idformule, iddepot) SELECT f.idformule, 11 FROM formule f "
                           "WHERE f.afficher = '1' "
                           "AND NOT EXISTS (SELECT 1 FROM formule_depot d WHERE d.idformule = f.idformule AND d.iddepot = 11) "
                           "ORDER BY f.idformule;"));
}

namespace {

// Adapts a function without arguments to the form Move expects, by dropping the StepRun. The
// function pointer is captured by value, so the action can outlive this call. The functions passed
// through it carry their own protection against a second run in their WHERE clauses, since no
// condition goes with them into the list.
Action Run(void (*move)()) {
    return Move([move](const StepRun&) { move(); });
}

// The depot of a raw material goes later in its step: once it has gone, the
// stock has been moved.
void fillStockDepotOnce(const StepRun&) {
    // Action 12 of step 287 drops mp.iddepot, which FillStockDepot reads. If the step breaks at
    // action 13 or 14, the rerun starts from action 1 and comes through here with the column gone;
    // without the test the INSERT would fail on an unknown column at each start and the step could
    // never finish.
    if (ColumnExists(QStringLiteral("mp"), QStringLiteral("iddepot"))) FillStockDepot();
}

}  // namespace

// The steps stand in rising order and each target version is the start version of the next entry;
// 258 leads straight to 260. A new step goes at the end and starts from the last target, now 290.
// Inside a step the order carries meaning too. Step 270 turns NULL prices into empty text before
// it forbids NULL in the column, which step 269 had allowed. Step 277 renames afficher to
// codestatut before it indexes and fills the new name. Step 287 fills stock_depot before it drops
// the depot of the raw materials.
const QList<Step>& Steps() {
    // Built at the first call; conditions and moves are only stored then, not run. A rerun begins
    // at action 1, so an action must bear repeating. An UPDATE that sets a fixed value does; one
    // that shifts values needs a condition. In step 258, action 17 moves kind 15 to 16, which
    // frees the number for action 18 to move 14 to 15, both with level 'D'. A rerun sees level 'D'
    // on 15 and skips action 17, where an unconditional update would push the former 14 on to 16.
    static const QList<Step> steps{
        {250, 251, {
            /* 1 */ Sql("ALTER TABLE `formule` ADD `codefacturebig` VARCHAR(20) NOT NULL,"
                       " ADD `codefacturesac` VARCHAR(20) NOT NULL;"),
        }},
        {251, 252, {
            /* 1 */ Sql("ALTER TABLE `mp` ADD `idcomplement` INT UNSIGNED NOT NULL, ADD `idmodeemploi` INT UNSIGNED NOT NULL,"
                       " ADD `idfabricant` TINYINT UNSIGNED NOT NULL;"),
            /* 2 */ Sql("UPDATE `mp` SET `idcomplement` = 1, `idmodeemploi` = 1, `idfabricant` = 0;"),
        }},
        {252, 253, {
            /* 1 */ Sql("CREATE TABLE `client_fact` (`idclient` INT UNSIGNED PRIMARY KEY,"
                       " `idclientfact` INT UNSIGNED NULL) ENGINE = InnoDB ;"),
        }},
        {253, 254, {
            /* 1 */ Sql("ALTER TABLE `echange_ps` CHANGE `idmp` `idechangemp` INT( 10 ) UNSIGNED NOT NULL DEFAULT '0',"
                       " CHANGE `deductionprix` `deductionpoids` DECIMAL( 5, 2 ) NOT NULL;"),
            /* 2 */ Sql("CREATE TABLE `echange_humidite` (`idechangehumidite` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `idechangemp` INT UNSIGNED NOT NULL, `pourcentinf` DECIMAL( 5, 2 ) NOT NULL,"
                       " `pourcentsup` DECIMAL( 5, 2 ) NOT NULL, `deductionpoids` DECIMAL( 5, 2 ) NOT NULL,"
                       " INDEX ( `idechangemp` )) ENGINE = InnoDB ;"),
            /* 3 */ Sql("CREATE TABLE `echange_impurete` (`idechangeimpurete` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `idechangemp` INT UNSIGNED NOT NULL, `pourcentinf` DECIMAL( 5, 2 ) NOT NULL,"
                       " `pourcentsup` DECIMAL( 5, 2 ) NOT NULL, `deductionpourcent` DECIMAL( 5, 2 ) NOT NULL,"
                       " INDEX ( `idechangemp` )) ENGINE = InnoDB ;"),
            /* 4 */ Sql("ALTER TABLE `fab_mp` ADD `nosac` VARCHAR( 20 ) NOT NULL;"),
        }},
        {254, 255, {
            /* 1 */ Sql("ALTER TABLE `echange_ps` CHANGE `ps` `ps` DECIMAL( 5, 2 ) UNSIGNED NOT NULL DEFAULT '0';"),
            /* 2 */ Sql("ALTER TABLE `mp` ADD `codeformule` VARCHAR( 20 ) NOT NULL ,"
                       " ADD `codefacture` VARCHAR( 20 ) NOT NULL ;"),
            /* 3 */ Sql("ALTER TABLE `bl` ADD `facture` CHAR( 1 ) NOT NULL DEFAULT '0';"),
            /* 4 */ Sql("ALTER TABLE `commande_produit` ADD `prixproduit` DECIMAL( 7, 2 ) NULL DEFAULT NULL ;"),
        }},
        {255, 256, {
            /* 1 */ Sql("ALTER TABLE `echange_mp` ADD `codeespece` VARCHAR( 20 ) NOT NULL ;"),
            /* 2 */ Sql("ALTER TABLE `echange_compo` ADD `codearticle` VARCHAR( 20 ) NOT NULL ;"),
        }},
        {256, 257, {
            /* 1 */ Sql("ALTER TABLE `fab` ADD `conforme` CHAR( 1 ) NOT NULL ;"),
            /* 2 */ Sql(" CREATE TABLE `tolerance` (`idtolerance` INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,"
                       "`quantitesup` INT UNSIGNED NOT NULL ,`variationinf` INT UNSIGNED NOT NULL ,"
                       "`variationsup` INT UNSIGNED NOT NULL) ENGINE = InnoDB;"),
        }},
        {257, 258, {
            /* 1 */ Sql("ALTER TABLE `commande_mp` ADD `prixcommandemp` DECIMAL( 7, 2 ) NULL;"),
            /* 2 */ Sql("ALTER TABLE `commande_produit` CHANGE `silolivraison` `silolivraison` VARCHAR( 64 ) CHARACTER SET latin1 COLLATE latin1_general_ci NOT NULL;"),
        }},
        {258, 260, {
            /* 1 */ Move(startStockModel),
            /* 2 */ Sql("CREATE TABLE `commande_mp_produit` (`idproduit` INT UNSIGNED NOT NULL PRIMARY KEY,"
                       "`idstockop` INT UNSIGNED NULL,`nocellule` VARCHAR(20) NOT NULL,`nomtechnicien` VARCHAR(30) NOT NULL,"
                       "`siloattente` VARCHAR(20) NOT NULL,`dateheure` VARCHAR(12) NOT NULL) ENGINE = InnoDB"),
            /* 3 */ Sql("ALTER TABLE `mp` ADD `idstockserie` INT UNSIGNED NULL, ADD `quantitemp` INT NOT NULL DEFAULT 0,"
                       " ADD `sacs` CHAR(1) NOT NULL DEFAULT '0' AFTER `dlc`,"
                       " ADD `afficher` CHAR(1) NOT NULL DEFAULT '1' AFTER `sacs` ;"),
            /* 4 */ Sql("CREATE TABLE `stock_entree` (`idstockentree` int(10)  unsigned NOT  NULL auto_increment PRIMARY KEY,"
                       "`idmp` int(10)  unsigned NOT  NULL default  '0',"
                       "`quantitemp` int(10)  unsigned NOT  NULL default  '0',"
                       "`nocellule` varchar(20)  collate latin1_general_ci NOT  NULL default  '',"
                       "`idstockop` int(10)  unsigned NOT  NULL default  '0',"
                       "`bilanfincellule` int(10)  NOT  NULL default  '0',"
                       "`nolot` varchar(30)  collate latin1_general_ci NOT  NULL default  '',"
                       "`origine` varchar(50)  collate latin1_general_ci NOT  NULL default  '',"
                       "`fournisseur` varchar(50)  collate latin1_general_ci NOT  NULL default  '',"
                       "`transporteur` varchar(50)  collate latin1_general_ci NOT  NULL default  '',"
                       "`provenance` varchar(50)  collate latin1_general_ci NOT  NULL default  '',"
                       "`mpavant` varchar(50)  collate latin1_general_ci NOT  NULL default  '',"
                       "`lettrechangement` char(1)  collate latin1_general_ci NOT  NULL default  'N',"
                       "`controles` varchar(255)  collate latin1_general_ci NOT  NULL default  '',"
                       "`dateheureentree` varchar(12)  collate latin1_general_ci NOT  NULL default  '',"
                       "`dateperemption` varchar(8)  collate latin1_general_ci NOT  NULL default  '')ENGINE = InnoDB;"),
            /* 5 */ Move(copyOldReceipts),
            /* 6 */ Sql("DROP TABLE `mp_stock`;"),
            /* 7 */ Sql("ALTER TABLE `stock_entree` ADD `idstockserie` INT UNSIGNED NULL AFTER `idstockop`,"
                       " ADD `conditionnement` CHAR(1) NOT NULL DEFAULT 'V' AFTER `idstockop`,"
                       " ADD `idmarchandise` INT UNSIGNED NULL AFTER `mpavant`,"
                       " ADD `immatriculation` VARCHAR(20) NOT NULL DEFAULT '' AFTER `idmarchandise`;"),
            /* 8 */ Sql("UPDATE `stock_entree` SET `conditionnement` = 'S' WHERE `nocellule` = '';"),
            /* 9 */ Sql("ALTER TABLE `stock_serie` ADD `dateheuredebut` VARCHAR(12) NOT NULL,"
                       " ADD `dateheurefin` VARCHAR(12) NOT NULL ;"),
            /* 10 */ Sql("ALTER TABLE `stock_op` CHANGE `idmpstock` `idstockentree` INT( 10 ) UNSIGNED NULL;"),
            /* 11 */ Sql("UPDATE `stock_op` SET `idstockentree` = NULL WHERE `idstockentree` = 0 AND `lettrechangement` <> 'E' AND `lettrechangement` <> 'R';"),
            /* 12 */ Sql("ALTER TABLE `changement` ADD `niveauchangement` CHAR(1) NOT NULL DEFAULT '' AFTER `nomchangement`;"),
            /* 13 */ Sql("UPDATE `changement` SET `nomchangement` = 'Sortie fab' WHERE `idchangement` = 5;"),
            /* 14 */ Sql("UPDATE `changement` SET `nomchangement` = 'Sortie MP' WHERE `idchangement` = 6;"),
            /* 15 */ Sql("UPDATE `changement` SET `niveauchangement` = 'A' WHERE `idchangement` = 11;"),
            /* 16 */ Sql("UPDATE `changement` SET `niveauchangement` = 'B' WHERE `idchangement` = 12 OR `idchangement` = 13;"),
            // Kinds 15 and 14 become 16 and 15: a kind already moved has level 'D'.
            /* 17 */ Sql("UPDATE `changement` SET `idchangement` = 16, `lettrechangement` = '6',"
                        " `niveauchangement` = 'D' WHERE `idchangement` = 15;",
                        [] { return exists("SELECT COUNT(*) FROM changement WHERE idchangement = 15 AND niveauchangement <> 'D'"); }),
            /* 18 */ Sql("UPDATE `changement` SET `idchangement` = 15, `lettrechangement` = '5',"
                        " `niveauchangement` = 'D' WHERE `idchangement` = 14;",
                        [] { return exists("SELECT COUNT(*) FROM changement WHERE idchangement = 14 AND niveauchangement <> 'C'"); }),
            /* 19 */ Move(shiftStockLetters),
            /* 20 */ Sql("UPDATE `stock_op` SET `lettrechangement` = '5' WHERE `lettrechangement` = '4';", letterShiftPending),
            /* 21 */ Sql("UPDATE `stock_op` SET `lettrechangement` = 'S' WHERE `lettrechangement` = 'M';", letterShiftPending),
            /* 22 */ Sql("UPDATE `stock_entree` SET `lettrechangement` = '6' WHERE `lettrechangement` = '5';", letterShiftPending),
            /* 23 */ Sql("UPDATE `stock_entree` SET `lettrechangement` = '5' WHERE `lettrechangement` = '4';", letterShiftPending),
            /* 24 */ Move(addDetergent),
            /* 25 */ Sql("ALTER TABLE `stock_op` ADD `nocellule` VARCHAR(20) NOT NULL AFTER `quantiteop`;"),
            /* 26 */ Sql("ALTER TABLE `formule` ADD `afficher` CHAR(1) NOT NULL DEFAULT '1';"),
            /* 27 */ Move(convertStocks),
            /* 28 */ Sql("ALTER TABLE `commande_produit` DROP `typeproduit`;"),
            /* 29 */ Sql("ALTER TABLE `stock_entree` DROP `idstockop`;"),
            /* 30 */ Sql("ALTER TABLE `stock_op` DROP `idmp`;"),
            /* 31 */ Sql("ALTER TABLE `stock_serie` DROP `nocellule`, DROP `quantiteserie`, DROP `dateheureserie`;"),
            /* 32 */ Sql("DROP TABLE `stock_cellule`;"),
            /* 33 */ Sql("DROP TABLE `stock_fab`;"),
            /* 34 */ Sql("DROP TABLE `stock_mp_lien`;"),
            /* 35 */ Sql("DROP TABLE `commande_mp_stock`;"),
            /* 36 */ Sql("DROP TABLE `stock_lien`;"),
            /* 37 */ Sql("CREATE TABLE `marchandise` (`idmarchandise` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                        " `nommarchandise` VARCHAR(255) NOT NULL, `niveaumarchandise` CHAR(1) NOT NULL) ENGINE = InnoDB;"),
            /* 38 */ Move(runUpgradeScript),
            /* 39 */ Move(showUpgradeTime),
        }},
        {260, 261, {
            /* 1 */ Status("Mise à jour en cours, merci de patienter...", 3, 0),
            /* 2 */ Sql("UPDATE fab_mp SET nocellule = '' WHERE nocellule = '$';"),
            /* 3 */ Run(RepairAdjustmentDates),
            /* 4, 5 */ Run(DatesFromBatchLines),
            /* 6 */ Status("Mise à jour terminée.", 9, 5000),
        }},
        {261, 262, {
            /* 1 */ Sql("ALTER TABLE `mp` ADD `codeechange` VARCHAR(20) NOT NULL AFTER `codeformule`;"),
        }},
        {262, 263, {
            /* 1 */ Sql("ALTER TABLE `echange_client` ADD `decouvert` CHAR(1) NOT NULL DEFAULT '0' AFTER `stockvirtuel`;"),
            /* 2 */ Sql("ALTER TABLE `fab_mp` ADD `typepesee` CHAR(1) NOT NULL DEFAULT '0' AFTER `quantitepesee`;"),
            /* 3 */ Sql("UPDATE `fab_mp` SET `typepesee` = '1' WHERE `quantitepesee` IS NOT NULL;"),
        }},
        {263, 264, {
            /* 1 */ Sql("ALTER TABLE `echange_client` CHANGE `quantiteechange` `quantiteechange` INT(11) NOT NULL DEFAULT 0;"),
            /* 2 */ Sql("ALTER TABLE `echange_client` CHANGE `ps` `ps` DECIMAL(4, 2) UNSIGNED NOT NULL DEFAULT 0;"),
        }},
        {264, 265, {
            /* 1 */ Sql("ALTER TABLE `bl` ADD INDEX (`facture`);"),
            /* 2 */ Sql("ALTER TABLE `fab` ADD INDEX (`conforme`);"),
            /* 3 */ Sql("ALTER TABLE `stock_serie` ADD INDEX (`idmp`);"),
            /* 4 */ Sql("ALTER TABLE `cdc` ADD `blligne` CHAR(1) NOT NULL DEFAULT '0';"),
        }},
        {265, 266, {
            /* 1 */ Sql("ALTER TABLE `val` CHANGE `nomval` `nomval` VARCHAR(255) NOT NULL DEFAULT '',"
                       " ADD `enteteval` VARCHAR(255) NOT NULL DEFAULT '';"),
        }},
        {266, 267, {
            /* 1 */ Sql("ALTER TABLE `bl` ADD `sms` CHAR(1) NOT NULL DEFAULT '0';"),
            /* 2 */ Sql("CREATE TABLE `bl_sms` (`idsms` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY ,"
                       "`idbl` INT UNSIGNED NOT NULL,`dest` VARCHAR(20) NOT NULL,`msg` VARCHAR(1024) NOT NULL,"
                       "`dateenvoi` VARCHAR(14) NOT NULL,`serial` INT UNSIGNED NOT NULL DEFAULT '0',"
                       "`suivi` CHAR(1) NOT NULL DEFAULT '0') ENGINE = InnoDB;"),
        }},
        {267, 268, {
            /* 1 */ Sql("CREATE TABLE `sms` (`idsms` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       "`dest` VARCHAR(20) NOT NULL,`msg` VARCHAR(1024) NOT NULL,`dateenvoi` VARCHAR(14) NOT NULL,"
                       "`serial` INT UNSIGNED NOT NULL DEFAULT '0',`suivi` CHAR(1) NOT NULL DEFAULT '0') ENGINE = InnoDB;"),
            /* 2 */ Sql("CREATE TABLE `planning_sms` (`idplanningsms` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       "`idsms` INT UNSIGNED NOT NULL,`idplanning` INT UNSIGNED NOT NULL,`idproduit` INT UNSIGNED NOT NULL,"
                       "`suivi` CHAR(1) NOT NULL DEFAULT '0') ENGINE = InnoDB;"),
        }},
        {268, 269, {
            /* 1 */ Sql("ALTER TABLE `complement` ADD `typecomplement` CHAR(1) NOT NULL DEFAULT '0';"),
            /* 2 */ Sql("ALTER TABLE `val` CHANGE `catval` `catval` CHAR(2) CHARACTER SET latin1 COLLATE latin1_general_ci NOT NULL;"),
            /* 3 */ Sql("ALTER TABLE `fabricant` ADD `typefabricant` CHAR(1) NOT NULL DEFAULT '0';"),
            /* 4 */ Sql("CREATE TABLE `depot` (`iddepot` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       "`nomdepot` VARCHAR(30) NOT NULL UNIQUE,`couleurdepot` INT UNSIGNED NOT NULL,"
                       "`modeledepot` VARCHAR(30) NOT NULL) ENGINE = InnoDB;"),
            // The depot the later steps give every older record: it must be there to be chosen.
            /* 5 */ Sql("INSERT INTO `depot` (`iddepot`, `nomdepot`, `couleurdepot`, `modeledepot`) VALUES (11, 'Dépôt principal', 0, 'Standard');"),
        }},
        {269, 270, {
            /* 1 */ Sql("ALTER TABLE `commercial` ADD `telcommercial` VARCHAR(15) NOT NULL DEFAULT '';"),
            /* 2 */ Sql("ALTER TABLE `client` ADD `modepaiement` CHAR(2) NOT NULL DEFAULT '0',"
                       " ADD `echeancepaiement` TINYINT;"),
            /* 3 */ Sql("ALTER TABLE `mp` CHANGE `prix` `prix` VARCHAR(10) NULL DEFAULT NULL,"
                       " CHANGE `prixcollecte` `prixcollecte` VARCHAR(10) NULL DEFAULT NULL;"),
            /* 4 */ Sql("ALTER TABLE `commande` ADD `iddepot` INT;"),
            /* 5 */ Sql("ALTER TABLE `fab` ADD `iddepot` INT;"),
        }},
        {270, 271, {
            /* 1 */ Sql("ALTER TABLE `client` ADD `idcommercial2` INT UNSIGNED NOT NULL DEFAULT '0' AFTER `idcommercial`;"),
            /* 2 */ Sql("UPDATE mp SET prix = '' WHERE prix IS NULL;"),
            /* 3 */ Sql("ALTER TABLE `mp` CHANGE `prix` `prix` VARCHAR(10) NOT NULL DEFAULT '',"
                       " CHANGE `prixcollecte` `prixcollecte` VARCHAR(10) NOT NULL NULL DEFAULT '';"),
        }},
        {271, 272, {
            /* 1 */ Sql("ALTER TABLE `echange_mp` CHANGE `codeespece` `codeespece` VARCHAR(100) NOT NULL DEFAULT '';"),
        }},
        {272, 273, {
            /* 1 */ Sql("ALTER TABLE `client` CHANGE `itineraire` `itineraire` TEXT NOT NULL,"
                       " CHANGE `commentaire` `commentaire` TEXT NOT NULL,"
                       " CHANGE `noclient` `noclient` VARCHAR(13) NOT NULL DEFAULT '';"),
            /* 2 */ Sql("ALTER TABLE `depot` ADD COLUMN `idextdepot` VARCHAR(32) NULL AFTER `modeledepot`;"),
            /* 3 */ Sql("ALTER TABLE `commercial` ADD `idextcommercial` VARCHAR(32) NOT NULL DEFAULT '',"
                       " ADD `fichierstats` VARCHAR(32) NOT NULL DEFAULT '';"),
            /* 4 */ Sql("ALTER TABLE `mp` ADD `codeean` VARCHAR(32) NOT NULL DEFAULT '' AFTER `codefacture`;"),
            /* 5 */ Sql("ALTER TABLE `formule` ADD `codeean` VARCHAR(32) NOT NULL DEFAULT '' AFTER `codefacturesac`;"),
            /* 6 */ Sql("CREATE TABLE `formule_compo_pourcent` (`idformulecompopourcent` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       "`idformule` INT UNSIGNED NOT NULL,`idcompo` INT UNSIGNED NOT NULL) ENGINE = InnoDB;"),
            /* 7 */ Sql("ALTER TABLE `mp_compo` ADD `afficherpourcent` CHAR(1) NOT NULL DEFAULT '0' AFTER `pourcentcompo`;"),
            /* 8 */ Sql("ALTER TABLE `val` CHANGE `enteteval` `enteteval` TEXT NOT NULL DEFAULT '';"),
            /* 9 */ Sql("ALTER TABLE `marchandise` CHANGE `nommarchandise` `nommarchandise` TEXT NOT NULL DEFAULT '';"),
            /* 10 */ Sql("CREATE TABLE `modele_eti` (`idmodeleeti` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                        "`nommodele` VARCHAR(64) NOT NULL UNIQUE,`adresse1` VARCHAR(255) NOT NULL DEFAULT '',"
                        "`adresse2` VARCHAR(255) NOT NULL DEFAULT '',`adresse3` VARCHAR(255) NOT NULL DEFAULT '',"
                        "`adresse4` VARCHAR(255) NOT NULL DEFAULT '',`prefixebl` VARCHAR(20) NOT NULL DEFAULT '',"
                        "`fichierbl` VARCHAR(255) NOT NULL DEFAULT '',`imagebl` VARCHAR(255) NOT NULL DEFAULT '',"
                        "`fichieretivrac` VARCHAR(255) NOT NULL DEFAULT '',`imageetivrac` VARCHAR(255) NOT NULL DEFAULT '',"
                        "`fichieretibig` VARCHAR(255) NOT NULL DEFAULT '',`imageetibig` VARCHAR(255) NOT NULL DEFAULT '',"
                        "`fichieretisac` VARCHAR(255) NOT NULL DEFAULT '',`imageetisac` VARCHAR(255) NOT NULL DEFAULT '',"
                        "`optionsmodele` TEXT NOT NULL DEFAULT '') ENGINE = InnoDB;"),
        }},
        {273, 274, {
            /* 1 */ Sql("CREATE TABLE `fab_mp_pesee` (`idfabmppesee` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       "`idfabmp` INT UNSIGNED NOT NULL,`idmp` INT UNSIGNED NOT NULL,`quantitedemandee` INT NULL,"
                       "`quantitepesee` INT NOT NULL,`silo` VARCHAR(10) NOT NULL DEFAULT '',"
                       "`vidange` CHAR(1) NOT NULL) ENGINE = InnoDB;"),
        }},
        {274, 275, {
            /* 1 */ Sql("ALTER TABLE `fab_mp_pesee` CHANGE `quantitepesee` `quantitepesee` DECIMAL(9, 3) NOT NULL;"),
        }},
        {275, 276, {
            /* 1 */ Sql("CREATE TABLE `formule_code_quantite` (`idformulecodequantite` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       "`code` CHAR(1) UNIQUE NOT NULL,`quantite` INT UNSIGNED NOT NULL) ENGINE = InnoDB;"),
        }},
        {276, 277, {
            /* 1 */ Sql("UPDATE `val` SET `catval` = 7 WHERE `catval` = 13;"),
            /* 2 */ Sql("ALTER TABLE `client` ADD `consignesfab` TEXT NOT NULL DEFAULT '' AFTER `commentaire`;"),
            /* 3 */ Sql("ALTER TABLE `client` ADD `consignesfact` TEXT NOT NULL DEFAULT '' AFTER `consignesfab`;"),
            /* 4 */ Sql("ALTER TABLE `client` ADD `afficher` CHAR(1) NOT NULL DEFAULT '1';"),
            /* 5 */ Sql("ALTER TABLE `commande` ADD `consignesfab` TEXT NOT NULL DEFAULT '' AFTER `commentairecommande`;"),
            /* 6 */ Sql("ALTER TABLE `fab_mp` ADD INDEX (`idstockop`);"),
        }},
        {277, 278, {
            /* 1 */ Sql("ALTER TABLE `formule` ADD `codeformulation` VARCHAR(32) NOT NULL AFTER `codeean`;"),
            /* 2 */ Sql("ALTER TABLE `client` CHANGE `afficher` `codestatut` CHAR(1) NOT NULL DEFAULT '1';"),
            /* 3 */ Sql("ALTER TABLE `client` ADD INDEX (`codestatut`, `nomclient`);"),
            /* 4 */ Run(MarkClientsWithoutOrders),
        }},
        {278, 279, {
            /* 1 */ Sql("ALTER TABLE `fab_mp` CHANGE `nosac` `nosac` VARCHAR(100) NOT NULL DEFAULT '';"),
            /* 2 */ Sql("ALTER TABLE `fab` ADD `numof` VARCHAR(20) NOT NULL DEFAULT '',"
                       "ADD `numlot` VARCHAR(20) NOT NULL DEFAULT '';"),
            /* 3 */ Sql("ALTER TABLE `mp` ADD `quantitesac` INT UNSIGNED NOT NULL DEFAULT '0' AFTER `sacs`,"
                       "  ADD `densite` DECIMAL(6,3) NOT NULL DEFAULT 1 AFTER `prixcollecte`;"),
            /* 4 */ Sql("UPDATE `mp` SET `quantitesac` = 25 WHERE `sacs` = '1';"),
            /* 5 */ Sql("ALTER TABLE `commande_produit` ADD `statutenvoi` CHAR(1) NOT NULL DEFAULT '' AFTER `statutproduit`;"),
            /* 6 */ Sql("CREATE TABLE `fab_famille` (`idfabfamille` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `nomfamille` VARCHAR(64) NOT NULL DEFAULT '',"
                       " `priorite` INT UNSIGNED NOT NULL DEFAULT 0) ENGINE = InnoDB;"),
            /* 7 */ Sql("ALTER TABLE `formule` ADD `idfabfamille` INT UNSIGNED NULL DEFAULT NULL AFTER `idmodeemploi`;"),
        }},
        {279, 280, {
            /* 1 */ Sql("ALTER TABLE `fab_formule` CHANGE `pourcentformule` `pourcentformule` DECIMAL(6,"
                       " 3) UNSIGNED NOT NULL DEFAULT '0';"),
            /* 2 */ Sql("ALTER TABLE `fab_formule` ADD `quantiteformule` INT UNSIGNED NOT NULL DEFAULT 0;"),
            /* 3 */ Sql("ALTER TABLE `commande_formule` CHANGE `pourcentformule` `pourcentformule` DECIMAL(6,"
                       " 3) UNSIGNED NOT NULL DEFAULT '0';"),
            /* 4 */ Sql("ALTER TABLE `commande_formule` ADD `quantiteformule` INT UNSIGNED NOT NULL DEFAULT 0;"),
            /* 5 */ Sql("ALTER TABLE `planning` ADD `statutenvoiplanning` CHAR(1) NOT NULL DEFAULT '0';"),
        }},
        {280, 281, {
            /* 1 */ Sql("CREATE TABLE `commande_pesee` (`idcommandepesee` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `idproduit` INT UNSIGNED NOT NULL, `poidstare` INT NOT NULL,"
                       " `numerotare` INT UNSIGNED NOT NULL DEFAULT 0, `poidsbrut` INT NOT NULL,"
                       " `numerobrut` INT UNSIGNED NOT NULL DEFAULT 0) ENGINE = InnoDB;"),
            /* 2 */ Sql("CREATE TABLE `formule_melange` (`idformulemelange` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `compomelange` VARCHAR(255) NOT NULL) ENGINE = InnoDB;"),
            /* 3 */ Sql("CREATE TABLE `message_log` (`idmessagelog` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `ip` VARCHAR(255) NOT NULL DEFAULT '', `hostname` VARCHAR(64) NOT NULL DEFAULT '',"
                       " `module` VARCHAR(32) NOT NULL DEFAULT '', `level` VARCHAR(10) NOT NULL DEFAULT '',"
                       " `message` TEXT NOT NULL DEFAULT '', `details` TEXT NOT NULL DEFAULT '') ENGINE = InnoDB;"),
        }},
        {281, 282, {
            /* 1 */ Sql("DROP TABLE `formule_melange`;"),
            /* 2 */ Sql("CREATE TABLE `formule_unique` (`idformuleunique` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `nomformule` VARCHAR(255) NOT NULL, `compoformule` VARCHAR(255) NOT NULL,"
                       " `compomp` TEXT NOT NULL DEFAULT '', `dateheure` VARCHAR(12) NOT NULL DEFAULT '',"
                       " `envoye` CHAR(1) NOT NULL DEFAULT '0') ENGINE = InnoDB;"),
        }},
        {282, 283, {
            /* 1 */ Sql("ALTER TABLE `preplanning` ADD `iddepot` INT DEFAULT NULL;"),
            /* 2 */ Sql("ALTER TABLE `planning` ADD `iddepot` INT DEFAULT NULL;"),
            /* 3 */ Sql("ALTER TABLE `mp` ADD `iddepot` INT DEFAULT NULL;"),
            /* 4 */ Sql("UPDATE `commande` SET `iddepot` = 11 WHERE `iddepot` IS NULL;"),
            /* 5 */ Sql("UPDATE `fab` SET `iddepot` = 11 WHERE `iddepot` IS NULL;"),
            /* 6 */ Sql("UPDATE `preplanning` SET `iddepot` = 11 WHERE `iddepot` IS NULL;"),
            /* 7 */ Sql("UPDATE `planning` SET `iddepot` = 11 WHERE `iddepot` IS NULL;"),
            /* 8 */ Sql("UPDATE `mp` SET `iddepot` = 11 WHERE `iddepot` IS NULL;"),
            /* 9 */ Sql("ALTER TABLE `fab` ADD INDEX (`numof`);"),
            /* 10 */ Sql("CREATE TABLE `commande_historique` (`dateheure` VARCHAR(14) NOT NULL,"
                        " `idcommande` INT UNSIGNED NULL DEFAULT NULL, `idproduit` INT UNSIGNED NULL DEFAULT NULL,"
                        " `utilisateur` VARCHAR(32) NOT NULL DEFAULT '', `nomchamp` VARCHAR(32) NOT NULL,"
                        " `ancienneval` VARCHAR(255) NOT NULL DEFAULT '', `nouvelleval` VARCHAR(255) NOT NULL DEFAULT '',"
                        " INDEX (`idcommande`, `idproduit`)) ENGINE = InnoDB;"),
            /* 11 */ Sql("ALTER TABLE `marchandise` ADD `numidtf` INT DEFAULT NULL AFTER `idmarchandise`;"),
        }},
        {283, 284, {
            /* 1 */ Sql("ALTER TABLE `commande_produit` ADD `iddepot` INT DEFAULT NULL;"),
            /* 2 */ Sql("ALTER TABLE `commande` DROP `iddepot`;"),
            /* 3 */ Sql("UPDATE `commande_produit` SET `iddepot` = 11 WHERE `iddepot` IS NULL;"),
        }},
        {284, 285, {
            /* 1 */ Sql("ALTER TABLE `formule` ADD `fabricable` CHAR(1) NOT NULL DEFAULT '1' AFTER `afficher`;"),
            /* 2 */ Sql("ALTER TABLE `depot` ADD `prefixedepot` VARCHAR(32) NOT NULL DEFAULT '' AFTER `modeledepot`;"),
        }},
        {285, 286, {
            /* 1 */ Sql("CREATE TABLE `mp_compo_version` (`idmpcompoversion` INT(10) UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `dateapplication` VARCHAR(8) NOT NULL, `idmp` int(10) UNSIGNED NOT NULL DEFAULT 0,"
                       " `idcompo` int(10) UNSIGNED NOT NULL DEFAULT 0, `pourcentcompo` DECIMAL(10,6) NOT NULL DEFAULT 0,"
                       " `afficherpourcent` CHAR(1) NOT NULL DEFAULT '0', UNIQUE KEY `mp_compo_date` (`idmp`, `idcompo`,"
                       " `dateapplication`)) ENGINE = InnoDB;"),
            /* 2 */ Sql("CREATE TABLE `mp_val_version` (`idmpvalversion` INT(10) UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `dateapplication` VARCHAR(8) NOT NULL, `idmp` int(10) UNSIGNED NOT NULL DEFAULT '0',"
                       " `idval` int(10) UNSIGNED NOT NULL DEFAULT '0', `quantiteval` VARCHAR(20) NOT NULL DEFAULT '',"
                       " UNIQUE KEY `mp_val_date` (`idmp`, `idval`, `dateapplication`)) ENGINE = InnoDB;"),
        }},
        {286, 287, {
            /* 1 */ Sql("ALTER TABLE `planning` ADD `statuttrace` CHAR(1) NOT NULL DEFAULT '0';"),
            /* 2 */ Sql("ALTER TABLE `planning` ADD `statutfact` CHAR(1) NOT NULL DEFAULT '0';"),
            /* 3 */ Sql("UPDATE `planning` SET `statuttrace` = '1', `statutfact` = '1' WHERE `statutplanning` = '2';"),
            /* 4 */ Sql("ALTER TABLE `commande_produit` ADD `iddepotdest` INT DEFAULT NULL;"),
            /* 5 */ Sql("ALTER TABLE `commande_produit` ADD `codefab` VARCHAR(32) DEFAULT '' AFTER `statutenvoi`;"),
        }},
        {287, 288, {
            /* 1 */ Sql("ALTER TABLE `mp` ADD `idformulefab` INT UNSIGNED NULL DEFAULT NULL AFTER `iddepot`;"),
            /* 2 */ Sql("ALTER TABLE `mp` ADD `quantiteresiduelle` INT UNSIGNED NOT NULL DEFAULT 0 AFTER `idformulefab`;"),
            /* 3 */ Sql("ALTER TABLE `mp` CHANGE `codeformule` `codeformule` VARCHAR(255) NOT NULL DEFAULT '';"),
            /* 4 */ Sql("CREATE TABLE `stock_depot` (`idstockdepot` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `idmp` INT UNSIGNED NOT NULL, `iddepot` INT UNSIGNED NOT NULL,"
                       " `idstockserie` INT UNSIGNED NULL DEFAULT NULL, `quantitemp` INT NOT NULL DEFAULT 0,"
                       " UNIQUE INDEX `mp_depot` (`idmp`, `iddepot`)) ENGINE = InnoDB;"),
            /* 5 */ Move(fillStockDepotOnce),
            /* 6 */ Sql("CREATE TABLE `formule_depot` (`idformuledepot` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `idformule` INT UNSIGNED NOT NULL, `iddepot` INT UNSIGNED NOT NULL,"
                       " UNIQUE INDEX `formule_depot` (`idformule`, `iddepot`)) ENGINE = InnoDB;"),
            /* 7 */ Run(FillFormuleDepot),
            /* 8 */ Sql("ALTER TABLE `depot` ADD `cellules` VARCHAR(255) NOT NULL DEFAULT '' AFTER `prefixedepot`;"),
            /* 9 */ Sql("ALTER TABLE `depot` ADD `idfabricant` INT UNSIGNED NULL DEFAULT NULL AFTER `cellules`;"),
            /* 10 */ Sql("ALTER TABLE `depot` ADD `typefab` VARCHAR(20) NOT NULL DEFAULT '' AFTER `idfabricant`;"),
            /* 11 */ Sql("ALTER TABLE `cdc` ADD `idextcdc` VARCHAR(32) NOT NULL DEFAULT '' AFTER `blligne`;"),
            /* 12 */ Sql("ALTER TABLE `mp` DROP `iddepot`;"),
            /* 13 */ Sql("ALTER TABLE `fab` ADD `statutfab` CHAR(1) NOT NULL DEFAULT '0' AFTER `numlot`;"),
            /* 14 */ Sql("ALTER TABLE `contrat_client` ADD `commentairecontrat` TEXT NOT NULL DEFAULT '' AFTER `datefin`;"),
        }},
        {288, 289, {
            /* 1 */ Sql("ALTER TABLE `camion` ADD `vidangeintegrale` CHAR(1) DEFAULT '0' AFTER `capacites`;"),
            /* 2 */ Sql("ALTER TABLE `cdc` ADD `vidangecamion` CHAR(1) DEFAULT '0' AFTER `idextcdc`;"),
            /* 3 */ Sql("ALTER TABLE `planning` ADD `statutvidange` CHAR(1) DEFAULT '0' AFTER `statutfact`;"),
        }},
        {289, 290, {
            /* 1 */ Sql("ALTER TABLE `cdc` ADD `doubleechantillon` CHAR(1) DEFAULT '0' AFTER `vidangecamion`;"),
            /* 2 */ Sql("ALTER TABLE `client` ADD `consignesliv` TEXT NOT NULL DEFAULT '' AFTER `consignesfact`;"),
            /* 3 */ Sql("ALTER TABLE `stock_entree` ADD `iddepot` INT UNSIGNED NOT NULL DEFAULT 0 AFTER `quantitemp`;"),
            /* 4 */ Sql("UPDATE `stock_entree` SET `iddepot` = 11;"),
        }},
    };
    // The list is a function-local static, so the reference stays valid after the return and later
    // calls give the same object. Two rules for changing it: table and column names need
    // back-quotes, as ShapeOf recognises no schema statement without them and could not tell that
    // its effect is there. And depot 11, inserted by step 268, is written as a plain number in
    // steps 282, 283 and 289 and in FillFormuleDepot, so these have to agree.
    return steps;
}

}  // namespace KorvaneData::upgrade
