/*
 * Carries out the database maintenance commands and reports their progress and outcome in the
 * status bar, in message boxes and in the log. Check and repair are one routine fed with different
 * SQL. Optimisation first reorders the tables, then either rebuilds a local file through a
 * compacted copy or runs the engine's own statements, as the current dialect decides. Compaction
 * closes the shared connection and opens it again, so nothing may hold a result set on it across
 * that step. Two table lists drive the reordering and the key counter correction, the second
 * derived from the first.
 */
#include "shelldb/DbMaintenance.h"

#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "base/AppState.h"
#include "shell/CommandRegistry.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "base/TempFiles.h"
#include "base/UiServices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

const QString kUnsupported = QStringLiteral("Format de base de données non pris en charge !");
const QString kCompacting = QStringLiteral("Compactage en cours...");
const QString kCompacted = QStringLiteral("Compactage terminé !");

// The work runs on the calling thread, so pending events are handled here to let the status bar
// repaint. User input is delivered too, which means other handlers can run before this returns.
void doEvents() { QCoreApplication::processEvents(); }

void progress(double percent) { KorvaneFunctions::StatusProgress(percent); }

// The words of the check and of the repair.
struct CheckWords {
    QString running;   // "Analyse en cours..."
    QString finished;  // "Analyse terminée, "
};

// The check or the repair: one statement over AppTables, its warning and
// error rows gathered into one report, shown, put in the status bar and logged.
void checkTables(bool repair) {
    using namespace KorvaneMain;
    using namespace ShellDb;
    const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
    // The dialect writes the statement for the tables of AppTables; an empty one means that the
    // engine has no such operation, and the routine stops before touching the database.
    const KorvaneData::SqlStatement st =
        repair ? d.repairTablesSql(KorvaneFunctions::AppTables) : d.checkTablesSql(KorvaneFunctions::AppTables);
    if (st.sql.isEmpty()) {
        KorvaneFunctions::StatusText(kUnsupported, KorvaneFunctions::IconError2, 5000);
        return;
    }
    const CheckWords w = repair ? CheckWords{QStringLiteral("Réparation en cours..."), QStringLiteral("Réparation terminée, ")}
                                : CheckWords{QStringLiteral("Analyse en cours..."), QStringLiteral("Analyse terminée, ")};
    KorvaneFunctions::StatusText(w.running, KorvaneFunctions::IconWait1, 0);
    doEvents();

    qint32 warnings = 0, errors = 0;
    QString report;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(st.sql, st.params);
    // Rows of another type, such as the plain status of a sound table, are skipped, so the report
    // stays empty exactly when both counts are zero.
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString type = KorvaneData::ValueText(rs.Field(QStringLiteral("Msg_type")));
        // MariaDB writes "Error" for a table it cannot open at all: that counts too.
        if (type.compare(QLatin1String("warning"), Qt::CaseInsensitive) == 0)
            ++warnings;
        else if (type.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
            ++errors;
        else
            continue;
        // Each line starts with its own newline, giving "\nwarning - client : text". The boxes add
        // one more after their heading, which leaves a blank line before the first row.
        report += QLatin1Char('\n') + type + QStringLiteral(" - ") + KorvaneData::ValueText(rs.Field(QStringLiteral("Table"))) +
                  QStringLiteral(" : ") + KorvaneData::ValueText(rs.Field(QStringLiteral("Msg_text")));
    }
    KorvaneData::CloseRs(rs);

    const QString warningCount = QString::number(warnings);
    const QString errorCount = QString::number(errors);
    // Errors outrank warnings in the choice of box and icon. With 2 errors and 3 warnings the
    // check ends on "Analyse terminée, 2 erreurs et 3 avertissement(s)", while the box heading
    // names the errors alone and its report lists both kinds.
    if (errors == 0 && warnings == 0) {
        KorvaneFunctions::StatusText(w.finished + QStringLiteral("aucun problème trouvé"), KorvaneFunctions::IconOK, 5000);
    } else if (errors == 0) {
        const QString box = warnings == 1 ? QStringLiteral("Un avertissement a été généré :")
                                          : warningCount + QStringLiteral(" avertissements ont été générés :");
        KorvaneFunctions::MsgBox(box + QLatin1Char('\n') + report, KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
        KorvaneFunctions::StatusText(w.finished + (warnings == 1 ? QStringLiteral("un avertissement") : warningCount + QStringLiteral(" avertissements")),
                   KorvaneFunctions::IconError1, 5000);
    } else {
        const QString box = errors == 1 ? QStringLiteral("Une erreur a été trouvée :") : errorCount + QStringLiteral(" erreurs ont été trouvées :");
        KorvaneFunctions::MsgBox(box + QLatin1Char('\n') + report, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
        KorvaneFunctions::StatusText(w.finished + (errors == 1 ? QStringLiteral("une erreur et ") : errorCount + QStringLiteral(" erreurs et ")) + warningCount +
                       QStringLiteral(" avertissement(s)"),
                   KorvaneFunctions::IconError2, 5000);
    }
    if (!report.isEmpty())
        KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, KorvaneData::StatementText(st.sql, st.params) + QLatin1Char('\n') + report,
                                  true, true);
}

// The compacted copy must read back whole before it may replace the database.
void checkCopy(const QString& path) {
    // Called while the connection is still open on the original: a failure here leaves compactFile
    // with nothing to reopen, just the copy to delete.
    if (!KorvaneData::CurrentDialect().checkCompactedCopy(path))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("La copie compactée de la base est illisible : ") + path);
}

