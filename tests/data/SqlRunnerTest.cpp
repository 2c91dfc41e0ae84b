// The SQL runner's failures: its own box, log lines and report; batch mode;
// reconnection after a lost connection; the /logsql trace.
#include "DbFixture.h"
#include "HttpFake.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/ErrorHandler.h"
#include "base/EntryNumbers.h"
#include "base/Secrets.h"
#include "base/TextUtils.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlError>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <bit>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace KorvaneData;
using namespace KorvaneFunctions;

namespace {

const QString kBoxHead = QStringLiteral("Une erreur s'est produite lors de la requête suivante :\n\n");
const QString kBoxTail = QStringLiteral(
    "\n\nVeuillez signaler ce problème au plus vite au support technique \n"
    "du logiciel en précisant dans quelle contexte il s'est produit.");

QString appLog() { return QString::fromUtf8(qvtest::TempEnv::readFile(AppLogPath())); }

// The maker's web service, on loopback, for the scope of a test.
class WebService {
public:
    WebService() { m_report.wsUrl = [this](const QString& path) { return m_http.url(path); }; }
    QStringList targets() const {
        QStringList out;
        for (const auto& r : m_http.requests()) out << QString::fromLatin1(r.target);
        return out;
    }

private:
    qvtest::HttpFake m_http;
    qvtest::FakeErrorReport m_report;
    qvtest::ScopedService<KorvaneFunctions::ErrorReportServices> m_installed{KorvaneFunctions::services::errorReport, &m_report};
};

class SqlRunnerTest : public qvtest::DbTest {};

// A syntax error: one box with the statement and the driver's description, two
// log lines, one report, LastErrorNumber 5001 and the pass-up marker.
TEST_P(SqlRunnerTest, SyntaxErrorGetsItsBoxLogAndReport) {
    WebService web;
    try {
        OpenReq("SELEC * FROM mp");
        ADD_FAILURE() << "no failure";
    } catch (const KorvaneFunctions::KvError& e) {
        EXPECT_EQ(e.number(), KorvaneFunctions::Err::PassUpMarker);
    }
    EXPECT_EQ(LastErrorNumber, 5001);
    ASSERT_EQ(ui->boxes.size(), 1);
    const qvtest::ShownBox& box = ui->boxes[0];
    EXPECT_EQ(box.title, "Erreur d'exécution SQL");
    EXPECT_EQ(box.icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_TRUE(box.text.startsWith(kBoxHead + "SELEC * FROM mp\n\nDescription de l'erreur : \n\n")) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(kBoxTail));
    const QString description =
        box.text.mid(kBoxHead.size() + QString("SELEC * FROM mp\n\nDescription de l'erreur : \n\n").size());
    EXPECT_FALSE(description.startsWith(kBoxTail));

    const QString log = appLog();
    EXPECT_TRUE(QRegularExpression(R"(\[ \d\d/\d\d/\d{4} \d\d:\d\d:\d\d \] \r\n\[SQL\] SELEC \* FROM mp\r\n)").match(log).hasMatch())
        << log.toStdString();
    const QStringList reports = web.targets();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("/logerror/?computername=")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains("&error=" + URLEncode("[SQL] "))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(URLEncode("\r\nSELEC * FROM mp\r\n"))) << reports[0].toStdString();
}

// Through a trapping caller: still one box (the SQL one), the caller's line in
// the log, and the caller's chain reported apart.
TEST_P(SqlRunnerTest, CallerAddsItsLineWithoutASecondBox) {
    WebService web;
    EXPECT_THROW(GetCount("SELECT COUNT(*) FROM nosuchtable"), KorvaneFunctions::KvError);
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(appLog().contains("KorvaneData.GetCount(SELECT COUNT(*) FROM nosuchtable)"));
    EXPECT_EQ(web.targets().size(), 1);
}

// Batch mode: no box, but the report, the log lines and 5001.
TEST_P(SqlRunnerTest, BatchModeShowsNothing) {
    WebService web;
    BatchMode = true;
    EXPECT_THROW(OpenReq("SELECT nosuchcolumn FROM mp"), KorvaneFunctions::KvError);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(LastErrorNumber, 5001);
    EXPECT_EQ(web.targets().size(), 1);
    EXPECT_TRUE(appLog().contains("[SQL] SELECT nosuchcolumn FROM mp"));
}

