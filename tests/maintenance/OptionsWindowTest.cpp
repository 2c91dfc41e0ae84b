// The options window offscreen, with its site files written for each test:
// the switches, the extra rows of options.dat, the document printers, and the
// site settings of the database shown and edited by kind.
#include "DbFixture.h"
#include "FakePrinters.h"
#include "ScopedState.h"
#include "base/AppState.h"
#include "base/SettingsStore.h"
#include "data/Connection.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "maintenance/FrmKorvaneOptions.h"
#include "maintenance/SiteParams.h"
#include "shell/MainState.h"
#include "shell/Saisie.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTreeWidget>

using KorvaneFunctions::GetSetting;
using KorvaneFunctions::SaveSetting;

namespace {

// Shown and stored forms by kind, "," being the workstation's separator.
TEST(SiteParamsTest, ShownAndEditedByKind) {
    // Fixes the decimal separator for this test, so that 1.25 is expected as "1,25" whatever the
    // machine's own setting.
    qvtest::ScopedSeparator comma(QStringLiteral(","));
    // Kind "1" reads "Oui" for "1" alone, so "2" is "Non". Kind "3" takes a point or a comma and
    // rounds halves to the even number: 2.5 gives 2, 3.5 gives 4. Kind "5" fills a missing month
    // and day with 01, and an empty value becomes 01/01/2000. Kind "6" leaves out a time of
    // midnight. An unknown kind such as "9" passes through as it is.
    struct Shown {
        const char* kind;
        const char* stored;
        const char* shown;
    } shown[] = {
        {"1", "1", "Oui"},       {"1", "0", "Non"},         {"1", "", "Non"},          {"1", "2", "Non"},
        {"3", "2.5", "2"},       {"3", "2,5", "2"},         {"3", "3.5", "4"},         {"3", "", "0"},
        {"3", "-3", "-3"},       {"4", "1.25", "1,25"},     {"4", "0.1", "0,1"},       {"4", "", "0"},
        {"5", "20240229", "29/02/2024"}, {"5", "", "01/01/2000"}, {"5", "2024", "01/01/2024"},
        {"6", "202402291405", "29/02/2024 14:05:00"}, {"6", "202402290000", "29/02/2024"},
        {"2", "texte libre", "texte libre"}, {"9", "x", "x"},
    };
    for (const Shown& c : shown)
        EXPECT_EQ(Maintenance::ShownSiteValue(c.kind, c.stored), QString::fromUtf8(c.shown)) << c.kind << " " << c.stored;
    // Empty text counts as 0 for a number, but text that is no number throws instead of being
    // shown as some value.
    EXPECT_THROW(Maintenance::ShownSiteValue("3", "abc"), std::exception);

    // What a dialog hands back, by kind: 0 or 1, text, or a date with time. The shown and the
    // stored form can differ: for kind "6", 07:05:33 is shown with its seconds but stored as
    // 202403090705, so the seconds are lost when the row is read again. Kind "4" is typed with a
    // point here and stored with the workstation's comma.
    struct Edited {
        const char* kind;
        QVariant entered;
        const char* shown;
        const char* stored;
    } edited[] = {
        {"1", 0, "Non", "0"},
        {"1", 1, "Oui", "1"},
        {"3", "7.6", "8", "8"},
        {"3", "-3", "-3", "-3"},
        {"4", "2.5", "2,5", "2,5"},
        {"5", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "01/01/2000", "20000101"},
        {"6", QDateTime(QDate(2024, 3, 9), QTime(7, 5, 33)), "09/03/2024 07:05:33", "202403090705"},
        {"2", "a\r\nb", "a\r\nb", "a\r\nb"},
    };
    for (const Edited& c : edited) {
        const Maintenance::SiteParamEdit e = Maintenance::EditedSiteValue(c.kind, c.entered);
        EXPECT_EQ(e.shown, QString::fromUtf8(c.shown)) << c.kind;
        EXPECT_EQ(e.stored, QString::fromUtf8(c.stored)) << c.kind;
    }
}

// Gives each test two installed printers, two documents in printers.dat and six rows in parametre.
// It leaves options.dat to the tests, because the window reads that file while it is being
// constructed and each test needs its own content.
class OptionsWindowTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp ends that function but not this one, so it is
        // checked before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The connection string is global to the process, so it is kept for TearDown. Clearing it
        // leaves the window without a postal-code source, which is why ChkCP is expected disabled.
        savedDsn = KorvaneData::CPConnectionString;
        KorvaneData::CPConnectionString.clear();
        printers->names = {"Laser bureau", "Atelier"};
        // Count and ItemN name the sections, and each section's Label is the text shown. The
        // section name, not the label, is the key of the list row and the start of the setting
        // names, as in "Stocks\Copies".
        writeSettingsFile("printers.dat",
                          "[Items]\nCount=2\nItem1=BonLivraison\nItem2=Stocks\n"
                          "[BonLivraison]\nLabel=Bon de livraison\n[Stocks]\nLabel=Fiche de stock\n");
        // Frees the ids used below, so that the inserts cannot collide with rows already there.
        KorvaneData::Execute("DELETE FROM parametre WHERE idparam >= 900");
        // The columns are in the order of the INSERT: id, name, description, kind, value.
        // TestCachee has an empty description so that the tests can check it is left out of the
        // list, and the rising ids fix the order in which the others are expected.
        const char* rows[][5] = {
            {"901", "TestOuiNon", "Option oui/non", "1", "2"},
            {"902", "TestEntier", "Option entière", "3", "2,5"},
            {"903", "TestDate", "Option date", "5", ""},
            {"904", "TestCachee", "", "2", "x"},
            {"905", "TestTexte", "Option texte", "2", "libre"},
            {"906", "TestDateHeure", "Option date et heure", "6", "202403090705"},
        };
        for (const auto& r : rows)
            KorvaneData::Execute("INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (?, ?, ?, ?, ?)",
                                 {QString(r[0]).toInt(), r[1], QString::fromUtf8(r[2]), r[3], r[4]});
    }
    void TearDown() override {
        KorvaneData::CPConnectionString = savedDsn;
        DbTest::TearDown();
    }
    // Has to be called before the window is constructed; a file written later is not seen by the
    // loading these tests check.
    void writeSettingsFile(const QString& name, const QByteArray& text) {
        qvtest::TempEnv::writeFile(env.data() + "Settings/" + name, text);
    }
    // Finds a row by the key kept in its first column's user data, not by its visible label. Null
    // means the key is not listed, and tests use that as a result for hidden and deleted rows.
    static QTreeWidgetItem* rowNamed(QTreeWidget* list, const QString& key) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == key) return list->topLevelItem(i);
        return nullptr;
    }
    // Selects the row and then calls the handler directly, without mouse events. A test that
    // expects a dialog must queue its answers in ui->dialogs beforehand, since the dialog has been
    // dealt with by the time the handler returns.
    void doubleClick(QTreeWidget* list, QTreeWidgetItem* item, void (FrmKorvaneOptions::*handler)(), FrmKorvaneOptions& w) {
        list->setCurrentItem(item);
        (w.*handler)();
    }
    // The default tells a missing row from one that holds an empty value.
    QString stored(const QString& name) { return KorvaneData::GetBaseOption(name, "<none>"); }

    qvtest::ScopedFakePrinters printers;
    QString savedDsn;
};

