// The maintenance window offscreen, on a seeded SQLite database, against a
// loopback web service: what it shows, the backup it starts, the off-site
// settings it stores, and the restores (settings, print templates, the
// database file itself), with what it refuses.
#include "DbFixture.h"
#include "MainStatusPanels.h"
#include "FakeServices.h"
#include "FixedClock.h"
#include "HttpFake.h"
#include "ZipTestSupport.h"
#include "base/AppState.h"
#include "base/HexScramble.h"
#include "base/HttpGet.h"
#include "base/SettingsStore.h"
#include "data/Connection.h"
#include "data/DataLayer.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/StoredPassword.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsZip.h"
#include "maintenance/FrmKorvaneUpdate.h"
#include "shell/CommandRegistry.h"
#include "shell/MainState.h"
#include "shell/Saisie.h"
#include "shell/StatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>

using qvtest::HttpFakeRequest;
using qvtest::HttpFakeResponse;
using qvtest::TempEnv;

namespace {

class FakeUpdate : public KorvaneFunctions::UpdateServices {
public:
    qint32 GetNewVersion(QString& address) override {
        ++asked;
        address = installer;
        return newest;
    }
    qint32 newest = -1;
    QString installer;
    int asked = 0;
};

class FakeBackup : public KorvaneFunctions::BackupServices {
public:
    bool HasBackupWindow() const override { return true; }
    void StartBackup(const QString& comment, const QString& kinds, const QString& folder) override {
        started << QStringList{comment, kinds, folder};
    }
    QList<QStringList> started;
};

class FrmKorvaneUpdateTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        KorvaneData::StoredPassword::SetKeyringEnabled(false);
        KorvaneData::SetBaseOption("WSBaseURL", http.url());
        http.setHandler([this](const HttpFakeRequest& r) { return answer(r); });
        KorvaneMain::NewestRelease = 0;
        KorvaneMain::NewestVersionText.clear();
        using KorvaneFunctions::SaveSetting;
        SaveSetting("Backup", "Database", "0");
        SaveSetting("Backup", "Settings", "1");
        SaveSetting("Backup", "Printer", "yes");  // any value but "0" ticks
        SaveSetting("Backup", "DatabasePath", env.root() + "base");
    }
    void TearDown() override {
        for (const QPointer<FrmKorvaneUpdate>& w : std::as_const(windows)) delete w.data();
        QApplication::processEvents();
        KorvaneMain::NewestRelease = 0;
        KorvaneMain::NewestVersionText.clear();
        DbTest::TearDown();
    }
    HttpFakeResponse answer(const HttpFakeRequest& r) {
        const QString target = QString::fromLatin1(r.target);
        if (target.startsWith("/restore/?")) return {200, restoreList};
        if (target.startsWith("/files/")) {
            HttpFakeResponse file{200, files.value(target.mid(7))};
            if (slowLine) {
                file.pieces = 6;
                file.pieceDelayMs = 350;
            }
            return file;
        }
        return {404, "Not Found"};
    }
    // An archive of files below a folder, named by their path below it.
    static QByteArray archiveOf(const QString& root, const QString& pattern, int mode) {
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(root);
        Maintenance::ClsZip zip;
        zip.FileAdd(root + pattern, mode, true);
        QDir::setCurrent(cwd);
        const QString at = root + "../made.zip";
        QFile::remove(at);
        zip.WriteZip(at, false);
        return zipt::readAll(at);
    }
    // A new window, as the command opens one; it deletes itself when closed.
    FrmKorvaneUpdate& open() {
        windows << new FrmKorvaneUpdate;
        return *windows.last();
    }
    QString status() const { return bar->panelText("MAIN"); }
    static QStringList row(const QTreeWidget* list, int i) {
        QStringList out;
        for (int c = 0; c < list->columnCount(); ++c) out << list->topLevelItem(i)->text(c);
        return out;
    }
    void doubleClick(FrmKorvaneUpdate& w, int i) {
        w.LstRestore->setCurrentItem(w.LstRestore->topLevelItem(i));
        w.LstRestore_DblClick();
    }

    qvtest::HttpFake http;
    FakeUpdate update;
    qvtest::ScopedService<KorvaneFunctions::UpdateServices> updateInstalled{KorvaneFunctions::services::update, &update};
    FakeBackup backup;
    qvtest::ScopedService<KorvaneFunctions::BackupServices> backupInstalled{KorvaneFunctions::services::backup, &backup};
    qvtest::ScopedClock clock{std::make_unique<qvtest::InstantClock>()};
    QByteArray restoreList;
    QMap<QString, QByteArray> files;
    bool slowLine = false;  // the files sent in pieces, longer in all than a second
    qvtest::MainStatusPanels statusBar{true};  // a restore shows its gauge
    KorvaneMain::StatusPanels* bar = statusBar.panels;
    QList<QPointer<FrmKorvaneUpdate>> windows;
};