// Bound values are shown with the statement, and a password never is.
TEST_P(SqlRunnerTest, BoxShowsBoundValuesButNoSecret) {
    KorvaneFunctions::RegisterSecret("Sésame-42");
    EXPECT_THROW(OpenReq("SELECT * FROM nosuchtable WHERE a = ? AND b = ? AND c = ?", {12, "l'orge", "Sésame-42"}),
                 KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("SELECT * FROM nosuchtable WHERE a = ? AND b = ? AND c = ? [12, 'l''orge', '********']"))
        << ui->boxes[0].text.toStdString();
    EXPECT_FALSE(appLog().contains("Sésame-42"));
}

// A password written into a statement, escaped as each engine reads it (a
// quote doubled, a backslash doubled or in front), or bound and shown
// quoted: neither the box nor the log shows it in any form.
TEST_P(SqlRunnerTest, EscapedPasswordIsMaskedInTheBoxAndTheLog) {
    const QString password = QStringLiteral("Sq'd\"b\\k-Wq9");
    KorvaneFunctions::RegisterSecret(password);
    const QString literal = dialect().quoteText(password);
    for (const QString& sql : QStringList{"SELECT * FROM nosuchtable WHERE p = " + literal,
                               "SELECT * FROM nosuchtable WHERE p = 'Sq''d\"b\\\\k-Wq9'",
                               "SELECT * FROM nosuchtable WHERE p = 'Sq\\'d\\\"b\\\\k-Wq9'"}) {
        SCOPED_TRACE(sql.toStdString());
        ui->boxes.clear();
        EXPECT_THROW(OpenReq(sql), KorvaneFunctions::KvError);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_FALSE(ui->boxes[0].text.contains("Sq")) << ui->boxes[0].text.toStdString();
        EXPECT_FALSE(appLog().contains("Sq")) << appLog().toStdString();
    }
    ui->boxes.clear();
    EXPECT_THROW(OpenReq("SELECT * FROM nosuchtable WHERE p = ?", {password}), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_FALSE(ui->boxes[0].text.contains("Sq")) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(ui->boxes[0].text.contains("WHERE p = ? ['********']")) << ui->boxes[0].text.toStdString();
    EXPECT_FALSE(appLog().contains("Sq")) << appLog().toStdString();
}

// A password holding control characters, in a literal the server fails on
// (and in a value it reports as a duplicate): the server quotes it in its own
// rendering (MariaDB: "\0001", "\001B", cut with "..."), which neither the
// box, the log nor the report shows; nor does a box the program shows
// itself with the password in its text.
TEST_P(SqlRunnerTest, WhatTheServerEchoesOfAPasswordIsMasked) {
    WebService web;
    const QString password = QString::fromUtf8("Zq\x01" "Mouture\x1B" "7-Trémie\x7F" "-Bq");
    KorvaneFunctions::RegisterSecret(password);
    const QString literal = dialect().quoteText(password);
    Execute("CREATE TABLE secretdouble (v varchar(60) PRIMARY KEY)");
    Execute("INSERT INTO secretdouble (v) VALUES (" + literal + ")");
    // MariaDB quotes 80 characters from the fault: the second statement's
    // password is cut there ("Zq\0001Mou...").
    const QString padding = QString(50, u'a');
    const QStringList pieces{"Zq", "Mou", "Trémie"};
    for (const QString& sql : QStringList{"SELECT 1 FROM WHERE v = " + literal + " AND 1",
                                          "SELECT 1 FROM WHERE v = '" + padding + "' OR v = " + literal + " AND 1",
                                          "INSERT INTO secretdouble (v) VALUES (" + literal + ")"}) {
        SCOPED_TRACE(sql.toStdString());
        ui->boxes.clear();
        // As a window's save meets it: the SQL runner's box for a read, the trap's for a write.
        Trap("FrmEssai.Enregistrer", KorvaneFunctions::Report, {}, [&] {
            if (sql.startsWith("SELECT")) OpenReq(sql);
            else Execute(sql);
        });
        ASSERT_EQ(ui->boxes.size(), 1);
        for (const QString& piece : pieces) {
            EXPECT_FALSE(ui->boxes[0].text.contains(piece)) << ui->boxes[0].text.toStdString();
            EXPECT_FALSE(appLog().contains(piece)) << appLog().toStdString();
        }
    }
    for (const QString& report : web.targets())
        for (const QString& piece : pieces) EXPECT_FALSE(report.contains(URLEncode(piece))) << report.toStdString();

    ui->boxes.clear();
    KorvaneFunctions::MsgBox("Le mot de passe « " + password + " » est refusé.", KorvaneFunctions::MsgIcon::Information,
                             KorvaneFunctions::MsgButtons::OK, "Connexion " + password);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Le mot de passe « ******** » est refusé.");
    EXPECT_EQ(ui->boxes[0].title, "Connexion ********");
}

// /logsql: one line per statement, "[yyyy-mm-dd hh:nn:ss] (ms) statement".
TEST_P(SqlRunnerTest, TraceWritesOneLinePerStatement) {
    ProcessCommandLine = "/LogSQL";
    OpenReq("SELECT COUNT(*) FROM mp WHERE idmp = ?", {3});
    GetCount("SELECT COUNT(*) FROM parametre");
    // Statements run directly on the connection too: a write, and a record
    // set's own save.
    Execute("DELETE FROM mp WHERE idmp = ?", {7});
    RecordSet rs = InsertReq("mp");
    rs.SetField("nommp", "Orge");
    rs.Update();
    const QString trace = QString::fromUtf8(qvtest::TempEnv::readFile(DataPath + "quiverton-sql.log"));
    const QStringList lines = trace.split("\r\n", Qt::SkipEmptyParts);
    const QRegularExpression shape(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \(\d+\) (.*)$)");
    QStringList statements;
    for (const QString& l : lines) {
        ASSERT_TRUE(shape.match(l).hasMatch()) << l.toStdString();
        statements << shape.match(l).captured(1);
    }
    ASSERT_GE(statements.size(), 5) << trace.toStdString();
    EXPECT_EQ(statements[0], "SELECT COUNT(*) FROM mp WHERE idmp = ? [3]");
    EXPECT_EQ(statements[1], "SELECT COUNT(*) FROM parametre");
    EXPECT_EQ(statements[2], "DELETE FROM mp WHERE idmp = ? [7]");
    EXPECT_TRUE(statements[3].startsWith("SELECT * FROM mp LIMIT 1")) << statements[3].toStdString();
    EXPECT_TRUE(statements[4].startsWith("INSERT INTO mp (")) << statements[4].toStdString();
    EXPECT_TRUE(statements[4].contains("'Orge'")) << statements[4].toStdString();
    // The statements are the user's alone.
    EXPECT_EQ(QFileInfo(DataPath + "quiverton-sql.log").permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
}

// Text beyond Windows-1252 (what the MariaDB tables hold) is refused the same
// way on every engine, with a message of ours and nothing stored; the rest of
// the code page goes through and reads back the same everywhere. A search for
// such a text is refused alike (MariaDB cannot even compare it with a column).
TEST_P(SqlRunnerTest, TextBeyondTheCodePageIsRefusedAlikeOnEveryEngine) {
    const int before = GetCount("SELECT COUNT(*) FROM mp");
    const QString kept = QString::fromUtf8("Blé « œuvre » – 5 € ’ÿ");
    Execute("INSERT INTO mp (nommp) VALUES (?)", {kept});
    EXPECT_EQ(GetStringValue("SELECT nommp FROM mp WHERE nommp = ?", QString(), {kept}), kept);

    const char* refused[] = {"飼料 漢字", "Orge 🌾", "x\xE2\x89\xA4y"};  // CJK, an emoji, "≤"
    for (const char* text : refused) {
        const QString t = QString::fromUtf8(text);
        for (int way = 0; way < 4; ++way) {
            try {
                if (way == 0) Execute("INSERT INTO mp (nommp) VALUES (?)", {t});
                if (way == 1) {
                    RecordSet rs = InsertReq("mp");
                    rs.SetField("nommp", t);
                    rs.Update();
                }
                if (way == 2) Execute("  update mp SET nommp = ? WHERE nommp = ?", {t, kept});
                if (way == 3) OpenReq("SELECT COUNT(*) FROM mp WHERE nommp = ?", {t});
                ADD_FAILURE() << text << " accepted, way " << way;
            } catch (const KorvaneFunctions::KvError& e) {
                EXPECT_EQ(e.number(), KorvaneFunctions::Err::InvalidCall) << text;
                EXPECT_TRUE(e.description().startsWith("Le texte « " + t + " » contient le caractère « "))
                    << e.description().toStdString();
                EXPECT_FALSE(e.description().contains("Incorrect string value")) << e.description().toStdString();
            }
        }
    }
    EXPECT_TRUE(ui->boxes.isEmpty()) << "no SQL error box";
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), before + 1);
}