// The compacted copy gets the original's owner, group and permissions before
// it takes its place: the other users of a shared file reach it through them.
// When they cannot be given (another owner, and we are not root) the original stays.
[[noreturn]] void cannotKeepAccess(const QString& original) {
    // Raising leads to compactFile's handler. Being noreturn, this can end a failed test in
    // keepAccess without a return after it.
    KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess,
              QStringLiteral("La copie compactée ne peut pas reprendre le propriétaire et les droits de la base : ") + original);
}

// The copy is opened once and then inspected and changed through that descriptor, so the owner and
// the mode go to the same file even if its name changes meanwhile. O_NOFOLLOW refuses a symbolic
// link in the copy's place, and O_CLOEXEC keeps the descriptor out of programs started later.
void keepAccess(const QString& original, const QString& copy) {
    struct stat was {};
    if (::stat(QFile::encodeName(original).constData(), &was) != 0) cannotKeepAccess(original);
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) cannotKeepAccess(original);
    // Closes the descriptor on the failing paths as well, since those leave by an exception.
    auto closeCopy = qScopeGuard([fd] { ::close(fd); });
    struct stat is {};
    if (::fstat(fd, &is) != 0) cannotKeepAccess(original);
    // The owner first: changing it may clear set-id bits the mode then restores.
    if ((is.st_uid != was.st_uid || is.st_gid != was.st_gid) && ::fchown(fd, was.st_uid, was.st_gid) != 0)
        cannotKeepAccess(original);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100664
    // becomes 0664.
    if (::fchmod(fd, was.st_mode & 07777) != 0) cannotKeepAccess(original);
}

