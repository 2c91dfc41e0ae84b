// The file walker: every import the mill feeds a file to, given the bad files
// a mill produces (empty, one line, no line end, the other line ends, a
// byte-order mark, the wrong code page, a field too long, a number that is no
// number, an overflow, a negative, a bad date, a duplicate key, a line too
// long, 50 MB). What must hold, on every engine: the file is refused as one
// information box with no row of any table changed (one line in the log for
// what a timer reads with no one in front), or read as its format says;
// never an error box, an error number or a line in the error log. Each
// try runs inside a transaction of the test's, rolled back after it. The
// table of outcomes is printed.
//
// A source that reads a file through the one reader (KorvaneData::
// IncomingFormat) and is not walked here fails the test.
#include "DbFixture.h"
#include "FixedClock.h"
#include "HttpFake.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "clients/ClientSearch.h"
#include "clients/ClientTransfer.h"
#include "data/LockCheck.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "exchanges/ExchangeImports.h"
#include "exchanges/SmsSending.h"
#include "formulas/AllixFile.h"
#include "formulas/FormulaImport.h"
#include "formulas/PriceImport.h"
#include "formulas/PriceWorkbook.h"
#include "shell/MainState.h"
#include "terminal/WeighingJournal.h"
#include "terminal/WeighingTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace {

using KorvaneData::Execute;

// The bad files, in the order of the table.
const QStringList kCases{"empty",       "one line",   "no line end", "LF ends",   "CR ends",        "BOM",       "code page",
                         "too long",    "no number",  "overflow",    "negative",  "bad date",       "duplicate", "line too long",
                         "50 MB"};

// One row of the walk: how to build the file's good and bad lines, and how to hand the bytes to
// the import. fileOf() turns it into bytes for a case and tryFile() runs it; the row holds no
// outcome, which kExpected keeps under the same name.
struct Import {
    // Key into kExpected, looked up with at(): a name spelt differently there throws instead of
    // comparing.
    const char* name;
    // Paths relative to src/, split on a single blank by the FileWalkerList tests and compared as
    // whole strings, so two blanks in a row or a leading "src/" would match no source.
    const char* source;  // the files under src/ that read it, blank-separated
    QByteArray (*line)(int i);  // a good line, the i-th of a file
    QByteArray header;         // what the file opens with (its first line), if anything
    QByteArray eol;            // its line end
    // What a case puts in a line (empty: the case does not apply, a good line is used).
    std::map<QString, QByteArray> bad;
    // Puts the bytes where the import looks for them, then calls it. It runs inside tryFile()'s
    // transaction and may let a KvError out; anything shown to the user is picked up from the fake
    // UI's boxes.
    std::function<void(const QString& folder, const QByteArray& bytes)> run;
    // An index into the list of lines, header included. 0 puts the bad line ahead of every good
    // one, as the client imports need: their first good line bears the same number 0001050, and
    // the bad record has to be met before it.
    int badAt = -1;  // where the bad line goes; after the first good one unless told
    // Read with no one in front (a timer): a refusal is one line in the log, never a box.
    bool unattended = false;
};

// The web service the walked replies come from.
qvtest::HttpFake* walkedService = nullptr;

// Puts eol after each line; with last false the final line gets none. Lines "a" and "b" with
// "\r\n" give "a\r\nb\r\n", or "a\r\nb" when last is false.
QByteArray join(const QList<QByteArray>& lines, const QByteArray& eol, bool last = true) {
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) out += lines[i] + (last || i + 1 < lines.size() ? eol : QByteArray());
    return out;
}

// Builds a record of 82 fields joined by semicolons. The keys of `fields` count from 1 as the
// format does, while the list counts from 0: {65, "sept"} replaces f[64], the "7" set above, and
// {4, ...} replaces f[3], the name. A key must stay within 1 to 82.
QByteArray clientRecord(const QByteArray& no, const QMap<int, QByteArray>& fields) {
    QList<QByteArray> f(82);
    f[0] = "01";
    f[1] = no;
    f[3] = "DUPONT";
    f[4] = "Jean";
    f[64] = "7";
    // Applied last, so that an override wins over the default values just set.
    for (auto it = fields.begin(); it != fields.end(); ++it) f[it.key() - 1] = it.value();
    return f.join(';');
}

// Pads the code with blanks to 15 characters, then adds the two-digit record type and its text
// between bars: "VL18" gets 11 blanks. A code longer than 15 would get no padding and push the
// rest to the right.
QByteArray formulaRecord(const QByteArray& code, const char* type, const QByteArray& text) {
    return (code + QByteArray(15 - code.size(), ' ')) + "|" + type + "|" + text;
}

// Fixed columns: 15 for the code, 17 blanks, 50 for the name ("Orge" and 46 blanks), one blank,
// then the quantity, which so starts at offset 83. Changing one width moves the quantity out of
// its column.
QByteArray component(const QByteArray& code, const QByteArray& quantity) {
    return code + QByteArray(15 - code.size(), ' ') + QByteArray(17, ' ') + "Orge" + QByteArray(46, ' ') + " " + quantity;
}

// Tab-separated, the number padded to six digits: 101 gives "000101". The quantity goes in twice,
// as "00600.000" and "00600.400". The bad cases swap "000101" by a plain replace, which works
// because that text occurs only once in the record.
QByteArray journalRecord(int n, const QByteArray& quantity = "00600", const QByteArray& date = "14/12/2026") {
    return QByteArray::number(n).rightJustified(6, '0') + "\t907\t" + date + "\t09:41\t07\t05\t7\t" + quantity + ".000\t" + quantity +
           ".400\t0";
}

