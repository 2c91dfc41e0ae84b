// The cereal-balance imports of the two accounting programs: the accounts
// they reset, create, correct and close; files read whole before anything
// changes, whatever their line ends.
#include "ExchangesFixture.h"
#include "ErrorOf.h"
#include "exchanges/ExchangeImports.h"
#include "data/RecordSet.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"

#include <QSqlQuery>

#include <functional>

namespace {

using namespace Exchanges;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

// Sets up clients 1042 to 1044 (ids 10 to 12) and two cereals, then gives the tests helpers to
// open accounts, write an import file and read the result back as one short string. The files give
// tonnes and the accounts hold kilograms, so 1,0 in a file is 1000 in an account.
class BalanceImportsTest : public qvtest::ExchangesTest {
protected:
    void SetUp() override {
        ExchangesTest::SetUp();
        // A skip in the base SetUp does not stop this one, so the inserts must be held back here.
        if (IsSkipped()) return;
        insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Jean 07"}});
        for (auto [id, no] : {std::pair{10, "1042"}, std::pair{11, "1043"}, std::pair{12, "1044"}})
            insertRow("client", {{"idclient", id}, {"noclient", no}, {"nomclient", "Client"}, {"idcommercial", 3},
                                 {"itineraire", ""}, {"commentaire", ""}});
        insertRow("mp", {{"idmp", 20}, {"nommp", "BLÉ"}});
        insertRow("mp", {{"idmp", 21}, {"nommp", "MAÏS"}});
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
        insertRow("echange_mp", {{"idechangemp", 2}, {"nomechangemp", "Maïs"}});
        // The files name a cereal by its article code and the accounts by idmp. These rows are the
        // link: XBLE leads to 20 and XMAIS to 21.
        insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 20}, {"codearticle", "XBLE"}});
        insertRow("echange_compo", {{"idechangemp", 2}, {"idmp", 21}, {"codearticle", "XMAIS"}});
    }
    // An account with its total, and an operation for what was already drawn.
    void account(int id, int idclient, int idmp, const QString& date, int total, int drawn, const char* decouvert = "0") {
        // The remaining quantity is derived and never passed: 3500 in total with 3000 drawn leaves
        // 500.
        insertRow("echange_client", {{"idechange", id}, {"idclient", idclient}, {"idmp", idmp}, {"dateechange", date},
                                     {"quantiteechange", total}, {"quantiterestante", total - drawn}, {"prixechange", "0"},
                                     {"decouvert", decouvert}});
        // Withdrawals carry product 1. The operations written by the Projection import carry
        // product 0, which is how the tests tell the two apart.
        if (drawn) insertRow("echange_op", {{"idechange", id}, {"idproduit", 1}, {"quantiteop", drawn}, {"dateheureop", "201901010000"}});
    }
    // "total/remaining/decouvert" of an account ("/dateechange" by client and cereal).
    static QString joined(KorvaneData::RecordSet& rs, const QStringList& fields) {
        // An account that was not found reads as "none", so the comparison fails with a clear
        // text.
        if (rs.Eof()) return "none";
        QStringList parts;
        for (const QString& f : fields) parts << rs.Field(f).toString();
        return parts.join('/');
    }
    QString state(int id) {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM echange_client WHERE idechange = ?", {id});
        return joined(rs, {"quantiteechange", "quantiterestante", "decouvert"});
    }
    // Finds an account whose id the test cannot know because the import created it. The newest
    // comes first, and an empty year leaves only "%", which matches every date.
    QString stateOf(int idclient, int idmp, const QString& year = "") {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM echange_client WHERE idclient = ? AND idmp = ? AND dateechange LIKE ? "
                                                "ORDER BY idechange DESC",
                                                {idclient, idmp, year + "%"});
        return joined(rs, {"quantiteechange", "quantiterestante", "decouvert", "dateechange"});
    }
    // Every line gets its end, the last one included. This matters for a file of one line, which
    // the Ceres import refuses when it has no line end at all.
    static QByteArray lines(const QStringList& l, const QByteArray& eol) {
        QByteArray out;
        for (const QString& s : l) out += s.toLatin1() + eol;
        return out;
    }
    // The text of the one information box a refused import shows.
    QString refusal(const std::function<void()>& import) {
        // Earlier messages would be counted too, so the list is emptied before the import runs.
        ui->boxes.clear();
        // A refusal must arrive as the error RefusalShown: the import has already told the user,
        // and the caller is not to show a second message.
        EXPECT_EQ(qvtest::ErrorOf(import), KorvaneFunctions::Err::RefusalShown);
        if (ui->boxes.size() != 1) {
            ADD_FAILURE() << ui->boxes.size() << " boxes";
            // An ASSERT cannot be used in a function that returns a value. The empty text returned
            // here makes the caller's own check on the message fail as well.
            return {};
        }
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        return ui->boxes[0].text;
    }
    // A snapshot of every account and of the number of operations in one string. Comparing it
    // before and after an import catches a changed quantity, an added account and an added
    // operation alike.
    QString accountsNow() {
        QStringList all;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM echange_client ORDER BY idechange");
        for (; !rs.Eof(); rs.MoveNext()) all << joined(rs, {"idechange", "quantiteechange", "quantiterestante", "decouvert"});
        return all.join(' ') + QStringLiteral(" ops %1").arg(GetCount("SELECT COUNT(*) FROM echange_op"));
    }
    void assolce(const QByteArray& bytes) { qvtest::TempEnv::writeFile(partage() + "cerascii/assolce.csv", bytes); }
    void stkafacon(const QByteArray& bytes) { qvtest::TempEnv::writeFile(partage() + "STKAFACON.TXT", bytes); }

    // Ceres: account 800 (client 1042, maize) 3 000 kg drawn, 500 left, overdraft allowed;
    // 801 (1043, wheat) 2 000 left of 3 000, absent from the file; 802 (1043, maize) -500, absent.
    void ceresAccounts() {
        account(800, 10, 21, "20190101", 3500, 3000, "1");
        account(801, 11, 20, "20190101", 3000, 1000);
        account(802, 11, 21, "20190101", -500, 0, "1");
    }
    // Each record tries something the import must bear: a decimal comma, a blank line, an unknown
    // client that is passed over, blanks around the code with a decimal point, and a fifth field.
    // The last two records name the same client and cereal, so the later one decides.
    const QStringList ceresFile{"1042;XMAIS;1,0;01/07/2019", "", "9999;XBLE;5;01/07/2019", "1042; XBLE ;12.5;15/07/2019",
                                "1042;XBLE;-0.3;15/07/2019;ignored"};
    // Ceres keeps the operations as they are and moves the total instead, which becomes what was
    // drawn plus the balance in the file.
    void checkCeresImported() {
        // 1,0 tonne is 1000 kg left. With the 3000 already drawn, the total becomes 4000.
        EXPECT_EQ(state(800), "4000/1000/1") << "drawn + balance; the overdraft flag stays";
        EXPECT_EQ(state(801), "1000/0/0") << "absent: nothing left, the total is what was drawn";
        EXPECT_EQ(state(802), "-500/-500/1") << "nothing left to reset";
        // The last record gives -0.3 tonne, or -300 kg. Nothing was ever drawn here, so total and
        // remainder are equal, and the negative balance sets the overdraft flag.
        EXPECT_EQ(stateOf(10, 20), "-300/-300/1/20190715") << "created at 12 500 kg, then the second record";
        // The list is compared whole, so a test calling this must have run a single import: a
        // second run would add its own messages.
        EXPECT_EQ(statuses, QStringList({"3|Remize à zéro des stocks céréales...", "3|Importation en cours...",
                                         "9|Importation terminée."}));
    }
};