// Rows 1 and 2 of an unknown kind leave their places empty; switches tick on
// anything but "0"; OK stores "1"/"0" and sets the running copies at once.
TEST_P(OptionsWindowTest, SwitchesAndExtraRows) {
    // The fields are kind, label, setting key and default value. Kind 0 makes a text box and kind
    // 4 a check box; kind 7 is the unknown one. The fifth field of Option4 is surplus and must not
    // disturb the loading.
    writeSettingsFile("options.dat",
                      "[Options]\nCount=4\nOption1=7|a|ka|x\nOption2=7|b|kb|y\n"
                      "Option3=0|Dossier d'export|Dossier|/srv/export\nOption4=4|Imprimer le logo|Logo|0|ignoré\n");
    SaveSetting("Main", "AutoPosForm", "2");
    SaveSetting("Main", "FlashOnError", "0");
    SaveSetting("Database", "LoadPostalCode", "1");
    FrmKorvaneOptions w;
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(w.ChkAutoPosForm->isChecked());
    EXPECT_TRUE(w.ChkInternetAutoConnect->isChecked());  // default
    EXPECT_FALSE(w.ChkFlash->isChecked());
    EXPECT_FALSE(w.ChkDesactivePlugins->isChecked());
    EXPECT_FALSE(w.ChkMultiInstance->isChecked());
    EXPECT_TRUE(w.ChkCP->isChecked());
    // The disabled box still shows its stored tick, and OK writes "1" back, so the choice is not
    // lost while the source is absent.
    EXPECT_FALSE(w.ChkCP->isEnabled());  // no postal-code source

    // Both maps are keyed by the row number in the file, not by a running count of the boxes made,
    // so the first text box has key 3.
    EXPECT_EQ(w.Txts.keys(), QList<int>({3}));
    EXPECT_EQ(w.Chks.keys(), QList<int>({4}));
    EXPECT_EQ(w.LblTxts[3]->text(), "Dossier d'export");
    EXPECT_EQ(w.Txts[3]->text(), "/srv/export");
    // The hidden Txt is the origin of the rows: row 3 sits three steps below it even though rows 1
    // and 2 made nothing.
    EXPECT_EQ(w.Txts[3]->y(), w.Txt->y() + 3 * FrmKorvaneOptions::RowStep);
    EXPECT_EQ(w.Chks[4]->y(), w.Chk->y() + 4 * FrmKorvaneOptions::RowStep);
    EXPECT_FALSE(w.Chks[4]->isChecked());
    // The window is not shown in this test, so isVisible would be false for every control;
    // isVisibleTo tells whether the control would appear if the window did.
    EXPECT_FALSE(w.Txt->isVisibleTo(&w));

    // Tabs show the frame of their key only.
    EXPECT_TRUE(w.FrameGeneral->isVisibleTo(&w));
    EXPECT_FALSE(w.FrameSite->isVisibleTo(&w));
    // The index is set first, so that the handler finds the new tab when it is called.
    w.Btns->setCurrentIndex(2);
    w.Btns_Click();
    EXPECT_TRUE(w.FrameImpression->isVisibleTo(&w));
    EXPECT_FALSE(w.FrameGeneral->isVisibleTo(&w));

    w.Txts[3]->setText("/srv/autre");
    w.ChkFlash->setChecked(true);
    w.ChkAutoPosForm->setChecked(false);
    w.BtnOK->click();
    // The stored "2" was read as ticked; once unticked it comes back as a plain "0".
    EXPECT_EQ(GetSetting("Main", "AutoPosForm"), "0");
    EXPECT_EQ(GetSetting("Main", "FlashOnError"), "1");
    EXPECT_EQ(GetSetting("Plugins", "Disabled"), "0");
    EXPECT_EQ(GetSetting("Database", "LoadPostalCode"), "1");
    EXPECT_EQ(GetSetting("Options", "Dossier"), "/srv/autre");
    EXPECT_EQ(GetSetting("Options", "Logo"), "0");
    // This running copy has the opposite sense of its switch: unticking AutoPosForm sets it to
    // true. FlashOnErrorOn follows its switch directly.
    EXPECT_TRUE(KorvaneMain::AutoPosFormOff);
    EXPECT_TRUE(KorvaneMain::FlashOnErrorOn);
    // Global state that would otherwise stay set for the tests that run after this one in the same
    // process.
    KorvaneMain::AutoPosFormOff = false;
}