// What the window shows when it opens: the list of the service's backups
// (lines of seven fields only), the backup choices of the settings, the
// update button only for a newer version.
TEST_P(FrmKorvaneUpdateTest, ShowsTheRestoreListAndTheChoices) {
    update.newest = 29100;
    restoreList = "17|S|20191003142530|29031|Avant mise \xe0 jour|" + http.url("files/s.zip").toLatin1() + "|x\r\n"
                  "bad line|S\r\n"
                  "18|P|20191004080000|2|Manuelle|" + http.url("files/p.zip").toLatin1() + "|x\r\n"
                  "19|L|20191005080000|29031||" + http.url("files/l.zip").toLatin1() + "|\r\n";
    FrmKorvaneUpdate& w = open();
    EXPECT_EQ(update.asked, 1);
    EXPECT_EQ(w.LblUpdate->text(), "Une nouvelle version du produit est disponible !");
    EXPECT_TRUE(w.LblUpdate->font().bold());
    EXPECT_TRUE(w.BtnUpdate->isEnabled());
    ASSERT_EQ(w.LstRestore->topLevelItemCount(), 3);
    EXPECT_EQ(row(w.LstRestore, 0), QStringList({"17", "03/10/19 14:25", "Param", "2.9031", "Avant mise à jour"}));
    EXPECT_EQ(row(w.LstRestore, 1), QStringList({"18", "04/10/19 08:00", "Impr.", "2.", "Manuelle"}));
    EXPECT_EQ(row(w.LstRestore, 2)[2], "?");
    const QString target = QString::fromLatin1(http.requests()[0].target);
    EXPECT_EQ(target, "/restore/?idpc=" + KorvaneFunctions::GetMachineID() + "&version=29031");
    EXPECT_EQ(http.requests()[0].userAgent, "Korvane™ Velmara");

    EXPECT_FALSE(w.ChkDatabase->isChecked());
    EXPECT_TRUE(w.ChkSettings->isChecked());
    EXPECT_TRUE(w.ChkPrinter->isChecked());
    EXPECT_FALSE(w.ChkLog->isChecked());  // missing
    EXPECT_EQ(w.TxtDatabase->text(), env.root() + "base");
    EXPECT_FALSE(w.TxtDatabase->isEnabled());
    EXPECT_FALSE(w.BtnDatabase->isEnabled());

    // No box ticked: no backup; the logs alone are enough.
    for (QCheckBox* box : {w.ChkSettings, w.ChkPrinter}) box->click();
    EXPECT_FALSE(w.BtnBackup->isEnabled());
    w.ChkLog->click();
    EXPECT_TRUE(w.BtnBackup->isEnabled());
    w.ChkDatabase->click();
    EXPECT_TRUE(w.TxtDatabase->isEnabled());

    // A failed answer is kept: the next window does not ask again.
    KorvaneMain::NewestRelease = -1;
    FrmKorvaneUpdate& again = open();
    EXPECT_EQ(update.asked, 1);
    EXPECT_FALSE(again.BtnUpdate->isEnabled());
    EXPECT_EQ(again.LblUpdate->text(), "Aucune mise à jour du produit n'est disponible.");
}