// Makes the folders first, since a subfolder such as cerascii/ need not exist yet. Opening for
// writing truncates, so each case replaces the file of the one before, and the file is closed on
// return, before the import opens it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The delivery reports the SMS web service sends back, as the main window's
// timer asks for them on its tenth tick.
Import smsReplies() {
    Import imp;
    imp.name = "SMS delivery reports (sms/suivi.php reply)";
    imp.source = "exchanges/SmsReplies.cpp exchanges/SmsSending.cpp";
    // Even lines report on serial 4711 and odd ones on 12, the two serials SetUp() stores in the
    // sms table, so the good lines concern messages that exist.
    imp.line = [](int i) { return QByteArray(i % 2 ? "#STATUS 4 12" : "#STATUS 3 4711"); };
    imp.eol = "\r\n";
    // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit number holds. The
    // duplicate gives serial 4711 a second status, 5 after 3, within the same reply.
    imp.bad = {{"too long", "#STATUS 3 00000000004711"},
               {"no number", "#STATUS 3 douze"},
               {"overflow", "#STATUS 3 4294967296"},
               {"negative", "#STATUS 3 -12"},
               {"duplicate", "#STATUS 5 4711"}};
    // No file here: the bytes become the body of the next reply, with status 200. walkedService is
    // set only between SetUp() and TearDown(), so this may run only from the fixture; building the
    // list without a fixture is fine, as the pointer is read when the lambda runs.
    imp.run = [](const QString&, const QByteArray& bytes) {
        walkedService->enqueue({200, bytes});
        // Set back before each try, so that a tick count left by an earlier one does not carry
        // over.
        KorvaneMain::TimerMaxTick = 0;
        KorvaneFunctions::Trap("AppConfig.MainTimerMax", KorvaneFunctions::Report, {}, [] { Exchanges::SuiviSMS(); });
    };
    // Makes tryFile() look for the refusal in the log instead of in a box.
    imp.unattended = true;
    return imp;
}