// A new site has the shipped options.dat: the window opens and stores
// without a box, and shows no extra row.
TEST_P(OptionsWindowTest, ShippedOptionsFileGivesNoBox) {
    {
        // The inner block destroys the window before the last checks, so a box raised by OK or by
        // the closing would be counted too.
        FrmKorvaneOptions w;
        EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
        EXPECT_TRUE(w.Txts.isEmpty());
        EXPECT_TRUE(w.Chks.isEmpty());
        w.BtnOK->click();
    }
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    // No test code wrote this setting, so the "0" shows that OK did store the switches.
    EXPECT_EQ(GetSetting("Main", "MultiInstance"), "0");
}

// Without options.dat (a site removed it): the missing-file box on loading and
// again on OK; the switches and the printers are still stored.
TEST_P(OptionsWindowTest, MissingOptionsFile) {
    // With no options.dat in the settings folder the shipped one would be found, so the shipped
    // path is pointed at a folder that does not exist. The guard puts it back even when an ASSERT
    // leaves the test early.
    const QString shipped = KorvaneFunctions::ShippedPath;
    const auto restore = qScopeGuard([&] { KorvaneFunctions::ShippedPath = shipped; });
    KorvaneFunctions::ShippedPath = env.root() + "nothing-shipped/";
    FrmKorvaneOptions w;
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.endsWith("Fichier introuvable : options.dat")) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(w.Txts.isEmpty());
    // A missing file does not stop the loading, unlike a faulty row: the printer list is still
    // filled.
    EXPECT_EQ(w.LstPrinters->topLevelItemCount(), 2);
    w.BtnOK->click();
    EXPECT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(GetSetting("Main", "MultiInstance"), "0");
    // No number of copies was set for this document, so the stored value is the default of 1.
    EXPECT_EQ(GetSetting("Printers", "Stocks\\Copies"), "1");
}