// The local database file compacted into a copy beside it, which then takes
// its place in one rename: at every moment one whole database is at the path.
void compactFile(const QString& compactSql) {
    using namespace KorvaneMain;
    using namespace ShellDb;
    // This one absolute path serves the name of the copy, the access rights, the journal tests and
    // the rename.
    const QString path = QFileInfo(KorvaneData::DBConnection().databaseName()).absoluteFilePath();
    // Tells the handler whether the connection must be opened again. It turns true after
    // Disconnect has returned and false after Connect has returned, so a failure in between always
    // finds it true.
    bool closed = false;
    try {
        KorvaneFunctions::StatusText(kCompacting, KorvaneFunctions::IconWait1, 0);
        progress(10);
        doEvents();
        // Reordering comes before the copy is made, so that the copy takes over the new table
        // order.
        ShellDb::AppOptimize();
        doEvents();

        // Same folder, so that the rename stays on one file system.
        // Marked with the process, so that a start clears it once the process is gone.
        QTemporaryFile tmp(path + QLatin1Char('.') + KorvaneFunctions::ProcessMark() + QStringLiteral(".XXXXXX.compact"));
        if (!tmp.open()) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Création impossible : ") + tmp.fileTemplate());
        const QString copy = tmp.fileName();
        // Deleting the copy passes from QTemporaryFile to removeCopy, which acts on every way out
        // of this block until the rename has succeeded.
        tmp.setAutoRemove(false);
        tmp.close();  // VACUUM INTO accepts an existing empty file
        auto removeCopy = qScopeGuard([&copy] { QFile::remove(copy); });
        progress(20);
        // The path travels as a parameter and not inside the SQL text, so a quote in a folder name
        // does no harm.
        KorvaneData::Execute(compactSql, {copy});
        progress(40);
        checkCopy(copy);
        // A rename keeps the owner and mode of the file being moved, so they must be right before
        // it happens.
        keepAccess(path, copy);
        progress(50);

        // The connection has to go before the rename: it would otherwise stay attached to the
        // replaced file. SQLite also clears its journal files when the last connection closes
        // normally, which is why the test for leftovers comes after this.
        KorvaneData::Disconnect();
        closed = true;
        progress(70);
        // A journal left beside the file belongs to the old database: SQLite
        // would play it into the new one. Another program still has it open.
        for (const char* suffix : {"-journal", "-wal"})
            if (QFile::exists(path + QLatin1String(suffix)))
                KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess,
                          QStringLiteral("La base de données est utilisée par un autre programme : ") + path + QLatin1String(suffix));
        std::error_code ec;
        // Replaces the existing file in one step. This overload hands the failure back in ec
        // instead of throwing, so that it can be raised as an application error like the others.
        std::filesystem::rename(std::filesystem::path(copy.toStdString()), std::filesystem::path(path.toStdString()), ec);
        if (ec)
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Remplacement de la base impossible : ") + QString::fromStdString(ec.message()));
        // The copy's name is gone once it has become the database, so there is nothing left to
        // delete.
        removeCopy.dismiss();
        progress(90);

        // Opens the compacted file under the old path. Should this fail, closed is still true and
        // the handler tries to connect once more.
        KorvaneData::Connect();
        closed = false;
        progress(100);
    } catch (...) {
        // Read before reconnecting, so that the box tells of the first failure. By now removeCopy
        // has already deleted an unused copy, as its scope ended with the try block.
        const KorvaneFunctions::KvError e = KorvaneFunctions::CurrentFailure();
        // The original file is untouched until the rename: open it again.
        if (closed) KorvaneData::Connect();
        progress(0);
        KorvaneFunctions::MsgBox(QStringLiteral("Erreur durant la procédure de compactage de la base :\nN° de l'erreur : ") + QString::number(e.number()) +
                       QStringLiteral("\nDescription : \n") + e.description(),
                   KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
        // The failure ends here: the box has told the user, and OptimiserBase returns normally to
        // its caller.
        KorvaneFunctions::StatusNormal();
        return;
    }
    KorvaneFunctions::StatusText(kCompacted, KorvaneFunctions::IconOK, 5000);
    doEvents();
}

}  // namespace

