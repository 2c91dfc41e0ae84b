// The Ceres client file: its local copy (one CR LF line per record) and the
// creation of one client with its representative and phones, all or nothing.
#include "ExchangesFixture.h"
#include "ErrorOf.h"
#include "data/RecordSet.h"
#include "exchanges/ExchangeImports.h"

#include <QFile>

namespace {

using namespace Exchanges;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

// A record of the Ceres client file: field 1 two characters wide, the given
// fields set (numbered from 1), 82 fields in all.
QString record(const QString& noclient, const QMap<int, QString>& fields) {
    QStringList f(82);
    f[0] = "01";
    f[1] = noclient;
    for (auto it = fields.begin(); it != fields.end(); ++it) f[it.key() - 1] = it.value();
    return f.join(';');
}

class ClientFileImportTest : public qvtest::ExchangesTest {
protected:
    const QString dupont = record("0001042", {{4, "DUPONT"},
                                              {5, " Jean "},
                                              {6, "La Ferme"},
                                              {7, "Route de Rennes"},
                                              {8, "35000"},
                                              {9, "RENNES"},
                                              {28, "Livrer le matin"},
                                              {65, " 7 "},
                                              {66, "02 99 00 00 02"},
                                              {69, "02 99 00 00 01"},
                                              {70, "Bureau"},
                                              {74, " 06 00 00 00 01 "},
                                              {80, "07 00 00 00 01"},
                                              {81, "Fils"}});
    const QString martin = record("0001043", {{4, "MARTIN"}, {5, "Paul"}, {65, "3"}});