// A row too short stops the loading: the later groups stay empty.
TEST_P(OptionsWindowTest, FaultyRowStopsTheLoading) {
    // Option2 has two fields, without key or default. Option1 before it is already built and
    // stays, hence one text box; the printer and site lists are filled after the extra rows and so
    // remain empty.
    writeSettingsFile("options.dat", "[Options]\nCount=2\nOption1=0|Texte|Cle|def\nOption2=4|court\n");
    FrmKorvaneOptions w;
    EXPECT_EQ(w.Txts.size(), 1);
    EXPECT_EQ(w.LstPrinters->topLevelItemCount(), 0);
    EXPECT_EQ(w.LstSite->topLevelItemCount(), 0);
    EXPECT_FALSE(ui->boxes.isEmpty());
}

// The printer dialog: the empty entry first, then the installed printers;
// copies kept as typed; Fermer drops the change, OK stores it.
TEST_P(OptionsWindowTest, DocumentPrinters) {
    // A section without Count gives no extra rows, and having the file at all avoids the
    // missing-file box.
    writeSettingsFile("options.dat", "[Options]\n");
    SaveSetting("Printers", "Stocks\\Printer", "Atelier");
    SaveSetting("Printers", "Stocks\\Copies", "3");
    QStringList choices;
    const auto choose = [&](const QString& printer, const QString& copies) {
        // The answer runs later, when the double click opens the dialog, so the printer and copies
        // are captured by value; the references would no longer be valid by then. The list of
        // choices is shared on purpose, to be checked afterwards.
        ui->dialogs.push_back([=, &choices](QDialog& d) {
            auto& s = dynamic_cast<Saisie&>(d);
            choices.clear();
            for (int i = 0; i < s.Cmb(2)->count(); ++i) choices << s.Cmb(2)->itemText(i);
            s.Cmb(2)->setEditText(printer);
            s.Txt(3)->setText(copies);
            s.BtnOK_Click();
        });
    };
    {
        // This first window is closed and destroyed before the second one is made, which therefore
        // reads the stored settings afresh.
        FrmKorvaneOptions w;
        ASSERT_EQ(w.LstPrinters->topLevelItemCount(), 2);
        QTreeWidgetItem* stocks = rowNamed(w.LstPrinters, "Stocks");
        ASSERT_TRUE(stocks);
        EXPECT_EQ(stocks->text(0), "Fiche de stock");
        EXPECT_EQ(stocks->text(1), "Atelier");
        EXPECT_EQ(stocks->text(2), "3");
        choose("Laser bureau", "2");
        doubleClick(w.LstPrinters, stocks, &FrmKorvaneOptions::LstPrinters_DblClick, w);
        EXPECT_EQ(choices, QStringList({"", "Laser bureau", "Atelier"}));
        // The list takes the change as soon as the dialog is confirmed, while the stored setting
        // keeps "Atelier" until OK.
        EXPECT_EQ(stocks->text(1), "Laser bureau");
        w.BtnFermer->click();
    }
    EXPECT_EQ(GetSetting("Printers", "Stocks\\Printer"), "Atelier");

    FrmKorvaneOptions w;
    // A number of copies is whole: "2,5" was stored as typed; refused now, the dialog kept open.
    choose("", "2,5");
    doubleClick(w.LstPrinters, rowNamed(w.LstPrinters, "BonLivraison"), &FrmKorvaneOptions::LstPrinters_DblClick, w);
    EXPECT_NE(rowNamed(w.LstPrinters, "BonLivraison")->text(2), "2,5");
    choose("", "2");
    doubleClick(w.LstPrinters, rowNamed(w.LstPrinters, "BonLivraison"), &FrmKorvaneOptions::LstPrinters_DblClick, w);
    w.BtnOK->click();
    EXPECT_EQ(GetSetting("Printers", "BonLivraison\\Printer", "<none>"), "");
    EXPECT_EQ(GetSetting("Printers", "BonLivraison\\Copies"), "2");
    // OK in the second window also leaves this document at its stored printer, so nothing of the
    // change dropped in the first window survives.
    EXPECT_EQ(GetSetting("Printers", "Stocks\\Printer"), "Atelier");
}