namespace ShellDb {

void VerifierBase() { checkTables(false); }

void ReparerBase() { checkTables(true); }

void OptimiserBase() {
    const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
    // A dialect that can compact into a file gives a statement here and takes the copy route; for
    // another, the list of per-table statements decides, and an empty list means unsupported.
    const QString compactSql = d.compactIntoSql();
    if (!compactSql.isEmpty()) {
        compactFile(compactSql);
        return;
    }
    const QStringList statements = d.optimiseTablesSql(KorvaneFunctions::AppTables);
    if (statements.isEmpty()) {
        KorvaneFunctions::StatusText(kUnsupported, KorvaneFunctions::IconError2, 5000);
        return;
    }
    KorvaneFunctions::StatusText(kCompacting, KorvaneFunctions::IconWait1, 0);
    doEvents();
    ShellDb::AppOptimize();
    doEvents();
    // The statements run in list order. An exception from one leaves the rest undone and skips the
    // closing message, while those before it have already taken effect.
    for (const QString& sql : statements) KorvaneData::Execute(sql);
    KorvaneFunctions::StatusText(kCompacted, KorvaneFunctions::IconOK, 5000);
}

void ExecSQLCmd(const QString& statement) {
    // With TrapErrors off the exception goes straight to the caller, without box, log entry or
    // LastErrorNumber.
    if (!KorvaneFunctions::TrapErrors) {
        KorvaneData::Execute(statement);
        return;
    }
    try {
        KorvaneData::Execute(statement);
    } catch (...) {
        const KorvaneFunctions::KvError e = KorvaneFunctions::CurrentFailure();
        // Without the box (batch mode) the failure still reaches the exit code,
        // and the log, in the SQL runner's form.
        KorvaneFunctions::LastErrorNumber = e.number();
        KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, QStringLiteral("\r\n[SQL] ") + statement, true, true);
        // The description is put in last, so a percent sign followed by a digit inside it is not
        // taken for a place to fill.
        KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, QStringLiteral("%1 : %2").arg(e.number()).arg(e.description()),
                                  true, false);
        KorvaneFunctions::MsgBox(QStringLiteral("Erreur n°") + QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                   KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Erreur d'exécution SQL"));
    }
}

}  // namespace ShellDb

namespace ShellDb {

// Built on the first call and shared afterwards. The order matters twice: AppOptimize works
// through it from the top, and its blink positions are counted along these 55 entries. The column
// named is the one the table is ordered by, and need not be its own key name: client_coord goes by
// idclient.
const QList<std::pair<QString, QString>>& OptimizeTables() {
    static const QList<std::pair<QString, QString>> list{
        {"bl", "idbl"},
        {"boni_client", "idboni"},
        {"boni_op", "idopboni"},
        {"camion", "idcamion"},
        {"cdc", "idcdc"},
        {"changement", "idchangement"},
        {"client", "idclient"},
        {"client_cdc", "idclientcdc"},
        {"client_tel", "idclienttel"},
        {"client_coord", "idclient"},
        {"commande", "idcommande"},
        {"commande_fab", "idcommandefab"},
        {"commande_formule", "idcommandeformule"},
        {"commande_mp", "idcommandemp"},
        {"commande_mp_produit", "idproduit"},
        {"commande_planning", "idcommandeplanning"},
        {"commande_produit", "idproduit"},
        {"commercial", "idcommercial"},
        {"complement", "idcomplement"},
        {"compo", "idcompo"},
        {"contrat_client", "idcontrat"},
        {"contrat_op", "idopcontrat"},
        {"echange_client", "idechange"},
        {"echange_compo", "idechangecompo"},
        {"echange_humidite", "idechangehumidite"},
        {"echange_impurete", "idechangeimpurete"},
        {"echange_mp", "idechangemp"},
        {"echange_op", "idopechange"},
        {"echange_ps", "idechangeps"},
        {"fab", "idfab"},
        {"fabricant", "idfabricant"},
        {"fab_famille", "idfabfamille"},
        {"fab_formule", "idfabformule"},
        {"fab_mp", "idfabmp"},
        {"formule", "idformule"},
        {"formule_cdc", "idformulecdc"},
        {"formule_compo", "idformulecompo"},
        {"formule_mp", "idformulemp"},
        {"liste", "idliste"},
        {"liste_element", "idlisteelement"},
        {"marchandise", "idmarchandise"},
        {"modeemploi", "idmodeemploi"},
        {"mp", "idmp"},
        {"mp_compo", "idmpcompo"},
        {"mp_val", "idmpval"},
        {"parametre", "idparam"},
        {"pesee_melangeuse", "intpesee"},
        {"planning", "idplanning"},
        {"preplanning", "idpreplanning"},
        {"preplanning_produit", "idpreplanningproduit"},
        {"stock_entree", "idstockentree"},
        {"stock_op", "idstockop"},
        {"stock_serie", "idstockserie"},
        {"tolerance", "idtolerance"},
        {"val", "idval"},
    };
    return list;
}

void AppOptimize() {
    Trap("AppConfig.AppOptimize", Propagate, {}, [&] {
        // Positions in OptimizeTables after which the wait icon changes. After the 4th table,
        // camion, it becomes IconWait2; after the 8th, client_cdc, it returns to IconWait1. Adding
        // or removing tables calls for a look at these numbers, the last being 50 of 55.
        static const QList<int> blinkAfter{4, 8, 12, 17, 21, 25, 29, 34, 38, 42, 46, 50};
        bool first = true;
        int n = 0;
        for (const auto& [table, field] : OptimizeTables()) {
            // A failure stops the loop and is passed on, so both optimisation routes give up
            // before their own step.
            KorvaneData::ReOrderTable(table, field);
            if (blinkAfter.contains(++n)) {
                KorvaneFunctions::StatusIcon(first ? KorvaneFunctions::IconWait2 : KorvaneFunctions::IconWait1);
                first = !first;
                doEvents();
            }
        }
    });
}

}  // namespace ShellDb

