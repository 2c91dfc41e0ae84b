#include "data/Connection.h"
#include "data/PostCode.h"
#include "data/AppConfig.h"

#include "data/SiteSettings.h"
#include "data/SplashLoadData.h"
#include "data/SqlRunner.h"
#include "data/StoredPassword.h"
#include "data/schema/FreshSchema.h"
#include "base/AppConnected.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/Conflict.h"
#include "base/ErrorHandler.h"
#include "base/Secrets.h"
#include "base/SettingsFiles.h"
#include "base/UiServices.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdlib>

namespace KorvaneData {

void EndProgram() {
    if (KorvaneFunctions::ShellServices* shell = KorvaneFunctions::services::shell.get()) {
        shell->EndProgram();
        return;
    }
    std::exit(KorvaneFunctions::BatchExitCode());
}

namespace {

QString g_connection;               // name of the shared QSqlDatabase connection
const Dialect* g_dialect = nullptr;  // its engine
int g_serial = 0;

const QString kDatabaseFile = QStringLiteral("database.dat");

// Opening failed in a way the user is asked about (the original's generic
// data-access failure): the driver's error, or our own text.
struct OpenFailure {
    QSqlError error;
    QString description;
};

// A whole number as database.dat holds it: 16-bit, 0 when missing or not numeric.
int settingNumber(const QString& text) { return KorvaneFunctions::IsNumeric(text) ? KorvaneFunctions::CInt(text) : 0; }

// "%1\" → AppPath, "%DATA%\" → DataPath; "\" read as "/".
QString resolveFilePath(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path.replace(QStringLiteral("%1/"), KorvaneFunctions::AppPath);
    path.replace(QStringLiteral("%DATA%/"), KorvaneFunctions::DataPath, Qt::CaseInsensitive);
    return path;
}

void releaseConnection() {
    if (g_connection.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(g_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(g_connection);
    g_connection.clear();
    g_dialect = nullptr;
}

bool isEmptyDatabase(const Dialect& d, const QSqlDatabase& db) {
    QSqlQuery q = ExecOn(db, d.tableListSql());
    return !q.next();
}

// Held while a start looks whether the database is new and makes its schema:
// another start at the same moment waits, then finds the schema whole.
class SchemaLock {
public:
    SchemaLock(const Dialect& d, const QSqlDatabase& db) : m_db(db), m_unlock(d.schemaUnlockSql()) {
        if (d.schemaLockSql().isEmpty()) return;
        QSqlQuery q = ExecOn(db, d.schemaLockSql());
        if (!q.next() || q.value(0).toInt() != 1)
            KorvaneFunctions::Raise(GenericDbError, QStringLiteral("Un autre poste prépare la base de données « %1 » depuis plus de "
                                                                   "dix minutes : elle ne peut pas être ouverte tant qu'il n'a pas fini.")
                                                        .arg(DBDatabase));
        m_held = true;
    }
    ~SchemaLock() {
        // A lost connection gives the lock back by itself.
        if (m_held) QSqlQuery(m_db).exec(m_unlock);
    }
    SchemaLock(const SchemaLock&) = delete;
    SchemaLock& operator=(const SchemaLock&) = delete;

private:
    QSqlDatabase m_db;
    QString m_unlock;
    bool m_held = false;
};

// Runs one statement, turning a driver failure into an OpenFailure.
void runStatement(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw OpenFailure{q.lastError(), QString()};
}

// tempexec.dat: statements run once on the next connection. Each line is
// taken out of the file as soon as it has run, so a failure part-way never
// runs the earlier lines a second time.
void runTempExec(const QSqlDatabase& db) {
    const QString path = KorvaneFunctions::FindPathNoCase(KorvaneFunctions::AppPath + QStringLiteral("Korvane/tempexec.dat"));
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible de lire le fichier %1 : %2").arg(path, f.errorString()));
    QStringDecoder dec("windows-1252");
    QStringList lines = QString(dec.decode(f.readAll())).split(QLatin1Char('\n'));
    f.close();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);

    while (!lines.isEmpty()) {
        const QString line = lines.takeFirst();
        if (line.trimmed().isEmpty()) continue;
        runStatement(db, line);
        lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
        if (lines.isEmpty()) break;
        QSaveFile out(path);
        QStringEncoder enc("windows-1252");
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(enc.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0 || !out.commit())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible de réécrire le fichier %1 : %2").arg(path, out.errorString()));
    }
    if (!QFile::remove(path))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible de supprimer le fichier %1").arg(path));
}

// The shared connection's settings as the dialects take them.
ConnectionTarget currentTarget() {
    using namespace KorvaneData;
    return {DBServer, DBPort, DBDatabase, DBUser, DBPassword, DBOption};
}

// The connection kind names a local database file.
bool isFileType(const QString& dbType) {
    const Dialect* d = DialectForType(dbType);
    return d && d->isLocalFile();
}

// Steps 1, 3 and 4 of Connect: open, create when new, tempexec.dat.
void openShared() {
    using namespace KorvaneData;
    releaseConnection();
    const Dialect* d = DialectForType(DBType);
    if (!d) throw OpenFailure{{}, QStringLiteral("Format de base de données inconnu : « %1 »").arg(DBType)};

    bool newFile = false;
    if (d->isLocalFile()) {
        const QFileInfo fi(DBServer);
        if (fi.exists() && !fi.isFile())
            throw OpenFailure{{}, QStringLiteral("'%1' n'est pas un fichier de base de données.").arg(DBServer)};
        newFile = !fi.exists();
    }

    const QString name = QStringLiteral("korvane#%1").arg(++g_serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(d->driver(), name);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(name);
            throw OpenFailure{{}, QStringLiteral("Pilote de base de données absent : %1").arg(d->driver())};
        }
        // The drivers would log in as a default account (root, the system's user).
        if (!d->isLocalFile() && DBUser.trimmed().isEmpty()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw OpenFailure{{}, QStringLiteral("Aucun utilisateur n'est donné pour la connexion : pas de compte par défaut")};
        }
        d->setTarget(db, currentTarget());
        db.setConnectOptions(d->connectOptions(DBOption));
        if (!db.open()) {
            const QSqlError e = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw OpenFailure{e, QString()};
        }
    }
    g_connection = name;
    g_dialect = d;
    std::optional<QString> failure;
    {
        QSqlDatabase db = DBConnection();
        try {
            d->prepareConnection(db);
            const SchemaLock making(*d, db);
            if (newFile || isEmptyDatabase(*d, db)) CreateFreshSchema(*d, db);
        } catch (const KorvaneFunctions::KvError& e) {
            failure = e.description();
        }
    }
    if (failure) {
        releaseConnection();
        // A half-made new file would pass for a database next time.
        if (newFile) QFile::remove(DBServer);
        throw OpenFailure{{}, *failure};
    }
    runTempExec(DBConnection());
}

QString failureText(const OpenFailure& f) {
    if (!f.description.isEmpty()) return f.description;
    return DbFailureOf(f.error).description;
}

// The prompts after a failed opening. True: try again.
bool askAfterFailure(const OpenFailure& f) {
    using namespace KorvaneData;
    const bool unattended = !KorvaneFunctions::SomeoneToAnswer();
    const Dialect* d = DialectForType(DBType);
    const auto kind = (d && f.description.isEmpty()) ? d->classifyConnectFailure(f.error, DBServer, DBPort)
                                                      : Dialect::ConnectFailure::Other;
    KorvaneFunctions::LastErrorNumber =
        f.description.isEmpty() ? DbFailureOf(f.error).number : GenericDbError;
    // Nobody reads a box in batch mode or without a display: the log says why the program ends.
    if (unattended)
        KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName,
                                  QStringLiteral("Impossible de se connecter au serveur '%1' : %2").arg(DBServer, KorvaneFunctions::MaskSecrets(failureText(f))),
                                  true, true);