// The site list: described rows only, by idparam; each confirmed edit is
// stored at once, whatever button closes the window.
TEST_P(OptionsWindowTest, SiteSettingsByKind) {
    qvtest::ScopedSeparator comma(QStringLiteral(","));
    writeSettingsFile("options.dat", "[Options]\n");
    FrmKorvaneOptions w;
    EXPECT_EQ(rowNamed(w.LstSite, "TestCachee"), nullptr);
    EXPECT_EQ(rowNamed(w.LstSite, "Version"), nullptr);
    // Keeps the rows of the fixture alone, so that other described settings in the database do not
    // affect the comparison.
    QStringList ours;
    for (int i = 0; i < w.LstSite->topLevelItemCount(); ++i) {
        const QString key = w.LstSite->topLevelItem(i)->data(0, Qt::UserRole).toString();
        if (key.startsWith("Test")) ours << key + "=" + w.LstSite->topLevelItem(i)->text(1);
    }
    // The order follows ids 901, 902, 903, 905, 906, with the undescribed 904 missing. The stored
    // "2,5" of kind "3" shows as 2, and 202403090705 has no seconds, so they show as 00.
    EXPECT_EQ(ours, QStringList({"TestOuiNon=Non", "TestEntier=2", "TestDate=01/01/2000", "TestTexte=libre",
                                 "TestDateHeure=09/03/2024 07:05:00"}));

    // Queues the answer, then opens the dialog. The field always has index 1, but its control
    // depends on the row's kind: Chk for yes/no, Txt for a number, Dtp for a date, TxtML for text.
    const auto edit = [&](const QString& key, std::function<void(Saisie&)> fill) {
        ui->dialogs.push_back([fill](QDialog& d) {
            auto& s = dynamic_cast<Saisie&>(d);
            fill(s);
            s.BtnOK_Click();
        });
        doubleClick(w.LstSite, rowNamed(w.LstSite, key), &FrmKorvaneOptions::LstSite_DblClick, w);
    };
    edit("TestOuiNon", [](Saisie& s) { s.Chk(1)->setChecked(true); });
    // Typed with a point although the separator is a comma; it is accepted and rounded to -8, both
    // in the list and in the database.
    edit("TestEntier", [](Saisie& s) { s.Txt(1)->setText("-7.6"); });
    edit("TestDate", [](Saisie&) {});  // unchanged: the date of an empty value
    edit("TestDateHeure", [](Saisie& s) { s.Dtp(1)->setDateTime(QDateTime(QDate(2025, 1, 2), QTime(16, 45))); });
    edit("TestTexte", [](Saisie& s) { s.TxtML(1)->setPlainText("autre"); });
    EXPECT_EQ(stored("TestOuiNon"), "1");
    EXPECT_EQ(rowNamed(w.LstSite, "TestOuiNon")->text(1), "Oui");
    EXPECT_EQ(stored("TestEntier"), "-8");
    EXPECT_EQ(rowNamed(w.LstSite, "TestEntier")->text(1), "-8");
    // Confirming without a change still writes: the empty value is replaced by the date that the
    // dialog displayed for it.
    EXPECT_EQ(stored("TestDate"), "20000101");
    EXPECT_EQ(stored("TestDateHeure"), "202501021645");
    EXPECT_EQ(stored("TestTexte"), "autre");

    // Non-numeric entry: refused, the dialog stays open; cancelling writes nothing.
    ui->dialogs.push_back([](QDialog& d) {
        // The refused entry leaves OK() false, and Annuler then closes the dialog, so the -8 of
        // the earlier edit must still be stored.
        auto& s = dynamic_cast<Saisie&>(d);
        s.Txt(1)->setText("abc");
        s.BtnOK_Click();
        EXPECT_FALSE(s.OK());
        s.BtnAnnuler_Click();
    });
    doubleClick(w.LstSite, rowNamed(w.LstSite, "TestEntier"), &FrmKorvaneOptions::LstSite_DblClick, w);
    EXPECT_EQ(stored("TestEntier"), "-8");
    w.BtnFermer->click();
    EXPECT_EQ(stored("TestOuiNon"), "1");
}

