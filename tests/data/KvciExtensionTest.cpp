// The embedded database opened by the sqlite3 shell with the extension the
// build puts beside the executable: the file can be checked, queried and
// written, and the shell compares texts exactly as the program does.
#include "DbFixture.h"
#include "data/SqlRunner.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

const QString kExtension = QStringLiteral(QV_BINARY_DIR "/kvci");

struct ShellRun {
    int exitCode = -1;
    QString out, err;
};

// The sqlite3 shell on the file, with or without the extension.
ShellRun sqlite3(const QString& file, const QString& sql, bool withExtension = true) {
    QStringList args;
    if (withExtension) args << "-cmd" << ".load " + kExtension;
    args << file << sql;
    QProcess p;
    p.start("sqlite3", args);
    ShellRun r;
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "sqlite3 did not end";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

QString literal(const QString& text) { return "'" + QString(text).replace("'", "''") + "'"; }

class KvciExtensionTest : public qvtest::DbTest {};

// What an administrator does: check the file, read the version, add a row and
// reindex; the program then finds that row by its folded name, and both sides
// agree the file is sound. Without the extension SQLite refuses the file.
TEST_P(KvciExtensionTest, SqliteShellChecksQueriesAndWritesTheFile) {
    insertRow("mp", {{"idmp", 20}, {"nommp", "BLÉ"}});
    insertRow("mp", {{"idmp", 21}, {"nommp", "maïs"}});
    const QString version = "SELECT valeurparam FROM parametre WHERE nomparam='Version'";

    const ShellRun refused = sqlite3(databaseName, "PRAGMA integrity_check", false);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains("no such collation sequence: KVCI")) << refused.err.toStdString();

    const ShellRun check = sqlite3(databaseName, "PRAGMA integrity_check");
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(check.out, "ok");
    const ShellRun read = sqlite3(databaseName, version);
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_FALSE(read.out.isEmpty());
    EXPECT_EQ(read.out, GetStringValue(version, "?"));

    const ShellRun write = sqlite3(databaseName, "INSERT INTO mp (idmp, nommp) VALUES (22, 'Épeautre'); REINDEX; "
                                                 "SELECT idmp FROM mp WHERE nommp = 'ble'");
    EXPECT_EQ(write.exitCode, 0) << write.err.toStdString();
    EXPECT_EQ(write.out, "20");
    EXPECT_EQ(GetCount("SELECT idmp FROM mp WHERE nommp = ?", {"EPEAUTRE"}), 22);
    EXPECT_EQ(GetStringValue("SELECT integrity_check FROM pragma_integrity_check", "?"), "ok");
}

// One table of text pairs through both: the program's connection and the shell
// with the extension give the same answer, and it is the expected one.
TEST_P(KvciExtensionTest, SameComparisonAsTheProgram) {
    const struct {
        const char* a;
        const char* b;
        int order;  // sign of a compared with b
    } pairs[] = {
        {"BLÉ", "ble", 0},      {"Blé", "BLE", 0},        {"maïs", "MAIS", 0},      {"Ça", "ca", 0},
        {"résumé", "RESUME", 0}, {"ble  ", "BLE", 0},      {"", " ", 0},             {"ß", "ss", 0},
        {"ﬁn", "FIN", 0},       {"a", "B", -1},           {"avoine", "BLÉ", -1},    {"é", "f", -1},
        {"orge", "orges", -1},  {"Zoé", "zoe", 0},        {"Œuf", "oeuf", 1},       {"l'orge", "L'ORGE", 0},
        {"ÿ", "z", -1},         {"100 %", "100 %", 0},    {"Ångström", "angstrom", 0},
    };
    const QString compare = "SELECT CASE WHEN %1 = %2 COLLATE KVCI THEN 0 WHEN %1 < %2 COLLATE KVCI THEN -1 ELSE 1 END";
    QStringList script;
    for (const auto& p : pairs)
        script << compare.arg(literal(QString::fromUtf8(p.a)), literal(QString::fromUtf8(p.b))) + ";";

    const struct {
        const char* text;
        const char* pattern;
        bool matches;
    } likes[] = {
        {"BLÉ tendre", "ble%", true}, {"Blé dur", "%DUR", true},    {"Orge 100%", "orge 100\\%", true},
        {"Orge 1000", "orge 100\\%", false}, {"maïs", "m_is", true}, {"Épeautre", "_peautre", true},
        {"avoine", "b%", false},       {"a_b", "a\\_b", true},       {"axb", "a\\_b", false},
    };
    for (const auto& l : likes)
        script << QString("SELECT %1 LIKE %2;").arg(literal(QString::fromUtf8(l.text)), literal(QString::fromUtf8(l.pattern)));

    const QStringList words = {"orge", "BLÉ", "Avoine", "ble", "éPEAUTRE", "épi", "Maïs", "mais ", "zoé", "Œuf"};
    QStringList values;
    for (const QString& w : words) values << "(" + literal(w) + ")";
    const QString ordered = "SELECT group_concat(w, '|') FROM (SELECT column1 AS w FROM (VALUES " + values.join(",") +
                            ") ORDER BY w COLLATE KVCI, w COLLATE BINARY)";
    script << ordered + ";";

    const ShellRun shell = sqlite3(databaseName, script.join("\n"));
    ASSERT_EQ(shell.exitCode, 0) << shell.err.toStdString();
    const QStringList lines = shell.out.split('\n');
    ASSERT_EQ(lines.size(), script.size()) << shell.out.toStdString();

    int line = 0;
    for (const auto& p : pairs) {
        // In the statement's text: a bound value beyond the code page ("ﬁ") is refused before any engine sees it.
        const QString program = GetStringValue(compare.arg(literal(QString::fromUtf8(p.a)), literal(QString::fromUtf8(p.b))), "?");
        EXPECT_EQ(program, QString::number(p.order)) << p.a << " / " << p.b;
        EXPECT_EQ(lines[line++], program) << p.a << " / " << p.b;
    }
    for (const auto& l : likes) {
        const QString program = GetStringValue("SELECT ? LIKE ?", "?", {QString::fromUtf8(l.text), QString::fromUtf8(l.pattern)});
        EXPECT_EQ(program, l.matches ? "1" : "0") << l.text << " LIKE " << l.pattern;
        EXPECT_EQ(lines[line++], program) << l.text << " LIKE " << l.pattern;
    }
    const QString programOrder = GetStringValue(ordered, "?");
    EXPECT_EQ(programOrder, "Avoine|BLÉ|ble|éPEAUTRE|épi|Maïs|mais |orge|zoé|Œuf");
    EXPECT_EQ(lines[line], programOrder);
}

INSTANTIATE_TEST_SUITE_P(Db, KvciExtensionTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