// Built once, at the first call, and shared by all the tests that list the imports, so it outlives
// each fixture. That is why the run functions capture nothing of a fixture and get the folder as
// an argument. The order here is the order of the printed rows.
const std::vector<Import>& imports() {
    static const std::vector<Import> all{
        {"assolce.csv (Ceres balances)", "exchanges/ExchangeFiles.cpp exchanges/ExchangeImports.cpp",
         [](int i) { return QByteArray(i % 2 ? "1042;XBLE;" : "1043;XBLE;") + QByteArray::number(5 + i) + ";01/07/2019"; }, {}, "\r\n",
         {{"too long", "10421042104210;XBLE;5;01/07/2019"},
          {"no number", "1042;XBLE;&H10;01/07/2019"},
          {"overflow", "1042;XBLE;1e300;01/07/2019"},
          {"negative", "1042;XBLE;-2,5;01/07/2019"},
          {"bad date", "1042;XBLE;5;31/02/2019"},
          {"duplicate", "1042;XBLE;7;01/07/2019"}},
         [](const QString& folder, const QByteArray& bytes) {
             // The import is given no path: SetUp() points the parameter CeresDossier at this same
             // folder, so the file has to lie in its cerascii/ subfolder under this name.
             writeFile(folder + "cerascii/assolce.csv", bytes);
             Exchanges::CeresImportSoldesCereales();
         }},
        {"STKAFACON.TXT (Projection balances)", "exchanges/ExchangeFiles.cpp exchanges/ExchangeImports.cpp",
         [](int i) { return QByteArray(i % 2 ? "2019\t1042\tX\t\tXBLE\t\t" : "2019\t1043\tX\t\tXBLE\t\t") + QByteArray::number(5 + i); },
         "Millesime\tClient\tNom\tX\tCereale\tY\tSolde", "\r\n",
         {{"no number", "2019\t1042\tX\t\tXBLE\t\tdeux"},
          {"overflow", "2019\t1042\tX\t\tXBLE\t\t2147484"},
          {"negative", "2019\t1042\tX\t\tXBLE\t\t-2,5"},
          {"bad date", "20a9\t1042\tX\t\tXBLE\t\t5"},
          {"duplicate", "2019\t1042\tX\t\tXBLE\t\t7"}},
         [](const QString& folder, const QByteArray& bytes) {
             // This one lies directly in the folder, which SetUp() also stores as
             // ProjectionDossier. The format has a header line, so a bad line goes in at index 2,
             // after the header and the first good line.
             writeFile(folder + "STKAFACON.TXT", bytes);
             Exchanges::ProjectionImportSoldesCereales();
         }},
        {"asclient.csv (Ceres clients)", "exchanges/ExchangeFiles.cpp",
         [](int i) { return clientRecord(i == 0 ? "0001050" : "000105" + QByteArray::number(i % 9 + 1), {}); }, {}, "\r\n",
         {{"too long", clientRecord("0001050", {{9, QByteArray(51, 'V')}})},
          {"no number", clientRecord("0001050", {{65, "sept"}})},
          {"overflow", clientRecord("0001050", {{65, "99999999999"}})},
          {"negative", clientRecord("0001050", {{65, "-5"}})},
          {"duplicate", clientRecord("0001050", {{4, "MARTIN"}})}},
         [](const QString& folder, const QByteArray& bytes) {
             writeFile(folder + "cerascii/asclient.csv", bytes);
             const QString local = KorvaneFunctions::DataPath + "asclient.csv";
             // A copy left by the case before would pass the exists() test below and be read in
             // place of this case's file, so it goes before the new copy is asked for.
             QFile::remove(local);
             Exchanges::CeresImportClientFile();
             // The client-number window offers the import once the copy is there.
             if (QFile::exists(local)) Exchanges::CeresImportClient("0001050");
         },
         0},
        {"asclient.csv listing (client-number window)", "clients/ClientSearch.cpp",
         [](int i) { return clientRecord(i == 0 ? "0001050" : "000105" + QByteArray::number(i % 9 + 1), {}); }, {}, "\r\n",
         {{"too long", clientRecord("000105000010500001050", {})},
          {"no number", clientRecord("0001050", {{65, "sept"}})},
          {"negative", clientRecord("-001050", {})},
          {"duplicate", clientRecord("0001050", {{4, "MARTIN"}})}},
         [](const QString& folder, const QByteArray& bytes) {
             writeFile(folder + "cerascii/asclient.csv", bytes);
             const QString local = KorvaneFunctions::DataPath + "asclient.csv";
             // Same need as for the client import above: only a copy made by this try may be
             // listed.
             QFile::remove(local);
             Exchanges::CeresImportClientFile();
             // As the client-number window lists the records a name finds.
             if (QFile::exists(local))
                 KorvaneFunctions::Trap("FrmNoClient.BtnImporter_Click", KorvaneFunctions::Report, {},
                                        [&] { Clients::ListeImport(local, "DUPONT"); });
         },
         0},
        {"renumbering file", "clients/ClientTransfer.cpp",
         [](int i) { return i == 0 ? QByteArray("000009;1042") : "00009" + QByteArray::number(i % 9) + ";77777" + QByteArray::number(i % 9); },
         {}, "\r\n",
         {{"too long", "12345678901234;1042"},
          {"no number", "000009"},
          {"duplicate", "000009;1043"}},
         [](const QString& folder, const QByteArray& bytes) {
             // The path is handed over directly, with no parameter involved. The good lines are
             // "000009;1042", "000091;777771" and "000092;777772"; only 1042 is a client of
             // SetUp(). The duplicate repeats 000009 with the other client, 1043.
             writeFile(folder + "renum.csv", bytes);
             Clients::ChangeNumerosClientsFichier(folder + "renum.csv");
         }},
        {"formula file", "formulas/AllixFile.cpp",
         [](int i) { return i == 0 ? formulaRecord("VL18", "03", "Vache") : formulaRecord("VL18", "15", component(i == 1 ? "A12" : "A13", i == 1 ? "60" : "40")); },
         formulaRecord("VL18", "01", "VL 18"), "\r\n",
         {{"no number", formulaRecord("VL18", "15", component("A12", "deux"))},
          {"overflow", formulaRecord("VL18", "15", component("A12", "1e300"))},
          {"negative", formulaRecord("VL18", "15", component("A12", "-5"))},
          {"bad date", formulaRecord("VL18", "11", "31/02/2026 10:42")}},
         [](const QString& folder, const QByteArray& bytes) {
             // The good file is a header of type 01, a line of type 03 and two components, A12 at
             // 60 and A13 at 40, which add up to 100. Both codes are raw materials that SetUp()
             // inserts.
             writeFile(folder + "VL.txt", bytes);
             KorvaneFunctions::Trap("FrmFormuleImport.ImportAllix", KorvaneFunctions::Propagate, {}, [&] {
                 QFile in;
                 Formulas::Ouvrir(in, folder + "VL.txt");
                 Formulas::ImportFormules imp;
                 imp.Ajouter(Formulas::LireAllix(in, "VL.txt"));
                 // Ticks every formula read, as a clerk would in the window, so that the import
                 // has something selected to take.
                 for (Formulas::FormuleImport& f : imp.formules) f.coche = true;
                 // A Refus() other than Accepte stops here with no box and no exception, which
                 // tryFile() then counts as "read". The moment passed in is the one the test's
                 // fixed clock shows.
                 if (imp.Refus() == Formulas::ImportFormules::Accepte) imp.Importer(QDateTime(QDate(2026, 12, 14), QTime(10, 42)));
             });
         }},
        {"weighing journal", "terminal/WeighingJournal.cpp",
         [](int i) { return journalRecord(101 + i); }, {}, "\r\n",
         {{"too long", journalRecord(101, "0060000")},
          {"no number", journalRecord(101).replace("000101", "00a101")},
          {"overflow", "999999999999\tx"},
          {"negative", journalRecord(101).replace("000101", "-00101")},
          {"bad date", journalRecord(101, "00600", "31/02/2026")},
          {"duplicate", journalRecord(101, "00700")}},
         [](const QString&, const QByteArray& bytes) { Terminal::TraitementPesees(QString::fromLatin1(bytes)); },
         0},
        {"weighing file (.pes)", "terminal/WeighingTable.cpp",
         [](int i) { return journalRecord(101 + i); }, {}, "\r\n",
         {{"too long", journalRecord(101, "0060000")},
          {"no number", journalRecord(101).replace("000101", "00a101")},
          {"overflow", "999999999999\tx"},
          {"negative", journalRecord(101).replace("000101", "-00101")},
          {"bad date", journalRecord(101, "00600", "31/02/2026")},
          {"duplicate", journalRecord(101, "00700")}},
         [](const QString& folder, const QByteArray& bytes) {
             // The file is written anew for each case, then read by its path. The journal row
             // above feeds the same kind of records as text, with no file, and the two have their
             // own expected outcomes.
             writeFile(folder + "journal.pes", bytes);
             // As the window's menu runs it.
             KorvaneFunctions::Trap("FrmVIv200.CmdImportPesees", KorvaneFunctions::Report, {},
                                    [&] { Terminal::ImporterFichierPesees(folder + "journal.pes"); });
         },
         1},
        smsReplies(),
    };
    return all;
}