// ForEachRawRow reads what ForEachRow reads: each value's kind, number and
// UTF-8 text agree with the driver's value, NULLs included, the parameters
// bound alike (a text of the code page, a number); one statement, its rows
// counted. A statement the engine refuses raises as ExecOn does.
TEST_P(SqlRunnerTest, RawRowsAreTheDriversRows) {
    const QString name = QString::fromUtf8("Blé « œuvre »");
    Execute("INSERT INTO mp (idmp, nommp, quantitesac, idstockserie) VALUES (?, ?, ?, ?)", {901, name, 12, QVariant()});
    Execute("INSERT INTO mp (idmp, nommp, quantitesac, idstockserie) VALUES (?, ?, ?, ?)", {902, "", 2147483647, 77});
    const QString sql = "SELECT idmp, nommp, quantitesac, idstockserie FROM mp WHERE idmp >= ? AND (nommp = ? OR nommp = '') ORDER BY idmp";
    const QVariantList params{901, name};
    QList<QVariantList> expected;
    ForEachRow(sql, params, [&](const QSqlQuery& q) { expected << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3)}; });
    ASSERT_EQ(expected.size(), 2);
    // PostgreSQL's rows one by one or its whole result at once: the same rows.
    for (const RawRows mode : {RawRows::Streamed, RawRows::Held}) {
        SCOPED_TRACE(int(mode));
        const qint64 statements = StatementCount, rows = RowsRead;
        QList<QVariantList> read;
        ForEachRawRow(sql, params, [&](const RawRow& r) {
            QVariantList row;
            for (int i = 0; i < 4; ++i) {
                const QVariant v = r.value(i);
                row << v;
                SCOPED_TRACE(i);
                switch (r.kind(i)) {
                case RawRow::Null: EXPECT_TRUE(v.isNull()); break;
                case RawRow::Whole: EXPECT_EQ(r.whole(i), v.toLongLong()); break;
                case RawRow::Text: EXPECT_EQ(QString::fromUtf8(r.utf8(i)), v.toString()); break;
                default: ADD_FAILURE() << "kind " << r.kind(i);
                }
            }
            read << row;
        }, mode);
        EXPECT_EQ(StatementCount, statements + 1);
        EXPECT_EQ(RowsRead, rows + 2);
        ASSERT_EQ(read.size(), expected.size());
        for (qsizetype r = 0; r < read.size(); ++r)
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(read[r][i].isNull(), expected[r][i].isNull()) << r << "," << i;
                EXPECT_EQ(read[r][i].toString(), expected[r][i].toString()) << r << "," << i;
            }
        EXPECT_EQ(read[0][1].toString(), name);
        EXPECT_TRUE(read[0][3].isNull());
        EXPECT_EQ(read[1][2].toLongLong(), 2147483647);
        EXPECT_THROW(ForEachRawRow("SELECT nocolumn FROM mp", {}, [](const RawRow&) {}, mode), KorvaneFunctions::KvError);
    }
}

