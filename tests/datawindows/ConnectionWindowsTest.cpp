// The connection chooser and the connection manager, offscreen, on database.dat
// fixtures: what they read, what they write, and that a password typed in the
// chooser reaches no settings file and no log in the clear.
#include "CopyShipped.h"
#include "FakeServices.h"
#include "DbFixture.h"
#include "FakeUi.h"
#include "QtPrinters.h"
#include "TempEnv.h"
#include "data/Connection.h"
#include "datawindows/DataWindows.h"
#include "datawindows/FrmKorvaneConnection.h"
#include "datawindows/FrmKorvaneConnectionManager.h"
#include "data/SplashLoadData.h"
#include "data/SqlRunner.h"
#include "data/StoredPassword.h"
#include "base/AppState.h"
#include "base/ConfFile.h"
#include "base/ErrorHandler.h"
#include "base/IniFile.h"
#include "shell/Saisie.h"
#include "base/SettingsStore.h"
#include "shell/ShellUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace DataWindows;
using namespace KorvaneData;
using namespace KorvaneFunctions;

namespace {

const QString kTyped = QStringLiteral("Tap3-dans-la-fenêtre");

class ConnectionWindowsTest : public qvtest::TempEnvTest {
protected:
    qvtest::ScopedFakeUi ui;
    int programEnds = 0;
    QList<std::pair<QString, int>> statuses;
    qvtest::FakeShellServices shell;
    qvtest::ScopedService<KorvaneFunctions::ShellServices> shellInstalled{KorvaneFunctions::services::shell, &shell};
    // The real chooser and connection manager.
    DataWindows::DataWindowsService windows;
    qvtest::ScopedService<KorvaneFunctions::ConnectionWindows> windowsInstalled{KorvaneFunctions::services::connectionWindows, &windows};

    void SetUp() override {
        TrapErrors = true;
        BatchMode = false;
        CmdParams.clear();
        for (QString* s : {&DBType, &DBServer, &DBPort, &DBDatabase, &DBUser, &DBPassword, &DBOption, &DBName,
                           &DBConnectionString})
            s->clear();
        KorvaneData::StoredPassword::SetKeyringEnabled(false);
        shell.endProgram = [this] { ++programEnds; };
        shell.statusText = [this](const QString& text, int icon, int) { statuses.append({text, icon}); };
    }
    void TearDown() override {
        KorvaneData::StoredPassword::SetKeyringEnabled(true);
        CmdParams.clear();
    }

    QString datPath() const { return env.home() + "database.dat"; }
    // database.dat in the program folder, in the Windows code page with CR LF.
    void writeDat(const QString& text) {
        QStringEncoder enc("windows-1252");
        qvtest::TempEnv::writeFile(datPath(), enc.encode(QString(text).replace("\n", "\r\n")));
    }
    QString dat(const QString& section, const QString& key) const {
        return KorvaneFunctions::IniFile::read(datPath(), section, key, "(missing)");
    }
    void writeTwoConnections(const QString& extra = QString()) {
        writeDat("[Databases]\nCount=2\nSet=\nDefault=2\nDB1=mysql://un:3307/usine\nDB2=psql://deux/silo\n" + extra +
                 "[DB1]\nUser=jean\nPass=clair-1\nOption=3\nName=Usine\n"
                 "[DB2]\nUser=paul\nPass=&H" + KorvaneFunctions::HexScramble("brouillé-2") + "\nOption=16387\nName=Silo\n");
    }
    std::optional<QString> store(const QString& key) const {
        return KorvaneFunctions::ConfFile(SettingsStorePath()).value("Database", key);
    }
    // Every file the test left under its folders, except the password store itself.
    QStringList filesHolding(const QString& secret) const {
        QStringList found;
        QDirIterator it(env.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith("/Korvane/passwords")) continue;
            const QByteArray bytes = qvtest::TempEnv::readFile(path);
            QStringEncoder ansi("windows-1252");
            if (bytes.contains(secret.toUtf8()) || bytes.contains(QByteArray(ansi.encode(secret))) ||
                bytes.contains(KorvaneFunctions::HexScramble(secret).toLatin1()))
                found << path;
        }
        return found;
    }
};