TEST_P(BalanceImportsTest, CeresBalancesWithCrLfEnds) {
    ceresAccounts();
    assolce(lines(ceresFile, "\r\n"));
    EXPECT_TRUE(CeresImportSoldesCereales());
    checkCeresImported();
}

// Ceres files may end their lines with LF alone, unlike those of Projection, which are refused for
// it.
TEST_P(BalanceImportsTest, CeresBalancesWithLfEnds) {
    ceresAccounts();
    assolce(lines(ceresFile, "\n"));
    EXPECT_TRUE(CeresImportSoldesCereales());
    checkCeresImported();
}

// A first line of column titles is no balance: the import fails before the
// reset, and every account stays as it was.
TEST_P(BalanceImportsTest, CeresHeaderLineResetsNothing) {
    ceresAccounts();
    // The titles are put in front of a file that is otherwise good, so the word Solde in the third
    // field is the sole reason for the refusal.
    assolce(lines(QStringList{"Client;Article;Solde;Date"} + ceresFile, "\r\n"));
    EXPECT_TRUE(refusal([] { CeresImportSoldesCereales(); }).contains(QString::fromUtf8("ligne 1 : champ « Solde en tonnes (champ 3) »")));
    // Account 801 is not in the file and is the one that gives a reset away: it would read
    // 1000/0/0.
    EXPECT_EQ(state(801), "3000/2000/0");
    EXPECT_EQ(state(800), "3500/500/1");
    // The wheat account of client 1042, which the good records would have created, must not exist
    // either.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_client"), 3);
}