// A decimal column read as a number from the raw row is the double the
// driver's value gives, bit for bit: the mill's percentages (many decimals,
// trailing zeros, 0, 100), their negatives, and results wider than the column
// (more figures than a double holds exactly), on every engine.
TEST_P(SqlRunnerTest, RawRowNumbersAreTheDriversDoubles) {
    const char* const stored[] = {"12.345678", "0",    "100",      "1.5",      "0.000001", "99.999999", "33.333330", "60.1",
                                  "2.000010",  "0.09", "49.9996",  "0.1",      "7.77",     "37.25",     "1.000000",  "0.3"};
    int idmp = 0;
    for (const char* t : stored)
        Execute("INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (?, ?, ?)", {999, ++idmp, QString::fromLatin1(t)});
    const QString sql = "SELECT pourcentmp, -pourcentmp, pourcentmp / 3, pourcentmp * 1000, idmp FROM formule_mp "
                        "WHERE idformulecompo = ? ORDER BY idmp";
    for (const RawRows mode : {RawRows::Streamed, RawRows::Held}) {
        SCOPED_TRACE(int(mode));
        int rows = 0;
        ForEachRawRow(sql, {999}, [&](const RawRow& r) {
            SCOPED_TRACE(stored[rows]);
            for (int i = 0; i < 5; ++i) {
                SCOPED_TRACE(i);
                const QVariant v = r.value(i);
                const double n = r.number(i);
                EXPECT_EQ(std::bit_cast<quint64>(n), std::bit_cast<quint64>(v.toDouble())) << v.toString().toStdString();
                EXPECT_EQ(std::bit_cast<quint64>(n), std::bit_cast<quint64>(DoubleOf(v)));
            }
            EXPECT_EQ(r.number(0), QString::fromLatin1(stored[rows]).toDouble());
            ++rows;
        }, mode);
        EXPECT_EQ(rows, idmp);
    }
}

