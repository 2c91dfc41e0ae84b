// Site settings (parametre) on every engine: reading, writing, the web-service address.
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

class SiteSettingsTest : public qvtest::DbTest {
protected:
    // These tests fill the settings themselves.
    void SetUp() override {
        qvtest::DbTest::SetUp();
        if (!IsSkipped()) withoutSeedRows();
    }
    void addOption(int id, const QString& name, const QVariant& value) {
        insertRow("parametre", {{"idparam", id},
                                {"nomparam", name},
                                {"descparam", QString()},
                                {"typeparam", QStringLiteral("2")},
                                {"valeurparam", value}});
    }
    QString stored(const QString& name) {
        return GetStringValue(QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = ? ORDER BY idparam"),
                              QStringLiteral("<none>"), {name});
    }
};

// The default stands in for a missing row only: an empty stored value is a value.
TEST_P(SiteSettingsTest, GetBaseOptionTellsEmptyFromMissing) {
    addOption(50, QStringLiteral("LongueurNoClient"), QString());
    addOption(51, QStringLiteral("OrdonnerListe"), QStringLiteral("0"));
    EXPECT_EQ(GetBaseOption(QStringLiteral("LongueurNoClient"), QStringLiteral("6")), QString());
    EXPECT_EQ(GetBaseOption(QStringLiteral("OrdonnerListe"), QStringLiteral("1")), QStringLiteral("0"));
    EXPECT_EQ(GetBaseOption(QStringLiteral("CeresActive"), QStringLiteral("2")), QStringLiteral("2"));
    EXPECT_EQ(GetBaseOption(QStringLiteral("Version"), QString()), QStringLiteral("290"));
    // Keys compare as MySQL compares them.
    EXPECT_EQ(GetBaseOption(QStringLiteral("ordonnerliste"), QStringLiteral("1")), QStringLiteral("0"));
}

// Every write shows at the next read: one through the program (a plain
// UPDATE, SetBaseOption, a row added, a write rolled back), and one made by
// another workstation on its own connection, added, changed or deleted,
// while this one stays connected.
TEST_P(SiteSettingsTest, ReadsFollowWritesHereAndElsewhere) {
    addOption(50, QStringLiteral("Seuil"), QStringLiteral("1"));
    const QString name = QStringLiteral("Seuil");
    EXPECT_EQ(GetBaseOption(name, QString()), "1");
    Execute(QStringLiteral("UPDATE parametre SET valeurparam = '2' WHERE idparam = 50"));
    EXPECT_EQ(GetBaseOption(name, QString()), "2");
    SetBaseOption(name, QStringLiteral("3"));
    EXPECT_EQ(GetBaseOption(name, QString()), "3");
    addOption(40, QStringLiteral("SEUIL"), QStringLiteral("avant"));  // a lower id comes first
    EXPECT_EQ(GetBaseOption(name, QString()), "avant");
    Execute(QStringLiteral("DELETE FROM parametre WHERE idparam = 40"));
    {
        KorvaneData::Transaction t;
        SetBaseOption(name, QStringLiteral("annulé"));
        EXPECT_EQ(GetBaseOption(name, QString()), "annulé");
    }
    EXPECT_EQ(GetBaseOption(name, QString()), "3");

    QSqlDatabase other = secondConnection();
    ASSERT_TRUE(other.isOpen()) << other.lastError().text().toStdString();
    auto elsewhere = [&](const QString& sql) {
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    elsewhere(QStringLiteral("UPDATE parametre SET valeurparam = 'ailleurs' WHERE idparam = 50"));
    EXPECT_EQ(GetBaseOption(name, QString()), "ailleurs");
    elsewhere(QStringLiteral("INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) "
                             "VALUES (60, 'Nouveau', '', '2', 'oui')"));
    EXPECT_EQ(GetBaseOption(QStringLiteral("Nouveau"), QStringLiteral("absent")), "oui");
    elsewhere(QStringLiteral("DELETE FROM parametre WHERE idparam = 60"));
    EXPECT_EQ(GetBaseOption(QStringLiteral("Nouveau"), QStringLiteral("absent")), "absent");
    EXPECT_TRUE(DBConnection().isOpen());
}

// A NULL value cannot be handed back as text: the read fails under its own name.
TEST_P(SiteSettingsTest, NullValueFails) {
    addOption(50, QStringLiteral("TexteFinBL"), QVariant());
    EXPECT_THROW(GetBaseOption(QStringLiteral("TexteFinBL"), QString()), KorvaneFunctions::KvError);
    EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.contains(QStringLiteral("KorvaneData.GetBaseOption(TexteFinBL,)")));
    KorvaneFunctions::PendingErrorReport.clear();
}