// The file of a case: a few good lines around the bad one.
QByteArray fileOf(const Import& imp, const QString& c) {
    // The cases about the file's shape return early with good lines only. What is left falls to
    // the bad map; a case that has no entry there, such as "bad date" for the SMS reports, ends up
    // with the plain good file.
    QList<QByteArray> lines;
    if (!imp.header.isEmpty()) lines << imp.header;
    // Only looked up here; it is used after the shape cases, which never hold a bad line.
    const auto bad = imp.bad.find(c);
    for (int i = 0; i < 3; ++i) lines << imp.line(i);
    // No bytes at all, not even the header.
    if (c == "empty") return {};
    // With a header, the one line is the header itself, so the file has a heading and no data.
    if (c == "one line") return join({imp.header.isEmpty() ? imp.line(0) : imp.header}, imp.eol);
    // Takes out every line end, not just the final one, so the records run together. For
    // assolce.csv the first date and the next client number become one field, "01/07/20191042".
    if (c == "no line end") return join(lines, "", false).replace(imp.eol, "");
    if (c == "LF ends") return join(lines, "\n");
    if (c == "CR ends") return join(lines, "\r");
    if (c == "BOM") return "\xEF\xBB\xBF" + join(lines, imp.eol);
    if (c == "code page") {  // the good file in UTF-16, as a text editor saves it
        const QString text = QString::fromLatin1(join(lines, imp.eol));
        // Two bytes for each character, behind the little-endian mark FF FE; utf16() gives the
        // machine's own byte order, so the mark fits on a little-endian machine. The length must
        // be passed: every second byte of plain text is zero, and without it the array would stop
        // at the first one.
        return "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    if (c == "line too long") {
        // A good line followed by 20,971,520 blanks, placed second. What it holds is still well
        // formed if the blanks are dropped, so only its length sets it apart.
        lines.insert(1, lines.last() + QByteArray(20 * 1024 * 1024, ' '));
        return join(lines, imp.eol);
    }
    if (c == "50 MB") {
        // The good lines come first and end with a line end, so everything added after them is
        // empty lines. The case is about size alone.
        QByteArray out = join(lines, imp.eol);
        // For "\r\n" a block is 131,072 bytes, so the loop appends 400 of them to get past
        // 52,428,800 bytes, rather than millions of single line ends.
        const QByteArray block = QByteArray(imp.eol).repeated(64 * 1024);
        while (out.size() < 50 * 1024 * 1024) out += block;
        return out;
    }
    if (bad != imp.bad.end()) {
        // After the first good line: index 1 without a header, 2 with one, unless the import sets
        // badAt.
        lines.insert(imp.badAt >= 0 ? imp.badAt : imp.header.isEmpty() ? 1 : 2, bad->second);
        // Also repeats the first good line word for word. Without a header and with no badAt the
        // file becomes good 0, good 0, the bad line, good 1, good 2: one exact repeat, and one
        // line with the same key but other values.
        if (c == "duplicate") lines.insert(1, imp.line(0));
    }
    return join(lines, imp.eol);
}