// An unknown cereal asks whether to go on: No leaves everything as it was;
// Yes skips the record and imports the rest.
TEST_P(BalanceImportsTest, CeresUnknownCerealAsks) {
    ceresAccounts();
    // The good record comes first, so a No at the second one also shows that nothing is written
    // while the file is still being read.
    assolce(lines({"1042;XMAIS;1,0;01/07/2019", "1042;SEIGLE;2;01/07/2019"}, "\r\n"));
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    // A No makes the import return false. It is the user's choice, so no error is raised, unlike
    // for a file that is refused.
    EXPECT_FALSE(CeresImportSoldesCereales());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "L'article céréale ayant pour identifiant SEIGLE est introuvable. Voulez-vous continuer ?");
    EXPECT_EQ(ui->boxes[0].title, "Import soldes céréales");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_EQ(state(801), "3000/2000/0");

    ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
    // The same file is read again, this time to the end: the SEIGLE record is left out, account
    // 800 gets its 1000 kg and account 801, absent from the file, is reset.
    EXPECT_TRUE(CeresImportSoldesCereales());
    EXPECT_EQ(state(800), "4000/1000/1");
    EXPECT_EQ(state(801), "1000/0/0");
}

// No file is written here. Having nothing to import is a normal state, told by a status line and a
// false result, without any message box or error.
TEST_P(BalanceImportsTest, MissingFilesChangeNothing) {
    ceresAccounts();
    EXPECT_FALSE(CeresImportSoldesCereales());
    EXPECT_FALSE(ProjectionImportSoldesCereales());
    EXPECT_EQ(statuses, QStringList({"6|Aucune mise à jour des soldes céréales n'est disponible.",
                                     "6|Aucune mise à jour des soldes céréales n'est disponible."}));
    EXPECT_EQ(state(801), "3000/2000/0");
}