// The user name comes from the settings store when it remembers one, else from
// database.dat; the password likewise, in each of its stored forms, and the box
// "Enregistrer le mot de passe" shows whether there is one.
TEST_F(ConnectionWindowsTest, ChooserFillsRememberedUserAndPassword) {
    KorvaneData::StoredPassword::Write("DB2", "gardé-au-trousseau");
    const struct {
        const char* what;
        int entry;
        std::optional<QString> storeUser, storePass;
        QString user, pass;
    } cases[] = {
        {"file, plain", 0, {}, {}, "jean", "clair-1"},
        {"file, scrambled", 1, {}, {}, "paul", "brouillé-2"},
        {"store, plain", 0, "marc", "ancien", "marc", "ancien"},
        {"store, scrambled (&h)", 0, "", "&h" + KorvaneFunctions::HexScramble("vieux").toLower(), "", "vieux"},
        {"store, reference", 1, "marc", "&K:DB2", "marc", "gardé-au-trousseau"},
        {"store, empty password wins over the file", 1, "marc", "", "marc", ""},
    };
    writeTwoConnections();
    for (const auto& c : cases) {
        DeleteSetting("Database");
        if (c.storeUser) SaveSetting("Database", QStringLiteral("DB%1/User").arg(c.entry + 1), *c.storeUser);
        if (c.storePass) SaveSetting("Database", QStringLiteral("DB%1/Pass").arg(c.entry + 1), *c.storePass);
        FrmKorvaneConnection w;
        w.CmbServer->addItems({"mysql://un:3307/usine", "psql://deux/silo"});
        w.CmbServer->setCurrentIndex(c.entry);
        EXPECT_EQ(w.TxtUser->text(), c.user) << c.what;
        EXPECT_EQ(w.TxtPass->text(), c.pass) << c.what;
        EXPECT_EQ(w.ChkSavePassword->isChecked(), !c.pass.isEmpty()) << c.what;
        EXPECT_EQ(DBType, c.entry == 0 ? "mysql" : "psql") << c.what;
        EXPECT_EQ(DBOption, c.entry == 0 ? "3" : "16387") << c.what;
        EXPECT_EQ(DBName, c.entry == 0 ? "Usine" : "Silo") << c.what;
    }
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
}

// Start-up through the chooser: the default entry is selected, the user types a
// password and saves it. The settings store keeps a reference only, the
// password store the password (owner-only file here, no keyring), and no
// other file the program wrote holds it in any form.
TEST_F(ConnectionWindowsTest, ChooserKeepsTypedPasswordOutOfSettingsFiles) {
    writeTwoConnections();
    const QByteArray datBefore = qvtest::TempEnv::readFile(datPath());
    int shownEntry = -1;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<FrmKorvaneConnection&>(d);
        shownEntry = w.CmbServer->currentIndex();
        EXPECT_EQ(w.windowTitle(), "Korvane™ Velmara - Connexion");
        w.TxtUser->setText("claire");
        w.TxtPass->setText(kTyped);
        w.ChkSavePassword->setChecked(true);
        w.BtnOK->click();
    });
    ASSERT_TRUE(InitConnect());
    EXPECT_EQ(shownEntry, 1);  // Default=2
    EXPECT_EQ(DBType, "psql");
    EXPECT_EQ(DBServer, "deux");
    EXPECT_EQ(DBUser, "claire");
    EXPECT_EQ(DBPassword, kTyped);
    EXPECT_FALSE(DBConnectionString.contains(kTyped));

    EXPECT_EQ(store("DB2/User").value_or("(none)"), "claire");
    EXPECT_EQ(store("DB2/Pass").value_or("(none)"), "&K:DB2");
    EXPECT_EQ(KorvaneData::StoredPassword::Read("DB2").value_or(""), kTyped);
    const QString passwords = env.config() + "Korvane/passwords";
    EXPECT_EQ(QFile::permissions(passwords) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(qvtest::TempEnv::readFile(datPath()), datBefore);  // the chooser never writes database.dat
    EXPECT_EQ(filesHolding(kTyped), QStringList());

    // A failure after typing it (the store cannot be written) logs without it.
    QFile::remove(SettingsStorePath());
    QDir().mkpath(SettingsStorePath());
    ui->dialogs.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<FrmKorvaneConnection&>(d);
        w.TxtPass->setText(kTyped);
        w.ChkSavePassword->setChecked(true);
        w.BtnOK->click();
        EXPECT_FALSE(w.Confirmed());
        EXPECT_TRUE(w.isVisible());  // the handler reports and the window stays
    });
    EXPECT_FALSE(InitConnect());
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(QFile::exists(AppLogPath()));
    for (const auto& box : ui->boxes) EXPECT_FALSE(box.text.contains(kTyped));
    EXPECT_EQ(filesHolding(kTyped), QStringList());
}