    // Without a manager window linked in there is nothing to show. Once it is
    // closed the user chooses again among the connections: true to try the
    // one chosen, never the end of the program for a manager closed.
    auto manager = [] {
        KorvaneFunctions::ConnectionWindows* windows = KorvaneFunctions::services::connectionWindows.get();
        if (!windows) return false;
        windows->ShowConnectionManager();
        return windows->ShowConnectionChooser();
    };
    switch (kind) {
    case Dialect::ConnectFailure::Unreachable: {
        // With nobody to answer, the default "Réessayer" would loop forever.
        const KorvaneFunctions::MsgAnswer a = unattended ? KorvaneFunctions::MsgAnswer::Abort
                                      : KorvaneFunctions::MsgBox(QStringLiteral("Impossible de se connecter au serveur '") + DBServer +
                                                   QStringLiteral("'. Cliquer sur Ignorer pour ouvrir le gestionnaire de connexions."),
                                               KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::AbortRetryIgnore, KorvaneFunctions::AppTitle, 2);
        if (a == KorvaneFunctions::MsgAnswer::Retry) return true;
        if (a == KorvaneFunctions::MsgAnswer::Ignore && manager()) return true;
        EndProgram();
        return false;
    }
    case Dialect::ConnectFailure::AccessDenied: {
        const KorvaneFunctions::MsgAnswer a = KorvaneFunctions::MsgBox(QStringLiteral("La connexion a été refusée, vous devez vérifier votre nom d'utilisateur "
                                                  "et votre mot de passe. Souhaitez-vous ouvrir le gestionnaire de connexions ?"),
                                   KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, KorvaneFunctions::AppTitle, 2);
        if (a == KorvaneFunctions::MsgAnswer::Yes && manager()) return true;
        EndProgram();
        return false;
    }
    case Dialect::ConnectFailure::Other: break;
    }
    const KorvaneFunctions::MsgAnswer a = KorvaneFunctions::MsgBox(QStringLiteral("Une erreur de connexion s'est produite :\n") + KorvaneFunctions::MaskSecrets(failureText(f)) +
                                   QStringLiteral("\n\nSouhaitez-vous ouvrir le gestionnaire de connexions ?"),
                               KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, KorvaneFunctions::AppTitle, 2);
    if (a == KorvaneFunctions::MsgAnswer::Yes && manager()) return true;
    EndProgram();
    return false;
}

// The description of the connection kept in DBConnectionString.
QString connectionDescription() {
    using namespace KorvaneData;
    if (const Dialect* d = DialectForType(DBType)) return d->connectionDescription(currentTarget());
    KorvaneFunctions::MsgBox(QStringLiteral("Format de base de données inconnu !"), KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
    return Dialect::serverDescription(currentTarget());
}

// database.dat cannot give the connection (a file in an encoding it cannot
// be read in, a value it would cut): said to whoever is there, else in the
// log, and the program ends as for a wrong address.
bool endUnreadSettings(const QString& text) {
    if (KorvaneFunctions::LastErrorNumber == 0) KorvaneFunctions::LastErrorNumber = GenericDbError;
    if (KorvaneFunctions::SomeoneToAnswer())
        KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
    else
        KorvaneFunctions::LogEndReason(text);
    EndProgram();
    return false;
}

// Connection n of database.dat, as chosen without asking. Its values are
// read whole: a password or an address cut at the file's limit would fail
// later, with a server's text that does not say why.
bool takeConnection(int n, bool commandLineWins) {
    using namespace KorvaneData;
    using KorvaneFunctions::CmdParams;
    using KorvaneFunctions::GetINIValueWhole;
    const QString section = QStringLiteral("DB%1").arg(n);
    const QString givenUser = commandLineWins ? CmdParams.value(QStringLiteral("user")) : QString();
    const QString givenPass = commandLineWins ? CmdParams.value(QStringLiteral("pass")) : QString();
    QString address;
    try {
        address = GetINIValueWhole(kDatabaseFile, QStringLiteral("Databases"), section, QString());
        // A value the command line replaces is not read.
        DBUser = !givenUser.isEmpty() ? givenUser : GetINIValueWhole(kDatabaseFile, section, QStringLiteral("User"), QString());
        // Plain, "&H" scrambled, or a reference to the password store.
        DBPassword = !givenPass.isEmpty()
                         ? givenPass
                         : StoredPassword::FromSetting(GetINIValueWhole(kDatabaseFile, section, QStringLiteral("Pass"), QString()));
        DBOption = GetINIValueWhole(kDatabaseFile, section, QStringLiteral("Option"), QString());
        DBName = GetINIValueWhole(kDatabaseFile, section, QStringLiteral("Name"), QString());
    } catch (const KorvaneFunctions::Refusal& refused) {
        return endUnreadSettings(refused.description());
    }
    return ParseURLDB(address);
}

}  // namespace

}  // namespace KorvaneData