// A record set holds the driver's values row after row, whether a value
// repeats the row before's (a name, a number, a NULL, an empty text after a
// NULL and the reverse) or not; a field set in one row leaves the row before,
// which held the same value, as it was read.
TEST_P(SqlRunnerTest, RecordSetRowsAreTheDriversRowsWhenValuesRepeat) {
    const QString name = QString::fromUtf8("Blé « œuvre »");
    // idmp, nommp, quantitesac, idstockserie, densite, prix ("-" read as NULL)
    const QList<QVariantList> rows{
        {911, name, 12, QVariant(), 1.5, QVariant()},
        {912, name, 12, QVariant(), 1.5, ""},
        {913, name, 13, 77, 1.25, ""},
        {914, "", 13, 77, 1.25, QVariant()},
        {915, "", 2147483647, QVariant(), 1.25, "prix ?"},
        {916, name.left(3), 2147483647, 78, 0, "prix ?"},
    };
    for (const QVariantList& r : rows)
        Execute("INSERT INTO mp (idmp, nommp, quantitesac, idstockserie, densite, prix) VALUES (?, ?, ?, ?, ?, ?)",
                {r[0], r[1], r[2], r[3], r[4], r[5].isNull() ? QVariant("-") : r[5]});
    const QString sql =
        "SELECT idmp, nommp, quantitesac, idstockserie, densite, NULLIF(prix, '-') AS prix FROM mp WHERE idmp >= ? ORDER BY idmp";
    QList<QVariantList> expected;
    ForEachRow(sql, {911}, [&](const QSqlQuery& q) {
        QVariantList row;
        for (int i = 0; i < 6; ++i) row << q.value(i);
        expected << row;
    });
    ASSERT_EQ(expected.size(), rows.size());
    RecordSet rs = OpenReq(sql, {911});
    ASSERT_EQ(rs.RecordCount(), rows.size());
    for (qsizetype r = 0; r < expected.size(); ++r, rs.MoveNext())
        for (int i = 0; i < 6; ++i) {
            const QVariant v = rs.Field(i);
            EXPECT_EQ(v.isNull(), expected[r][i].isNull()) << r << "," << i;
            EXPECT_EQ(v.typeId(), expected[r][i].typeId()) << r << "," << i;
            EXPECT_EQ(v, expected[r][i]) << r << "," << i;
            EXPECT_EQ(v.isNull(), rows[r][i].isNull()) << r << "," << i;
            if (!v.isNull() && i != 4) {
                EXPECT_EQ(v.toString(), rows[r][i].toString()) << r << "," << i;
            }
        }
    rs.MoveFirst();
    rs.MoveNext();
    rs.SetField("nommp", "Orge");
    rs.SetField("quantitesac", 40);
    rs.MoveFirst();
    EXPECT_EQ(rs.Field("nommp").toString(), name);
    EXPECT_EQ(rs.Field("quantitesac").toInt(), 12);
    rs.MoveNext();
    EXPECT_EQ(rs.Field("nommp").toString(), "Orge");
    rs.MoveNext();
    EXPECT_EQ(rs.Field("nommp").toString(), name);
    CloseRs(rs);
}

// What the driver's prepared statement reads, the values bound one by one,
// as the runner sent every statement with values before.
QList<QVariantList> preparedRows(const QString& sql, const QVariantList& params) {
    QSqlQuery q(DBConnection());
    q.setForwardOnly(true);
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant& p : params) q.addBindValue(p);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        rows << row;
    }
    return rows;
}

// A server's count of the statements it prepared for this session.
qint64 serverPrepares(qvtest::DbKind kind) {
    if (kind != qvtest::DbKind::MariaDB) return 0;
    QSqlQuery q(DBConnection());
    EXPECT_TRUE(q.exec("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'") && q.next()) << q.lastError().text().toStdString();
    return q.value(1).toLongLong();
}