// The one window of the command words is unloaded by OK, by Fermer and by
// its frame's close: the next opening reads its settings and asks the web
// service for the restore list again, at the address set meanwhile.
TEST_P(FrmKorvaneUpdateTest, ClosingUnloadsTheWindow) {
    Maintenance::InstallMaintenanceWindows();
    const auto forget = qScopeGuard([] {
        delete KorvaneMain::CommandRegistry::loadedForm("FrmKorvaneUpdate");
        KorvaneMain::CommandRegistry::remove("FrmKorvaneUpdate");
    });
    qvtest::HttpFake other;
    other.setHandler([&](const HttpFakeRequest&) {
        return HttpFakeResponse{200, "8|S|20191004080000|29031|Ailleurs|" + other.url("files/s.zip").toLatin1() + "|x\r\n"};
    });
    restoreList = "7|S|20191003142530|29031|Ici|" + http.url("files/s.zip").toLatin1() + "|x\r\n";
    const auto openShared = [] {
        auto* w = qobject_cast<FrmKorvaneUpdate*>(KorvaneMain::CommandRegistry::sharedForm("FrmKorvaneUpdate"));
        w->show();
        return QPointer<FrmKorvaneUpdate>(w);
    };
    const auto gone = [](const QPointer<FrmKorvaneUpdate>& w) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull() && !KorvaneMain::CommandRegistry::loadedForm("FrmKorvaneUpdate");
    };
    const struct {
        const char* how;
        std::function<void(FrmKorvaneUpdate&)> close;
    } closings[] = {
        {"Fermer", [](FrmKorvaneUpdate& w) { w.BtnFermer->click(); }},
        {"OK", [](FrmKorvaneUpdate& w) { w.BtnOK->click(); }},
        {"frame", [](FrmKorvaneUpdate& w) { w.close(); }},
    };
    for (const auto& c : closings) {
        SCOPED_TRACE(c.how);
        KorvaneData::SetBaseOption("WSBaseURL", http.url());
        QPointer<FrmKorvaneUpdate> w = openShared();
        ASSERT_EQ(w->LstRestore->topLevelItemCount(), 1);
        EXPECT_EQ(w->LstRestore->topLevelItem(0)->text(4), "Ici");
        KorvaneFunctions::SaveSetting("Backup", "DatabasePath", env.root() + c.how);
        w->TxtDatabase->setText(env.root() + c.how);
        KorvaneData::SetBaseOption("WSBaseURL", other.url());
        c.close(*w);
        ASSERT_TRUE(gone(w));
        w = openShared();
        ASSERT_EQ(w->LstRestore->topLevelItemCount(), 1);
        EXPECT_EQ(w->LstRestore->topLevelItem(0)->text(4), "Ailleurs");
        EXPECT_EQ(w->TxtDatabase->text(), env.root() + c.how);
        w->BtnFermer->click();
        ASSERT_TRUE(gone(w));
    }
}

// The backup by hand takes the choices on screen, saved or not; a cancelled
// or empty comment starts nothing. OK saves the choices, the folder of an
// unticked database box included.
TEST_P(FrmKorvaneUpdateTest, BackupByHandAndOK) {
    FrmKorvaneUpdate& w = open();
    ui->inputs = {std::nullopt, QString(), QString("Avant inventaire")};
    w.BtnBackup->click();
    w.BtnBackup->click();
    EXPECT_TRUE(backup.started.isEmpty());
    w.ChkLog->click();
    w.TxtDatabase->setText(env.root() + "autre");
    w.BtnBackup->click();
    ASSERT_EQ(backup.started.size(), 1);
    EXPECT_EQ(backup.started[0], QStringList({"Avant inventaire", "SPL", env.root() + "autre"}));
    EXPECT_EQ(ui->prompts.last(), "Saisissez un commentaire pour cette sauvegarde :");
    EXPECT_EQ(ui->inputTitles.last(), "Sauvegarder");

    w.BtnOK->click();
    EXPECT_EQ(KorvaneFunctions::GetSetting("Backup", "Database"), "0");
    EXPECT_EQ(KorvaneFunctions::GetSetting("Backup", "Printer"), "1");
    EXPECT_EQ(KorvaneFunctions::GetSetting("Backup", "Log"), "1");
    EXPECT_EQ(KorvaneFunctions::GetSetting("Backup", "DatabasePath"), env.root() + "autre");
}