namespace KorvaneData {

using namespace KorvaneFunctions;

QSqlDatabase DBConnection() {
    if (KorvaneData::g_connection.isEmpty()) return QSqlDatabase();
    return QSqlDatabase::database(KorvaneData::g_connection, false);
}

bool ParseURLDB(const QString& address) {
    return Trap("KorvaneData.ParseURLDB", Propagate, {address}, [&] {
        auto bad = [&address] {
            const QString text = QStringLiteral("Erreur dans la définition des adresses des bases de données !");
            // The program ends: never as a success, and a run with no display says why.
            if (KorvaneFunctions::LastErrorNumber == 0) KorvaneFunctions::LastErrorNumber = GenericDbError;
            if (KorvaneFunctions::SomeoneToAnswer())
                KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
            else
                KorvaneFunctions::LogEndReason(text + QStringLiteral(" (« ") + address + QStringLiteral(" »)"));
            KorvaneData::EndProgram();
            return false;
        };
        const int p = address.indexOf(QStringLiteral("://"));
        if (p < 0) return bad();
        DBType = address.left(p).toLower();
        DBPort.clear();
        const QString rest = address.mid(p + 3);
        if (KorvaneData::isFileType(DBType)) {
            DBServer = rest;
            return true;
        }
        const int s = rest.indexOf(QLatin1Char('/'));
        if (s < 0) return bad();
        DBServer = rest.left(s);
        const int colon = DBServer.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            DBPort = DBServer.mid(colon + 1);
            DBServer = DBServer.left(colon);
        }
        DBDatabase = rest.mid(s + 1);
        return true;
    });
}