// Projection: 900 (1042, wheat, 2019) total 900, 400 drawn; 901 (1043,
// maize) 800 left, absent; 902 (1044, invoiced to 1042) 600 left, absent;
// 903 (1042, maize, 2019) 1 000 left, gets a negative balance.
class ProjectionImportTest : public BalanceImportsTest {
protected:
    void accounts() {
        account(900, 10, 20, "20190701", 900, 400);
        account(901, 11, 21, "20180701", 800, 0);
        account(902, 12, 21, "20180701", 600, 0);
        // This date also holds a time. The file gives only a year, and its 2019 line must still
        // find this account.
        account(903, 10, 21, "201907011200", 1000, 0);
        // Ties client 12 to client 10 for invoicing, which is what must keep account 902 from
        // being closed though the file does not name it.
        insertRow("client_fact", {{"idclient", 12}, {"idclientfact", 10}});
    }
    // The first line holds titles and is not read as a balance. The two lines of 2020 are to be
    // added up, one of them with its code in small letters. Blanks surround one client number,
    // both decimal signs occur, and client 9999 is unknown and passed over.
    const QStringList file{"Millesime\tClient\tNom\tX\tCereale\tY\tSolde",
                           "2019\t1042\tGAEC\t\tXBLE\t\t0,3",
                           "2020\t1042\tGAEC\t\tXBLE\t\t0.5",
                           "",
                           "2020\t1042\tGAEC\t\txble\t\t0,25",
                           "2019\t 1042 \tGAEC\t\tXMAIS\t\t-0,1",
                           "2019\t9999\tInconnu\t\tXBLE\t\t7"};
    // Counts only the operations written by the import, those with product 0.
    int operations(int id) { return GetCount("SELECT COUNT(*) FROM echange_op WHERE idechange = ? AND idproduit = 0", {id}); }
    QString lastOperation(int id) {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM echange_op WHERE idechange = ? ORDER BY idopechange DESC", {id});
        return rs.Eof() ? "none" : rs.Field("quantiteop").toString() + "@" + rs.Field("dateheureop").toString();
    }
    // Projection works the other way round from Ceres: the total of an existing account stays, and
    // an operation for the difference brings the remainder to the balance in the file.
    void checkImported() {
        EXPECT_EQ(state(900), "900/300/0");
        // 500 kg were left and the file says 0,3 tonne, so 500 - 300 = 200 goes into the
        // operation.
        EXPECT_EQ(lastOperation(900), "200@201910031230") << "the remaining quantity fell by 200 kg";
        // 0.5 and 0,25 tonne add up to 750 kg. The file gives only a year, so the new account is
        // dated 1 July of it.
        EXPECT_EQ(stateOf(10, 20, "2020"), "750/750/0/20200701") << "a new year gets its own account";
        EXPECT_EQ(state(903), "1000/-100/1");
        // Going from 1000 left to -100 takes an operation of 1100, and the negative remainder sets
        // the overdraft flag.
        EXPECT_EQ(lastOperation(903), "1100@201910031230");
        EXPECT_EQ(state(901), "800/0/0") << "closed";
        // Closing an account is also done by an operation, for all of the 800 kg that were left.
        EXPECT_EQ(lastOperation(901), "800@201910031230");
        EXPECT_EQ(state(902), "600/600/0") << "invoiced to another client: left alone";
        EXPECT_EQ(operations(902), 0);
    }
};

TEST_P(ProjectionImportTest, BalancesWithCrLfEnds) {
    accounts();
    stkafacon(lines(file, "\r\n"));
    EXPECT_TRUE(ProjectionImportSoldesCereales());
    checkImported();
    EXPECT_EQ(statuses, QStringList({"3|Importation en cours...", "3|Remise à zéro des autres stocks céréales",
                                     "9|Importation terminée."}));
    // Run again on the same file: nothing left to correct or close.
    const int ops = GetCount("SELECT COUNT(*) FROM echange_op");
    // Account 900 already stands at the 300 kg of the file, and 901 has nothing left, so no
    // difference remains to be written.
    EXPECT_TRUE(ProjectionImportSoldesCereales());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_op"), ops);
}

// A CR alone ends a line of this format, and must give the same result as CR LF.
TEST_P(ProjectionImportTest, BalancesWithCrEnds) {
    accounts();
    stkafacon(lines(file, "\r"));
    EXPECT_TRUE(ProjectionImportSoldesCereales());
    checkImported();
}