// The database each try starts from. The rows match the keys used in the good lines, so that a
// good line finds its client, raw material, formula or message; a change of key on one side has to
// be made on the other.
class FileWalkerTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base's SetUp() only returns from that function, so without this test the
        // inserts below would go on with no database to take them.
        if (IsSkipped()) return;
        insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Jean 07"}});
        // Clients 1042 and 1043 are those the balance files name, and 1042 is also in the first
        // renumbering line.
        for (auto [id, no] : {std::pair{10, "1042"}, std::pair{11, "1043"}})
            insertRow("client", {{"idclient", id}, {"noclient", no}, {"nomclient", "Client"}, {"idcommercial", 3}, {"itineraire", ""},
                                 {"commentaire", ""}});
        insertRow("mp", {{"idmp", 20}, {"nommp", "BLE"}, {"codeformule", "A12"}});
        insertRow("mp", {{"idmp", 21}, {"nommp", "ORGE"}, {"codeformule", "A13"}});
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
        // Ties the article code XBLE of both balance files to raw material 20.
        insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 20}, {"codearticle", "XBLE"}});
        // Gives client 1043 a balance already, while 1042 has none, so the balance files meet both
        // situations.
        insertRow("echange_client", {{"idechange", 800}, {"idclient", 11}, {"idmp", 20}, {"dateechange", "20190701"},
                                     {"quantiteechange", 3000}, {"quantiterestante", 2000}, {"prixechange", "0"}});
        insertRow("formule", {{"idformule", 1}, {"nomformule", "Vache 18"}, {"codeformulation", "VL18"}});
        // Number 7 and quantity 600 are the values journalRecord() writes as "7" and "00600".
        insertRow("fab", {{"idfab", 7}, {"quantitefab", 600}, {"nomtechnicien", ""}});
        for (const char* key : {"CeresDossier", "ProjectionDossier"})
            Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?", {folder(), QString::fromLatin1(key)});
        // The good journal lines are numbered 101 to 103, so they follow straight on from this
        // last weighing.
        Execute("UPDATE parametre SET valeurparam = '100' WHERE nomparam = 'NoDernierePesee'");
        // Two SMS waiting for their delivery report.
        Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = 'WSBaseURL'", {http.url()});
        Execute("UPDATE parametre SET valeurparam = 'MOULIN' WHERE nomparam = 'SMSExpediteur'");
        // The serials are those of the good status lines. The state is "2" in both tables, so the
        // status 3 or 4 of a report differs from what is stored.
        for (auto [id, serial] : {std::pair{1, 4711}, std::pair{2, 12}}) {
            insertRow("sms", {{"idsms", id}, {"dest", "+33612345678"}, {"msg", "Livraison"}, {"dateenvoi", "20261213120000"},
                              {"serial", serial}, {"suivi", "2"}});
            insertRow("planning_sms", {{"idsms", id}, {"idplanning", 1}, {"idproduit", id}, {"suivi", "2"}});
        }
        // Set last, after the early return above, so the pointer is filled only when the test
        // really runs.
        walkedService = &http;
    }
    void TearDown() override {
        // Cleared before the fixture and its http member go, as the list of imports lives on after
        // them.
        walkedService = nullptr;
        DbTest::TearDown();
    }
    qvtest::HttpFake http;
    // Ends in a slash; the run functions append file names straight to it.
    QString folder() const { return env.root() + "partage/"; }

    // Every row of every table, as one digest per table.
    std::map<QString, QByteArray> picture() {
        // tryFile() compares two of these maps to see whether a refused file changed anything. The
        // tables come from the program's own schema, so a table added there is covered with no
        // change here.
        std::map<QString, QByteArray> out;
        for (const KorvaneData::schema::Table& t : KorvaneData::schema::ProjectSchema().tables) {
            QCryptographicHash h(QCryptographicHash::Sha1);
            KorvaneData::ForEachRow(QStringLiteral("SELECT * FROM %1").arg(t.name), {}, [&](const QSqlQuery& q) {
                QByteArray row;
                // The separator after each value keeps fields apart: without it "a","bc" and
                // "ab","c" would give the same bytes.
                for (int i = 0; i < q.record().count(); ++i) row += q.value(i).toString().toUtf8() + '\x1f';
                h.addData(QCryptographicHash::hash(row, QCryptographicHash::Sha1));  // rows in any order
            });
            out[t.name] = h.result();
        }
        return out;
    }
    // No log yet counts as 0, so a log first created during a try shows up as growth.
    qint64 logSize() const {
        QFile log(KorvaneFunctions::AppLogPath());
        return log.exists() ? log.size() : 0;
    }

    // How many lines the log got past `from`, each a refusal naming what came in (else -1).
    int logged(qint64 from) const {
        // `from` is a size in bytes taken before the try. The file is opened without text
        // translation, so the positions fit and "\r\n" is still there to split on.
        QFile f(KorvaneFunctions::AppLogPath());
        if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return 0;
        const QString added = QString::fromUtf8(f.readAll());
        if (added.isEmpty()) return 0;
        const QStringList lines = added.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One line that is not a complete refusal spoils the whole result: -1 can never equal the
        // single line tryFile() asks for.
        for (const QString& line : lines)
            if (!line.contains(QString::fromUtf8(" est refusé")) || !line.endsWith(QString::fromUtf8("Rien n'a été enregistré."))) return -1;
        return int(lines.size());
    }

    // "refused", "read", or what went wrong.
    QString tryFile(const Import& imp, const QByteArray& bytes) {
        // Runs one import on one file and reduces what happened to a word. Pictures, log size and
        // boxes are taken before and after, each departure from the rules adds to `met`, and a
        // non-empty `met` is returned in place of the verdict, so that the failed comparison
        // prints the cause.
        const auto before = picture();
        const qint64 log = logSize();
        // The fake UI keeps its boxes from one try to the next; without this the last case's box
        // would be counted here.
        ui->boxes.clear();
        bool raised = false;
        QString met;
        std::map<QString, QByteArray> after;
        {
            const KorvaneData::lockcheck::Pause separateActions;
            // Nothing commits it, so it is undone where the block ends, and the next try starts
            // from the rows of SetUp().
            KorvaneData::Transaction rollback;
            try {
                imp.run(folder(), bytes);
            } catch (const KorvaneFunctions::KvError& e) {
                raised = true;
                // RefusalShown is the one number a refusal may raise, its box having been shown
                // already. Any other number is reported.
                if (e.number() != KorvaneFunctions::Err::RefusalShown) met += QStringLiteral(" raised %1").arg(e.number());
            }
            // Has to be taken inside the block, after the catch: once the transaction is undone
            // the rows are back as they were, and a write made before a refusal would no longer be
            // seen.
            after = picture();
        }
        // The terminal's transfer error is its own box: the line garbled, the transfer to be made again.
        const bool transfer = ui->boxes.size() == 1 && ui->boxes[0].text.startsWith(QStringLiteral("Erreur IDe 200"));
        // A refusal: one information box naming the file (a copy trapped where it runs does not raise).
        const bool refused = imp.unattended ? ui->boxes.isEmpty() && logged(log) == 1
                                            : ui->boxes.size() == 1 && ui->boxes[0].text.startsWith(QString::fromUtf8("Le fichier « "));
        // The box may only be an information that does not speak of an error; the terminal's own
        // transfer box is the one exception.
        for (const qvtest::ShownBox& b : std::as_const(ui->boxes))
            if (!transfer && (b.icon != KorvaneFunctions::MsgIcon::Information || b.text.contains(QStringLiteral("Erreur"))))
                met += " box: " + b.text.left(80);
        if (ui->boxes.size() > 1) met += QStringLiteral(" %1 boxes").arg(ui->boxes.size());
        // The log may grow in one case only: an unattended import that refused the file with
        // exactly one proper line.
        if (logSize() != log && !(imp.unattended && refused)) met += " logged as an error";
        // Checked for refusals alone, since a file that is read may well change rows.
        if (refused && before != after) met += " refused after writing";
        // An exception is accepted only along with its refusal. This holds for the transfer box
        // too, which must come without a raise.
        if (raised && !refused) met += " raised without its refusal" + (ui->boxes.isEmpty() ? QString() : ": " + ui->boxes[0].text.left(100));
        if (!met.isEmpty()) return met.trimmed();
        // "read" is what remains: nothing raised, nothing logged, no error box. It does not say
        // that a row was stored; an empty file can count as read.
        return transfer ? QStringLiteral("IDe 200") : refused ? QStringLiteral("refused") : QStringLiteral("read");
    }
};

