/*
 * Turns schema descriptions and database requests into PostgreSQL text, and reads libpq's state to
 * tell why a connection failed or was lost. Postgres() hands out one shared instance, whose SQL
 * methods return statements and leave running them to the caller. The preamble has to run before
 * tables are created, since column collations and counter triggers refer to the collation and
 * functions it makes. Types, collations and trigger names are written by some methods and looked
 * up in the catalogue by others, so the two sides have to change together.
 */
#include "data/DialectShared.h"
#include "base/Platform.h"

#include <QSqlDriver>

#include <libpq-fe.h>

namespace KorvaneData::dialects {

using schema::Column;
using schema::ColType;
using schema::Table;

namespace {

// PostgreSQL: "=" through an ICU nondeterministic collation; LIKE, which
// PostgreSQL refuses on such columns, through kv_fold (see likeCi).

class PgDialect : public Dialect {
public:
    DbKind kind() const override { return DbKind::PostgreSQL; }
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driver() const override { return QStringLiteral("QPSQL"); }
    QString typeName() const override { return QStringLiteral("psql"); }

    // kv_lastid comes from the preamble and wraps lastval(), which belongs to the session: it has
    // to be asked on the connection that made the insert, before another sequence is used there.
    QString lastInsertIdSql() const override { return QStringLiteral("SELECT kv_lastid() AS lastid;"); }
    // Reads the counter without using up a number. A sequence not yet used has no last value, so
    // COALESCE makes it 0 and the answer 1; after 41 the answer is 42. A column without a sequence
    // gives NULL. Another session may take the number in between, so it is a forecast and not a
    // reservation.
    SqlStatement nextAutoIncrementSql(const QString& table, const QString& field) const override {
        return {QStringLiteral("SELECT CASE WHEN s IS NULL THEN NULL ELSE "
                               "COALESCE(pg_sequence_last_value(CAST(s AS regclass)), 0) + 1 END AS nextid "
                               "FROM (SELECT pg_get_serial_sequence(?, ?) AS s) q"),
                {table, field}};
    }
    QList<SqlStatement> setAutoIncrementSql(const QString& table, const QString& field, qint64 next) const override {
        // setval with true marks the value as used, so next 50 stores 49 and the following insert
        // gets 50. For 1 that would store 0, below a default sequence's minimum, hence the other
        // form: 1 with false, meaning not yet given out.
        if (next > 1)
            return {{QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, true)"), {table, field, next - 1}}};
        return {{QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), 1, false)"), {table, field}}};
    }
    QStringList optimiseTablesSql(const QStringList& tables) const override {
        // PostgreSQL refuses VACUUM inside a transaction block, so this has to run outside one.
        return {QStringLiteral("VACUUM ANALYZE ") + tableList(tables)};
    }
    // PostgreSQL's DELETE has no LIMIT. The subquery picks rows by ctid, their physical address,
    // which works for a table without a key. With no ORDER BY, which of the matching rows go is
    // left to the engine.
    QString deleteLimit(const QString& table, const QString& where, int limit) const override {
        return QStringLiteral("DELETE FROM %1 WHERE ctid IN (SELECT ctid FROM %1 WHERE %2 LIMIT %3)")
            .arg(table, where)
            .arg(limit);
    }
    QString insertDefaultValues(const QString& table) const override {
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    }
    // Both sides are folded, so 'Café' matches 'CAF%' as 'cafe' LIKE 'caf%'. The explicit COLLATE
    // "C" is needed because the result of kv_fold inherits the column's kvci, on which LIKE would
    // fail. Both arguments are SQL expressions, put in as they stand.
    QString likeCi(const QString& expr, const QString& pattern) const override {
        return QStringLiteral("kv_fold(%1) COLLATE \"C\" LIKE kv_fold(%2)").arg(expr, pattern);
    }
    // An explicit collation wins over the column's own: 'Été' = 'ete' holds under kvci but not
    // under "C", which compares the bytes.
    QString exactText(const QString& expr) const override { return expr + QStringLiteral(" COLLATE \"C\""); }

    // Each statement can be run again without harm, through IF NOT EXISTS or OR REPLACE. In
    // kv_fold the two lists of translate pair up by position and must keep the same length, as a
    // letter without a partner is deleted; lower() goes first because the list holds small letters
    // only. In kv_sync_serial, a largest key of 7 with the counter at 3 moves it to 7, so the next
    // number is 8; a counter already further on stays.
    QStringList preamble() const override {
        return {
            QStringLiteral("CREATE COLLATION IF NOT EXISTS kvci (provider = icu, locale = 'und-u-ks-level1', "
                           "deterministic = false)"),
            // Lower case, accents off: the folding LIKE needs (see likeCi).
            QStringLiteral("CREATE OR REPLACE FUNCTION kv_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ "
                           "SELECT translate(lower(t COLLATE \"und-x-icu\"), "
                           "'àáâãäåāçćčèéêëēėęìíîïīñńòóôõöøōùúûüūýÿž', "
                           "'aaaaaaaccceeeeeeeiiiiinnooooooouuuuuyyz') $$"),
            // MySQL's LAST_INSERT_ID() gives 0 before any insert; lastval() fails.
            QStringLiteral("CREATE OR REPLACE FUNCTION kv_lastid() RETURNS bigint LANGUAGE plpgsql VOLATILE AS $$ "
                           "BEGIN RETURN lastval(); "
                           "EXCEPTION WHEN object_not_in_prerequisite_state THEN RETURN 0; END $$"),
            // A key inserted explicitly moves the counter past it, as on MySQL.
            QStringLiteral("CREATE OR REPLACE FUNCTION kv_sync_serial() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "DECLARE seq text := pg_get_serial_sequence(quote_ident(TG_TABLE_SCHEMA) || '.' || "
                           "quote_ident(TG_TABLE_NAME), TG_ARGV[0]); top bigint; cur bigint; called boolean; "
                           "BEGIN "
                           "EXECUTE format('SELECT max(%I) FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA, TG_TABLE_NAME) INTO top; "
                           "EXECUTE format('SELECT last_value, is_called FROM %s', seq) INTO cur, called; "
                           "IF top IS NOT NULL AND (top > cur OR (top = cur AND NOT called)) THEN "
                           "PERFORM setval(seq, top, true); END IF; "
                           "RETURN NULL; END $$"),
            // NULL given for an auto key takes the next number, as on MySQL
            // ("INSERT INTO liste_element VALUES (NULL, ...)").
            QStringLiteral("CREATE OR REPLACE FUNCTION kv_null_key() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "BEGIN "
                           "IF to_jsonb(NEW) ->> TG_ARGV[0] IS NULL THEN "
                           "NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], "
                           "nextval(pg_get_serial_sequence(quote_ident(TG_TABLE_SCHEMA) || '.' || "
                           "quote_ident(TG_TABLE_NAME), TG_ARGV[0])))); "
                           "END IF; "
                           "RETURN NEW; END $$"),
        };
    }
    // The table comes first because the indexes and triggers name it. The triggers also need
    // kv_null_key and kv_sync_serial to exist already, and are added only for a table with an auto
    // column.
    QStringList createTable(const Table& t) const override {
        QStringList defs;
        for (const Column& c : t.columns) defs << columnDefinition(c);
        if (!t.keyColumns().isEmpty()) defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.keyColumns().join(QStringLiteral(", ")));
        for (const schema::ForeignKey& fk : t.foreignKeys) defs << foreignKeyClause(t, fk);
        QStringList out;
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, defs.join(QStringLiteral(",\n  ")));
        out << createIndexes(t, [](const Column& c) { return c.name; });
        if (const Column* a = t.autoColumn()) out << counterTriggers(t.name, a->name);
        return out;
    }
    // A kept type stands as given and gets no collation here, while the null, default and length
    // parts are added in both cases. lengthCheck brings its own leading space and is empty for a
    // length of 0.
    QString columnDefinition(const Column& c, const QString& keptType = QString()) const override {
        QString def = c.name + QLatin1Char(' ') + (keptType.isEmpty() ? typeOf(c) : keptType);
        if (c.autoIncrement) def += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
        if (c.isText() && keptType.isEmpty()) def += QLatin1Char(' ') + collationOf(c);
        def += QLatin1Char(' ') + nullAndDefault(c, *this);
        def += lengthCheck(c, QStringLiteral("char_length"), checkedLength(c));
        return def;
    }
    // varchar(n) refuses on its own; text takes what MariaDB's text does.
    int checkedLength(const Column& c) const override {
        // The 0 means no CHECK. A text column with a length of 65535 gets char_length(...) <=
        // 65535; one of 16777215 or more gets none.
        return c.type == ColType::Char || c.type == ColType::VarChar ? 0 : lengthBelow(c, 16777215);
    }
    QString checkCatalogueSql() const override {
        // pg_get_constraintdef gives the text the server rebuilds from the parsed constraint, with
        // its own parentheses and casts, so it can differ from the wording that was sent.
        return QStringLiteral("SELECT t.relname::text, pg_get_constraintdef(c.oid) FROM pg_constraint c "
                              "JOIN pg_class t ON t.oid = c.conrelid "
                              "WHERE c.contype = 'c' AND t.relnamespace = current_schema()::regnamespace");
    }
    // Named as the engine names a column's CHECK in a CREATE TABLE.
    QStringList addLengthChecksSql(const QString& table, const QList<Column>& columns, const QString&, const QStringList&) const override {
        // The columns have to be at least one, each with a checkedLength above 0: otherwise the
        // ALTER TABLE has no action, or a constraint has a name and no CHECK. All go in one
        // statement, so a row that breaks one check leaves the table with none of them.
        QStringList parts;
        for (const Column& c : columns)
            parts << QStringLiteral("ADD CONSTRAINT %1_%2_check").arg(CheckIdentifier(table), CheckIdentifier(c.name)) +
                         lengthCheck(c, QStringLiteral("char_length"), checkedLength(c));
        return {QStringLiteral("ALTER TABLE %1 %2").arg(CheckIdentifier(table), parts.join(QStringLiteral(", ")))};
    }
    // A column counts with its sequence (an identity, or a serial's) and the
    // two triggers that make NULL and explicit keys behave as on MariaDB.
    QString columnCatalogueSql() const override {
        // The last value is true only when the column has a sequence and the table has both
        // triggers. With one trigger missing the count is 1 and the column reads as having no
        // working counter. The suffixes _kv_null and _kv_sync must match those in counterTriggers.
        // The collation is a LEFT JOIN so that columns without one, such as integers, still
        // appear.
        return QStringLiteral("SELECT c.relname::text, a.attname::text, format_type(a.atttypid, a.atttypmod), "
                              "CASE WHEN a.attnotnull THEN 'NO' ELSE 'YES' END, pg_get_expr(d.adbin, d.adrelid), co.collname::text, "
                              "EXISTS (SELECT 1 FROM pg_index x WHERE x.indrelid = c.oid AND x.indisprimary "
                              "AND a.attnum = ANY (x.indkey::int2[])), "
                              "(a.attidentity <> '' OR pg_get_serial_sequence(c.oid::regclass::text, a.attname::text) IS NOT NULL) "
                              "AND (SELECT COUNT(*) FROM pg_trigger g WHERE g.tgrelid = c.oid AND NOT g.tgisinternal "
                              "AND g.tgname IN (c.relname || '_kv_null', c.relname || '_kv_sync')) = 2 "
                              "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                              "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
                              "LEFT JOIN pg_collation co ON co.oid = a.attcollation AND a.attcollation <> 0 "
                              "WHERE c.relkind IN ('r', 'p') AND c.relnamespace = current_schema()::regnamespace ORDER BY 1, a.attnum");
    }
    QStringList addPrimaryKeySql(const Table& t, const QString& definition, const QStringList& indexes) const override {
        // The counter statements come after those of the key and are an empty list for a table
        // without an auto column.
        return Dialect::addPrimaryKeySql(t, definition, indexes) + addCounterSql(t, definition, indexes);
    }
    // An identity where the column has no sequence, moved past the largest
    // key (never back: a number given once is not given again), and the
    // triggers made again.
    QStringList addCounterSql(const Table& t, const QString&, const QStringList&) const override {
        const Column* a = t.autoColumn();
        if (!a) return {};
        // DO takes no bound parameters, so the names are written into the text, both bare and
        // inside quotes; that is why they go through CheckIdentifier first.
        const QString table = CheckIdentifier(t.name), column = CheckIdentifier(a->name);
        // The old default is dropped and NOT NULL set before the identity is added, as PostgreSQL
        // refuses an identity on a column that has a default or allows NULL. With a largest key of
        // 57, a new sequence moves to 57 and gives 58 next; one already at 90 stays, and an empty
        // table moves nothing. The triggers are dropped first because CREATE TRIGGER fails on a
        // name in use. Qt's arg() fills only numbered markers, so the %s of format() survives.
        return QStringList{
                   QStringLiteral("DO $kv$ DECLARE kv_seq text; kv_top bigint; kv_cur bigint; kv_called boolean; BEGIN "
                                  "kv_seq := pg_get_serial_sequence('%1', '%2'); "
                                  "IF kv_seq IS NULL THEN "
                                  "ALTER TABLE %1 ALTER COLUMN %2 DROP DEFAULT, ALTER COLUMN %2 SET NOT NULL; "
                                  "ALTER TABLE %1 ALTER COLUMN %2 ADD GENERATED BY DEFAULT AS IDENTITY; "
                                  "kv_seq := pg_get_serial_sequence('%1', '%2'); "
                                  "END IF; "
                                  "SELECT max(%2) INTO kv_top FROM %1; "
                                  "EXECUTE format('SELECT last_value, is_called FROM %s', kv_seq) INTO kv_cur, kv_called; "
                                  "IF kv_top IS NOT NULL AND (kv_top > kv_cur OR (kv_top = kv_cur AND NOT kv_called)) THEN "
                                  "PERFORM setval(kv_seq, kv_top, true); END IF; "
                                  "END $kv$")
                       .arg(table, column),
                   QStringLiteral("DROP TRIGGER IF EXISTS %1_kv_null ON %1").arg(table),
                   QStringLiteral("DROP TRIGGER IF EXISTS %1_kv_sync ON %1").arg(table)} +
               counterTriggers(table, column);
    }
    QString catalogueType(const Column& c) const override {
        QString type = typeOf(c);
        // format_type in columnCatalogueSql spells the type out: "varchar" is 7 characters, so
        // varchar(80) keeps "(80)" and becomes "character varying(80)". The other names of typeOf
        // already read the same in the catalogue.
        return type.startsWith(QLatin1String("varchar(")) ? QStringLiteral("character varying") + type.mid(7) : type;
    }
    // The bare names as pg_collation stores them, to be kept in step with collationOf. A column
    // that is not text gives an empty string, as it has no collation.
    QString catalogueCollation(const Column& c) const override {
        if (!c.isText()) return QString();
        return c.caseInsensitive ? QStringLiteral("kvci") : QStringLiteral("C");
    }
    // One statement; the default dropped first, for a type it would not fit.
    QStringList alterColumnsSql(const QString& table, const QList<std::pair<Column, QString>>& columns, const QString&,
                                const QStringList&) const override {
        QStringList parts;
        for (const auto& [c, keptType] : columns) {
            const QString alter = QStringLiteral("ALTER COLUMN ") + c.name + QLatin1Char(' ');
            // PostgreSQL refuses DROP DEFAULT and SET DEFAULT on an identity column, and a
            // serial's default is its counter, so auto columns are left out here and below.
            if (!c.autoIncrement) parts << alter + QStringLiteral("DROP DEFAULT");
            // A kept type skips the conversion and with it any change of collation. The USING cast
            // is explicit: it allows conversions such as text to integer, but varchar(10) cuts a
            // 12-character value to 10 without an error, so the lengths have to be known to fit
            // beforehand.
            if (keptType.isEmpty())
                parts << alter + QStringLiteral("TYPE %1%2 USING %3::%1")
                                     .arg(typeOf(c), c.isText() ? QLatin1Char(' ') + collationOf(c) : QString(), c.name);
            parts << alter + (c.nullable ? QStringLiteral("DROP NOT NULL") : QStringLiteral("SET NOT NULL"));
            const QString def = nullAndDefault(c, *this);
            // Only the tail is taken, as nullability has its own action above: "NOT NULL DEFAULT
            // 0" becomes SET DEFAULT 0. Without a DEFAULT part the column stays with none.
            if (!c.autoIncrement && def.contains(QLatin1String("DEFAULT ")))
                parts << alter + QStringLiteral("SET ") + def.mid(def.indexOf(QLatin1String("DEFAULT ")));
        }
        return {QStringLiteral("ALTER TABLE %1 %2").arg(CheckIdentifier(table), parts.join(QStringLiteral(", ")))};
    }
    // Counts characters, not bytes, as the CHECKs do: 'été' is 3. The cast lets it take a column
    // that is not text.
    QString textLengthSql(const QString& column) const override { return QStringLiteral("char_length(%1::text)").arg(column); }
    // Advisory locks belong to the database: one number serves every site.
    QString schemaLockSql() const override { return QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_lock(731900290)) l"); }
    // Has to come straight after BEGIN, since PostgreSQL refuses to change the level once a query
    // has run. The transaction's queries then all read the same snapshot.
    QString snapshotAfterBeginSql() const override { return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"); }
    // The number must be the one schemaLockSql takes. The lock belongs to the session, so a commit
    // or rollback does not free it: the unlock has to run on the same connection, once for each
    // time it was taken.
    QString schemaUnlockSql() const override { return QStringLiteral("SELECT pg_advisory_unlock(731900290)"); }
    QString tableListSql() const override {
        return QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()");
    }
    QString indexCatalogueSql() const override {
        // pg_catalog rather than information_schema, which shows no indexes.
        return QStringLiteral("SELECT t.relname::text, i.relname::text, a.attname::text, k.n FROM pg_index x "
                              "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                              "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, n) "
                              "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                              "WHERE t.relnamespace = current_schema()::regnamespace "
                              "UNION ALL SELECT c.relname::text, NULL, a.attname::text, a.attnum FROM pg_class c "
                              "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                              "WHERE c.relkind IN ('r', 'p') AND c.relnamespace = current_schema()::regnamespace ORDER BY 1, 2, 4");
    }

    QString foreignKeyCatalogueSql() const override {
        // conkey[1] takes the first column of the constraint, which is enough for the
        // single-column references foreignKeyClause writes.
        return QStringLiteral("SELECT t.relname::text, a.attname::text, p.relname::text FROM pg_constraint c "
                              "JOIN pg_class t ON t.oid = c.conrelid JOIN pg_class p ON p.oid = c.confrelid "
                              "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1] "
                              "WHERE c.contype = 'f' AND t.relnamespace = current_schema()::regnamespace");
    }

    QString lookupConnectOptions() const override { return QStringLiteral("connect_timeout=5"); }
    QString connectOptions(const QString&) const override { return QStringLiteral("connect_timeout=10"); }
    bool isConnectionLost(const QSqlError& e, const QSqlDatabase& db) const override {
        const QString code = nativeCode(e);
        // Class 08 is the SQLSTATE group for connection errors; the 57P codes come from a server
        // that is shutting down, has crashed or is not yet accepting connections.
        if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
            code == QLatin1String("57P03"))
            return true;
        // A dropped socket leaves no SQLSTATE: ask libpq about the connection itself.
        PGconn* conn = driverHandle<PGconn*>(db, {"pg_conn*", "PGconn*"});
        // PQstatus reports what libpq has noticed so far and sends nothing. Without a handle the
        // answer is false.
        return conn && PQstatus(conn) == CONNECTION_BAD;
    }
    std::optional<DbFailure> lostConnection(const QSqlDatabase& db) const override {
        PGconn* conn = driverHandle<PGconn*>(db, {"pg_conn*", "PGconn*"});
        if (!conn) return std::nullopt;
        // A connection libpq already knows to be bad has its message ready, so the socket is
        // looked at only while the status is still good.
        if (PQstatus(conn) != CONNECTION_BAD) {
            const int fd = PQsocket(conn);
            // An open socket whose peer has not closed means no loss. A negative descriptor means
            // there is no socket left, and goes on to be reported as one.
            if (fd >= 0 && !peerClosed(fd)) return std::nullopt;
            // libpq reads what the server said last, then meets the end: its
            // message tells the loss (a read never blocks here).
            for (int reads = 0; reads < 8 && PQstatus(conn) != CONNECTION_BAD; ++reads)
                if (!PQconsumeInput(conn)) break;
        }
        // libpq's message can span lines and end in a newline; simplified() makes it one line. The
        // text below stands in when libpq has nothing to say.
        QString why = QString::fromUtf8(PQerrorMessage(conn)).simplified();
        if (why.isEmpty()) why = QStringLiteral("Le serveur a fermé la connexion.");
        return DbFailure{GenericDbError, why};
    }
    ConnectFailure classifyConnectFailure(const QSqlError& e, const QString& host, const QString& port) const override {
        // libpq gives no code for a failed connection: reachability is tested
        // directly; a refused login is told by the server's message.
        const QString probeHost = host.isEmpty() ? QStringLiteral("localhost") : host;
        const QString probePort = port.isEmpty() ? QStringLiteral("5432") : port;
        // Tested before the message is read, so an unreachable server is reported as such whatever
        // the text says.
        if (!KorvaneFunctions::SysNetwork().canConnect(probeHost, probePort, 3000)) return ConnectFailure::Unreachable;
        const QString text = e.text();
        // The server's messages follow its language, so the English and French words are both
        // looked for; the file name pg_hba.conf stays the same in any language. A message with
        // none of them, such as one about a missing database, ends as Other.
        for (const char* word : {"authentication", "authentification", "pg_hba.conf"})
            if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) return ConnectFailure::AccessDenied;
        return ConnectFailure::Other;
    }

private:
    // The first trigger has to be BEFORE and FOR EACH ROW to replace the key in NEW before NOT
    // NULL is checked. The second runs once a statement, so an insert of 500 rows looks up the
    // largest key once. The column travels as a text argument, which is not folded to lower case
    // as a bare name is, so it must be spelled as the catalogue has it.
    static QStringList counterTriggers(const QString& table, const QString& column) {
        return {QStringLiteral("CREATE TRIGGER %1_kv_null BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION kv_null_key('%2')")
                    .arg(table, column),
                QStringLiteral("CREATE TRIGGER %1_kv_sync AFTER INSERT ON %1 FOR EACH STATEMENT EXECUTE FUNCTION kv_sync_serial('%2')")
                    .arg(table, column)};
    }
    // Written out in both cases, so that the database's default collation never decides. "C" needs
    // its quotes, as a bare C would be folded to c.
    static QString collationOf(const Column& c) {
        return c.caseInsensitive ? QStringLiteral("COLLATE kvci") : QStringLiteral("COLLATE \"C\"");
    }
    static QString typeOf(const Column& c) {
        switch (c.type) {
        case ColType::Int: return QStringLiteral("integer");
        case ColType::SmallInt:
        // PostgreSQL has no one-byte integer, so TinyInt shares smallint and takes its wider
        // range.
        case ColType::TinyInt: return QStringLiteral("smallint");
        case ColType::BigInt: return QStringLiteral("bigint");
        // MySQL drops CHAR's padding when reading; PostgreSQL's char(n) would keep it.
        case ColType::Char:
        case ColType::VarChar: return QStringLiteral("varchar(%1)").arg(c.length);
        case ColType::Text:
        case ColType::MediumText:
        // The three sizes become one type; what sets them apart is the CHECK that checkedLength
        // allows for.
        case ColType::LongText: return QStringLiteral("text");
        case ColType::Decimal: return QStringLiteral("numeric(%1,%2)").arg(c.length).arg(c.scale);
        case ColType::Double: return QStringLiteral("double precision");
        case ColType::Float: return QStringLiteral("real");
        case ColType::Blob:
        case ColType::LongBlob: return QStringLiteral("bytea");
        }
        // Reached only by a value without a case above.
        return QString();
    }
};

}  // namespace

const Dialect& Postgres() {
    // Built at the first call, which C++ makes thread-safe for a local static, and kept until the
    // program ends; callers hold a reference and do not own it.
    static const PgDialect instance;
    return instance;
}

}  // namespace KorvaneData::dialects