namespace {

// A server connection with no user: asked for when someone is there, else the
// run ends. Never a default account (the drivers take root, or the system's
// user name, for an empty one).
bool askForUser() {
    const QString target = DBName.isEmpty() ? DBServer : DBName;
    if (KorvaneFunctions::SomeoneToAnswer()) {
        // The password is asked with the user: a connection given neither would be refused every time.
        if (KorvaneFunctions::ConnectionWindows* windows = KorvaneFunctions::services::connectionWindows.get()) {
            QString user, password = DBPassword;
            if (windows->AskLogin(target, user, password) && !user.trimmed().isEmpty()) {
                DBUser = user.trimmed();
                DBPassword = password;
                return true;
            }
        } else if (const std::optional<QString> given = KorvaneFunctions::InputBox(
                       QStringLiteral("Nom d'utilisateur pour la connexion à « %1 » :").arg(target), KorvaneFunctions::AppTitle, QString());
                   given && !given->trimmed().isEmpty()) {
            DBUser = given->trimmed();
            return true;
        }
    }
    if (KorvaneFunctions::LastErrorNumber == 0) KorvaneFunctions::LastErrorNumber = GenericDbError;
    KorvaneFunctions::EndReason(QStringLiteral("Aucun utilisateur n'est donné pour la connexion à « %1 » : le programme ne se connecte pas "
                                               "sans utilisateur (User dans database.dat, ou /user)")
                                    .arg(target),
                                KorvaneFunctions::AppTitle);
    return false;
}

}  // namespace