    void local(const QStringList& records) {
        qvtest::TempEnv::writeFile(env.data() + "asclient.csv", (records.join("\r\n") + "\r\n").toLatin1());
    }
};

// LF line ends and empty lines from the accounting program's side become one
// CR LF line per record; the temporary copy goes away.
TEST_P(ClientFileImportTest, CopyTurnsLfFileIntoCrLfRecords) {
    qvtest::TempEnv::writeFile(partage() + "cerascii/asclient.csv", ("\n" + dupont + "\n\n" + martin + "\r\n").toLatin1());
    CeresImportClientFile();
    EXPECT_EQ(qvtest::TempEnv::readFile(env.data() + "asclient.csv"), (dupont + "\r\n" + martin + "\r\n").toLatin1());
    EXPECT_FALSE(QFile::exists(env.data() + "asclient.tmp"));
    EXPECT_EQ(statuses, QStringList({"3|Copie du fichier clients en cours...", "4|Importation en cours...", "9|Importation terminée."}));

    // Without the Ceres file, the error is reported and the local copy keeps what it had.
    QFile::remove(partage() + "cerascii/asclient.csv");
    CeresImportClientFile();
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(qvtest::TempEnv::readFile(env.data() + "asclient.csv"), (dupont + "\r\n" + martin + "\r\n").toLatin1());
}

TEST_P(ClientFileImportTest, CreatesClientWithRepresentativeAndPhones) {
    insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Jean 07"}});
    local({martin, dupont});
    const qint32 id = CeresImportClient("0001042");
    ASSERT_GT(id, 0);
    KorvaneData::RecordSet c = KorvaneData::OpenReq("SELECT * FROM client WHERE idclient = ?", {id});
    ASSERT_FALSE(c.Eof());
    EXPECT_EQ(c.Field("noclient").toString(), "0001042");
    EXPECT_EQ(c.Field("nomclient").toString(), "DUPONT Jean");
    EXPECT_EQ(c.Field("adresse").toString(), "La Ferme\r\nRoute de Rennes");
    EXPECT_EQ(c.Field("codepostal").toString(), "35000");
    EXPECT_EQ(c.Field("commune").toString(), "RENNES");
    EXPECT_EQ(c.Field("commentaire").toString(), "Livrer le matin") << "no line break without the second comment";
    EXPECT_EQ(c.Field("idcommercial").toInt(), 7);
    EXPECT_EQ(GetStringValue("SELECT nomcommercial FROM commercial WHERE idcommercial = 7", ""), "Commercial 7");
    EXPECT_EQ(GetStringValue("SELECT blcommercial FROM commercial WHERE idcommercial = 7", ""), "Standard");

    QStringList phones;
    KorvaneData::RecordSet t = KorvaneData::OpenReq("SELECT numerotel, desctel FROM client_tel WHERE idclient = ? ORDER BY idclienttel", {id});
    for (; !t.Eof(); t.MoveNext()) phones << t.Field("numerotel").toString() + "|" + t.Field("desctel").toString();
    EXPECT_EQ(phones, QStringList({"02 99 00 00 01|Bureau (Fixe 1)", "06 00 00 00 01|Portable 1", "07 00 00 00 01|Fils (Portable 4)",
                                   "02 99 00 00 02|Fax"}));

    // An existing representative is used as it is.
    const qint32 second = CeresImportClient("0001043");
    EXPECT_EQ(GetCount("SELECT idcommercial FROM client WHERE idclient = ?", {second}), 3);
    EXPECT_EQ(GetStringValue("SELECT nomcommercial FROM commercial WHERE idcommercial = 3", ""), "Jean 07");
}

// Only seven characters match; a record that cannot be read writes nothing,
// not even the representative.
TEST_P(ClientFileImportTest, UnmatchedOrUnreadableRecords) {
    local({dupont, record("0001044", {{4, "BAD"}, {65, "abc"}}), "01;0001045;TROP;COURT"});
    const int clients = GetCount("SELECT COUNT(*) FROM client");
    EXPECT_EQ(CeresImportClient("001042"), 0);
    EXPECT_EQ(qvtest::ErrorOf([] { CeresImportClient("0001044"); }), KorvaneFunctions::Err::RefusalShown);
    EXPECT_EQ(qvtest::ErrorOf([] { CeresImportClient("0001045"); }), KorvaneFunctions::Err::RefusalShown);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client"), clients);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commercial WHERE idcommercial = 7"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_tel"), 0);
}

// A value longer than its column, or a representative that is no number
// from 1, is refused as an information naming the line and the field; no
// client, representative or phone is written, and the engine's text never
// shows.
TEST_P(ClientFileImportTest, ValuesOutsideTheirColumnsWriteNothing) {
    const struct {
        QMap<int, QString> fields;
        const char* says;
    } cases[] = {
        {{{4, QString(60, 'N')}, {5, QString(60, 'P')}, {65, "7"}}, "champ « Nom (champs 4 et 5) », la valeur"},
        {{{4, "MARTIN"}, {8, "35000-35999"}, {65, "7"}}, "champ « Code postal (champ 8) »"},
        {{{4, "MARTIN"}, {9, QString(51, 'V')}, {65, "7"}}, "champ « Commune (champ 9) »"},
        {{{4, "MARTIN"}, {69, "02 99 00 00 01 00 00 00"}, {65, "7"}}, "champ « Téléphone (champ 69) »"},
        {{{4, "MARTIN"}, {65, "-5"}}, "champ « N° de commercial (champ 65) », la valeur « -5 » est refusée ; il accepte un nombre entier de 1"},
        {{{4, "MARTIN"}, {65, "&H10"}}, "champ « N° de commercial (champ 65) »"},
        {{{4, "MARTIN"}, {65, "2,5"}}, "champ « N° de commercial (champ 65) »"},
    };
    for (const auto& c : cases) {
        local({dupont, record("0001050", c.fields)});
        ui->boxes.clear();
        EXPECT_EQ(qvtest::ErrorOf([] { CeresImportClient("0001050"); }), KorvaneFunctions::Err::RefusalShown);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.startsWith(QString::fromUtf8("Le fichier « asclient.csv » est refusé, ligne 2 : ")) &&
                    ui->boxes[0].text.contains(QString::fromUtf8(c.says)))
            << ui->boxes[0].text.toStdString();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client WHERE noclient = '0001050'"), 0);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commercial WHERE idcommercial IN (7, -5)"), 0);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_tel"), 0);
    }
}

QV_DB_TEST_SUITE(ClientFileImportTest);

}  // namespace