// A lone LF ends no line of this format: a file of LF line ends is refused,
// nothing imported and nothing closed.
TEST_P(ProjectionImportTest, LfEndsAreRefused) {
    accounts();
    stkafacon(lines(file, "\n"));
    EXPECT_EQ(refusal([] { ProjectionImportSoldesCereales(); }),
              QString::fromUtf8("Le fichier « STKAFACON.TXT » est refusé, ligne 1 : ses lignes finissent par LF, ce format les finit par "
                                "CR LF ou CR. Rien n'a été enregistré."));
    // Account 901 is in no line of the file, so it would be the first to show a closing made in
    // spite of the refusal.
    EXPECT_EQ(state(901), "800/800/0");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_op WHERE idproduit = 0"), 0);
}

// A line that cannot be read, or a No to an unknown cereal, changes nothing.
TEST_P(ProjectionImportTest, BadLineOrNoChangesNothing) {
    accounts();
    // The second line is good and would bring account 900 down to 300 kg. The third must stop the
    // import before that is written.
    stkafacon(lines({file[0], file[1], "2019\t1043\tX\t\tXBLE\t\tdeux"}, "\r\n"));
    EXPECT_TRUE(refusal([] { ProjectionImportSoldesCereales(); }).contains(QString::fromUtf8("ligne 3 : champ « Solde en tonnes (champ 7) »")));
    // This line stops after its sixth field, so the balance is absent, which is told apart from a
    // balance that cannot be read.
    stkafacon(lines({file[0], file[1], "2019\t1043\tX\t\tXBLE\t"}, "\r\n"));
    EXPECT_TRUE(refusal([] { ProjectionImportSoldesCereales(); }).contains(QString::fromUtf8("ligne 3 : il manque des champs")));

    stkafacon(lines({file[0], file[1], "2019\t1043\tX\t\tSEIGLE\t\t1"}, "\r\n"));
    // The two refusals above have left their box in the list, and only the question about SEIGLE
    // is to be counted.
    ui->boxes.clear();
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    EXPECT_FALSE(ProjectionImportSoldesCereales());
    EXPECT_EQ(ui->boxes.size(), 1);
    // Still 500 left: the good second line was not written either.
    EXPECT_EQ(state(900), "900/500/0");
    EXPECT_EQ(state(901), "800/800/0");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_op WHERE idproduit = 0"), 0);
}