// True for exactly one row with the key, changed or not (the same on every
// engine, whatever MySQL's "found rows" flag); never inserts.
TEST_P(SiteSettingsTest, SetBaseOptionCountsTheRowWithTheKey) {
    addOption(50, QStringLiteral("NoDernierePesee"), QStringLiteral("12"));
    EXPECT_TRUE(SetBaseOption(QStringLiteral("NoDernierePesee"), QStringLiteral("13")));
    EXPECT_EQ(stored(QStringLiteral("NoDernierePesee")), QStringLiteral("13"));
    EXPECT_TRUE(SetBaseOption(QStringLiteral("NoDernierePesee"), QStringLiteral("13")));
    EXPECT_EQ(stored(QStringLiteral("NoDernierePesee")), QStringLiteral("13"));

    EXPECT_FALSE(SetBaseOption(QStringLiteral("NoDerniereFormule"), QStringLiteral("4")));
    EXPECT_EQ(GetCount(QStringLiteral("SELECT COUNT(*) FROM parametre WHERE nomparam = ?"), {QStringLiteral("NoDerniereFormule")}), 0);

    // Two rows with one key: both change, the answer is no; reads take the first.
    addOption(60, QStringLiteral("DateFichierMP"), QStringLiteral("010105"));
    addOption(61, QStringLiteral("DateFichierMP"), QStringLiteral("020205"));
    EXPECT_EQ(GetBaseOption(QStringLiteral("DateFichierMP"), QString()), QStringLiteral("010105"));
    EXPECT_FALSE(SetBaseOption(QStringLiteral("DateFichierMP"), QStringLiteral("311219")));
    EXPECT_EQ(GetCount(QStringLiteral("SELECT COUNT(*) FROM parametre WHERE valeurparam = ?"), {QStringLiteral("311219")}), 2);
}

// Keys and values that SQL text would misread come back unchanged.
TEST_P(SiteSettingsTest, AwkwardTextsRoundTrip) {
    const QStringList texts = {QStringLiteral("l'orge"),         QStringLiteral("\\\\serveur\\partage\\"),
                               QStringLiteral("100 %"),          QStringLiteral("a_b"),
                               QStringLiteral("Dépôt à Évreux"), QStringLiteral("'; DELETE FROM parametre; --"),
                               QStringLiteral("\\'")};
    int id = 100;
    for (const QString& key : texts) {
        SCOPED_TRACE(key.toStdString());
        addOption(++id, key, QStringLiteral("x"));
        for (const QString& value : texts) {
            EXPECT_TRUE(SetBaseOption(key, value));
            EXPECT_EQ(GetBaseOption(key, QString()), value);
        }
    }
    // "%" and "_" are no wildcards: a key that only matches as a pattern is missing.
    EXPECT_EQ(GetBaseOption(QStringLiteral("100 %%"), QStringLiteral("absent")), QStringLiteral("absent"));
    EXPECT_EQ(GetBaseOption(QStringLiteral("a%"), QStringLiteral("absent")), QStringLiteral("absent"));
    EXPECT_EQ(GetCount(QStringLiteral("SELECT COUNT(*) FROM parametre")), 1 + texts.size());
}

TEST_P(SiteSettingsTest, WebServiceAddress) {
    EXPECT_EQ(GetWSURL(QStringLiteral("logerror/")), DefaultWSBaseURL + QStringLiteral("logerror/"));
    addOption(31, QStringLiteral("WSBaseURL"), QStringLiteral("http://127.0.0.1:8080/ws"));
    EXPECT_EQ(GetWSURL(QStringLiteral("logerror/")), QStringLiteral("http://127.0.0.1:8080/ws/logerror/"));
    EXPECT_EQ(GetWSURL(QString()), QStringLiteral("http://127.0.0.1:8080/ws/"));
    ASSERT_TRUE(SetBaseOption(QStringLiteral("WSBaseURL"), QStringLiteral("http://127.0.0.1:8080/ws/")));
    EXPECT_EQ(GetWSURL(QStringLiteral("sms/envoi.php")), QStringLiteral("http://127.0.0.1:8080/ws/sms/envoi.php"));
    EXPECT_EQ(GetWSURL(QString()), QStringLiteral("http://127.0.0.1:8080/ws/"));
}

// The error reports' address never fails: it follows the setting while the
// table can be read, and keeps the last address once it cannot.
TEST_P(SiteSettingsTest, ReportAddressNeverFails) {
    addOption(31, QStringLiteral("WSBaseURL"), QStringLiteral("http://127.0.0.1:8081"));
    EXPECT_EQ(WSURLForReports(QStringLiteral("logerror/")), QStringLiteral("http://127.0.0.1:8081/logerror/"));
    Execute(QStringLiteral("DROP TABLE parametre"));
    EXPECT_EQ(WSURLForReports(QStringLiteral("logerror/")), QStringLiteral("http://127.0.0.1:8081/logerror/"));
    EXPECT_TRUE(ui->boxes.isEmpty());
    // GetWSURL itself reports the failure.
    EXPECT_THROW(GetWSURL(QStringLiteral("logerror/")), KorvaneFunctions::KvError);
    KorvaneFunctions::PendingErrorReport.clear();
}

QV_DB_TEST_SUITE(SiteSettingsTest);

}  // namespace