// A statement whose values are all whole numbers goes to a server as one
// text with the numbers written in (quoted on PostgreSQL, where a number
// then takes its place's type as a bound one does); texts, reals and NULLs
// stay bound, and so does everything on SQLite. Either way the rows are the
// driver's prepared statement's, value for value and type for type, over the
// schema's column types and what expressions make of them; a mark inside a
// quoted text is no value's place.
TEST_P(SqlRunnerTest, WholeNumbersWrittenInReadAsBoundOnes) {
    insertRow("mp", {{"idmp", 901}, {"nommp", "Blé ?"}, {"dlc", "0"}, {"quantitesac", 25}, {"prix", "12"}, {"densite", 0.785},
                     {"idfabricant", 3}, {"idstockserie", QVariant()}, {"quantitemp", 9007199254740991LL}, {"idformulefab", 4}});
    insertRow("mp", {{"idmp", 902}, {"nommp", "l'orge"}, {"prix", "prix ?"}, {"densite", 1.5}, {"quantitemp", -120},
                     {"idstockserie", 6}});
    insertRow("client", {{"idclient", 501}, {"nomclient", "Ferme"}, {"echeancepaiement", 30}, {"commentaire", "Livrer « tôt »"}});
    insertRow("client", {{"idclient", 502}, {"nomclient", "Gaec"}, {"echeancepaiement", QVariant()}});
    const bool server = kind() != qvtest::DbKind::SQLite;
    const bool postgres = kind() == qvtest::DbKind::PostgreSQL;
    const QString cols = "SELECT idmp, nommp, dlc, quantitesac, prix, densite, idfabricant, idstockserie, quantitemp, idformulefab FROM mp";
    const QString when = kind() == qvtest::DbKind::MariaDB ? "CAST('2026-12-18 10:11:12' AS DATETIME)" : "CAST('2026-12-18 10:11:12' AS TIMESTAMP)";
    const QString dates = kind() == qvtest::DbKind::SQLite ? "'2026-12-18', '2026-12-18 10:11:12'"
                                                           : "CAST('2026-12-18' AS DATE), " + when;
    const struct {
        QString sql;
        QVariantList params;
        QString written;  // what a server is sent; empty: the values bound
    } cases[] = {
        {cols + " WHERE idmp >= ? AND idmp <= ? ORDER BY idmp", {901, 902},
         cols + (postgres ? " WHERE idmp >= '901' AND idmp <= '902' ORDER BY idmp" : " WHERE idmp >= 901 AND idmp <= 902 ORDER BY idmp")},
        {"SELECT idclient, echeancepaiement, commentaire, nomclient FROM client WHERE idclient IN (?, ?) ORDER BY idclient",
         {501, qint64(502)},
         postgres ? "SELECT idclient, echeancepaiement, commentaire, nomclient FROM client WHERE idclient IN ('501', '502') ORDER BY idclient"
                  : "SELECT idclient, echeancepaiement, commentaire, nomclient FROM client WHERE idclient IN (501, 502) ORDER BY idclient"},
        {"SELECT COUNT(*), SUM(quantitemp), SUM(densite), MAX(nommp), MIN(idstockserie), SUM(quantitesac), MAX(densite) FROM mp WHERE idmp > ?",
         {900},
         "SELECT COUNT(*), SUM(quantitemp), SUM(densite), MAX(nommp), MIN(idstockserie), SUM(quantitesac), MAX(densite) FROM mp WHERE idmp > " +
             QString(postgres ? "'900'" : "900")},
        // A number against a text column: compared as the bound one is.
        {"SELECT idmp FROM mp WHERE prix = ? ORDER BY idmp", {12},
         postgres ? "SELECT idmp FROM mp WHERE prix = '12' ORDER BY idmp" : "SELECT idmp FROM mp WHERE prix = 12 ORDER BY idmp"},
        // Numbers in the select list and in arithmetic: bound on MariaDB,
        // which types the column from the bound value (a real).
        {"SELECT quantitesac + ?, densite * ?, quantitemp - ? FROM mp WHERE idmp = ?", {1, 2, -3, 901},
         postgres ? "SELECT quantitesac + '1', densite * '2', quantitemp - '-3' FROM mp WHERE idmp = '901'" : ""},
        // In a subquery's condition, the number types no column.
        {"SELECT idmp, (SELECT COUNT(*) FROM client WHERE idclient > ?) FROM mp WHERE idmp = ?", {500, 902},
         postgres ? "SELECT idmp, (SELECT COUNT(*) FROM client WHERE idclient > '500') FROM mp WHERE idmp = '902'"
                  : "SELECT idmp, (SELECT COUNT(*) FROM client WHERE idclient > 500) FROM mp WHERE idmp = 902"},
        {"SELECT " + dates + ", NULL FROM mp WHERE idmp = ?", {901},
         "SELECT " + dates + ", NULL FROM mp WHERE idmp = " + (postgres ? "'901'" : "901")},
        // Marks inside quoted texts and names are no values' places.
        {"SELECT idmp, '?', 'l''a ?', nommp AS \"q?\" FROM mp WHERE nommp <> '?' AND idmp = ? AND prix <> 'x?y'", {901},
         "SELECT idmp, '?', 'l''a ?', nommp AS \"q?\" FROM mp WHERE nommp <> '?' AND idmp = " + QString(postgres ? "'901'" : "901") +
             " AND prix <> 'x?y'"},
        // A text, a real or NULL among the values: all bound.
        {"SELECT idmp FROM mp WHERE nommp = ? AND idmp = ?", {"l'orge", 902}, ""},
        {"SELECT idmp FROM mp WHERE densite > ? AND idmp >= ?", {1.0, 901}, ""},
        {"SELECT idmp FROM mp WHERE idmp = ? OR idformulefab = ?", {901, QVariant(QMetaType(QMetaType::Int))}, ""},
        // A comment could hide a mark, a minus before a negative number
        // would make one: bound.
        {"SELECT idmp FROM mp WHERE idmp = ? -- l'orge\n", {902}, ""},
        {"SELECT idmp, quantitemp -? FROM mp WHERE idmp = ?", {-3, 901}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const QList<QVariantList> expected = preparedRows(c.sql, c.params);
        ASSERT_FALSE(expected.isEmpty());
        const qint64 statements = StatementCount, prepares = serverPrepares(kind());
        QList<QVariantList> read;
        QString sent;
        ForEachRow(c.sql, c.params, [&](const QSqlQuery& q) {
            sent = q.executedQuery();
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
            read << row;
        });
        EXPECT_EQ(StatementCount, statements + 1);
        const bool written = server && !c.written.isEmpty();
        EXPECT_EQ(sent, written ? c.written : c.sql);
        EXPECT_EQ(serverPrepares(kind()) - prepares, written ? 0 : (kind() == qvtest::DbKind::MariaDB ? 1 : 0));
        ASSERT_EQ(read.size(), expected.size());
        for (qsizetype r = 0; r < read.size(); ++r) {
            ASSERT_EQ(read[r].size(), expected[r].size());
            for (qsizetype i = 0; i < read[r].size(); ++i) {
                SCOPED_TRACE(QString("row %1, column %2: %3 / %4").arg(r).arg(i).arg(read[r][i].toString(), expected[r][i].toString()).toStdString());
                // MariaDB's driver reads a SMALLINT as a short from a prepared
                // statement and as an int from a text one, as from every
                // statement without values: the readers take both alike.
                if (kind() == qvtest::DbKind::MariaDB && expected[r][i].typeId() == QMetaType::Short)
                    EXPECT_EQ(read[r][i].typeId(), QMetaType::Int);
                else
                    EXPECT_EQ(read[r][i].metaType(), expected[r][i].metaType());
                EXPECT_EQ(read[r][i].isNull(), expected[r][i].isNull());
                EXPECT_EQ(read[r][i], expected[r][i]);
            }
        }
    }
}

QV_DB_TEST_SUITE(SqlRunnerTest);

// --- Lost connections (servers only) -----------------------------------------

class ReconnectTest : public qvtest::DbTest {
protected:
    QString sessionId() {
        return GetStringValue(kind() == qvtest::DbKind::MariaDB ? "SELECT CONNECTION_ID()" : "SELECT pg_backend_pid()", "");
    }
    // The server drops the session; returns once it is really gone (KILL only
    // asks for it) and this side can tell, as it can some time after a restart.
    void killFromSecondSession(const QString& id) {
        QSqlQuery q(secondConnection());
        const bool maria = kind() == qvtest::DbKind::MariaDB;
        ASSERT_TRUE(q.exec(maria ? "KILL CONNECTION " + id : "SELECT pg_terminate_backend(" + id + ")"))
            << q.lastError().text().toStdString();
        const QString still = maria ? "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id
                                    : "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + id;
        for (int i = 0;; ++i) {
            ASSERT_LT(i, 500) << "session " << id.toStdString() << " still there";
            ASSERT_TRUE(q.exec(still) && q.next()) << q.lastError().text().toStdString();
            if (q.value(0).toInt() == 0) break;
            QThread::msleep(10);
        }
        for (int i = 0; !dialect().lostConnection(DBConnection()); ++i) {
            ASSERT_LT(i, 500) << "the closed connection never shows on this side";
            QThread::msleep(10);
        }
    }
    int rows(int quantite) { return GetCount("SELECT COUNT(*) FROM tolerance WHERE quantitesup = ?", {quantite}); }
    void insert(int quantite) { Execute("INSERT INTO tolerance (quantitesup) VALUES (?)", {quantite}); }
    struct Status {
        QString text;
        int icon, ms;
    };
    QList<Status> statuses;
    void SetUp() override {
        DbTest::SetUp();
        shellServices.statusText = [this](const QString& t, int icon, int ms) { statuses.append({t, icon, ms}); };
    }
};

// The server drops the shared connection: the runner says so in the status
// bar, reconnects and runs the statement again; the caller sees its result.
TEST_P(ReconnectTest, KilledConnectionIsReopenedAndStatementRerun) {
    insertRow("mp", {{"idmp", 2}, {"nommp", "a"}});
    const QString before = sessionId();
    killFromSecondSession(before);

    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), 2);  // with the seed row 1
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_EQ(statuses[0].text, "La connexion au serveur a été interrompue : reconnexion...");
    EXPECT_EQ(statuses[0].icon, 3);
    EXPECT_EQ(statuses[0].ms, 5000);
    EXPECT_NE(sessionId(), before);
    EXPECT_TRUE(appLog().contains("[SQL] SELECT COUNT(*) FROM mp"));
    EXPECT_EQ(LastErrorNumber, 0);
}