// The off-site settings: six fields; the password goes to the password
// store, never in clear into the settings; the backup reads it back.
TEST_P(FrmKorvaneUpdateTest, OffSiteSettings) {
    using KorvaneFunctions::GetSetting;
    KorvaneFunctions::SaveSetting("Backup", "FTPPass", "&H" + KorvaneFunctions::HexScramble("ancien"));
    KorvaneFunctions::SaveSetting("Backup", "FTPPasv", "1");
    FrmKorvaneUpdate& w = open();
    QString shownPassword;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& s = dynamic_cast<Saisie&>(d);
        shownPassword = s.Txt(4)->text();
        s.Txt(1)->setText("ftp.exemple.fr");
        s.Txt(2)->setText("2121");
        s.Txt(3)->setText("moulin");
        s.Txt(4)->setText("n0uveau&secret");
        s.Txt(5)->setText("/sauvegardes");
        s.Chk(6)->setChecked(false);
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    w.BtnOptions->click();
    EXPECT_EQ(shownPassword, "ancien");
    EXPECT_EQ(GetSetting("Backup", "FTPServer"), "ftp.exemple.fr");
    EXPECT_EQ(GetSetting("Backup", "FTPPort"), "2121");
    EXPECT_EQ(GetSetting("Backup", "FTPPasv"), "0");
    EXPECT_FALSE(GetSetting("Backup", "FTPPass").contains("n0uveau"));
    EXPECT_FALSE(TempEnv::readFile(KorvaneFunctions::SettingsStorePath()).contains("n0uveau"));
    const Maintenance::FtpSettings s = Maintenance::ReadFtpSettings();
    EXPECT_EQ(s.password, "n0uveau&secret");
    EXPECT_EQ(s.folder, "/sauvegardes");
    EXPECT_FALSE(s.passive);
    EXPECT_EQ(status(), "Paramètres modifiés !");

    // Closed without OK: nothing written.
    ui->dialogs.push_back([](QDialog& d) { dynamic_cast<Saisie&>(d).Txt(1)->setText("autre.fr"); });
    w.BtnOptions->click();
    EXPECT_EQ(GetSetting("Backup", "FTPServer"), "ftp.exemple.fr");
}

// Settings and print templates come back over the existing files; a damaged
// archive replaces nothing; what is no archive, or comes from elsewhere, is refused.
TEST_P(FrmKorvaneUpdateTest, RestoresSettingsAndTemplates) {
    const QString data = KorvaneFunctions::DataPath;
    const QString made = env.root() + "made/";
    TempEnv::writeFile(made + "Settings/toolbar.dat", "[Toolbar]\r\nsauvegardé");
    TempEnv::writeFile(made + "Printer/bl.dat", QByteArray(5000, 'b'));
    files["s.zip"] = archiveOf(made, "Settings/*.*", 2);
    QByteArray damaged = archiveOf(made, "Printer/*.*", 2);
    damaged[30 + 14 + 4] = char(damaged[30 + 14 + 4] ^ 0x5A);
    files["p.zip"] = damaged;
    files["page.zip"] = "<html>Erreur 500</html>";
    restoreList = "1|S|20191003142530|29031|a|" + http.url("files/s.zip").toLatin1() + "|x\r"
                  "2|P|20191003142530|29031|b|" + http.url("files/p.zip").toLatin1() + "|x\r"
                  "3|P|20191003142530|29031|c|" + http.url("files/page.zip").toLatin1() + "|x\r"
                  "4|P|20191003142530|29031|d|http://ailleurs.example/p.zip|x\r"
                  "5|L|20191003142530|29031|e|" + http.url("files/l.zip").toLatin1() + "|x\r";
    TempEnv::writeFile(data + "Settings/toolbar.dat", "actuel");
    TempEnv::writeFile(data + "Printer/bl.dat", "modèle actuel");
    FrmKorvaneUpdate& w = open();
    ASSERT_EQ(w.LstRestore->topLevelItemCount(), 5);

    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    doubleClick(w, 0);
    EXPECT_EQ(TempEnv::readFile(data + "Settings/toolbar.dat"), "actuel");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Voulez-vous restaurer les paramètres de cet ordinateur ?\r\n\r\nATTENTION"));

    ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
    doubleClick(w, 0);
    EXPECT_EQ(TempEnv::readFile(data + "Settings/toolbar.dat"), "[Toolbar]\r\nsauvegardé");
    EXPECT_EQ(status(), "La restauration a été effectuée avec succès");
    EXPECT_FALSE(QFile::exists(data + "restore.zip"));

    const struct {
        int row;
        QString status;
    } refused[] = {
        {1, "La restauration a échoué"},
        {2, "La sauvegarde est endommagée ou le serveur a renvoyé une erreur"},
        {3, "Le téléchargement a échoué"},
    };
    for (const auto& c : refused) {
        ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
        doubleClick(w, c.row);
        EXPECT_EQ(status(), c.status) << c.row;
        EXPECT_EQ(TempEnv::readFile(data + "Printer/bl.dat"), "modèle actuel") << c.row;
        EXPECT_FALSE(QFile::exists(data + "restore.zip"));
    }
    const int beeps = ui->beeps;
    doubleClick(w, 4);  // logs are not restored
    EXPECT_EQ(ui->beeps, beeps + 1);
}