// What each import does with each bad file: refused, or read as its format says.
const std::map<QString, std::map<QString, QString>> kExpected = {
    {"assolce.csv (Ceres balances)",
     {{"empty", "refused"}, {"one line", "read"}, {"no line end", "refused"}, {"LF ends", "read"}, {"CR ends", "read"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "refused"}, {"no number", "refused"}, {"overflow", "refused"},
      {"negative", "read"}, {"bad date", "refused"}, {"duplicate", "read"}, {"line too long", "refused"}, {"50 MB", "read"}}},
    {"STKAFACON.TXT (Projection balances)",
     {{"empty", "refused"}, {"one line", "refused"}, {"no line end", "refused"}, {"LF ends", "refused"}, {"CR ends", "read"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "read"}, {"no number", "refused"}, {"overflow", "refused"},
      {"negative", "read"}, {"bad date", "refused"}, {"duplicate", "read"}, {"line too long", "refused"}, {"50 MB", "read"}}},
    {"asclient.csv (Ceres clients)",
     {{"empty", "read"}, {"one line", "read"}, {"no line end", "read"}, {"LF ends", "read"}, {"CR ends", "read"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "refused"}, {"no number", "refused"}, {"overflow", "refused"},
      {"negative", "refused"}, {"bad date", "read"}, {"duplicate", "read"}, {"line too long", "refused"}, {"50 MB", "read"}}},
    {"asclient.csv listing (client-number window)",
     {{"empty", "read"}, {"one line", "read"}, {"no line end", "read"}, {"LF ends", "read"}, {"CR ends", "read"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "refused"}, {"no number", "read"}, {"overflow", "read"},
      {"negative", "read"}, {"bad date", "read"}, {"duplicate", "read"}, {"line too long", "refused"}, {"50 MB", "read"}}},
    {"renumbering file",
     {{"empty", "refused"}, {"one line", "read"}, {"no line end", "refused"}, {"LF ends", "refused"}, {"CR ends", "read"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "refused"}, {"no number", "refused"}, {"overflow", "read"},
      {"negative", "read"}, {"bad date", "read"}, {"duplicate", "refused"}, {"line too long", "refused"}, {"50 MB", "refused"}}},
    {"formula file",
     {{"empty", "read"}, {"one line", "read"}, {"no line end", "refused"}, {"LF ends", "refused"}, {"CR ends", "read"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "read"}, {"no number", "refused"}, {"overflow", "refused"},
      {"negative", "refused"}, {"bad date", "read"}, {"duplicate", "read"}, {"line too long", "refused"}, {"50 MB", "read"}}},
    {"weighing journal",
     {{"empty", "read"}, {"one line", "read"}, {"no line end", "read"}, {"LF ends", "refused"}, {"CR ends", "refused"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "read"}, {"no number", "refused"}, {"overflow", "IDe 200"},
      {"negative", "refused"}, {"bad date", "refused"}, {"duplicate", "read"}, {"line too long", "refused"}, {"50 MB", "refused"}}},
    {"SMS delivery reports (sms/suivi.php reply)",
     {{"empty", "read"}, {"one line", "read"}, {"no line end", "refused"}, {"LF ends", "read"}, {"CR ends", "refused"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "refused"}, {"no number", "refused"}, {"overflow", "refused"},
      {"negative", "refused"}, {"bad date", "read"}, {"duplicate", "read"}, {"line too long", "refused"}, {"50 MB", "read"}}},
    {"weighing file (.pes)",
     {{"empty", "read"}, {"one line", "read"}, {"no line end", "IDe 200"}, {"LF ends", "read"}, {"CR ends", "read"},
      {"BOM", "read"}, {"code page", "refused"}, {"too long", "read"}, {"no number", "refused"}, {"overflow", "IDe 200"},
      {"negative", "refused"}, {"bad date", "read"}, {"duplicate", "read"}, {"line too long", "refused"}, {"50 MB", "refused"}}},
};