// Inside a transaction a reconnection would lose the work done so far: the
// failure is reported like any other.
TEST_P(ReconnectTest, NoReconnectionInsideATransaction) {
    KorvaneData::Transaction t;
    killFromSecondSession(sessionId());
    EXPECT_THROW(OpenReq("SELECT COUNT(*) FROM mp"), KorvaneFunctions::KvError);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(LastErrorNumber, 5001);
}

// A statement run directly on a connection the server has dropped (a restart,
// an idle timeout) reconnects first, as a read does, and then runs once.
TEST_P(ReconnectTest, DirectStatementOnALostConnectionReconnectsFirst) {
    const QString before = sessionId();
    killFromSecondSession(before);
    EXPECT_EQ(Execute("INSERT INTO tolerance (quantitesup) VALUES (?)", {4321}), 1);
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_EQ(statuses[0].text, "La connexion au serveur a été interrompue : reconnexion...");
    EXPECT_EQ(statuses[0].icon, 3);
    EXPECT_NE(sessionId(), before);
    EXPECT_EQ(rows(4321), 1);
    EXPECT_TRUE(appLog().contains("[SQL] INSERT INTO tolerance (quantitesup) VALUES (?) [4321]")) << appLog().toStdString();
    EXPECT_EQ(LastErrorNumber, 0);
}