// Confirming with "Enregistrer le mot de passe" cleared forgets the password
// everywhere: the store's key is emptied (and then wins over database.dat) and
// the password store drops it.
TEST_F(ConnectionWindowsTest, ChooserForgetsPasswordNotToBeSaved) {
    writeTwoConnections();
    KorvaneData::StoredPassword::Write("DB1", "ancien-secret");
    SaveSetting("Database", "DB1/Pass", "&K:DB1");
    FrmKorvaneConnection w;
    w.CmbServer->addItems({"mysql://un:3307/usine", "psql://deux/silo"});
    w.CmbServer->setCurrentIndex(0);
    EXPECT_EQ(w.TxtPass->text(), "ancien-secret");
    w.TxtPass->setText("pour-cette-fois");
    w.ChkSavePassword->setChecked(false);
    w.BtnOK->click();
    EXPECT_TRUE(w.Confirmed());
    EXPECT_EQ(DBPassword, "pour-cette-fois");
    EXPECT_EQ(store("DB1/Pass").value_or("(none)"), "");
    EXPECT_FALSE(KorvaneData::StoredPassword::Read("DB1").has_value());
    EXPECT_EQ(filesHolding("pour-cette-fois"), QStringList());
    EXPECT_EQ(filesHolding("ancien-secret"), QStringList());

    FrmKorvaneConnection again;
    again.CmbServer->addItems({"mysql://un:3307/usine"});
    again.CmbServer->setCurrentIndex(0);
    EXPECT_EQ(again.TxtPass->text(), "");  // database.dat's "clair-1" no longer counts
    EXPECT_FALSE(again.ChkSavePassword->isChecked());
}

// Leaving the chooser (Quitter, Escape or the title bar) ends start-up: InitConnect
// says so and nothing is stored.
TEST_F(ConnectionWindowsTest, ChooserLeftWithoutConnecting) {
    writeTwoConnections();
    const std::function<void(FrmKorvaneConnection&)> leave[] = {
        [](FrmKorvaneConnection& w) { w.BtnQuit->click(); },
        [](FrmKorvaneConnection& w) { w.reject(); },
        [](FrmKorvaneConnection& w) { w.close(); },
    };
    for (const auto& how : leave) {
        ui->dialogs.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<FrmKorvaneConnection&>(d);
            w.TxtPass->setText(kTyped);
            how(w);
            EXPECT_FALSE(w.isVisible());
        });
        EXPECT_FALSE(InitConnect());
    }
    EXPECT_FALSE(store("DB2/User").has_value());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A Default that names no entry leaves the list without a selection; confirming
// then keeps the answers under connection 0 and the unknown kind is reported.
TEST_F(ConnectionWindowsTest, ChooserWithoutSelection) {
    writeTwoConnections();
    KorvaneFunctions::IniFile::write(datPath(), "Databases", "Default", "7");
    ui->dialogs.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<FrmKorvaneConnection&>(d);
        EXPECT_EQ(w.CmbServer->currentIndex(), -1);
        EXPECT_EQ(w.TxtUser->text(), "");
        w.TxtUser->setText("x");
        w.BtnOK->click();
    });
    EXPECT_TRUE(InitConnect());
    EXPECT_EQ(store("DB0/User").value_or("(none)"), "x");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Format de base de données inconnu !");
}

// A password kept as a reference in database.dat is read from the password
// store when the connection opens without the chooser.
TEST_F(ConnectionWindowsTest, InitConnectReadsStoredReference) {
    writeDat("[Databases]\nCount=1\nSet=1\nDB1=mysql://un/usine\n[DB1]\nUser=jean\nPass=&K:DB1\n");
    KorvaneData::StoredPassword::Write("DB1", "du-trousseau");
    ASSERT_TRUE(InitConnect());
    EXPECT_EQ(DBPassword, "du-trousseau");
    KorvaneData::StoredPassword::Remove("DB1");
    ASSERT_TRUE(InitConnect());
    EXPECT_EQ(DBPassword, "");  // a reference to nothing is no password, not the reference text
}

