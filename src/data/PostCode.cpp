/*
 * Looks up a town's postal codes in a database apart from the main one. GetCP checks the settings,
 * normalises the town and runs its query through OpenReqCP; the CPRecordSet made there opens a
 * connection of its own from CPConnectionString and drops it when destroyed. Opening never raises
 * by itself: a failure leaves the record set closed, and the first next() or value() on it raises
 * instead.
 */
#include "data/PostCode.h"

#include "data/Dialect.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Secrets.h"
#include "base/TextUtils.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUrl>

namespace KorvaneData {

namespace {

// The prefix goes together with its separator, so CommonPath has to end with one: "%1\cp.db"
// becomes CommonPath followed directly by "cp.db".
QString expandCommon(QString path) {
    for (const QString& prefix : {QStringLiteral("%1\\"), QStringLiteral("%1/")})
        if (path.startsWith(prefix)) path = KorvaneFunctions::CommonPath + path.mid(prefix.size());
    return path;
}

// Opens the postal-code database on a new named connection; false when it cannot.
bool openConnection(const QString& name, const QString& address) {
    const qsizetype sep = address.indexOf(QStringLiteral("://"));
    // A bare path is the embedded engine's file.
    const KorvaneData::Dialect& fileEngine = KorvaneData::DialectFor(KorvaneData::DbKind::SQLite);
    const QString kind = sep < 0 ? fileEngine.typeName() : address.left(sep).toLower();
    const QString rest = sep < 0 ? address : address.mid(sep + 3);
    // Only the engines' own words: the former Access files never held the postal codes.
    const KorvaneData::Dialect* d = KorvaneData::DialectForType(kind);
    if (!d || d->typeName() != kind) return false;
    KorvaneData::ConnectionTarget target;
    if (d->isLocalFile()) {
        target.server = expandCommon(rest).replace(QLatin1Char('\\'), QLatin1Char('/'));
    } else {
        // The engine's word is swapped for a neutral scheme so that QUrl can split the rest:
        // "host:3307/codes" gives host "host", port 3307 and path "/codes", whose leading slash is
        // cut below.
        const QUrl url(QStringLiteral("db://") + rest);
        if (!url.isValid() || url.host().isEmpty()) return false;
        target.server = url.host();
        // QUrl gives -1 when the text names no port; target.port then stays as it was made.
        if (url.port() > 0) target.port = QString::number(url.port());
        target.database = url.path().mid(1);
        target.user = url.userName();
        if (!url.password().isEmpty()) KorvaneFunctions::RegisterSecret(url.password());
        target.password = url.password();
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(d->driver(), name);
    d->setTarget(db, target);
    db.setConnectOptions(d->lookupConnectOptions());
    return db.open();
}

// Numbers the connections, so that two record sets alive together have different names. Qt's
// addDatabase replaces a connection that already has the name it is given.
int connectionCounter = 0;

// The data-access layer's number for an operation on a closed record set.
constexpr qint32 kClosedRecordSet = 3704;

}  // namespace

// Each step that fails returns with m_open still false. The object is complete even then, so its
// destructor runs and removes whatever connection was added.
CPRecordSet::CPRecordSet(const QString& sql, const QVariantList& params)
    : m_connection(QStringLiteral("qv_postcode_%1").arg(++connectionCounter)) {
    if (!openConnection(m_connection, CPConnectionString)) return;
    // The false keeps Qt from trying to open the connection again while fetching it by name.
    m_query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
    m_query->setForwardOnly(true);
    if (!m_query->prepare(sql)) return;
    for (const QVariant& p : params) m_query->addBindValue(p);
    m_open = m_query->exec();
}

CPRecordSet::~CPRecordSet() {
    // The query has to go before its connection: Qt warns, and leaves queries unusable, when a
    // connection is removed while something still uses it. The handle used for close() is a
    // temporary for the same reason.
    m_query.reset();
    // An address refused before addDatabase leaves no connection to remove.
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool CPRecordSet::next() {
    if (!m_open) KorvaneFunctions::Raise(kClosedRecordSet, QStringLiteral("Opération non autorisée si l'objet est fermé."));
    return m_query->next();
}

QVariant CPRecordSet::value(const QString& field) const {
    if (!m_open) KorvaneFunctions::Raise(kClosedRecordSet, QStringLiteral("Opération non autorisée si l'objet est fermé."));
    return m_query->value(field);
}

std::unique_ptr<CPRecordSet> OpenReqCP(const QString& sql, const QVariantList& params) {
    return std::make_unique<CPRecordSet>(sql, params);
}

QString NormaliseTown(const QString& town) {
    // The added blanks let "saint" match as a whole word at either end too: "Saint Malo" becomes "
    // saint malo ", then " st malo ", then "st malo" once trimmed. "Toussaint" is left alone, and
    // so is "Saint-Malo", where a hyphen follows.
    QString s = QLatin1Char(' ') + town.toLower() + QLatin1Char(' ');
    s.replace(QStringLiteral(" saint "), QStringLiteral(" st "));
    // Blanks only, as the original's Trim.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
    return KorvaneFunctions::UCleanNoSpace(s.mid(b, e - b), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ' "));
}

QVariant GetCP(QString& town) {
    return KorvaneFunctions::Trap("KorvaneData.GetCP", KorvaneFunctions::Propagate, {town}, [&]() -> QVariant {
        // A setting made of blanks counts as missing. This comes before the town is touched, so
        // with the look-up off the caller keeps the text as typed.
        if (CPTable.trimmed().isEmpty() || CPConnectionString.trimmed().isEmpty()) LoadPostalCode = false;
        if (!LoadPostalCode) return QStringLiteral("");
        // Written back to the caller's variable before the query, so the town stays normalised
        // even when no code is found or the query fails.
        town = NormaliseTown(town);
        // The table name comes from the settings file: only a plain name may reach the SQL text.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // A table name can't be bound as a parameter, hence this check before it is joined to the
        // text: "codes_2" passes, "a.b" or "cp;x" raises.
        if (!plainName.match(CPTable).hasMatch())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Nom de table de codes postaux invalide : ") + CPTable);
        auto rs = OpenReqCP(QStringLiteral("SELECT * FROM ") + CPTable + QStringLiteral(" WHERE Ville = ? ORDER BY CodePostal;"),
                            {town});
        QStringList codes;
        while (rs->next()) codes << rs->value(QStringLiteral("CodePostal")).toString();
        if (codes.isEmpty()) return QVariant();
        return codes;
    });
}

}  // namespace KorvaneData