namespace ShellDb {

void CorrigerPbCommandes() {
    Trap("AppData.CorrigerPbCommandes", Propagate, {}, [&] {
        using KorvaneData::ValueText;
        // Finds product lines whose idcommande has no row in commande. Nothing is changed until
        // the user has seen the list and answered Yes.
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT * FROM commande_produit WHERE idcommande NOT IN (SELECT idcommande FROM commande);"));
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            KorvaneFunctions::StatusText(QStringLiteral("Aucun problème en commande."), KorvaneFunctions::IconOK, 5000);
            return;
        }
        QString text = QString::number(rs.RecordCount()) +
                       QStringLiteral(" produits(s) sans commande trouvé(s), en voici le détail.\n\nSouhaitez-vous les supprimer ?\n");
        for (; !rs.Eof(); rs.MoveNext()) {
            // A missing quantity counts as 0, and the stored figure is divided by 1000 for the
            // display in "t": 2500 becomes 2.5. The silo part is left out when empty.
            const QVariant quantity = rs.Field(QStringLiteral("quantitecommandee"));
            const QString silo = ValueText(rs.Field(QStringLiteral("silolivraison")));
            text += QStringLiteral("\nCommande n°") + ValueText(rs.Field(QStringLiteral("idcommande"))) + QStringLiteral(", produit n°") +
                    ValueText(rs.Field(QStringLiteral("idproduit"))) + QStringLiteral(" : ") +
                    KorvaneFunctions::CStr((quantity.isNull() ? 0.0 : KorvaneFunctions::CDbl(quantity)) / 1000.0) + QStringLiteral("t ") +
                    ValueText(rs.Field(QStringLiteral("nomproduit"))) +
                    (silo.isEmpty() ? QString() : QStringLiteral(", livraison dans ") + silo);
        }
        // The result set is closed before the question, so it does not stay open for as long as
        // the user takes to answer.
        KorvaneData::CloseRs(rs);
        if (KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Résoudre problème de commandes"), 2) !=
            KorvaneFunctions::MsgAnswer::Yes)
            return;
        // The condition is evaluated afresh here, so the status shows the number Execute returns
        // and not the one announced in the question; the two can differ if the data changed in
        // between.
        const int deleted =
            KorvaneData::Execute(QStringLiteral("DELETE FROM commande_produit WHERE idcommande NOT IN (SELECT idcommande FROM commande);"));
        KorvaneFunctions::StatusText(QString::number(deleted) + QStringLiteral(" produit(s) supprimé(s)."), KorvaneFunctions::IconOK, 5000);
    });
}

}  // namespace ShellDb