// The manager lists the connections with their options, the default in bold,
// and the box ticked when Set is not empty.
TEST_F(ConnectionWindowsTest, ManagerLoadsTheList) {
    const struct {
        const char* what;
        const char* databases;
        QStringList rows;
        int defaultRow;
        bool masquer;
    } cases[] = {
        {"default 2, Set", "Count=2\nDefault=2\nSet=2\nDB1=mysql://un/a\nDB2=psql://deux/b\n", {"mysql://un/a", "psql://deux/b"}, 1, true},
        {"Default past the rows", "Count=2\nDefault=3\nSet=\nDB1=mysql://un/a\nDB2=psql://deux/b\n", {"mysql://un/a", "psql://deux/b"}, 0, false},
        {"Default not numeric", "Count=1\nDefault=x\nDB1=mysql://un/a\n", {"mysql://un/a"}, 0, false},
        {"no Count", "Default=1\nSet=1\n", {}, -1, true},
    };
    for (const auto& c : cases) {
        writeDat(QString("[Databases]\n") + c.databases + "[DB1]\nOption=3\n[DB2]\nOption=16387\n");
        FrmKorvaneConnectionManager w;
        EXPECT_EQ(w.windowTitle(), "Korvane™ Velmara - Gestionnaire de connexions");
        ASSERT_EQ(w.LstDatabases->topLevelItemCount(), c.rows.size()) << c.what;
        for (int i = 0; i < c.rows.size(); ++i) {
            const QTreeWidgetItem* item = w.LstDatabases->topLevelItem(i);
            EXPECT_EQ(item->text(0), c.rows[i]) << c.what;
            EXPECT_EQ(item->text(1), i == 0 ? "3" : "16387") << c.what;
            EXPECT_EQ(item->font(0).bold(), i == c.defaultRow) << c.what;
            EXPECT_FALSE(item->icon(0).isNull());
        }
        EXPECT_EQ(w.DefaultRow(), c.defaultRow) << c.what;
        EXPECT_EQ(w.ChkMasquer->isChecked(), c.masquer) << c.what;
        EXPECT_FALSE(w.BtnAjouter->isEnabled());
        EXPECT_FALSE(w.BtnSupprimer->isEnabled());
        // With no row, "Modifier" opens nothing.
        w.BtnModifier->click();
    }
    EXPECT_EQ(ui->dialogTitles.size(), 3);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// "Modifier" edits the selected row through the entry dialog; an empty URL or
// a cancel changes nothing and says nothing.
TEST_F(ConnectionWindowsTest, ManagerModifiesARow) {
    writeTwoConnections();
    FrmKorvaneConnectionManager w;
    w.LstDatabases->setCurrentItem(w.LstDatabases->topLevelItem(0));
    const struct {
        const char* url;
        const char* option;
        bool ok;
        const char* rowUrl;
        const char* rowOption;
    } cases[] = {
        {"mysql://autre:3308/usine", "2", true, "mysql://autre:3308/usine", "2"},
        {"", "9", true, "mysql://autre:3308/usine", "2"},
        {"mysql://x/y", "9", false, "mysql://autre:3308/usine", "2"},
    };
    for (const auto& c : cases) {
        statuses.clear();
        ui->dialogs.push_back([&](QDialog& d) {
            auto& s = dynamic_cast<Saisie&>(d);
            EXPECT_EQ(s.Txt(1)->text(), w.LstDatabases->topLevelItem(0)->text(0));
            EXPECT_EQ(s.Txt(2)->text(), w.LstDatabases->topLevelItem(0)->text(1));
            s.Txt(1)->setText(c.url);
            s.Txt(2)->setText(c.option);
            if (c.ok) s.BtnOK_Click();
            else s.BtnAnnuler_Click();
        });
        w.BtnModifier->click();
        EXPECT_EQ(w.LstDatabases->topLevelItem(0)->text(0), c.rowUrl) << c.url;
        EXPECT_EQ(w.LstDatabases->topLevelItem(0)->text(1), c.rowOption) << c.url;
        const bool changed = c.ok && *c.url;
        ASSERT_EQ(statuses.size(), changed ? 1 : 0) << c.url;
        if (changed) {
            EXPECT_EQ(statuses[0], std::make_pair(QString("Connexion modifiée !"), 9));
        }
    }
    // A double-click on a row does the same.
    ui->dialogs.push_back([](QDialog& d) { d.reject(); });
    emit w.LstDatabases->itemDoubleClicked(w.LstDatabases->topLevelItem(0), 0);
    EXPECT_EQ(ui->dialogTitles.size(), 4);
}

// "Enregistrer" writes the rows, options, default and Set, leaves User, Pass and
// Name as they were, and ends the program (even with nothing changed).
TEST_F(ConnectionWindowsTest, ManagerSavesAndEndsTheProgram) {
    writeTwoConnections();
    const struct {
        int defaultRow;
        bool masquer;
        const char* set;
    } cases[] = {{0, true, "1"}, {1, false, ""}, {1, true, "2"}};
    for (const auto& c : cases) {
        programEnds = 0;
        FrmKorvaneConnectionManager w;
        w.LstDatabases->setCurrentItem(w.LstDatabases->topLevelItem(c.defaultRow));
        w.BtnParDefaut->click();
        EXPECT_EQ(w.DefaultRow(), c.defaultRow);
        w.ChkMasquer->setChecked(c.masquer);
        w.BtnOK->click();
        EXPECT_EQ(programEnds, 1);
        EXPECT_EQ(dat("Databases", "Count"), "2");
        EXPECT_EQ(dat("Databases", "DB1"), "mysql://un:3307/usine");
        EXPECT_EQ(dat("Databases", "DB2"), "psql://deux/silo");
        EXPECT_EQ(dat("DB1", "Option"), "3");
        EXPECT_EQ(dat("DB2", "Option"), "16387");
        EXPECT_EQ(dat("Databases", "Default"), QString::number(c.defaultRow + 1));
        EXPECT_EQ(dat("Databases", "Set"), c.set);
        EXPECT_EQ(dat("DB1", "User"), "jean");
        EXPECT_EQ(dat("DB1", "Pass"), "clair-1");
        EXPECT_EQ(dat("DB2", "Pass"), "&H" + KorvaneFunctions::HexScramble("brouillé-2"));
        EXPECT_EQ(dat("DB2", "Name"), "Silo");
    }
    // Saving a list without Count writes Count=0.
    writeDat("[Databases]\nDefault=1\n");
    programEnds = 0;
    FrmKorvaneConnectionManager empty;
    empty.BtnOK->click();
    EXPECT_EQ(dat("Databases", "Count"), "0");
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
}

// With the shipped files in the program folder (a build's output), the
// manager's save lands in the data folder's copy and the program folder keeps
// what was shipped; after the next build's copy of the shipped files, the
// start takes the saved connection, without asking as before.
TEST_F(ConnectionWindowsTest, ManagerSaveSurvivesARebuild) {
    const QString program = env.root() + "program/";
    struct KeepShipped {
        QString saved = ShippedPath;
        ~KeepShipped() { ShippedPath = saved; }
    } keepShipped;
    ASSERT_TRUE(qvtest::CopyShipped(QV_SOURCE_SHARE_DIR, program));
    AppPath = ShippedPath = program;
    CommonPath = program + "Common/";
    const QByteArray shipped = qvtest::TempEnv::readFile(program + "database.dat");
    {
        FrmKorvaneConnectionManager w;
        w.LstDatabases->setCurrentItem(w.LstDatabases->topLevelItem(0));
        ui->dialogs.push_back([](QDialog& d) {
            auto& s = dynamic_cast<Saisie&>(d);
            s.Txt(1)->setText("mysql://serveur:3307/usine");
            s.BtnOK_Click();
        });
        w.BtnModifier->click();
        w.BtnOK->click();
        EXPECT_EQ(programEnds, 1);
    }
    EXPECT_EQ(qvtest::TempEnv::readFile(program + "database.dat"), shipped);
    EXPECT_EQ(KorvaneFunctions::IniFile::read(env.data() + "Settings/database.dat", "Databases", "DB1", "?"), "mysql://serveur:3307/usine");

    ASSERT_TRUE(qvtest::CopyShipped(QV_SOURCE_SHARE_DIR, program));
    bool asked = false;
    qvtest::FakeConnectionWindows chooser;
    chooser.showChooser = [&] { return asked = true; };
    qvtest::ScopedService<KorvaneFunctions::ConnectionWindows> chooserInstalled{KorvaneFunctions::services::connectionWindows, &chooser};
    // The saved connection has no user: asked for with its password, never a default account.
    chooser.askLogin = [](const QString&, QString& user, QString& password) {
        user = QStringLiteral("meunier");
        password = QStringLiteral("farine");
        return true;
    };
    EXPECT_TRUE(InitConnect());
    EXPECT_FALSE(asked);
    EXPECT_EQ(DBUser, "meunier");
    EXPECT_EQ(DBPassword, "farine");
    EXPECT_EQ(DBType, "mysql");
    EXPECT_EQ(DBServer, "serveur");
    EXPECT_EQ(DBPort, "3307");
    EXPECT_EQ(DBDatabase, "usine");
}

// "Fermer" writes nothing and the program goes on.
// A connection without a user asks for the user and the password together,
// the password hidden as it is typed; cancelled, nothing is taken.
TEST_F(ConnectionWindowsTest, LoginAsksTheUserAndTheHiddenPassword) {
    DataWindows::DataWindowsService service;
    ui->dialogs.push_back([](QDialog& d) {
        auto& s = dynamic_cast<Saisie&>(d);
        EXPECT_EQ(s.Txt(2)->echoMode(), QLineEdit::Password);
        s.Txt(1)->setText(" meunier ");
        s.Txt(2)->setText("farine");
        s.BtnOK_Click();
    });
    QString user, password;
    EXPECT_TRUE(service.AskLogin("Usine", user, password));
    EXPECT_EQ(user, "meunier");
    EXPECT_EQ(password, "farine");
    EXPECT_EQ(ui->dialogTitles.value(0), QString::fromUtf8("Connexion à « Usine »"));
    ui->dialogs.push_back([](QDialog& d) { d.reject(); });
    QString none, hidden;
    EXPECT_FALSE(service.AskLogin("Usine", none, hidden));
}

TEST_F(ConnectionWindowsTest, ManagerClosedWithoutSaving) {
    writeTwoConnections();
    const QByteArray before = qvtest::TempEnv::readFile(datPath());
    FrmKorvaneConnectionManager w;
    w.show();
    w.LstDatabases->setCurrentItem(w.LstDatabases->topLevelItem(0));
    w.BtnParDefaut->click();
    w.ChkMasquer->setChecked(true);
    w.BtnQuit->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(qvtest::TempEnv::readFile(datPath()), before);
    EXPECT_EQ(programEnds, 0);
}

// The chooser's "Options..." opens the manager through the hook; after saving
// there the program ends.
TEST_F(ConnectionWindowsTest, ChooserOpensTheManager) {
    writeTwoConnections();
    QString managerTitle;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<FrmKorvaneConnection&>(d);
        ui->dialogs.push_back([&](QDialog& m) {
            managerTitle = m.windowTitle();
            auto& manager = dynamic_cast<FrmKorvaneConnectionManager&>(m);
            manager.ChkMasquer->setChecked(true);
            manager.BtnOK->click();
        });
        w.BtnManager->click();
        EXPECT_EQ(w.BtnManager->toolTip(), "Gestionnaire de connexions");
        w.BtnQuit->click();
    });
    EXPECT_FALSE(InitConnect());
    EXPECT_EQ(managerTitle, "Korvane™ Velmara - Gestionnaire de connexions");
    EXPECT_EQ(dat("Databases", "Set"), "2");
    EXPECT_EQ(programEnds, 1);
    // The connection failure prompts reach the same window.
    ui->dialogs.push_back([](QDialog& m) { EXPECT_NE(dynamic_cast<FrmKorvaneConnectionManager*>(&m), nullptr); });
    KorvaneMain::ShowConnectionManager();
    EXPECT_EQ(ui->dialogTitles.size(), 3);
}