// An archive on a slow line takes longer in all than the workstation's HTTP
// timeout, but the line is never silent that long: it is downloaded whole and
// restored.
TEST_P(FrmKorvaneUpdateTest, ASlowDownloadIsNotCutShort) {
    const int timeout = std::exchange(KorvaneFunctions::HttpTimeoutMs, 1000);
    const auto back = qScopeGuard([timeout] { KorvaneFunctions::HttpTimeoutMs = timeout; });
    const QString data = KorvaneFunctions::DataPath;
    const QString made = env.root() + "made/";
    TempEnv::writeFile(made + "Settings/toolbar.dat", "[Toolbar]\r\nsauvegardé");
    files["s.zip"] = archiveOf(made, "Settings/*.*", 2);
    slowLine = true;
    restoreList = "1|S|20191003142530|29031|a|" + http.url("files/s.zip").toLatin1() + "|x\r";
    TempEnv::writeFile(data + "Settings/toolbar.dat", "actuel");
    FrmKorvaneUpdate& w = open();
    ASSERT_EQ(w.LstRestore->topLevelItemCount(), 1);
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
    doubleClick(w, 0);
    EXPECT_EQ(status(), "La restauration a été effectuée avec succès");
    EXPECT_EQ(TempEnv::readFile(data + "Settings/toolbar.dat"), "[Toolbar]\r\nsauvegardé");
}

// The database files: without a ticked box and a folder, nothing; with them,
// the connection is closed, the database file replaced, the connection opened
// again on the restored file.
TEST_P(FrmKorvaneUpdateTest, RestoresTheDatabaseFile) {
    KorvaneData::DataLayer dataLayer;
    qvtest::ScopedService<KorvaneFunctions::DataServices> dataInstalled{KorvaneFunctions::services::data, &dataLayer};
    const QFileInfo dbFile(databaseName);
    const QString made = env.root() + "made/";
    QDir().mkpath(made);
    // The backup: the database as it is now.
    KorvaneData::Execute("INSERT INTO parametre (idparam, nomparam, valeurparam) VALUES (9001, 'Restauration', 'avant')");
    dataLayer.Disconnect();
    QFile::copy(databaseName, made + dbFile.fileName());
    dataLayer.Connect();
    files["b.zip"] = archiveOf(made, "*.*", 0);
    KorvaneData::Execute("UPDATE parametre SET valeurparam = 'après' WHERE nomparam = 'Restauration'");
    restoreList = "9|B|20191003142530|29031|base|" + http.url("files/b.zip").toLatin1() + "|x\r\n";

    FrmKorvaneUpdate& w = open();
    w.TxtDatabase->setText(dbFile.path());
    doubleClick(w, 0);  // box unticked
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Le chemin de la base de données est manquant.");

    w.ChkDatabase->click();
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes, KorvaneFunctions::MsgAnswer::Cancel};
    doubleClick(w, 0);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = ?", "", {"Restauration"}), "après");

    ui->answers = {KorvaneFunctions::MsgAnswer::Yes, KorvaneFunctions::MsgAnswer::OK};
    doubleClick(w, 0);
    EXPECT_EQ(status(), "La restauration a été effectuée avec succès");
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = ?", "", {"Restauration"}), "avant");
}

INSTANTIATE_TEST_SUITE_P(Db, FrmKorvaneUpdateTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
