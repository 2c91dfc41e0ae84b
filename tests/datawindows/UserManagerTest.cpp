// The database user manager on the MariaDB test server: the list, accounts
// created through the window that really log in, deletions that really lock
// out, and names, hosts and passwords that cannot change the statements.
#include "DbFixture.h"
#include "ErrorOf.h"
#include "QtPrinters.h"
#include "data/Connection.h"
#include "data/DbUsers.h"
#include "datawindows/FrmKorvaneUserManager.h"
#include "data/SqlRunner.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "shell/Saisie.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

struct Typed {
    QString name, host, password;
    bool admin = false;
};

class UserManagerTest : public qvtest::DbTest {
protected:
    QList<std::pair<QString, int>> statuses;
    QList<std::pair<QString, QString>> made;  // accounts to drop afterwards
    QString prefix;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prefix = QStringLiteral("qv%1").arg(QCoreApplication::applicationPid() % 100000);
        shellServices.statusText = [this](const QString& text, int icon, int) { statuses.append({text, icon}); };
    }
    void TearDown() override {
        if (!prefix.isEmpty()) {
            for (const auto& [user, host] : made) admin("DROP USER IF EXISTS " + account(user, host));
        }
        DbTest::TearDown();
    }
    QString account(const QString& user, const QString& host) const {
        return dialect().quoteText(user) + "@" + dialect().quoteText(host);
    }
    // A statement on our own administrator connection.
    void admin(const QString& sql) {
        QSqlQuery q(secondConnection());
        if (!q.exec(sql)) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QString name(const QString& suffix) {
        const QString n = prefix + suffix;
        for (const char* host : {"%", "localhost", "10.0.%"}) made.append({n, host});
        return n;
    }
    bool canLogIn(const QString& user, const QString& password) {
        const auto srv = qvtest::TestServer(qvtest::DbKind::MariaDB);
        const QString id = "qvtest-login";
        bool ok;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", id);
            db.setHostName(srv->host);
            db.setPort(srv->port);
            db.setUserName(user);
            db.setPassword(password);
            db.setDatabaseName(databaseName);
            ok = db.open();
            if (ok) {
                // The rights on the site database come with the account.
                QSqlQuery q(db);
                ok = q.exec("SELECT COUNT(*) FROM parametre");
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(id);
        return ok;
    }
    QString grantPriv(const QString& user, const QString& host) {
        QSqlQuery q(secondConnection());
        q.prepare("SELECT Grant_priv FROM mysql.user WHERE User = ? AND Host = ?");
        q.addBindValue(user);
        q.addBindValue(host);
        if (!q.exec() || !q.next()) return "(none)";
        return q.value(0).toString();
    }
    // No file the program wrote (trace, log, settings) holds any of the texts;
    // the number of files read.
    int expectNoFileHolds(const QStringList& texts) {
        QDirIterator it(env.root(), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = QString::fromUtf8(qvtest::TempEnv::readFile(path));
            ++files;
            for (const QString& t : texts) EXPECT_FALSE(text.contains(t)) << path.toStdString() << " holds " << t.toStdString();
        }
        return files;
    }
    // The account's grants as the server shows them, its password hash included.
    QStringList grants(const QString& user, const QString& host) {
        QSqlQuery q(secondConnection());
        QStringList out;
        if (!q.exec("SHOW GRANTS FOR " + account(user, host))) return {"(none)"};
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    // The text of the failure a creation raises, empty when it raises none.
    static QString failureOf(const QString& user, const QString& password, bool admin) {
        try {
            DbUsers::Create(user, "%", password, admin);
        } catch (const KorvaneFunctions::KvError& e) {
            return e.description();
        }
        return QString();
    }
    static QTreeWidgetItem* row(const FrmKorvaneUserManager& w, const QString& user) {
        for (int i = 0; i < w.LstUsers->topLevelItemCount(); ++i)
            if (w.LstUsers->topLevelItem(i)->text(0) == user) return w.LstUsers->topLevelItem(i);
        return nullptr;
    }
    // The entry dialog filled as the user would, then OK.
    void typeInDialog(const Typed& t) {
        ui->dialogs.push_back([t](QDialog& d) {
            auto& s = dynamic_cast<Saisie&>(d);
            s.Txt(1)->setText(t.name);
            s.Cmb(2)->setEditText(t.host);
            s.Txt(3)->setText(t.password);
            s.Chk(4)->setChecked(t.admin);
            s.BtnOK_Click();
        });
    }
};

// Accounts with a name are listed with their host shown as "[tous]", "[local]"
// or the pattern itself, and whether they may grant rights.
TEST_P(UserManagerTest, ListsAccounts) {
    const QString a = name("a"), b = name("b"), c = name("c");
    admin("CREATE USER " + account(a, "%") + " IDENTIFIED BY 'x1'");
    admin("CREATE USER " + account(b, "localhost") + " IDENTIFIED BY 'x2'");
    admin("GRANT USAGE ON *.* TO " + account(b, "localhost") + " WITH GRANT OPTION");
    admin("CREATE USER " + account(c, "10.0.%") + " IDENTIFIED BY 'x3'");
    const QString anonymousHost = prefix + "-anon";
    made.append({"", anonymousHost});
    admin("CREATE USER " + account("", anonymousHost));

    FrmKorvaneUserManager w;
    EXPECT_FALSE(w.Refused());
    EXPECT_EQ(w.windowTitle(), "Gestion des utilisateurs");
    const struct {
        QString user, host, adminText;
    } expected[] = {{a, "[tous]", "non"}, {b, "[local]", "oui"}, {c, "10.0.%", "non"}, {"qvtest", "[tous]", "oui"}};
    for (const auto& e : expected) {
        const QTreeWidgetItem* item = row(w, e.user);
        ASSERT_NE(item, nullptr) << e.user.toStdString();
        EXPECT_EQ(item->text(1), e.host);
        EXPECT_EQ(item->text(2), e.adminText);
        EXPECT_EQ(item->text(3), "");
    }
    for (int i = 0; i < w.LstUsers->topLevelItemCount(); ++i) {
        EXPECT_FALSE(w.LstUsers->topLevelItem(i)->text(0).isEmpty());
        EXPECT_NE(w.LstUsers->topLevelItem(i)->text(1), anonymousHost);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// "Ajouter": the account gets its password and every right on the site
// database; an administrator may grant. Names and passwords holding quotes and
// backslashes are taken as they are typed.
TEST_P(UserManagerTest, AddedAccountsLogIn) {
    const Typed cases[] = {
        {name("jean"), "[tous]", "mdp-jean", false},
        {name("o'b"), "%", "it's \\ here", true},
        {name("l"), "[local]", "local-pw", false},
    };
    for (const Typed& t : cases) {
        statuses.clear();
        FrmKorvaneUserManager w;
        typeInDialog(t);
        w.BtnAjouter->click();
        ASSERT_TRUE(ui->boxes.isEmpty()) << t.name.toStdString() << ": " << ui->boxes.value(0).text.toStdString();
        EXPECT_EQ(statuses, (QList<std::pair<QString, int>>{{"Utilisateur ajouté !", 9}}));
        const QTreeWidgetItem* item = row(w, t.name);
        ASSERT_NE(item, nullptr) << t.name.toStdString();  // the list was refilled
        const QString host = DbUsers::HostOf(t.host);
        EXPECT_EQ(item->text(1), DbUsers::HostShown(host));
        EXPECT_EQ(item->text(2), t.admin ? "oui" : "non");
        EXPECT_EQ(grantPriv(t.name, host), t.admin ? "Y" : "N");
        // The test server skips name resolution: only "%" accounts can come in over 127.0.0.1.
        if (host == "%") {
            EXPECT_TRUE(canLogIn(t.name, t.password)) << t.name.toStdString();
            EXPECT_FALSE(canLogIn(t.name, t.password + "x"));
        }
    }
}

// The password is required; a cancelled dialog executes nothing. The list is
// read again either way.
TEST_P(UserManagerTest, NothingCreatedWithoutPasswordOrOnCancel) {
    const QString n = name("np");
    FrmKorvaneUserManager w;
    typeInDialog({n, "[tous]", "", false});
    w.BtnAjouter->click();
    ui->dialogs.push_back([&](QDialog& d) {
        dynamic_cast<Saisie&>(d).Txt(1)->setText(n);
        d.reject();
    });
    w.BtnAjouter->click();
    EXPECT_EQ(ui->dialogTitles.size(), 2);
    EXPECT_EQ(row(w, n), nullptr);
    EXPECT_EQ(grantPriv(n, "%"), "(none)");
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
    // Nor through the domain call.
    EXPECT_EQ(qvtest::ErrorOf([&] { DbUsers::Create(n, "%", "", false); }), KorvaneFunctions::Err::InvalidCall);
}

// Account names go in as escaped literals whatever they hold, also when the
// session treats backslashes as plain characters; hosts are checked against
// the forms a host can take. What is created is exactly what was asked.
TEST_P(UserManagerTest, HostileNamesStayLiterals) {
    const QString evil = name("x'@'%' IDENTIFIED BY 'a'; DROP DATABASE x; --");
    DbUsers::Create(evil, "%", "pw", false);
    EXPECT_EQ(grantPriv(evil, "%"), "N");
    EXPECT_TRUE(canLogIn(evil, "pw"));
    EXPECT_TRUE(secondConnection().tables().contains("parametre"));

    Execute("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
    const QString slashed = name("a\\'b");
    DbUsers::Create(slashed, "%", "p\\w'", true);
    EXPECT_EQ(grantPriv(slashed, "%"), "Y");
    EXPECT_TRUE(canLogIn(slashed, "p\\w'"));
    Execute("SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')");

    for (const QString& host : QStringList{"%' OR '1", "a b", "x\\", QString()})
        EXPECT_EQ(qvtest::ErrorOf([&] { DbUsers::Create(name("h"), host, "pw", false); }), KorvaneFunctions::Err::InvalidCall)
            << host.toStdString();
    EXPECT_EQ(qvtest::ErrorOf([&] { DbUsers::Create(prefix + "\n", "%", "pw", false); }), KorvaneFunctions::Err::InvalidCall);
    EXPECT_EQ(grantPriv(name("h"), "%"), "(none)");
}

// "Supprimer" asks first; the account loses its rights and can no longer log
// in. One's own account cannot be deleted.
TEST_P(UserManagerTest, DeletedAccountIsLockedOut) {
    const QString plain = name("del"), boss = name("boss");
    DbUsers::Create(plain, "%", "pw-del", false);
    DbUsers::Create(boss, "%", "pw-boss", true);
    ASSERT_TRUE(canLogIn(plain, "pw-del"));

    FrmKorvaneUserManager w;
    w.LstUsers->setCurrentItem(row(w, plain));
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    w.BtnSupprimer->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Etes-vous sûr de vouloir supprimer l'utilisateur '" + plain + "' ?");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_TRUE(canLogIn(plain, "pw-del"));

    for (const QString& who : {plain, boss}) {
        statuses.clear();
        w.LstUsers->setCurrentItem(row(w, who));
        ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
        w.BtnSupprimer->click();
        EXPECT_EQ(statuses, (QList<std::pair<QString, int>>{{"Utilisateur supprimé !", 9}}));
        EXPECT_EQ(row(w, who), nullptr);
        EXPECT_EQ(grantPriv(who, "%"), "(none)");
    }
    EXPECT_FALSE(canLogIn(plain, "pw-del"));
    EXPECT_FALSE(canLogIn(boss, "pw-boss"));

    statuses.clear();
    ui->boxes.clear();
    w.LstUsers->setCurrentItem(row(w, DBUser));
    w.BtnSupprimer->click();
    EXPECT_EQ(statuses, (QList<std::pair<QString, int>>{{"Vous ne pouvez pas vous supprimer vous-même de la liste...", 6}}));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_NE(row(w, DBUser), nullptr);
}

// A failed creation (the account exists) is shown and logged without the
// password, and leaves the existing account as it was.
TEST_P(UserManagerTest, FailureKeepsThePasswordOut) {
    const QString n = name("dup");
    DbUsers::Create(n, "%", "premier-mdp", false);
    FrmKorvaneUserManager w;
    typeInDialog({n, "[tous]", "second-mdp-secret", false});
    w.BtnAjouter->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_FALSE(ui->boxes[0].text.contains("second-mdp-secret"));
    EXPECT_TRUE(statuses.isEmpty());
    ASSERT_TRUE(QFile::exists(KorvaneFunctions::AppLogPath()));
    expectNoFileHolds({"second-mdp-secret"});
    EXPECT_TRUE(canLogIn(n, "premier-mdp"));
}

// With the SQL trace on, a password holding a quote or a backslash (which the
// statement carries escaped) appears in no form in any file: trace, log,
// settings; a failed creation included.
TEST_P(UserManagerTest, TraceAndLogsHoldNoPasswordInAnyForm) {
    KorvaneFunctions::ProcessCommandLine = "/logsql";
    const QString n = name("tr");
    const QStringList passwords{"it's \\ here", "o''k\\'", "\\"};
    DbUsers::Create(n, "%", passwords[0], false);
    DbUsers::Create(name("tr2"), "%", passwords[2], false);
    {
        // The account exists: the failure is shown, logged and reported.
        FrmKorvaneUserManager w;
        typeInDialog({n, "[tous]", passwords[1], false});
        w.BtnAjouter->click();
        ASSERT_EQ(ui->boxes.size(), 1);
        for (const QString& p : passwords.mid(0, 2)) EXPECT_FALSE(ui->boxes[0].text.contains(p)) << ui->boxes[0].text.toStdString();
    }
    EXPECT_TRUE(canLogIn(n, passwords[0]));
    const QString trace = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::DataPath + "quiverton-sql.log"));
    EXPECT_EQ(trace.count("IDENTIFIED BY '********';"), 2) << trace.toStdString();
    QStringList forms;
    for (const QString& p : passwords)
        if (p.size() > 2) forms << p << QString(p).replace("\\", "\\\\").replace("'", "\\'") << QString(p).replace("'", "''");
    forms << "it\\'s" << "o\\'\\'k";
    EXPECT_GE(expectNoFileHolds(forms), 2);
}

// A creation cut short (a crash between its statements, each kept by the
// server at once) leaves the account with its password and no right; the same
// creation, with the same password, through the window, completes it.
TEST_P(UserManagerTest, CreationCutShortIsCompletedByTheSameCreation) {
    KorvaneFunctions::ProcessCommandLine = "/logsql";
    const struct {
        const char* suffix;
        bool admin;
        const char* leftBehind;  // after CREATE USER, as the cut left it
    } cases[] = {
        {"cut1", false, nullptr},
        {"cut2", true, nullptr},
        {"cut3", true, "GRANT USAGE ON *.* TO %1 WITH GRANT OPTION"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const QString n = name(c.suffix);
        admin("CREATE USER " + account(n, "%") + " IDENTIFIED BY 'mdp-coupe'");
        if (c.leftBehind) admin(QString::fromUtf8(c.leftBehind).arg(account(n, "%")));
        ASSERT_FALSE(canLogIn(n, "mdp-coupe"));
        statuses.clear();
        FrmKorvaneUserManager w;
        typeInDialog({n, "[tous]", "mdp-coupe", c.admin});
        w.BtnAjouter->click();
        ASSERT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
        EXPECT_EQ(statuses, (QList<std::pair<QString, int>>{{"Utilisateur ajouté !", 9}}));
        EXPECT_TRUE(canLogIn(n, "mdp-coupe"));
        EXPECT_EQ(grantPriv(n, "%"), c.admin ? "Y" : "N");
    }
    // The password was compared in the trace's masked form only.
    const QString trace = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::DataPath + "quiverton-sql.log"));
    EXPECT_EQ(trace.count("SELECT PASSWORD('********');"), 3) << trace.toStdString();
    expectNoFileHolds({"mdp-coupe"});
}

// An account that exists and is not what a creation cut short leaves of
// this creation, or whose password is not the typed one, is never taken
// over: the creation fails, says why (without the password), and the account
// keeps its grants and password.
TEST_P(UserManagerTest, ExistingAccountIsLeftAsItIs) {
    KorvaneFunctions::ProcessCommandLine = "/logsql";
    const QString exists = " existe déjà : il n'a pas été modifié.";
    const QString otherPassword = " existe déjà, sans droits, avec un autre mot de passe que celui saisi : il n'a pas été modifié. "
                                  "Supprimez-le pour le créer à nouveau.";
    const struct {
        const char* suffix;
        bool admin;                 // the creation asked
        QStringList made;           // statements on the account (%1), after CREATE USER ... 'mdp-premier'
        QString typed;              // the password typed
        QString said;               // the end of the message
    } cases[] = {
        {"rights", false, {"GRANT ALL PRIVILEGES ON `" + databaseName + "`.* TO %1"}, "mdp-premier", exists},
        {"other", false, {}, "mdp-second-secret", otherPassword},
        {"grantor", false, {"GRANT USAGE ON *.* TO %1 WITH GRANT OPTION"}, "mdp-premier", exists},
        {"elsewhere", true, {"GRANT SELECT ON mysql.* TO %1"}, "mdp-premier", exists},
        {"limited", false, {"GRANT USAGE ON *.* TO %1 WITH MAX_QUERIES_PER_HOUR 5"}, "mdp-premier", exists},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const QString n = name(c.suffix);
        admin("CREATE USER " + account(n, "%") + " IDENTIFIED BY 'mdp-premier'");
        for (const QString& sql : c.made) admin(sql.arg(account(n, "%")));
        const QStringList before = grants(n, "%");
        const QString said = failureOf(n, c.typed, c.admin);
        EXPECT_EQ(said, "L'utilisateur « " + n + " » (serveur [tous])" + c.said);
        EXPECT_FALSE(said.contains(c.typed));
        EXPECT_EQ(grants(n, "%"), before);
    }
    EXPECT_GE(expectNoFileHolds({"mdp-premier", "mdp-second-secret"}), 1);
}

// A grant the server refuses (the connection's account may create accounts
// but not grant rights on the site database) drops the account it just
// created, and the user reads why.
TEST_P(UserManagerTest, RefusedGrantDropsTheNewAccount) {
    const QString lim = name("crea"), n = name("refus");
    admin("CREATE USER " + account(lim, "%") + " IDENTIFIED BY 'crea-pw'");
    admin("GRANT CREATE USER ON *.* TO " + account(lim, "%"));
    admin("GRANT SELECT ON `" + databaseName + "`.* TO " + account(lim, "%"));
    DBUser = lim;
    DBPassword = "crea-pw";
    Connect();
    ASSERT_TRUE(DBConnection().isOpen());
    const QString said = failureOf(n, "mdp-refus-secret", false);
    EXPECT_TRUE(said.startsWith("Les droits de l'utilisateur « " + n + " » n'ont pas pu lui être donnés : ")) << said.toStdString();
    EXPECT_TRUE(said.endsWith("\nIl n'a pas été créé.")) << said.toStdString();
    EXPECT_FALSE(said.contains("mdp-refus-secret"));
    EXPECT_EQ(grantPriv(n, "%"), "(none)");
}

// An account that may not read the server's accounts: the window says so and
// does not open (no SQL failure box, no report).
TEST_P(UserManagerTest, RefusedWithoutTheRight) {
    const QString n = name("lim");
    admin("CREATE USER " + account(n, "%") + " IDENTIFIED BY 'lim-pw'");
    admin("GRANT ALL PRIVILEGES ON `" + databaseName + "`.* TO " + account(n, "%"));
    DBUser = n;
    DBPassword = "lim-pw";
    Connect();
    ASSERT_TRUE(DBConnection().isOpen());
    FrmKorvaneUserManager w;
    EXPECT_TRUE(w.Refused());
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Vous n'avez pas l'autorisation de gérer les utilisateurs.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(KorvaneFunctions::PendingErrorReport, "");
}

INSTANTIATE_TEST_SUITE_P(Db, UserManagerTest, ::testing::Values(qvtest::DbKind::MariaDB), ::qvtest::DbKindParamName());

// The accounts are a MariaDB/MySQL server's: on the other engines the window
// says so and does not open.
class UserManagerOtherEnginesTest : public qvtest::DbTest {};

TEST_P(UserManagerOtherEnginesTest, RefusesToOpen) {
    FrmKorvaneUserManager w;
    EXPECT_TRUE(w.Refused());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "La gestion des utilisateurs n'est possible que sur un serveur MySQL ou MariaDB.");
}

INSTANTIATE_TEST_SUITE_P(Db, UserManagerOtherEnginesTest,
                         ::testing::Values(qvtest::DbKind::SQLite, qvtest::DbKind::PostgreSQL), ::qvtest::DbKindParamName());

}  // namespace