// Walks every import through every case on one engine. The tries share one database, which works
// because each is rolled back.
TEST_P(FileWalkerTest, EveryImportTakesEveryBadFile) {
    // The date of the good journal lines, 14/12/2026, so that the outcomes do not depend on the
    // day the test runs.
    const qvtest::FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 42)));
    std::cout << "\nfile walker, " << qvtest::DbKindName(kind()) << "\n";
    // A negative width pads on the right to 36 columns. Longer names are printed whole and push
    // their row out of line.
    std::cout << QStringLiteral("%1").arg("", -36).toStdString();
    for (const QString& c : kCases) std::cout << " | " << c.toStdString();
    std::cout << "\n";
    for (const Import& imp : imports()) {
        std::cout << QStringLiteral("%1").arg(QString::fromLatin1(imp.name), -36).toStdString();
        for (const QString& c : kCases) {
            // The bytes are built for this call and dropped after it, so only one of the large
            // files is held at a time.
            const QString got = tryFile(imp, fileOf(imp, c));
            std::cout << " | " << got.toStdString();
            // An expectation rather than an assertion, so a wrong outcome does not cut the table
            // short. at() throws when an import or a case has no entry, so a new one needs its
            // line in kExpected.
            EXPECT_EQ(got.toStdString(), kExpected.at(QString::fromLatin1(imp.name)).at(c).toStdString()) << imp.name << " × " << c.toStdString();
        }
        std::cout << "\n";
    }
}

// The price workbook a clerk chooses in the price window: its cells are its
// fields. A file that is no workbook, a workbook cut short, one without the
// sheet "détail", a quantity that is no number: refused as one information
// naming the file, never a program fault; a good one read.
const char* const kWorkbookSources[] = {"formulas/PriceWorkbook.cpp", "formulas/PriceImport.cpp"};

// A workbook of sheet `sheet` with formula VL18 in column E, one raw-material
// row holding `e6` (a number cell when it reads as one, unless `asText`).
QString smallWorkbook(const QString& path, const char* sheet, const char* e6, bool asText = false) {
    // The library counts rows and columns from 0: (2, 4) is E3, and (5, 4) is E6, the cell the
    // cases vary. The raw-material row sits between the "Matière Première" heading in C5 and
    // "TOTAL" in C10.
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet);
    worksheet_write_string(ws, 2, 4, "VL18", nullptr);
    worksheet_write_string(ws, 3, 4, "Vache 18", nullptr);
    worksheet_write_string(ws, 4, 2, "Matière Première", nullptr);
    worksheet_write_string(ws, 5, 1, "A12", nullptr);
    worksheet_write_string(ws, 5, 2, "Orge", nullptr);
    bool number = false;
    // Reads with a decimal point whatever the locale: "60" and "1e3" become number cells, while
    // "60,5 " and "soixante" fail and are written as text. asText keeps "1e3" a text.
    const double n = QString::fromUtf8(e6).toDouble(&number);
    if (number && !asText) worksheet_write_number(ws, 5, 4, n, nullptr);
    else worksheet_write_string(ws, 5, 4, e6, nullptr);
    worksheet_write_string(ws, 9, 2, "TOTAL", nullptr);
    // The library writes the file only on closing, so the path is of use only after this.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return path;
}

// Stands outside the fixture, so it brings its own fake UI and folder. Each case makes its
// workbook, opens it as the window does and looks at the box shown.
TEST(FileWalkerWorkbook, EveryBadWorkbookIsInformation) {
    qvtest::ScopedFakeUi ui;
    QTemporaryDir dir;
    const QString good = smallWorkbook(dir.filePath("bon.xlsx"), "détail", "60");
    QByteArray whole;
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Kept in memory for the "cut short" case, which writes the first half. An xlsx file is a
        // zip with its directory at the end, so that half has lost it.
        whole = f.readAll();
    }
    const struct {
        const char* name;
        // A function rather than a path, so each file is made just before it is read.
        std::function<QString()> make;
        const char* expected;
    } cases[] = {
        {"good", [&] { return good; }, "read"},
        {"empty", [&] { writeFile(dir.filePath("vide.xlsx"), {}); return dir.filePath("vide.xlsx"); }, "refused"},
        {"no workbook", [&] { writeFile(dir.filePath("texte.xlsx"), "Code;Orge;60\r\n"); return dir.filePath("texte.xlsx"); }, "refused"},
        {"cut short", [&] { writeFile(dir.filePath("coupe.xlsx"), whole.left(whole.size() / 2)); return dir.filePath("coupe.xlsx"); }, "refused"},
        {"no sheet détail", [&] { return smallWorkbook(dir.filePath("feuil.xlsx"), "Feuil1", "60"); }, "refused"},
        {"no number", [&] { return smallWorkbook(dir.filePath("texte6.xlsx"), "détail", "soixante"); }, "refused"},
        {"a number typed as text", [&] { return smallWorkbook(dir.filePath("nombre6.xlsx"), "détail", "60,5 "); }, "read"},
        {"exponent typed as text", [&] { return smallWorkbook(dir.filePath("expo6.xlsx"), "détail", "1e3", true); }, "refused"},
        {"a number cell", [&] { return smallWorkbook(dir.filePath("cellule6.xlsx"), "détail", "1e3"); }, "read"},
    };
    // Taken once for all the cases and compared at the end: neither a good workbook nor a refused
    // one may add to the log.
    const qint64 logged = QFileInfo(KorvaneFunctions::AppLogPath()).exists() ? QFileInfo(KorvaneFunctions::AppLogPath()).size() : 0;
    std::cout << "\nprice workbook\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        const QString path = c.make();
        // New objects for each case, so nothing found in one workbook is left for the next. The
        // workbook is declared first and so outlives the import built on it.
        Formulas::ClasseurTarif wb;
        Formulas::ImportTarif imp(wb);
        // As the price window opens it and reads a formula's column.
        KorvaneFunctions::Trap("FrmFormuleImportTarif.Import", KorvaneFunctions::Report, {}, [&] {
            wb.Ouvrir(path);
            // Leaves quietly when it gives false: with no box shown, the case would count as
            // "read".
            if (!imp.TrouverLignesMP()) return;
            Formulas::AllixFormule f;
            // The code smallWorkbook() writes in E3, the head of the column to be read.
            f.code = "VL18";
            imp.Lire({f});
        });
        QString got = "read";
        // Stricter than tryFile(): the file's name has to follow the opening quote directly, so a
        // refusal naming another file does not count.
        if (ui->boxes.size() == 1 && ui->boxes[0].icon == KorvaneFunctions::MsgIcon::Information &&
            ui->boxes[0].text.startsWith(QString::fromUtf8("Le fichier « ") + QFileInfo(path).fileName()))
            got = "refused";
        else if (!ui->boxes.isEmpty())
            got = "box: " + ui->boxes[0].text.left(100);
        std::cout << "  " << c.name << ": " << got.toStdString() << "\n";
        EXPECT_EQ(got.toStdString(), c.expected);
    }
    EXPECT_EQ(QFileInfo(KorvaneFunctions::AppLogPath()).exists() ? QFileInfo(KorvaneFunctions::AppLogPath()).size() : 0, logged);
}

