// Moving a client's records onto another number, the "1…" to "0…" merge, the
// renumbering file, and the client list export in both forms, read back byte
// for byte.
#include "ClientsFixture.h"
#include "FailingCommit.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "ErrorOf.h"
#include "data/RecordSet.h"
#include "clients/ClientTransfer.h"
#include "shell/Commands.h"
#include "shell/CommandRegistry.h"
#include "clients/FrmCommercial.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class ClientTransferTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Marc");
        commercial(2, "Zoé");
        Clients::InstallClientWindows();
    }
    // Everything a client may own, each row naming it.
    void owned(int idclient, int n) {
        insertRow("bl", {{"idbl", n}, {"idclient", idclient}});
        insertRow("commande", {{"idcommande", n}, {"idclient", idclient}, {"datecommande", "20240105"}});
        insertRow("contrat_client", {{"idcontrat", n}, {"idclient", idclient}, {"quantitecontrat", 100}, {"quantiterestante", 100}});
        insertRow("echange_client", {{"idechange", n}, {"idclient", idclient}, {"quantiteechange", 10}, {"quantiterestante", 10}});
        insertRow("boni_client", {{"idboni", n}, {"idclient", idclient}, {"quantiteboni", 5}, {"quantiterestante", 5}});
        insertRow("client_cdc", {{"idclientcdc", n}, {"idclient", idclient}, {"idcdc", 1}});
        insertRow("client_coord", {{"idclient", idclient}});
        insertRow("client_tel", {{"idclient", idclient}, {"numerotel", QString("02990000%1").arg(n, 2, 10, QChar('0'))}});
    }
    int rowsOf(const QString& table, int idclient) {
        return GetCount("SELECT COUNT(*) FROM " + table + " WHERE idclient = ?", {idclient});
    }
    QStringList numbers() {
        QStringList out;
        for (const QVariant& v : KorvaneData::ListFromReq("SELECT noclient FROM client ORDER BY noclient")) out << v.toString();
        return out;
    }
    static inline const QStringList ownedTables{"bl", "commande", "contrat_client", "echange_client", "boni_client", "client_cdc",
                                                "client_coord"};
};

// A source nobody has changes nothing; a target nobody has only renumbers.
TEST_P(ClientTransferTest, MissingSourceOrTarget) {
    client(10, "100001", "Ferme A", 1);
    owned(10, 1);
    Clients::TransfertClient("999999", "100001");
    EXPECT_EQ(numbers(), QStringList({"100001"}));
    Clients::TransfertClient("100001", "000001");
    EXPECT_EQ(numbers(), QStringList({"000001"}));
    for (const QString& t : ownedTables) EXPECT_EQ(rowsOf(t, 10), 1) << t.toStdString();
    EXPECT_EQ(rowsOf("client_tel", 10), 1);
}

// The target gains every record of the source, keeps its own phones and its
// own invoicing account; accounts invoiced to the source now name the target,
// and nothing names the deleted client.
TEST_P(ClientTransferTest, MergeMovesEverythingAndRepointsInvoicing) {
    client(10, "100001", "Source", 1);
    client(20, "000001", "Cible", 2);
    client(30, "000030", "Filiale", 1);
    client(40, "000040", "Autre", 1);
    owned(10, 1);
    owned(20, 2);
    insertRow("client_fact", {{"idclient", 10}, {"idclientfact", 40}});
    insertRow("client_fact", {{"idclient", 30}, {"idclientfact", 10}});
    insertRow("client_fact", {{"idclient", 40}, {"idclientfact", 10}});

    Clients::TransfertClient("100001", "000001");

    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client WHERE idclient = 10"), 0);
    EXPECT_EQ(GetStringValue("SELECT nomclient FROM client WHERE idclient = 20", ""), "Cible");
    for (const QString& t : ownedTables) {
        EXPECT_EQ(rowsOf(t, 10), 0) << t.toStdString();
        EXPECT_EQ(rowsOf(t, 20), 2) << t.toStdString();
    }
    EXPECT_EQ(KorvaneData::ListFromReq("SELECT numerotel FROM client_tel WHERE idclient = 20"), QVariantList({"0299000002"}));
    EXPECT_EQ(rowsOf("client_tel", 10), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_fact WHERE idclient = 20"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_fact WHERE idclientfact = 10 OR idclient = 10"), 0);
    EXPECT_EQ(GetCount("SELECT idclientfact FROM client_fact WHERE idclient = 30"), 20);
    EXPECT_EQ(GetCount("SELECT idclientfact FROM client_fact WHERE idclient = 40"), 20);
}

