// The client record: the loaders (joined to the first representative, the
// invoicing account), the phone numbers, and their display form.
#include "ClientsFixture.h"
#include "clients/ClientRecord.h"

namespace {

using namespace Clients;

class ClientRecordTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(3, "Paul Le Goff", "Modèle BL", "Modèle étiquettes");
        client(10, "000010", "GAEC du Lac", 3,
               {{"modepaiement", "P"}, {"echeancepaiement", 30}, {"codestatut", "8"}, {"commentaire", "Chien méchant"},
                {"consignesfab", "Sans urée"}, {"itineraire", "Après l'église"}});
        client(11, "000011", "EARL des Prés", 3, {{"modepaiement", "C"}});  // echeancepaiement NULL
        client(12, "000012", "SCEA Hervé", 3);
        client(13, "000013", "Sans commercial", 0);
        client(14, "000014", "Commercial disparu", 99);
    }
};

// Every field from its column, the representative's from the join.
TEST_P(ClientRecordTest, LoadsEveryField) {
    const InfosClient c = GetInfosClient("000010");
    EXPECT_EQ(c.idclient, 10);
    EXPECT_EQ(c.noclient, "000010");
    EXPECT_EQ(c.nomclient, "GAEC du Lac");
    EXPECT_EQ(c.adresse, "1 rue des Blés");
    EXPECT_EQ(c.codepostal, "35000");
    EXPECT_EQ(c.commune, "Rennes");
    EXPECT_EQ(c.idcommercial, 3);
    EXPECT_EQ(c.nomcommercial, "Paul Le Goff");
    EXPECT_EQ(c.blcommercial, "Modèle BL");
    EXPECT_EQ(c.eticommercial, "Modèle étiquettes");
    EXPECT_EQ(c.itineraire, "Après l'église");
    EXPECT_EQ(c.commentaire, "Chien méchant");
    EXPECT_EQ(c.consignesfab, "Sans urée");
    EXPECT_EQ(c.modepaiement, "P");
    EXPECT_EQ(c.echeancepaiement, 30);
    EXPECT_EQ(c.codestatut, "8");
    EXPECT_EQ(GetInfosIDClient(10), c);

    const InfosClient sansEcheance = GetInfosIDClient(11);
    EXPECT_EQ(sansEcheance.echeancepaiement, 0);
    EXPECT_EQ(sansEcheance.modepaiement, "C");
    EXPECT_EQ(sansEcheance.codestatut, "1");
}

// No client_fact row: invoiced itself (0); a NULL row: not invoiced (-1);
// a row naming client 12: 12.
TEST_P(ClientRecordTest, InvoicingAccount) {
    insertRow("client_fact", {{"idclient", 11}, {"idclientfact", QVariant()}});
    insertRow("client_fact", {{"idclient", 10}, {"idclientfact", 12}});
    EXPECT_EQ(GetInfosIDClient(12).idclientfact, 0);
    EXPECT_EQ(GetInfosIDClient(11).idclientfact, -1);
    EXPECT_EQ(GetInfosIDClient(10).idclientfact, 12);
    EXPECT_EQ(GetInfosClient("000010").idclientfact, 12);
}

// Whatever makes a client missing gives the empty record: no such number or
// identifier, an empty number, a representative that is 0 or gone.
TEST_P(ClientRecordTest, MissingClientsGiveTheEmptyRecord) {
    for (const QString& no : {QString("000013"), QString("000014"), QString(""), QString("999999"), QString("0000'1")}) {
        SCOPED_TRACE(no.toStdString());
        EXPECT_EQ(GetInfosClient(no), InfosClient{});
    }
    for (qint32 id : {13, 14, 0, 500}) EXPECT_EQ(GetInfosIDClient(id), InfosClient{});
    InfosClient rec = GetInfosIDClient(10);
    InitClient(rec);
    EXPECT_EQ(rec, InfosClient{});
}

// Two clients with one number: the first row.
TEST_P(ClientRecordTest, DuplicateNumberGivesTheFirst) {
    client(20, "000012", "Doublon", 3);
    EXPECT_EQ(GetInfosClient("000012").idclient, 12);
}

