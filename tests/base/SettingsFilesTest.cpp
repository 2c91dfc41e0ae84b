#include "FakeUi.h"
#include "QtPrinters.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "base/Conflict.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"

#include <QDir>
#include <QThread>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace KorvaneFunctions;
using qvtest::TempEnv;

namespace {

// A shipped-files folder and a current folder of the test's own.
class SettingsFilesTest : public qvtest::TempEnvTest {
protected:
    void SetUp() override {
        m_savedShipped = ShippedPath;
        m_savedCwd = QDir::currentPath();
        ShippedPath = env.root() + "shipped/";
        QDir().mkpath(ShippedPath);
        QDir().mkpath(cwd());
        QDir::setCurrent(cwd());
    }
    void TearDown() override {
        ShippedPath = m_savedShipped;
        QDir::setCurrent(m_savedCwd);
    }
    QString cwd() const { return env.root() + "cwd/"; }

    qvtest::ScopedFakeUi ui;

private:
    QString m_savedShipped, m_savedCwd;
};

// Past the moment after a change in which a second change could carry the
// same date: from then on, what was read is kept.
void settle() { QThread::msleep(60); }

}  // namespace

// Each place hides every place after it; the shipped files come last.
TEST_F(SettingsFilesTest, SearchOrder) {
    const QString home = env.home(), common = home + "Common/", data = env.data();
    const QStringList order = {
        env.config() + "Caldrusse/Settings/", common + "Settings/", data + "Settings/", common + "Data/",
        data + "Data/", common + "Korvane/", data + "Korvane/", home + "Wallpaper/", common, data, home,
    };
    for (const QString& folder : order) TempEnv::writeFile(folder + "ordre.dat", folder.toUtf8());
    TempEnv::writeFile(cwd() + "ordre.dat", "cwd");
    TempEnv::writeFile(ShippedPath + "ordre.dat", "shipped");

    for (const QString& folder : order) {
        EXPECT_EQ(GetFilePath("ordre.dat", true), folder + "ordre.dat");
        QFile::remove(folder + "ordre.dat");
    }
    EXPECT_EQ(GetFilePath("ordre.dat", true), "ordre.dat");  // the name itself, in the current folder
    QFile::remove(cwd() + "ordre.dat");
    EXPECT_EQ(GetFilePath("ordre.dat", true), ShippedPath + "ordre.dat");
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Names written for a case-blind file system still find their file.
TEST_F(SettingsFilesTest, NameMatchedWithoutCaseWhenTheExactOneIsMissing) {
    TempEnv::writeFile(env.home() + "Common/settings/DataBase.DAT", "x");
    TempEnv::writeFile(env.data() + "Settings/database.dat", "x");
    EXPECT_EQ(GetFilePath("database.dat", false), env.home() + "Common/settings/DataBase.DAT");

    TempEnv::writeFile(env.home() + "printer/BL.Ini", "x");
    EXPECT_EQ(GetFilePath("Printer\\bl.ini", false), env.home() + "printer/BL.Ini");
}

TEST_F(SettingsFilesTest, MissingFileWarnsOrGivesEmptyText) {
    EXPECT_EQ(GetFilePath("absent.dat", false), QString());
    EXPECT_TRUE(ui->boxes.isEmpty());

    EXPECT_EQ(GetFilePath("sous\\absent.dat", true), env.data() + "Settings/sous/absent.dat");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Erreur d'application :\n\nFichier introuvable : sous\\absent.dat");
    EXPECT_TRUE(TempEnv::readFile(AppLogPath()).contains("] Fichier introuvable : sous\\absent.dat\r\n"));

    // A value read from a missing file: the same warning, then the default.
    EXPECT_EQ(GetINIValue("absent.dat", "Main", "Cle", "défaut"), "défaut");
    EXPECT_EQ(ui->boxes.size(), 2);
}

TEST_F(SettingsFilesTest, SetINIValueWritesTheFileFoundAndCreatesAMissingOne) {
    TempEnv::writeFile(env.home() + "Common/Settings/options.dat", "[Main]\r\nA=1\r\n");
    SetINIValue("options.dat", "Main", "B", "Blé");
    EXPECT_EQ(TempEnv::readFile(env.home() + "Common/Settings/options.dat"), QByteArray("[Main]\r\nA=1\r\nB=Bl\xE9\r\n"));
    EXPECT_EQ(GetINIValue("options.dat", "main", "b", QString()), "Blé");
    EXPECT_TRUE(ui->boxes.isEmpty());

    // Missing: warned about, then created where the search says, when that folder exists.
    QDir().mkpath(env.data() + "Settings");
    SetINIValue("nouveau.dat", "S", "K", "V");
    EXPECT_EQ(TempEnv::readFile(env.data() + "Settings/nouveau.dat"), QByteArray("[S]\r\nK=V\r\n"));
    EXPECT_EQ(ui->boxes.size(), 1);
}

// A write that cannot happen is reported, never taken for done.
TEST_F(SettingsFilesTest, SetINIValueRaisesWhenTheFolderIsMissing) {
    EXPECT_THROW(SetINIValue("nulle-part.dat", "S", "K", "V"), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_TRUE(ui->boxes[1].text.contains("Impossible d'écrire dans le fichier"));
    const QByteArray log = TempEnv::readFile(AppLogPath());
    EXPECT_TRUE(log.contains("KorvaneFunctions.SetINIValue(nulle-part.dat,S,K,V)"));
    PendingErrorReport.clear();
}

// A value a read would give back cut (a password, a connection address) is
// never cut: the whole-value read gives it whole up to the file's limit and
// refuses it past, naming the key but never the value; a write past the
// limit is refused the same way, with one information box, the file unchanged.
TEST_F(SettingsFilesTest, AValueTooLongForTheFileIsRefusedNeverCut) {
    const QString fits = QString(254, u'p');
    const QString tooLong = QString(254, u'p') + QStringLiteral("XY");
    const QByteArray dat = ("[DB1]\r\nPass=" + fits + "\r\nUser=" + tooLong + "\r\n").toLatin1();
    TempEnv::writeFile(env.data() + "Settings/database.dat", dat);
    EXPECT_EQ(GetINIValueWhole("database.dat", "DB1", "Pass", QString()), fits);
    EXPECT_EQ(GetINIValueWhole("database.dat", "DB1", "Absente", "d"), "d");
    try {
        GetINIValueWhole("database.dat", "DB1", "User", QString());
        ADD_FAILURE() << "a value of 256 characters read without a word";
    } catch (const KorvaneFunctions::Refusal& r) {
        EXPECT_TRUE(r.description().contains("User")) << r.description().toStdString();
        EXPECT_TRUE(r.description().contains("[DB1]")) << r.description().toStdString();
        EXPECT_TRUE(r.description().contains("256 caractères")) << r.description().toStdString();
        EXPECT_FALSE(r.description().contains("pppp")) << r.description().toStdString();
    }

    EXPECT_THROW(SetINIValue("database.dat", "DB1", "Pass", tooLong), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_TRUE(ui->boxes[0].text.contains("256 caractères")) << ui->boxes[0].text.toStdString();
    EXPECT_FALSE(ui->boxes[0].text.contains("Erreur n")) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(TempEnv::readFile(env.data() + "Settings/database.dat"), dat);
    EXPECT_TRUE(TempEnv::readFile(AppLogPath()).isEmpty());
    SetINIValue("database.dat", "DB1", "Pass", fits + "");
    EXPECT_EQ(GetINIValueWhole("database.dat", "DB1", "Pass", QString()), fits);
}

TEST_F(SettingsFilesTest, GetINISettingConvertsByKind) {
    TempEnv::writeFile(env.data() + "Settings/kinds.dat",
                       "[K]\r\nLettre=12a\r\nBlanc= 12\r\nDemi=2,5\r\nGrand=70000\r\nHex=&HFFFF\r\n"
                       "True=True\r\nMinuscule=true\r\nVrai=Vrai\r\nMoins=-1\r\nUn=1\r\nZero=0\r\n");
    struct Case {
        const char* key;
        qint32 kind;
        QVariant def;
        QVariant expected;
    } cases[] = {
        {"Lettre", IniInteger, 7, QVariant::fromValue<qint16>(7)},  // not numeric: the default
        {"Blanc", IniInteger, 7, QVariant::fromValue<qint16>(12)},
        {"Demi", IniInteger, 0, QVariant::fromValue<qint16>(2)},  // halves go to the even neighbour
        {"Absente", IniInteger, "3,5", QVariant::fromValue<qint16>(4)},
        {"Absente", IniInteger, QVariant(), QVariant::fromValue<qint16>(0)},
        {"Hex", IniInteger, 0, QVariant::fromValue<qint16>(-1)},
        {"Grand", IniLong, 0, QVariant::fromValue<qint32>(70000)},
        {"Lettre", IniLong, "9", QVariant::fromValue<qint32>(9)},
        {"True", IniBoolean, true, true},
        {"Minuscule", IniBoolean, true, false},  // exact spelling only; the default is not used
        {"Vrai", IniBoolean, false, true},
        {"Moins", IniBoolean, false, true},
        {"Un", IniBoolean, false, true},
        {"Zero", IniBoolean, true, false},
        {"Absente", IniBoolean, true, false},
        {"Vrai", IniFlag, 0, QVariant::fromValue<qint16>(1)},
        {"Lettre", IniFlag, 1, QVariant::fromValue<qint16>(0)},
        {"Lettre", 0, "x", "12a"},
        {"Blanc", 99, "x", "12"},
    };
    for (const Case& c : cases) {
        const QVariant v = GetINISetting("kinds.dat", "K", c.key, c.kind, c.def);
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.key << " kind " << c.kind;
        EXPECT_EQ(v, c.expected) << c.key << " kind " << c.kind;
    }
    EXPECT_TRUE(ui->boxes.isEmpty());

    // Beyond 16 bits: the overflow passes up the chain.
    EXPECT_THROW(GetINISetting("kinds.dat", "K", "Grand", IniInteger, 0), KorvaneFunctions::KvError);
    EXPECT_TRUE(TempEnv::readFile(AppLogPath()).contains("KorvaneFunctions.GetINISetting(kinds.dat,K,Grand,1,0)"));
    PendingErrorReport.clear();
}

// The shipped files are never changed: a change lands in a copy that is found first.
TEST_F(SettingsFilesTest, SetINIValueOnAShippedFileWritesACopy) {
    TempEnv::writeFile(ShippedPath + "Printer/bl.ini", "[Page]\r\nMarge=10\r\n");
    SetINIValue("Printer\\bl.ini", "Page", "Marge", "12");
    EXPECT_EQ(TempEnv::readFile(ShippedPath + "Printer/bl.ini"), QByteArray("[Page]\r\nMarge=10\r\n"));
    EXPECT_EQ(TempEnv::readFile(env.data() + "Settings/Printer/bl.ini"), QByteArray("[Page]\r\nMarge=12\r\n"));
    EXPECT_EQ(GetINIValue("Printer\\bl.ini", "Page", "Marge", QString()), "12");
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Where the shipped files sit is where the build writes, also when it is the
// program folder itself (a build's output, an installation): a change never
// stays there, it lands in the data folder's copy, found first from then on.
// The site's Common/ folder and a program folder apart from the shipped files
// are written in place.
TEST_F(SettingsFilesTest, SetINIValueNeverWritesWhereTheBuildWrites) {
    const QString savedApp = AppPath, savedCommon = CommonPath;
    const struct {
        const char* what;
        bool programHoldsShipped;
        QString folder;  // where the file is found
        bool copied;
    } cases[] = {
        {"shipped files in the program folder", true, ShippedPath, true},
        {"Common/ in the program folder", true, ShippedPath + "Common/Settings/", false},
        {"program folder apart", false, env.home(), false},
    };
    for (const auto& c : cases) {
        AppPath = c.programHoldsShipped ? ShippedPath : savedApp;
        CommonPath = AppPath + "Common/";
        const QString original = c.folder + "Printer/bl.ini";
        TempEnv::writeFile(original, "[Page]\r\nMarge=10\r\n");
        SetINIValue("Printer\\bl.ini", "Page", "Marge", "12");
        const QString copy = env.data() + "Settings/Printer/bl.ini";
        EXPECT_EQ(TempEnv::readFile(original), c.copied ? QByteArray("[Page]\r\nMarge=10\r\n")
                                                        : QByteArray("[Page]\r\nMarge=12\r\n"))
            << c.what;
        EXPECT_EQ(QFile::exists(copy), c.copied) << c.what;
        EXPECT_EQ(GetINIValue("Printer\\bl.ini", "Page", "Marge", QString()), "12") << c.what;
        QFile::remove(original);
        QFile::remove(copy);
    }
    AppPath = savedApp;
    CommonPath = savedCommon;
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Searches and parses are kept between reads; every change on disk made
// behind their back still shows at the next read: a rewrite of the same size,
// two rewrites in a row, a file that appears in a folder searched earlier or
// goes away, a file renamed to another case. Each step is read twice, the
// second time from what was kept.
TEST_F(SettingsFilesTest, KeptFilesFollowChangesOnDisk) {
    const QString home = env.home() + "garde.dat", earlier = env.data() + "Settings/garde.dat";
    const struct {
        const char* what;
        std::function<void()> change;
        bool settled;
        const char* value;
        QString path;
    } steps[] = {
        {"first read", [&] { TempEnv::writeFile(home, "[S]\r\nK=1\r\n"); }, true, "1", home},
        {"rewritten, same size", [&] { TempEnv::writeFile(home, "[S]\r\nK=2\r\n"); }, false, "2", home},
        {"rewritten again at once", [&] { TempEnv::writeFile(home, "[S]\r\nK=3\r\n"); }, true, "3", home},
        {"found earlier in the search", [&] { TempEnv::writeFile(earlier, "[S]\r\nK=4\r\n"); }, true, "4", earlier},
        {"gone from there", [&] { QFile::remove(earlier); }, true, "3", home},
        {"renamed", [&] { QFile::rename(home, env.home() + "GARDE.DAT"); }, true, "3", env.home() + "GARDE.DAT"},
        {"written by the program", [&] { SetINIValue("garde.dat", "S", "K", "5"); }, false, "5", env.home() + "GARDE.DAT"},
    };
    for (const auto& step : steps) {
        step.change();
        if (step.settled) settle();
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(GetFilePath("garde.dat", false), step.path) << step.what << ", read " << read;
            EXPECT_EQ(GetINIValue("garde.dat", "S", "K", "?"), step.value) << step.what << ", read " << read;
        }
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Folders found missing and folder listings are kept too: a folder that
// appears, in another case, where an earlier search found none, or is renamed
// to another case, or a file that goes away, shows at the next search of any
// name below it. Each step is searched twice, with a name searched before and
// one not searched yet.
TEST_F(SettingsFilesTest, KeptFolderSearchesFollowChangesOnDisk) {
    const QString root = env.root() + "dossiers/";
    QDir().mkpath(root);
    settle();
    int fresh = 0;
    const struct {
        const char* what;
        std::function<void()> change;
        bool settled;
        QString found;  // for a file that is there, "" for none
    } steps[] = {
        {"no folder", [] {}, true, ""},
        {"folder made in another case", [&] { TempEnv::writeFile(root + "ICONS/Status/b.png", "x"); }, false, root + "ICONS/Status/b.png"},
        {"folder renamed", [&] { QDir().rename(root + "ICONS", root + "icons"); }, true, root + "icons/Status/b.png"},
        {"file gone at once", [&] { QFile::remove(root + "icons/Status/b.png"); }, false, ""},
        {"folder gone", [&] { QDir(root + "icons").removeRecursively(); }, true, ""},
    };
    for (const auto& step : steps) {
        step.change();
        if (step.settled) settle();
        for (int search = 0; search < 2; ++search) {
            EXPECT_EQ(KorvaneFunctions::FindPathNoCase(root + "Icons/Status/b.png"), step.found) << step.what << ", search " << search;
            const QString other = QStringLiteral("Icons/Status/c%1.png").arg(++fresh);
            EXPECT_EQ(KorvaneFunctions::FindPathNoCase(root + other), QString()) << step.what << ", search " << search;
        }
    }
    // A file that appears in a folder where others were searched for in vain.
    const QString status = root + "Icons/Status/";
    QDir().mkpath(status);
    settle();
    EXPECT_EQ(KorvaneFunctions::FindPathNoCase(status + "d.png"), QString());
    TempEnv::writeFile(status + "D.PNG", "x");
    EXPECT_EQ(KorvaneFunctions::FindPathNoCase(status + "d.png"), status + "D.PNG");
}

// Settings files (a password may be among them) and logs are the user's
// alone: each writer makes its file owner-only, and a file already there
// keeps the mode it has.
TEST_F(SettingsFilesTest, SettingsAndLogsAreOwnerOnly) {
    QDir().mkpath(env.data() + "Settings");
    TempEnv::writeFile(ShippedPath + "database.dat", "[Connexion1]\r\nServeur=mill\r\n");
    const struct {
        const char* what;
        QString path;
        std::function<void()> write;
    } cases[] = {
        {"settings store", SettingsStorePath(), [] { SaveSetting("Backup", "FTPPass", "&H7365637265"); }},
        {"INI file", env.data() + "Settings/nouveau.dat", [] { SetINIValue("nouveau.dat", "S", "K", "V"); }},
        {"copy of a shipped INI file", env.data() + "Settings/database.dat",
         [] { SetINIValue("database.dat", "Connexion1", "Password", "secret"); }},
        {"application log", AppLogPath(), [] { LogFile(AppExeName, "[SQL] UPDATE", true, true); }},
        {"named log", DataPath + "Ceres.log", [] { LogFile("Ceres", "export", true, true); }},
    };
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(c.path);
        c.write();
        EXPECT_EQ(modeOf(c.path), 0600u);
        c.write();
        EXPECT_EQ(modeOf(c.path), 0600u);
        ASSERT_TRUE(QFile::setPermissions(c.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        c.write();
        EXPECT_EQ(modeOf(c.path), 0640u);
    }
}