// A statement that fails half-way leaves the source client with all it had.
TEST_P(ClientTransferTest, FailureMovesNothing) {
    client(10, "100001", "Source", 1);
    client(20, "000001", "Cible", 2);
    owned(10, 1);
    Execute("DROP TABLE client_tel");
    EXPECT_THROW(Clients::TransfertClient("100001", "000001"), KorvaneFunctions::KvError);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client WHERE idclient = 10"), 1);
    for (const QString& t : ownedTables) EXPECT_EQ(rowsOf(t, 10), 1) << t.toStdString();
}

// Only seven-character numbers starting with "1" but not "10" move, merged
// into an existing "0…" client or renumbered.
TEST_P(ClientTransferTest, OrnuPattern) {
    client(10, "1234567", "Fusion", 1);
    client(11, "0234567", "Existant", 1);
    client(12, "1999999", "Renuméroté", 1);
    client(13, "1034567", "Dix", 1);
    client(14, "123456", "Six", 1);
    client(15, "12345678", "Huit", 1);
    owned(10, 1);
    Clients::TransfererClientsOrnu();
    EXPECT_EQ(numbers(), QStringList({"0234567", "0999999", "1034567", "123456", "12345678"}));
    EXPECT_EQ(rowsOf("commande", 11), 1);
    EXPECT_EQ(GetCount("SELECT idclient FROM client WHERE noclient = '0999999'"), 12);
}

// Each client of the merge is moved whole: a run cut short at its second
// client keeps the first merged, leaves the second with all it had, and the
// next run finishes it.
TEST_P(ClientTransferTest, OrnuCutShortIsFinishedByTheNextRun) {
    client(10, "1234567", "Fusion", 1);
    client(11, "0234567", "Existant", 1);
    client(12, "1999999", "Fusion aussi", 1);
    client(13, "0999999", "Existant aussi", 1);
    owned(10, 1);
    owned(12, 2);
    KorvaneFunctions::TrapErrors = false;  // the cut itself, not its report
    {
        qvtest::FailingCommit cut(2);
        EXPECT_THROW(Clients::TransfererClientsOrnu(), KorvaneFunctions::KvError);
    }
    EXPECT_EQ(numbers(), QStringList({"0234567", "0999999", "1999999"}));
    for (const QString& t : ownedTables) {
        EXPECT_EQ(rowsOf(t, 11), 1) << t.toStdString();
        EXPECT_EQ(rowsOf(t, 12), 1) << t.toStdString();
    }
    Clients::TransfererClientsOrnu();
    EXPECT_EQ(numbers(), QStringList({"0234567", "0999999"}));
    for (const QString& t : ownedTables) EXPECT_EQ(rowsOf(t, 13), 1) << t.toStdString();
}