namespace ShellDb {

const QList<std::pair<QString, QString>>& AutoIncrementTables() {
    static const QList<std::pair<QString, QString>> list = [] {
        // Tables left out of the counter correction. The rest of OptimizeTables is taken in the
        // same order, 51 of its 55 pairs, so a table added there is corrected too unless it is
        // also named here.
        static const QStringList without{"client_coord", "commande_mp_produit", "fab_famille", "pesee_melangeuse"};
        QList<std::pair<QString, QString>> l;
        for (const auto& pair : ShellDb::OptimizeTables())
            if (!without.contains(pair.first)) l << pair;
        return l;
    }();
    return list;
}

void CorrigerAutoIncrement() {
    Trap("AppFunctions.CorrigerAutoIncrement", Propagate, {}, [&] {
        KorvaneFunctions::StatusText(QStringLiteral("Correction en cours..."), KorvaneFunctions::IconWait1, 5000);
        doEvents();
        bool first = true;
        int n = 0;
        for (const auto& [table, field] : AutoIncrementTables()) {
            KorvaneData::CorrectAutoIncrement(table, field);
            // The icon changes after every fourth table, twelve times over the 51 pairs, the last
            // at the 48th.
            if (++n % 4 == 0) {
                KorvaneFunctions::StatusIcon(first ? KorvaneFunctions::IconWait2 : KorvaneFunctions::IconWait1);
                first = !first;
                doEvents();
            }
        }
        KorvaneFunctions::StatusText(QStringLiteral("Correction terminée !"), KorvaneFunctions::IconOK, 5000);
    });
}

void ClearCompactLeftovers(const QString& databaseFile) {
    const QFileInfo db(databaseFile);
    // Without a file name the pattern below would shrink to ".*.compact" and match files that have
    // nothing to do with this database.
    if (db.fileName().isEmpty()) return;
    const QDir folder = db.absoluteDir();
    // Matches what follows the database name when there is no process mark: ".aB3dE9.compact"
    // fits, while a name with a mark has a further dot and does not.
    static const QRegularExpression unmarked(QStringLiteral("^\\.[A-Za-z0-9]{6}\\.compact$"));
    // An unmarked copy does not tell which process made it, so its age decides: a younger one may
    // belong to a compaction still running.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    // Hidden files are included because a database whose own name starts with a dot gives its
    // copies such names.
    for (const QFileInfo& f : folder.entryInfoList({db.fileName() + QStringLiteral(".*.compact")}, QDir::Files | QDir::Hidden)) {
        const QString rest = f.fileName().mid(db.fileName().size());
        if (KorvaneFunctions::MarkedByEndedProcess(f.fileName()) || (unmarked.match(rest).hasMatch() && f.lastModified() < hourAgo))
            QFile::remove(f.absoluteFilePath());
    }
}

// Ties the command targets to the procedures, and must run before one of those commands is used.
// ExecSQLCmd alone receives text, the statement to execute.
void InstallMaintenanceCommands() {
    namespace t = KorvaneMain::targets;
    KorvaneMain::CommandRegistry::add(t::VerifierBase, [] { ShellDb::VerifierBase(); });
    KorvaneMain::CommandRegistry::add(t::ReparerBase, [] { ShellDb::ReparerBase(); });
    KorvaneMain::CommandRegistry::add(t::OptimiserBase, [] { ShellDb::OptimiserBase(); });
    KorvaneMain::CommandRegistry::add(t::ExecSQLCmd, [](const QString& statement) { ShellDb::ExecSQLCmd(statement); });
    KorvaneMain::CommandRegistry::add(t::CorrigerPbCommandes, [] { ShellDb::CorrigerPbCommandes(); });
    KorvaneMain::CommandRegistry::add(t::CorrigerAutoIncrement, [] { ShellDb::CorrigerAutoIncrement(); });
}

}  // namespace ShellDb