// --- A remembered password, all the way to the server ---------------------------

class RememberedPasswordTest : public qvtest::DbTest {
protected:
    QString user;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        KorvaneData::StoredPassword::SetKeyringEnabled(false);
        previousWindows = KorvaneFunctions::services::connectionWindows.install(&windows);
        user = QStringLiteral("qvpw%1").arg(QCoreApplication::applicationPid() % 100000);
    }
    void TearDown() override {
        if (!user.isEmpty()) admin("DROP USER IF EXISTS " + account());
        KorvaneData::StoredPassword::SetKeyringEnabled(true);
        KorvaneFunctions::services::connectionWindows.install(previousWindows);
        DbTest::TearDown();
    }
    QString account() const { return dialect().quoteText(user) + "@'%'"; }
    void admin(const QString& sql) {
        QSqlQuery q(secondConnection());
        if (!q.exec(sql)) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // The server's account now takes this password.
    void serverPassword(const QString& password) { admin("ALTER USER " + account() + " IDENTIFIED BY " + dialect().quoteText(password)); }

    struct Start {
        QString offered;      // what the chooser's password field showed
        QString connectedAs;  // the server's name for the connection's user, empty when refused
    };
    // One start of the program: the chooser (where a password may be typed and
    // saved), then the connection.
    Start start(const std::optional<QString>& typed = std::nullopt) {
        Disconnect();
        Start result;
        ui->dialogs.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<FrmKorvaneConnection&>(d);
            result.offered = w.TxtPass->text();
            if (typed) {
                w.TxtPass->setText(*typed);
                w.ChkSavePassword->setChecked(true);
            }
            w.BtnOK->click();
        });
        ui->answers = {KorvaneFunctions::MsgAnswer::No};
        EXPECT_TRUE(InitConnect());
        Connect();
        if (DBConnection().isOpen()) result.connectedAs = GetStringValue("SELECT CURRENT_USER()", QString());
        return result;
    }