// Lines ended by CR LF or CR alone, a third field ignored; a line without ";"
// stops the file before anything is written.
TEST_P(ClientTransferTest, RenumberingFile) {
    client(10, "000010", "A", 1);
    client(11, "000011", "B", 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("renum.txt");
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("100010;000010;x\r200011;000011\r\n");
    ui->openFiles.push_back(path);
    KorvaneMain::Exec("changenosclients");
    ASSERT_EQ(ui->fileRequests.size(), 1);
    EXPECT_EQ(ui->fileRequests[0].title, "Ouvrir");
    EXPECT_EQ(numbers(), QStringList({"100010", "200011"}));

    write("300010;100010\r\n\r\n400011;200011\r\n");
    EXPECT_THROW(Clients::ChangeNumerosClientsFichier(path), KorvaneFunctions::KvError);
    EXPECT_EQ(numbers(), QStringList({"100010", "200011"}));
}

// A renumbering is a permutation: swaps and cycles end with each client on
// its new number; a file that would give one number to two clients, or that
// cannot be read whole, is refused naming its line and changes nothing.
TEST_P(ClientTransferTest, RenumberingIsAPermutation) {
    for (int i = 1; i <= 5; ++i) client(i, QString("00000%1").arg(i), QString("Client %1").arg(i), 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("renum.csv");
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Which client holds which number, by name.
    auto holders = [] {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT noclient, nomclient FROM client ORDER BY noclient");
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Field(0).toString() + "=" + rs.Field(1).toString().right(1);
        return out.join(' ');
    };
    // A swap, and a cycle of three through a number the file frees.
    write("000003;000002\r\n000002;000003\r\n000005;000001\r\n000001;000004\r\n000004;000005\r\n");
    Clients::ChangeNumerosClientsFichier(path);
    EXPECT_EQ(holders(), "000001=4 000002=3 000003=2 000004=5 000005=1");
    EXPECT_EQ(lastStatus(), QString::fromUtf8("5 numéros de clients changés."));

    const QString before = holders();
    const struct {
        QByteArray bytes;
        const char* says;
    } refused[] = {
        {"000009;000001\r\n000002;000003\r\n", "ligne 2 : le nouveau numéro « 000002 » est celui d'un autre client, que le fichier ne renumérote pas"},
        {"000009;000001\r\n000009;000002\r\n", "ligne 2 : le numéro « 000009 » y est déjà, ligne 1"},
        {"000009;000001\r\n000008;000001\r\n", "ligne 2 : le numéro « 000001 » y est déjà, ligne 1"},
        {"12345678901234;000001\r\n", "ligne 1 : champ « Nouveau numéro (champ 1) », la valeur « 12345678901234 » est refusée ; il accepte un texte d'au plus 13 caractères"},
        {"000009;000001\r\n000008\r\n", "ligne 2 : il n'y a pas de « ; »"},
        {"000009;000001\r\n\r\n000008;000002\r\n", "ligne 2 : la ligne est vide"},
        {";000001\r\n", "ligne 1 : champ « Nouveau numéro (champ 1) », la valeur manque"},
        {"000009;000001\n000008;000002\n", "ligne 1 : ses lignes finissent par LF"},
        {"000009;000001", "aucune fin de ligne"},
        {"", "il ne contient aucune ligne"},
        {"000009;999999\r\n", "aucun de ses numéros actuels n'est celui d'un client"},
    };
    for (const auto& c : refused) {
        write(c.bytes);
        ui->boxes.clear();
        EXPECT_EQ(qvtest::ErrorOf([&] { Clients::ChangeNumerosClientsFichier(path); }), KorvaneFunctions::Err::RefusalShown);
        ASSERT_EQ(ui->boxes.size(), 1) << c.bytes.toStdString();
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.startsWith(QString::fromUtf8("Le fichier « renum.csv » est refusé")) &&
                    ui->boxes[0].text.contains(QString::fromUtf8(c.says)))
            << c.bytes.toStdString() << " → " << ui->boxes[0].text.toStdString();
        EXPECT_EQ(holders(), before) << c.bytes.toStdString();
    }

    // Lines naming no client are said at the end; the others are applied.
    write("000009;000001\r\n000008;777777\r\n");
    ui->boxes.clear();
    Clients::ChangeNumerosClientsFichier(path);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8("1 numéro de client changé. Lignes du fichier « renum.csv » ignorées, leur numéro actuel "
                                                   "n'étant celui d'aucun client : 2."));
    EXPECT_EQ(holders(), "000002=3 000003=2 000004=5 000005=1 000009=4");
}

