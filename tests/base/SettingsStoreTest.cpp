/*
 * Checks the settings store from two sides: through SaveSetting, GetSetting and DeleteSetting, and
 * through the raw bytes of the file that SettingsStorePath names. The tests run on the TempEnvTest
 * fixture, with the file under env.config(). Another instance's save is imitated by writing the
 * file directly, past the store's own calls. The timeout test also follows a stored value through
 * LoadWorkstationSettings into the global HttpTimeoutMs.
 */
#include "QtPrinters.h"
#include "TempEnv.h"
#include "base/HttpGet.h"
#include "base/SettingsStore.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace KorvaneFunctions;
using qvtest::TempEnv;

using SettingsStoreTest = qvtest::TempEnvTest;

TEST_F(SettingsStoreTest, BackslashesInSectionAndKeyAreKeptAsWritten) {
    SaveSetting("MP\\FiltresConso", "Fournisseur\\Nom", "Dupont & Fils");
    EXPECT_EQ(SettingsStorePath(), env.config() + "Korvane/Quiverton.conf");
    EXPECT_EQ(GetSetting("mp\\filtresconso", "FOURNISSEUR\\NOM"), "Dupont & Fils");
    // The backslash is part of the section's name, not a path to split: the same words divided
    // after MP address another entry, so the default comes back.
    EXPECT_EQ(GetSetting("MP", "FiltresConso\\Fournisseur\\Nom", "rien"), "rien");
    EXPECT_EQ(TempEnv::readFile(SettingsStorePath()), QByteArray("[MP\\FiltresConso]\nFournisseur\\Nom=Dupont & Fils\n"));
}

TEST_F(SettingsStoreTest, SectionsAndKeysIgnoreCaseAndKeepTheirFirstSpelling) {
    SaveSetting("Main", "AutoPosForm", "1");
    SaveSetting("MAIN", "autoposform", "0");
    SaveSetting("main", "Wallpaper", "");
    EXPECT_EQ(GetSetting("Main", "AUTOPOSFORM", "unset"), "0");
    EXPECT_EQ(GetSetting("Main", "Wallpaper", "unset"), "");  // present but empty is not absent
    EXPECT_EQ(GetSetting("Main", "Absente", "unset"), "unset");
    // The second save replaced the value in place; the file keeps the spelling of the first save
    // and gains no second line.
    EXPECT_EQ(TempEnv::readFile(SettingsStorePath()), QByteArray("[Main]\nAutoPosForm=0\nWallpaper=\n"));
}

// Whatever a caller stores comes back unchanged, and cannot spill into other keys.
TEST_F(SettingsStoreTest, AnyTextRoundTrips) {
    const QString longText = QString(600, QLatin1Char('x'));
    // Each text targets a way the line format could lose data: outer blanks or quotes that a
    // reader might strip, line breaks followed by a forged [Main] section, an equals sign, a lone
    // backslash, control characters.
    const QStringList texts = {"Blé à 12 €", " blanc devant", "blanc derrière ", "\"entre guillemets\"",
                               "deux\nlignes\r\n[Main]\nMultiInstance=1", "a=b", "C:\\Chemin\\fichier.txt", "\\",
                               longText, "tab\tu\x01"};
    for (int i = 0; i < texts.size(); ++i) SaveSetting("Valeurs", QStringLiteral("K%1").arg(i), texts[i]);
    const QStringList keys = {"a=b", "[k", " k ", "\"k", ";k"};
    for (const QString& awkward : keys) SaveSetting("Cles", awkward, awkward);
    SaveSetting("a]b", "k", "section");
    // The forged MultiInstance=1 above would compete with this entry if its line breaks reached
    // the file as they are.
    SaveSetting("Main", "MultiInstance", "0");

    for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(GetSetting("Valeurs", QStringLiteral("K%1").arg(i)), texts[i]) << i;
    for (const QString& awkward : keys) EXPECT_EQ(GetSetting("Cles", awkward), awkward);
    EXPECT_EQ(GetSetting("a]b", "k"), "section");
    EXPECT_EQ(GetSetting("Main", "MultiInstance"), "0");
    // No 254-character limit here.
    EXPECT_EQ(GetSetting("Valeurs", "K8").size(), 600);
    EXPECT_TRUE(TempEnv::readFile(SettingsStorePath()).contains("K0=Bl\xC3\xA9 \xC3\xA0 12 \xE2\x82\xAC\n"));
}

TEST_F(SettingsStoreTest, DeleteSettingRemovesAKeyOrASection) {
    SaveSetting("Depot", "Defaut", "3");
    SaveSetting("Depot", "Autre", "4");
    SaveSetting("Trace", "Lot", "1");
    DeleteSetting("DEPOT", "defaut");
    EXPECT_EQ(GetSetting("Depot", "Defaut", "absent"), "absent");
    EXPECT_EQ(GetSetting("Depot", "Autre"), "4");
    // With no key given, the whole section goes; Trace must survive this.
    DeleteSetting("depot");
    EXPECT_EQ(GetSetting("Depot", "Autre", "absent"), "absent");
    DeleteSetting("Nulle", "Part");  // nothing to remove: nothing happens
    EXPECT_EQ(GetSetting("Trace", "Lot"), "1");
}

// Tolerates a store edited by hand.
TEST_F(SettingsStoreTest, ReadsAHandEditedFile) {
    // Blanks around key and value are dropped, and the first of two equal keys wins.
    TempEnv::writeFile(SettingsStorePath(), "; poste du labo\r\n[Main]\r\n  Wallpaper = fond.jpg \r\nWallpaper=second\r\n");
    EXPECT_EQ(GetSetting("Main", "Wallpaper"), "fond.jpg");
}

TEST_F(SettingsStoreTest, HttpTimeoutIsReadAtStartUp) {
    const int saved = HttpTimeoutMs;
    // The setting is in seconds: " 120 " becomes 120 * 1000 = 120000. Text that is no number, zero
    // and negatives give the default of 30000.
    struct Case {
        const char* stored;  // nullptr: absent
        int expectedMs;
    } cases[] = {{nullptr, 30000}, {"5", 5000}, {" 120 ", 120000}, {"abc", 30000}, {"0", 30000}, {"-4", 30000}};
    for (const Case& c : cases) {
        if (c.stored) SaveSetting("Main", "HTTPTimeout", c.stored);
        else DeleteSetting("Main", "HTTPTimeout");
        // No row expects 1, so a load that leaves the global untouched fails.
        HttpTimeoutMs = 1;
        LoadWorkstationSettings();
        EXPECT_EQ(HttpTimeoutMs, c.expectedMs) << (c.stored ? c.stored : "absent");
    }
    HttpTimeoutMs = saved;
}

// The store is kept between reads, but another instance's save shows at once,
// even one of the same size right after ours.
TEST_F(SettingsStoreTest, AnotherInstancesSaveShowsAtTheNextRead) {
    SaveSetting("Main", "Depot", "1");
    QThread::msleep(60);  // past the moment in which a change could carry the same date
    for (const char* value : {"1", "1"}) EXPECT_EQ(GetSetting("Main", "Depot"), value);
    // 2 and 3 are as long as the 1 they replace, so the file's size alone cannot reveal the
    // change.
    for (const char* value : {"2", "3"}) {
        TempEnv::writeFile(SettingsStorePath(), QByteArray("[Main]\nDepot=") + value + "\n");
        EXPECT_EQ(GetSetting("Main", "Depot"), value);
        EXPECT_EQ(GetSetting("Main", "Depot"), value);
    }
}