private:
    // The real chooser, as the program installs it.
    DataWindows::DataWindowsService windows;
    KorvaneFunctions::ConnectionWindows* previousWindows = nullptr;
};

// database.dat's password is moved to the password store at the first start;
// from then on the chooser offers it and it opens the connection. A password
// saved from the chooser comes back as typed, even one that looks like the
// older scrambled form, and a reference written by earlier versions still leads
// to its password.
TEST_P(RememberedPasswordTest, PasswordGoesFromDatabaseDatToTheConnection) {
    const QString first = "Seigle&1";
    admin("CREATE USER " + account() + " IDENTIFIED BY " + dialect().quoteText(first));
    admin("GRANT ALL PRIVILEGES ON " + databaseName + ".* TO " + account());
    const auto srv = *qvtest::TestServer(kind());
    QStringEncoder enc("windows-1252");
    qvtest::TempEnv::writeFile(env.home() + "database.dat",
                               enc.encode(QStringLiteral("[Databases]\r\nCount=1\r\nDefault=1\r\nDB1=mysql://%1:%2/%3\r\n"
                                                         "[DB1]\r\nUser=%4\r\nPass=%5\r\n")
                                              .arg(srv.host)
                                              .arg(srv.port)
                                              .arg(databaseName, user, first)));
    KorvaneData::SplashLoadData();  // the first start, on the administrator's connection
    EXPECT_FALSE(qvtest::TempEnv::readFile(SettingsStorePath()).contains(first.toUtf8()));

    const QString expectedUser = user + "@%";
    Start s = start();
    EXPECT_EQ(s.offered, first);
    EXPECT_EQ(s.connectedAs, expectedUser);

    const QString hexLooking = "&H4142";
    serverPassword(hexLooking);
    EXPECT_EQ(start(hexLooking).connectedAs, expectedUser);
    s = start();
    EXPECT_EQ(s.offered, hexLooking);
    EXPECT_EQ(s.connectedAs, expectedUser);

    // As the first start of earlier versions left it.
    SaveSetting("Database", "DB1/Pass", "&KDB1");
    KorvaneData::StoredPassword::Write("DB1", first);
    serverPassword(first);
    s = start();
    EXPECT_EQ(s.offered, first);
    EXPECT_EQ(s.connectedAs, expectedUser);
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, RememberedPasswordTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

}  // namespace