bool InitConnect() {
    return Trap("KorvaneData.InitConnect", Propagate, {}, [&] {
        if (const QString refused = KorvaneFunctions::SettingsFileRefusal(KorvaneData::kDatabaseFile); !refused.isEmpty())
            return KorvaneData::endUnreadSettings(refused);
        const int count = KorvaneData::settingNumber(GetINIValue(KorvaneData::kDatabaseFile, QStringLiteral("Databases"), QStringLiteral("Count"), QString()));
        const int set = KorvaneData::settingNumber(GetINIValue(KorvaneData::kDatabaseFile, QStringLiteral("Databases"), QStringLiteral("Set"), QString()));
        int n = set;
        const QString fromCommandLine = CmdParams.value(QStringLiteral("database"));
        if (set == 0 && KorvaneFunctions::IsNumeric(fromCommandLine)) n = KorvaneFunctions::CInt(fromCommandLine);

        if (n > 0) {
            if (!KorvaneData::takeConnection(n, true)) return false;
        } else if (KorvaneFunctions::ConnectionWindows* windows = KorvaneFunctions::services::connectionWindows.get()) {
            // The chooser would close unanswered: the run ends and says why.
            if (!KorvaneFunctions::SomeoneToAnswer()) {
                KorvaneFunctions::LogEndReason(
                    count < 1 ? QStringLiteral("Aucune base de données n'est définie dans le fichier database.dat : aucune connexion possible")
                              : QStringLiteral("Aucune connexion n'est choisie (database.dat, [Databases] Set, ou /database) et personne ne peut la choisir"));
                return false;
            }
            if (!windows->ShowConnectionChooser()) return false;
        } else {
            // No chooser window linked in: the default connection, as if chosen.
            int def = KorvaneData::settingNumber(GetINIValue(KorvaneData::kDatabaseFile, QStringLiteral("Databases"), QStringLiteral("Default"), QString()));
            if (def < 1 || def > count) def = 1;
            if (!KorvaneData::takeConnection(def, true)) return false;
        }
        const Dialect* kind = DialectForType(DBType);
        if (kind && !kind->isLocalFile() && DBUser.trimmed().isEmpty() && !askForUser()) return false;
        KorvaneFunctions::RegisterSecret(DBPassword);
        if (KorvaneData::isFileType(DBType)) DBServer = KorvaneData::resolveFilePath(DBServer);
        DBConnectionString = KorvaneData::connectionDescription();
        return true;
    });
}

void Connect() {
    // The password is never an argument of a trap: the log and the report would carry it.
    Trap("KorvaneData.Connect", Propagate, {DBConnectionString, DBType, DBServer, DBDatabase, DBUser, DBOption}, [&] {
        KorvaneFunctions::RegisterSecret(DBPassword);
        for (;;) {
            // The postal-code database's settings.
            CPConnectionString = GetINIValue(KorvaneData::kDatabaseFile, QStringLiteral("PostCode"), QStringLiteral("DSN"), QString());
            CPConnectionString.replace(QStringLiteral("%1\\"), CommonPath);
            CPTable = GetINIValue(KorvaneData::kDatabaseFile, QStringLiteral("PostCode"), QStringLiteral("Country"), QString());
            try {
                KorvaneData::openShared();
                break;
            } catch (const KorvaneData::OpenFailure& f) {
                if (!KorvaneData::askAfterFailure(f)) return;
            }
        }
        KorvaneFunctions::AppConnected();
    });
}

void Disconnect() {
    ResumeNext("KorvaneData.Disconnect", [] { KorvaneData::releaseConnection(); });
}

}  // namespace KorvaneData

namespace KorvaneData {

const Dialect& CurrentDialect() {
    if (g_dialect) return *g_dialect;
    if (const Dialect* d = DialectForType(KorvaneData::DBType)) return *d;
    return DialectFor(DbKind::MySQL);
}

}  // namespace KorvaneData