TEST(CompleteSpaces, PadsOrCuts) {
    const struct {
        const char* text;
        int width;
        const char* out;
    } cases[] = {{"abc", 5, "abc  "}, {"abcdefg", 5, "abcde"}, {"", 3, "   "}, {"abc", 3, "abc"}};
    for (const auto& c : cases) EXPECT_EQ(Clients::CompleteSpaces(c.text, c.width), c.out) << c.text;
}

class ClientExportTest : public ClientTransferTest {
protected:
    void SetUp() override {
        ClientTransferTest::SetUp();
        if (IsSkipped()) return;
        client(10, "000010", "Ferme Leroy", 1, {{"adresse", "La Lande\r\nBP 12"}, {"commentaire", "Appeler avant\r\nPortail bleu"}});
        client(11, "000011", "EARL du Pont; \"Les Prés\"", 2, {{"codepostal", "22100"}, {"commune", "Dinan"}});
        client(12, "", "Sans numéro", 1);
        insertRow("client_tel", {{"idclient", 10}, {"numerotel", "0299000001"}});
        for (const char* n : {"0611111111", "0622222222", "0633333333", "0644444444"})
            insertRow("client_tel", {{"idclient", 11}, {"numerotel", n}});
        insertRow("commande", {{"idclient", 11}, {"datecommande", "20240105"}});
        insertRow("commande", {{"idclient", 11}, {"datecommande", "20240312"}});
    }
    QByteArray exported(const QString& name) {
        const QString path = dir.filePath(name);
        Clients::ExporterListeClients(path);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir dir;
};

// The CSV form: ordinary values as they stand, a value holding ";" or '"'
// quoted; no client without a number; Windows-1252 and CR LF.
TEST_P(ClientExportTest, GoldenCsv) {
    const QByteArray expected = KorvaneFunctions::Codec::ToAnsi(
        "N° client;Nom;Adresse;CP;Commune;N° ATC;Tél 1;Tél 2;Tél 3;Dernière commande;Commentaire\r\n"
        "000010;Ferme Leroy;La Lande / BP 12;35000;Rennes;1;0299000001;;;;Appeler avant / Portail bleu\r\n"
        "000011;\"EARL du Pont; \"\"Les Prés\"\"\";1 rue des Blés;22100;Dinan;2;0611111111;0622222222;0633333333;12/03/2024;\r\n");
    EXPECT_EQ(exported("clients.csv"), expected);
    EXPECT_EQ(exported("CLIENTS.CSV"), expected);
}

// The fixed-width form: 769 characters a line, the header included, each
// field at its place.
TEST_P(ClientExportTest, FixedWidth) {
    const QList<QByteArray> lines = exported("clients.txt").split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].size(), 770) << i;
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    }
    const QString header = KorvaneFunctions::Codec::FromAnsi(lines[0]);
    EXPECT_EQ(header.left(10), "N° client ");
    EXPECT_EQ(header.mid(183, 15), "N° ATC    Tél 1");
    const QString second = KorvaneFunctions::Codec::FromAnsi(lines[2]);
    EXPECT_EQ(second.mid(0, 10), "000011    ");
    EXPECT_EQ(second.mid(60, 14), "1 rue des Blés");
    EXPECT_EQ(second.mid(193, 45), "0611111111     0622222222     0633333333     ");
    EXPECT_EQ(second.mid(238, 20), "12/03/2024          ");
}

// The command word asks for the file and writes the CSV form when the name
// has no extension.
TEST_P(ClientExportTest, CommandWordAsksForTheFile) {
    ui->saveFiles.push_back(dir.filePath("liste"));
    KorvaneMain::Exec("exporterlisteclients");
    ASSERT_EQ(ui->fileRequests.size(), 1);
    EXPECT_EQ(ui->fileRequests[0].title, "Enregistrer sous...");
    QFile f(dir.filePath("liste.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().startsWith(KorvaneFunctions::Codec::ToAnsi("N° client;Nom;")));
}

QV_DB_TEST_SUITE(ClientTransferTest);
QV_DB_TEST_SUITE(ClientExportTest);

}  // namespace