// A setting as the list showed it, changed or removed by another workstation
// before the edit is confirmed: nothing is written over it, one box says so,
// and the list shows what the other workstation left.
TEST_P(OptionsWindowTest, SiteSettingChangedElsewhereSinceItWasListed) {
    writeSettingsFile("options.dat", "[Options]\n");
    FrmKorvaneOptions w;
    const auto editText = [&](const QString& key, const QString& typed) {
        ui->dialogs.push_back([typed](QDialog& d) {
            auto& s = dynamic_cast<Saisie&>(d);
            s.TxtML(1)->setPlainText(typed);
            s.BtnOK_Click();
        });
        doubleClick(w.LstSite, rowNamed(w.LstSite, key), &FrmKorvaneOptions::LstSite_DblClick, w);
    };
    struct Case {
        const char* other;  // what the other workstation runs
        const QString& told;
        const char* left;
    };
    // The deletion has to come last, since it leaves no row to edit. The first case ends with "du
    // poste 1" stored and listed, which is what the second case starts from.
    const Case cases[] = {
        {"UPDATE parametre SET valeurparam = 'du poste 2' WHERE nomparam = 'TestTexte'", Maintenance::SiteValueChangedText, "du poste 2"},
        {"DELETE FROM parametre WHERE nomparam = 'TestTexte'", Maintenance::SiteValueGoneText, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        // Makes the count of boxes below belong to this case alone.
        ui->boxes.clear();
        // A connection of its own stands for the other workstation: the table changes while the
        // open window still lists the old value.
        QSqlQuery other(secondConnection());
        ASSERT_TRUE(other.exec(QString::fromUtf8(c.other))) << other.lastError().text().toStdString();
        editText("TestTexte", "du poste 1");
        EXPECT_EQ(stored("TestTexte"), QString::fromUtf8(c.left));
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, c.told);
        // The conflict is reported as a notice, not as an error.
        EXPECT_NE(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
        // After the deletion the row has also left the list, so this block runs for the changed
        // value and is passed over for the removed one.
        if (QTreeWidgetItem* row = rowNamed(w.LstSite, "TestTexte")) {
            EXPECT_EQ(row->text(1), QString::fromUtf8(c.left));
            // Edited again from what it now shows, it is written.
            editText("TestTexte", "du poste 1");
            EXPECT_EQ(stored("TestTexte"), "du poste 1");
            // The refreshed row is the new basis for comparison, so the second edit goes through
            // without adding a box.
            EXPECT_EQ(ui->boxes.size(), 1);
        }
    }
}

// Parameterised tests run only for the values their suite is instantiated with; without this line
// the TEST_P cases above would not run.
QV_DB_TEST_SUITE(OptionsWindowTest);

}  // namespace