// A file the accounts cannot take is refused whole, as an information that
// names its line and field, and every account stays as it was: above all an
// empty file, or one naming no client of the site, resets nothing.
TEST_P(BalanceImportsTest, CeresBadFilesChangeNothing) {
    ceresAccounts();
    const QString before = accountsNow();
    // Each case pairs the bytes of a file with a part of the message expected. &H10 and 1e3 are
    // refused although some readers take them for numbers. 2147484 tonnes make 2147484000 kg,
    // above the 2147483647 a 32-bit integer can hold, and 31/02 is no day of the calendar. A good
    // first line does not save a file whose second line is bad.
    const struct {
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"", "est refusé : il ne donne le solde d'aucun client connu"},
        {"\r\n\r\n", "est refusé : il ne donne le solde d'aucun client connu"},
        {"9999;XBLE;5;01/07/2019\r\n", "est refusé : il ne donne le solde d'aucun client connu"},
        {"1042;XBLE;&H10;01/07/2019\r\n", "ligne 1 : champ « Solde en tonnes (champ 3) », la valeur « &H10 » est refusée ; il accepte un nombre de "},
        {"1042;XBLE;1e3;01/07/2019\r\n", "ligne 1 : champ « Solde en tonnes (champ 3) », la valeur « 1e3 »"},
        {"1042;XBLE;5;01/07/2019\r\n1043;XBLE;douze;01/07/2019\r\n", "ligne 2 : champ « Solde en tonnes (champ 3) »"},
        {"1042;XBLE;2147484;01/07/2019\r\n", "ligne 1 : champ « Solde en tonnes (champ 3) », la valeur « 2147484 »"},
        {"1042;XBLE;5;31/02/2019\r\n", "ligne 1 : champ « Date (champ 4) », la valeur « 31/02/2019 »"},
        {"1042;XBLE\r\n", "ligne 1 : il manque des champs"},
        {"10421042104210;XBLE;5;01/07/2019\r\n", "ligne 1 : champ « N° client (champ 1) »"},
        {"1042;XBLE;5;01/07/2019", "est refusé : aucune fin de ligne"},
    };
    for (const auto& c : cases) {
        assolce(c.bytes);
        const QString said = refusal([] { CeresImportSoldesCereales(); });
        // The message must name the file at its start and say at its end that nothing was
        // recorded, whatever the reason given between the two.
        EXPECT_TRUE(said.startsWith(QString::fromUtf8("Le fichier « assolce.csv » ")) && said.contains(QString::fromUtf8(c.says)) &&
                    said.endsWith(QString::fromUtf8("Rien n'a été enregistré.")))
            << c.bytes.toStdString() << " → " << said.toStdString();
        // The refusal is worded for the user as information, so the word Erreur has no place in
        // it.
        EXPECT_FALSE(said.contains(QString::fromUtf8("Erreur")));
        // Checked inside the loop, so each case is known to start from the same accounts as the
        // first.
        EXPECT_EQ(accountsNow(), before) << c.bytes.toStdString();
    }
    // A client number with blanks around it is the client's.
    assolce(" 1042 ;XMAIS;1,0;01/07/2019\r\n");
    EXPECT_TRUE(CeresImportSoldesCereales());
    // The blanks did not hide client 1042: the balance of 1000 kg is added to the 3000 drawn, as
    // for a number without them.
    EXPECT_EQ(state(800), "4000/1000/1");
}

TEST_P(ProjectionImportTest, BadFilesChangeNothing) {
    accounts();
    const QString before = accountsNow();
    const QByteArray header = "Millesime\tClient\tNom\tX\tCereale\tY\tSolde\r\n";
    const struct {
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"", "est refusé : il ne donne le solde d'aucun client connu"},
        {header, "est refusé : il ne donne le solde d'aucun client connu"},
        {header + "2019\t9999\tX\t\tXBLE\t\t7\r\n", "est refusé : il ne donne le solde d'aucun client connu"},
        {header + "2019\t1042\tX\t\tXBLE\t\t&H10\r\n", "ligne 2 : champ « Solde en tonnes (champ 7) », la valeur « &H10 »"},
        {header + "2019\t1042\tX\t\tXBLE\t\t1e3\r\n", "ligne 2 : champ « Solde en tonnes (champ 7) », la valeur « 1e3 »"},
        {header + "2019\t1042\tX\t\tXBLE\t\t2000000\r\n2019\t1042\tX\t\tXBLE\t\t2000000\r\n", "ligne 3 : la somme des soldes"},
        {header + "19a9\t1042\tX\t\tXBLE\t\t7\r\n", "ligne 2 : champ « Millésime (champ 1) »"},
    };
    for (const auto& c : cases) {
        stkafacon(c.bytes);
        const QString said = refusal([] { ProjectionImportSoldesCereales(); });
        EXPECT_TRUE(said.startsWith(QString::fromUtf8("Le fichier « STKAFACON.TXT » ")) && said.contains(QString::fromUtf8(c.says)))
            << c.bytes.toStdString() << " → " << said.toStdString();
        EXPECT_EQ(accountsNow(), before) << c.bytes.toStdString();
    }
}