// A source that reads a file through the one reader is walked here.
TEST(FileWalkerList, EveryReaderIsWalked) {
    // A set, as several imports share a source; ExchangeFiles.cpp serves three of them.
    std::set<QString> walked;
    for (const Import& imp : imports())
        for (const QString& source : QString::fromLatin1(imp.source).split(QLatin1Char(' '))) walked.insert(source);
    for (const char* source : kWorkbookSources) walked.insert(QString::fromLatin1(source));
    QDirIterator it(QStringLiteral(QV_SOURCE_DIR "/src"), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    int readers = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(QStringLiteral(QV_SOURCE_DIR "/src")).relativeFilePath(path);
        // The reader's own sources name these types without being an import.
        if (rel.startsWith(QLatin1String("data/IncomingFile"))) continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // A search of the plain text, so a mention in a comment counts as well.
        if (!text.contains("IncomingFormat") && !text.contains("FileRefused")) continue;
        ++readers;
        EXPECT_TRUE(walked.count(rel)) << rel.toStdString() << ": reads a file that comes in, and the file walker does not walk it";
    }
    // If the loop found no stranger, the readers are all in `walked`, so reaching its size means
    // that every listed source was met. It also fails when the scan finds no files, or when a
    // listed source no longer uses the reader.
    EXPECT_GE(readers, int(walked.size()));
}

// Every source that reads a file's content is either walked above or reads
// one the program makes or keeps itself, named here with what it reads: a
// new import read some other way fails here until it goes through the one
// reader and the walker.
TEST(FileWalkerList, EveryFileReadIsAnImportWalkedOrTheProgramsOwn) {
    // Only the keys are tested; the texts say why each source is exempt. The paths are relative to
    // src/ and compared exactly, so moving a source means changing its key.
    const std::map<QString, const char*> own{
        {"base/ConfFile.cpp", "the workstation's settings files"},
        {"base/IniFile.cpp", "the workstation's settings files"},
        {"base/Platform.cpp", "the machine's identifier"},
        {"base/TextUtils.cpp", "the command-word scripts the site's administrator writes (ReadTextLines)"},
        {"data/Connection.cpp", "the program's own pending statements (tempexec.dat)"},
        {"data/SqlConsole.cpp", "an SQL script the administrator runs in the SQL console"},
        {"data/StoredPassword.cpp", "the program's stored secrets"},
        {"data/UpgradeSteps.cpp", "the site's own script of the upgrade"},
        {"data/schema/FreshSchema.cpp", "the schema shipped in the program"},
        {"data/schema/SchemaDef.cpp", "the schema shipped in the program"},
        {"exchanges/TransferLines.cpp", "the program's own transfer files and send journal"},
        {"maintenance/DatabaseCopy.cpp", "the program's own archives, checked by their manifest"},
        {"maintenance/DatabaseRestore.cpp", "the program's own archives, checked by their manifest"},
        {"maintenance/Restore.cpp", "the program's own archives, checked by their manifest"},
        {"shell/Startup.cpp", "the program's command line kept in a file"},
        {"terminal/TerminalConnection.cpp", "the serial line; the journal it brings goes to the journal's reader (walked)"},
        {"terminal/TerminalLine.cpp", "the serial port itself"},
    };
    std::set<QString> walked;
    for (const Import& imp : imports())
        for (const QString& source : QString::fromLatin1(imp.source).split(QLatin1Char(' '))) walked.insert(source);
    for (const char* source : kWorkbookSources) walked.insert(QString::fromLatin1(source));
    const QDir root(QStringLiteral(QV_SOURCE_DIR "/src"));
    QDirIterator it(root.path(), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        if (rel.startsWith(QLatin1String("data/IncomingFile"))) continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Three usual ways to read content in Qt, found as plain text. A source with none of them
        // is passed over.
        if (!text.contains("readAll()") && !text.contains("readLine(") && !text.contains("QTextStream")) continue;
        // Either list will do. A new source that reads a file is in neither, so it fails here
        // until someone decides which it belongs to.
        EXPECT_TRUE(walked.count(rel) || own.count(rel))
            << rel.toStdString() << ": reads a file; an import goes through the one reader and the file walker";
    }
}

// Makes the TEST_P above run for the database engines; a parameterised test that is never
// instantiated does not run. The plain TEST cases do not depend on it.
QV_DB_TEST_SUITE(FileWalkerTest);

}  // namespace
