#include "data/DbUsers.h"

#include "data/Connection.h"
#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "base/KvError.h"
#include "base/Secrets.h"
#include "base/TextUtils.h"

#include <QRegularExpression>

namespace KorvaneData::DbUsers {

namespace {

const QString kAll = QStringLiteral("[tous]");
const QString kLocal = QStringLiteral("[local]");

// The server's longest account name and host (MariaDB 10: 80 and 255).
constexpr int kMaxUser = 80;
constexpr int kMaxHost = 255;

// Server errors that mean "not allowed": access denied to a database, to an
// account, to a table or column, or a missing privilege.
bool isRefusal(const KorvaneFunctions::KvError& e) {
    static const QList<qint32> numbers{1044, 1045, 1142, 1143, 1227};
    return numbers.contains(e.number()) || e.description().contains(QLatin1String("Access denied"), Qt::CaseInsensitive);
}

bool hasControl(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

// String literals for this connection: with NO_BACKSLASH_ESCAPES in the
// session's sql_mode a backslash is an ordinary character and only quotes are
// doubled; otherwise both are.
class Quoter {
public:
    Quoter() {
        QSqlQuery q = KorvaneData::ExecOn(DBConnection(), QStringLiteral("SELECT @@SESSION.sql_mode"));
        if (q.next()) m_plainBackslash = q.value(0).toString().contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    }
    QString literal(const QString& text) const {
        if (!m_plainBackslash) return KorvaneData::CurrentDialect().quoteText(text);
        return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    QString account(const QString& user, const QString& host) const {
        return literal(user) + QLatin1Char('@') + literal(host);
    }

private:
    bool m_plainBackslash = false;
};

QString siteDatabase() {
    if (DBDatabase.isEmpty()) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Aucune base de données n'est ouverte"));
    return QLatin1Char('`') + QString(DBDatabase).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

// Runs an account statement directly on the connection; the server's text of a
// failure never carries the password, as typed or as the statement wrote it
// (escaped: the server quotes a piece of the statement).
void run(const QString& sql, const QStringList& secretForms = {}) {
    try {
        Execute(sql);
    } catch (const KorvaneFunctions::KvError& e) {
        QString text = KorvaneFunctions::MaskSecrets(e.description());
        for (const QString& form : secretForms)
            if (!form.isEmpty()) text.replace(form, QStringLiteral("********"));
        throw KorvaneFunctions::KvError(e.number(), text);
    }
}

// The server's "operation failed" for CREATE USER: the account exists.
constexpr qint32 kCannotUser = 1396;

enum class Leftover { No, Same, OtherPassword };

// What a creation cut short leaves (a crash between its statements, which the
// server keeps each at once): the account with its password and no right but
// USAGE, with the grant option once an administrator's first grant went
// through. Same when the account is such a leftover of this creation
// (administrator or not) with the typed password; OtherPassword when its
// password differs or cannot be compared (another plugin); No for any other
// account: a right, a limit, a role, or the grant option for a plain user.
Leftover leftoverOf(const QString& who, const QString& literal, bool admin) {
    QStringList grants;
    try {
        QSqlQuery q = KorvaneData::ExecOn(DBConnection(), QStringLiteral("SHOW GRANTS FOR ") + who + QLatin1Char(';'));
        while (q.next()) grants << q.value(0).toString();
    } catch (const KorvaneFunctions::KvError&) {
        return Leftover::No;
    }
    static const QString quoted = QStringLiteral("(?:`(?:[^`]|``)*`|'(?:[^'\\\\]|\\\\.|'')*')");
    static const QRegularExpression usage(QStringLiteral("^GRANT USAGE ON \\*\\.\\* TO %1@%1"
                                                         "(?: IDENTIFIED BY PASSWORD '([^']*)')?( WITH GRANT OPTION)?$")
                                              .arg(quoted));
    const QRegularExpressionMatch m = grants.size() == 1 ? usage.match(grants[0]) : QRegularExpressionMatch();
    if (!m.hasMatch() || (m.hasCaptured(2) && !admin)) return Leftover::No;
    QString typed;
    try {
        QSqlQuery q = KorvaneData::ExecOn(DBConnection(), QStringLiteral("SELECT PASSWORD(") + literal + QStringLiteral(");"));
        if (q.next()) typed = q.value(0).toString();
    } catch (const KorvaneFunctions::KvError&) {
        // The server's text may quote the statement, password included.
    }
    const QString stored = m.captured(1);
    return !stored.isEmpty() && stored.compare(typed, Qt::CaseInsensitive) == 0 ? Leftover::Same : Leftover::OtherPassword;
}

}  // namespace

QString HostShown(const QString& host) {
    if (host == QLatin1String("%")) return kAll;
    if (host == QLatin1String("localhost")) return kLocal;
    return host;
}

QString HostOf(const QString& shown) {
    if (shown == kAll) return QStringLiteral("%");
    if (shown == kLocal) return QStringLiteral("localhost");
    return shown;
}

bool CanList() {
    try {
        KorvaneData::ExecOn(DBConnection(), QStringLiteral("SELECT User, Host, Grant_priv FROM mysql.user LIMIT 0"));
        return true;
    } catch (const KorvaneFunctions::KvError& e) {
        if (isRefusal(e)) return false;
        throw;
    }
}

QList<Account> List() {
    QList<Account> list;
    RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM mysql.user ORDER BY User;"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString user = rs.Field(QStringLiteral("User")).toString();
        if (user.isEmpty()) continue;
        list.append({user, rs.Field(QStringLiteral("Host")).toString(),
                     rs.Field(QStringLiteral("Grant_priv")).toString() == QLatin1String("Y")});
    }
    CloseRs(rs);
    return list;
}

void CheckAccountName(const QString& user) {
    if (user.isEmpty()) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Le nom d'utilisateur est vide."));
    if (user.size() > kMaxUser || hasControl(user))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Le nom d'utilisateur « %1 » n'est pas valide.").arg(user));
}

void CheckHost(const QString& host) {
    // Names, IPv4/IPv6 addresses, netmasks and the wildcards "%" and "_".
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._%:/-]+$"));
    if (host.isEmpty() || host.size() > kMaxHost || !allowed.match(host).hasMatch())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Le serveur « %1 » n'est pas valide.").arg(host));
}

void Create(const QString& user, const QString& host, const QString& password, bool admin) {
    CheckAccountName(user);
    CheckHost(host);
    if (password.isEmpty()) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Le mot de passe est obligatoire."));
    KorvaneFunctions::RegisterSecret(password);
    const Quoter quote;
    const QString who = quote.account(user, host);
    const QString database = siteDatabase();
    const QString literal = quote.literal(password);
    const QString shown = QStringLiteral("L'utilisateur « %1 » (serveur %2)").arg(user, HostShown(host));
    bool created = true;
    try {
        run(QStringLiteral("CREATE USER ") + who + QStringLiteral(" IDENTIFIED BY ") + literal + QLatin1Char(';'),
            {literal.mid(1, literal.size() - 2), password});
    } catch (const KorvaneFunctions::KvError& e) {
        if (e.number() != kCannotUser) throw;
        switch (leftoverOf(who, literal, admin)) {
            case Leftover::Same: created = false; break;
            case Leftover::OtherPassword:
                KorvaneFunctions::Raise(e.number(), shown + QStringLiteral(" existe déjà, sans droits, avec un autre mot de passe que celui "
                                                                          "saisi : il n'a pas été modifié. Supprimez-le pour le créer à nouveau."));
            case Leftover::No: KorvaneFunctions::Raise(e.number(), shown + QStringLiteral(" existe déjà : il n'a pas été modifié."));
        }
    }
    try {
        if (admin) run(QStringLiteral("GRANT USAGE ON *.* TO ") + who + QStringLiteral(" WITH GRANT OPTION;"));
        KorvaneFunctions::Pause(500, true);
        run(QStringLiteral("GRANT ALL PRIVILEGES ON ") + database + QStringLiteral(".* TO ") + who + QLatin1Char(';'));
    } catch (const KorvaneFunctions::KvError& e) {
        QString text = QStringLiteral("Les droits de l'utilisateur « %1 » n'ont pas pu lui être donnés : %2").arg(user, e.description());
        if (!created) KorvaneFunctions::Raise(e.number(), text);
        // An account without its rights would only confuse whoever comes next.
        try {
            run(QStringLiteral("DROP USER ") + who + QLatin1Char(';'));
            text += QStringLiteral("\nIl n'a pas été créé.");
        } catch (const KorvaneFunctions::KvError& dropped) {
            text += QStringLiteral("\nIl a été créé sans droits et n'a pas pu être supprimé : %1").arg(dropped.description());
        }
        KorvaneFunctions::Raise(e.number(), text);
    }
}

int Drop(const Account& a) {
    const QString who = Quoter().account(a.user, a.host);
    const QString database = siteDatabase();
    QStringList statements{QStringLiteral("REVOKE ALL PRIVILEGES ON *.* FROM ") + who + QLatin1Char(';'),
                           QStringLiteral("REVOKE ALL PRIVILEGES ON ") + database + QStringLiteral(".* FROM ") + who + QLatin1Char(';')};
    if (a.admin)
        statements << QStringLiteral("REVOKE GRANT OPTION ON ") + database + QStringLiteral(".* FROM ") + who + QLatin1Char(';')
                   << QStringLiteral("REVOKE GRANT OPTION ON *.* FROM ") + who + QLatin1Char(';');
    statements << QStringLiteral("DROP USER ") + who + QLatin1Char(';');
    int failures = 0;
    for (const QString& sql : statements) {
        try {
            run(sql);
        } catch (const KorvaneFunctions::KvError&) {
            ++failures;
        }
    }
    return failures;
}

}  // namespace KorvaneData::DbUsers