// The dispatcher's words run the imports.
TEST_P(BalanceImportsTest, CommandWordsRunTheImports) {
    // Registers the targets that the command words below run. Without this call the words would
    // have nothing to reach.
    Exchanges::InstallExchangeCommands();
    ceresAccounts();
    assolce(lines(ceresFile, "\r\n"));
    KorvaneMain::AppExec("ceresimportsoldescereales");
    EXPECT_EQ(state(801), "1000/0/0");

    // The title line needs no particular fields: a single word will do, since it is passed over.
    stkafacon(lines({"Millesime", "2021\t1043\t\t\tXBLE\t\t0,2"}, "\r\n"));
    KorvaneMain::AppExec("projectionimportsoldescereales");
    // Client 1043 already has a wheat account, but of 2019, so the line of 2021 opens one of its
    // own with 0,2 tonne, or 200 kg.
    EXPECT_EQ(stateOf(11, 20, "2021"), "200/200/0/20210701");

    qvtest::TempEnv::writeFile(partage() + "cerascii/asclient.csv", "01;0001042\n");
    KorvaneMain::AppExec("cicf");
    // The client file is copied from the share to the data folder, and its LF line end becomes CR
    // LF on the way.
    EXPECT_EQ(qvtest::TempEnv::readFile(env.data() + "asclient.csv"), "01;0001042\r\n");
    // The registry outlives the test, so the three targets are taken out again.
    for (const char* target : {"CeresImportSoldesCereales", "ProjectionImportSoldesCereales", "CeresImportClientFile"})
        KorvaneMain::CommandRegistry::remove(target);
}

// Many clients, more than one slice of the set writes: clients 1 to 1203
// each with an open wheat account of 3 000 kg, 1 000 drawn. The file names
// two clients in three (every seventh one overdrawn, every eleventh named
// twice, its last balance one tonne more: Ceres keeps the last, Projection
// adds them up); the others are reset (Ceres) or closed (Projection). Every account ends as the rules say, and the accounts
// are written a slice at a time, not by one statement each.
class ManyAccountsTest : public ProjectionImportTest {
protected:
    static constexpr int kClients = 1203;
    // Out of 1203 clients, 802 are in the file and 401, the multiples of three, are not.
    static bool named(int i) { return i % 3 != 0; }
    // The balance that Ceres must keep. For client 77 it is -(27 + 1) + 1 = -27. It is never 0 in
    // this range, as that would need a client divisible by both 77 and 50, the first being 3850.
    // The tests rely on this when they take the overdraft flag from i % 7 alone.
    static int lastTonnes(int i) { return (i % 7 == 0 ? -1 : 1) * (i % 50 + 1) + (i % 11 == 0 ? 1 : 0); }
    void many() {
        for (int i = 1; i <= kClients; ++i) {
            // Ids start above 1000 for clients and above 5000 for accounts, clear of those of the
            // fixture. An account's client can thus be told from its id.
            insertRow("client", {{"idclient", 1000 + i}, {"noclient", QString("C%1").arg(i, 5, 10, QChar('0'))}, {"nomclient", "Client"},
                                 {"idcommercial", 3}, {"itineraire", ""}, {"commentaire", ""}});
            account(5000 + i, 1000 + i, 20, "20190701", 3000, 1000);
        }
    }
    // The file's lines for client i: its balance in tonnes, twice when named twice.
    template <typename Line>
    QStringList fileOf(Line line) {
        // The two programs share the choice of clients and balances. The caller's function only
        // turns a client and its tonnes into one line of its own format.
        QStringList out;
        for (int i = 1; i <= kClients; ++i) {
            if (!named(i)) continue;
            // The first of the two lines is one tonne lower, so an import that kept the wrong one,
            // or added where it should replace, gives another figure.
            if (i % 11 == 0) out << line(i, lastTonnes(i) - 1);
            out << line(i, lastTonnes(i));
        }
        return out;
    }
    // idechange → "total/remaining/decouvert/drawn".
    QMap<int, QString> accountsAfter() {
        QMap<int, QString> out;
        // The operations are summed beside the account, because the two imports differ there:
        // Ceres leaves the sum at 1000, while Projection changes it.
        KorvaneData::ForEachRow("SELECT c.idechange, c.quantiteechange, c.quantiterestante, c.decouvert, "
                                "(SELECT SUM(o.quantiteop) FROM echange_op o WHERE o.idechange = c.idechange) FROM echange_client c "
                                "WHERE c.idechange > 5000 ORDER BY c.idechange",
                                {}, [&](const QSqlQuery& q) {
                                    out.insert(q.value(0).toInt(), QStringList{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                                                               q.value(4).toString()}
                                                                       .join('/'));
                                });
        return out;
    }
};