// A save begun on a lost connection reconnects before its transaction starts.
// Once it has begun nothing of it is run again: a connection lost half-way
// fails the save and leaves none of its rows; the next save reconnects.
TEST_P(ReconnectTest, TransactionReconnectsOnlyBeforeItBegins) {
    killFromSecondSession(sessionId());
    {
        KorvaneData::Transaction t;
        insert(1);
        insert(2);
        t.Commit();
    }
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(rows(1) + rows(2), 2);

    statuses.clear();
    {
        KorvaneData::Transaction t;
        insert(3);
        killFromSecondSession(sessionId());
        EXPECT_THROW(insert(4), KorvaneFunctions::KvError);
        EXPECT_TRUE(statuses.isEmpty());
    }
    {
        KorvaneData::Transaction t;
        insert(5);
        t.Commit();
    }
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(rows(3) + rows(4), 0);
    EXPECT_EQ(rows(5), 1);
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
}

// The server still away: batch mode logs why the reconnection failed before
// the program ends, and the statement is not run.
TEST_P(ReconnectTest, ServerStillDownInBatchModeIsLoggedBeforeTheEnd) {
    killFromSecondSession(sessionId());
    BatchMode = true;
    DBServer = "127.0.0.1";
    DBPort = QString::number(qvtest::HttpFake::closedPort());
    EXPECT_THROW(Execute("INSERT INTO tolerance (quantitesup) VALUES (6)"), KorvaneFunctions::KvError);
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(appLog().contains("Impossible de se connecter au serveur '127.0.0.1'")) << appLog().toStdString();
    BatchMode = false;
    useTestDatabase();
    Connect();
    EXPECT_EQ(rows(6), 0);
}

QV_SERVER_TEST_SUITE(ReconnectTest);

}  // namespace