// A record set without some columns, or with NULLs, leaves those fields empty
// without a message; a closed or finished one gives the empty record.
TEST_P(ClientRecordTest, RecordFromPartialRow) {
    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idclient, noclient, nomclient, NULL AS commune FROM client WHERE idclient = 10");
    const InfosClient c = RsToClient(rs);
    EXPECT_EQ(c.idclient, 10);
    EXPECT_EQ(c.nomclient, "GAEC du Lac");
    EXPECT_TRUE(c.commune.isEmpty());
    EXPECT_TRUE(c.nomcommercial.isEmpty());
    rs.MoveNext();
    EXPECT_EQ(RsToClient(rs), InfosClient{});
    KorvaneData::CloseRs(rs);
    EXPECT_EQ(RsToClient(rs), InfosClient{});
    EXPECT_EQ(ui->boxes.size(), 0);
}

// The numbers in the order given, as stored; none gives an empty list.
TEST_P(ClientRecordTest, PhoneNumbers) {
    EXPECT_TRUE(GetClientTels(10).isEmpty());
    insertRow("client_tel", {{"idclienttel", 7}, {"idclient", 10}, {"numerotel", "0299001122"}, {"desctel", ""}});
    insertRow("client_tel", {{"idclienttel", 3}, {"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", ""}});
    insertRow("client_tel", {{"idclienttel", 9}, {"idclient", 10}, {"numerotel", "+33299001122"}, {"desctel", ""}});
    insertRow("client_tel", {{"idclienttel", 8}, {"idclient", 11}, {"numerotel", "0700000000"}, {"desctel", ""}});
    EXPECT_EQ(GetClientTels(10), QStringList({"0612345678", "0299001122", "+33299001122"}));
}

// Many clients at once read as each one alone, invoicing account included;
// those the one-by-one read does not find are left out.
TEST_P(ClientRecordTest, ManyClientsReadAsOneByOne) {
    insertRow("client_fact", {{"idclient", 11}, {"idclientfact", QVariant()}});
    insertRow("client_fact", {{"idclient", 10}, {"idclientfact", 12}});
    const QList<qint32> ids{10, 11, 12, 13, 14, 999, 10};
    const QHash<qint32, InfosClient> many = GetInfosIDClients(ids);
    EXPECT_EQ(many.size(), 3);
    for (qint32 id : ids) {
        if (GetInfosIDClient(id) == InfosClient{})
            EXPECT_FALSE(many.contains(id)) << id;
        else
            EXPECT_EQ(many.value(id), GetInfosIDClient(id)) << id;
    }
    EXPECT_EQ(many.value(11).idclientfact, -1);
    EXPECT_TRUE(GetInfosIDClients({}).isEmpty());
}

// The phones of many clients as printed: in entry order, formatted, with
// their description in brackets when they have one.
TEST_P(ClientRecordTest, PhoneLinesOfManyClients) {
    insertRow("client_tel", {{"idclienttel", 7}, {"idclient", 10}, {"numerotel", "0299001122"}, {"desctel", "bureau"}});
    insertRow("client_tel", {{"idclienttel", 3}, {"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", ""}});
    insertRow("client_tel", {{"idclienttel", 8}, {"idclient", 11}, {"numerotel", "+33700000000"}, {"desctel", "fils"}});
    insertRow("client_tel", {{"idclienttel", 9}, {"idclient", 12}, {"numerotel", "0700000000"}, {"desctel", ""}});
    const QHash<qint32, QStringList> lines = GetClientTelLines({10, 11, 13});
    EXPECT_EQ(lines, (QHash<qint32, QStringList>{{10, {"06 12 34 56 78", "02 99 00 11 22 (bureau)"}}, {11, {"+33700000000 (fils)"}}}));
}

QV_DB_TEST_SUITE(ClientRecordTest);

// Ten characters reading as a number go in pairs; anything else is unchanged.
TEST(FormatTel, Cases) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"0612345678", "06 12 34 56 78"}, {"0299001122", "02 99 00 11 22"}, {"+33612345678", "+33612345678"},
        {"061234567", "061234567"},       {"06 12 34 56 78", "06 12 34 56 78"}, {"06123456A8", "06123456A8"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTel(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