TEST_P(ManyAccountsTest, CeresWritesEveryAccountBySet) {
    many();
    assolce(lines(fileOf([](int i, int t) { return QString("C%1;XBLE;%2;01/07/2019").arg(i, 5, 10, QChar('0')).arg(t); }), "\r\n"));
    // The counter keeps running from one test to the next, so only its difference around the
    // import means anything.
    const qint64 statements = KorvaneData::StatementCount;
    EXPECT_TRUE(CeresImportSoldesCereales());
    // With 1203 accounts to write, one statement each would go far beyond 60.
    EXPECT_LT(KorvaneData::StatementCount - statements, 60) << "a statement per slice of accounts, not one per account";
    const QMap<int, QString> after = accountsAfter();
    // Also catches an account opened by mistake under a higher id, which would bring the count
    // above 1203.
    ASSERT_EQ(after.size(), kClients);
    for (int i = 1; i <= kClients; ++i) {
        const int kg = lastTonnes(i) * 1000;
        // Client 7 has -8 tonnes: -8000 kg left, a total of -8000 + 1000 = -7000, and the flag
        // set. A client not in the file keeps as its total the 1000 drawn and has nothing left.
        const QString expected = named(i) ? QString("%1/%2/%3/1000").arg(kg + 1000).arg(kg).arg(i % 7 == 0 ? "1" : "0") : "1000/0/0/1000";
        EXPECT_EQ(after.value(5000 + i), expected) << "client " << i;
    }
}

TEST_P(ManyAccountsTest, ProjectionWritesEveryAccountBySet) {
    many();
    stkafacon(lines(QStringList{"Millesime\tClient\tNom\tX\tCereale\tY\tSolde"} +
                        fileOf([](int i, int t) { return QString("2019\tC%1\tX\t\tXBLE\t\t%2").arg(i, 5, 10, QChar('0')).arg(t); }),
                    "\r\n"));
    const qint64 statements = KorvaneData::StatementCount;
    EXPECT_TRUE(ProjectionImportSoldesCereales());
    EXPECT_LT(KorvaneData::StatementCount - statements, 60) << "a statement per slice of accounts, not one per account";
    const QMap<int, QString> after = accountsAfter();
    ASSERT_EQ(after.size(), kClients);
    for (int i = 1; i <= kClients; ++i) {
        // This file's lines of one client, cereal and year add up.
        const int kg = (i % 11 == 0 ? 2 * lastTonnes(i) - 1 : lastTonnes(i)) * 1000;
        // The total stays; the operations bring what is left to the balance, or to nothing.
        const QString expected = named(i) ? QString("3000/%1/%2/%3").arg(kg).arg(i % 7 == 0 ? "1" : "0").arg(3000 - kg) : "3000/0/0/3000";
        // Client 11 is named with 12 and 13 tonnes, so 25000 kg are left. The total stays at 3000,
        // and the operations must then sum to 3000 - 25000 = -22000: a balance above the total
        // takes a negative operation. A client not in the file has its last 2000 kg drawn, which
        // makes 3000.
        EXPECT_EQ(after.value(5000 + i), expected) << "client " << i;
    }
}

// A derived fixture does not take over the instantiation of its base, so each of the three suites
// needs a line of its own for its tests to run.
QV_DB_TEST_SUITE(BalanceImportsTest);
QV_DB_TEST_SUITE(ProjectionImportTest);
QV_DB_TEST_SUITE(ManyAccountsTest);

}  // namespace
