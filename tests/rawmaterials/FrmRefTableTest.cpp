// The reference editors' windows offscreen on a small SQLite site, driven as a
// user drives them: opened by their command words and toolbar entries, the
// entry dialog filled and confirmed or cancelled through scripted answers,
// the status texts and boxes, the list's marks, sort and refills.
#include "DbFixture.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "rawmaterials/FrmRefTable.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "shell/StatusBar.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QLabel>

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

namespace {

class FrmRefTableTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        RawMaterials::InstallReferenceEditors();
        KorvaneData::ClearDepotColors();
        statusSurface = std::make_unique<QWidget>();
        auto* bar = new KorvaneMain::StatusPanels(statusSurface.get());
        bar->addPanel("ICON", QString(), -1, 20, false, false);
        bar->addPanel("MAIN", QString(), -1, 100, true, false);
        KorvaneMain::MainStatusBar() = bar;
    }
    void TearDown() override {
        for (const RawMaterials::RefTable& t : RawMaterials::Editors()) {
            if (QWidget* w = KorvaneMain::CommandRegistry::loadedForm(t.form)) delete w;
            KorvaneMain::CommandRegistry::remove(t.form);
        }
        QApplication::processEvents();
        KorvaneMain::MainStatusBar() = nullptr;
        statusSurface.reset();
        DbTest::TearDown();
    }
    FrmRefTable* open(const QString& word, const QString& form) {
        KorvaneMain::Exec(word);
        QApplication::processEvents();
        return qobject_cast<FrmRefTable*>(KorvaneMain::CommandRegistry::loadedForm(form));
    }
    static QString status() { return KorvaneMain::MainStatusBar()->panelText("MAIN"); }
    static int statusIcon() { return KorvaneMain::MainStatusBar()->panelIcon("ICON"); }
    static QStringList column(const FrmRefTable* w, int c) {
        QStringList out;
        for (int i = 0; i < w->Lst->topLevelItemCount(); ++i) out << w->Lst->topLevelItem(i)->text(c);
        return out;
    }
    static void select(FrmRefTable* w, const QString& key) {
        for (int i = 0; i < w->Lst->topLevelItemCount(); ++i)
            if (w->Lst->topLevelItem(i)->text(0) == key) w->Lst->setCurrentItem(w->Lst->topLevelItem(i));
    }
    static QPushButton* extra(FrmRefTable* w, const char* name) { return w->findChild<QPushButton*>(name); }
    // The next entry dialog: fill it, then OK; what it showed is kept.
    void answerDialog(std::function<void(Saisie&)> fill, bool ok = true) {
        ui->dialogs.push_back([this, fill, ok](QDialog& d) {
            auto& s = static_cast<Saisie&>(d);
            shownFields.clear();
            for (int i = 1; i <= s.FieldCount(); ++i) shownFields << s.Lbl(i)->text();
            fill(s);
            s.findChild<QPushButton*>(ok ? "BtnOK" : "BtnAnnuler")->click();
            stillOpen = s.isVisible();
            statusWhileOpen = status();
            if (stillOpen) s.findChild<QPushButton*>("BtnAnnuler")->click();
        });
    }

    std::unique_ptr<QWidget> statusSurface;
    QStringList shownFields;
    bool stillOpen = false;
    QString statusWhileOpen;
};

// Every command word and every toolbar entry of these editors opens its one
// shared window, with its caption and list.
TEST_P(FrmRefTableTest, CommandWordsAndToolbarOpenTheEditors) {
    const struct {
        QStringList words;
        const char* form;
        const char* caption;
        const char* list;
    } cases[] = {
        {{"composant", "composants"}, "FrmCompo", "Composants", "LstCompo"},
        {{"depot", "depots", "Dépôts"}, "FrmDepot", "Dépôts", "LstDepots"},
        {{"val", "valeur", "valeurs"}, "FrmVal", "Valeurs nutritionnelles", "LstValeurs"},
        {{"tolerance", "tolerances"}, "FrmTolerance", "Tolérances de fabrication", "LstTolerance"},
        {{"complement", "complements"}, "FrmComplement", "Compléments", "LstComplements"},
        {{"modeemploi", "modesemploi"}, "FrmModeEmploi", "Modes d'emploi", "LstModesEmploi"},
        {{"fabfamille", "fabfamilles", "famillesfab", "famillefab"}, "FrmFabFamille", "Familles de fabrication",
         "LstFabFamilles"},
        {{"formulecodequantite"}, "FrmFormuleCodeQuantite", "Codes quantité pour EAN-13", "LstCodes"},
        {{"fabricant", "fabricants"}, "FrmFabricant", "Fabricants", "LstFabricants"},
        {{"camion", "camions"}, "FrmCamion", "Camions", "LstCamions"},
        {{"cdc", "cahierdescharges", "cahiersdescharges"}, "FrmCDC", "Cahiers des charges", "LstCDC"},
    };
    QMap<QString, QString> formOfWord;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        FrmRefTable* first = nullptr;
        for (const QString& word : c.words) {
            formOfWord[KorvaneMain::FoldCommand(word)] = c.form;
            FrmRefTable* w = open(word, c.form);
            ASSERT_TRUE(w) << word.toStdString();
            if (!first) first = w;
            EXPECT_EQ(w, first) << "one shared window";
            EXPECT_EQ(w->windowTitle(), c.caption);
            EXPECT_EQ(w->Lst->objectName(), c.list);
        }
    }
    // The shipped toolbar's entries that name these editors open them too.
    QFile file(QString(QV_SOURCE_SHARE_DIR) + "/toolbar.dat");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString toolbar = KorvaneFunctions::Codec::FromAnsi(file.readAll());
    int found = 0;
    for (const auto& m : QRegularExpression("^Command\\d+=[^|\\r\\n]*\\|([^\\r\\n]*)\\r?$", QRegularExpression::MultilineOption)
                             .globalMatch(toolbar)) {
        const QString form = formOfWord.value(KorvaneMain::FoldCommand(m.captured(1)));
        if (form.isEmpty()) continue;
        ++found;
        delete KorvaneMain::CommandRegistry::loadedForm(form);
        EXPECT_TRUE(open(m.captured(1), form)) << m.captured(1).toStdString();
    }
    EXPECT_GE(found, 10);
}

// Adding a component: the preview of its number, the status text, the new
// row; an empty name keeps the dialog open with its message; cancelling
// writes nothing and still refills the list; a double click changes.
TEST_P(FrmRefTableTest, ComponentThroughTheEntryDialog) {
    FrmRefTable* w = open("composants", "FrmCompo");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Lst->topLevelItemCount(), 0);
    QString preview;
    answerDialog([&](Saisie& s) {
        preview = s.Txt(1)->text();
        EXPECT_FALSE(s.Txt(1)->isEnabled());
        EXPECT_EQ(s.Txt(2)->maxLength(), 100);
        s.Txt(2)->setText("Matière sèche");
    });
    w->BtnAjouter->click();
    EXPECT_EQ(shownFields, QStringList({"Identifiant", "Nom du composant"}));
    EXPECT_EQ(preview, QString::number(KorvaneData::GetAutoIncrement("compo", "idcompo") - 1));
    EXPECT_EQ(status(), "Composant ajouté !");
    EXPECT_EQ(statusIcon(), KorvaneMain::IconOK);
    EXPECT_EQ(column(w, 1), QStringList({"Matière sèche"}));

    answerDialog([](Saisie&) {});
    w->BtnAjouter->click();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(statusWhileOpen, "Le champ 'Nom du composant' n'est pas renseigné.");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM compo"), 1);

    // Another workstation's row shows after a cancelled dialog.
    insertRow("compo", {{"nomcompo", "Cendres"}});
    answerDialog([](Saisie& s) { s.Txt(2)->setText("jamais"); }, false);
    w->BtnAjouter->click();
    EXPECT_EQ(column(w, 1), QStringList({"Matière sèche", "Cendres"}));

    select(w, w->Lst->topLevelItem(1)->text(0));
    answerDialog([](Saisie& s) {
        EXPECT_EQ(s.Txt(2)->text(), "Cendres");
        s.Txt(2)->setText("Cendres brutes");
    });
    emit w->Lst->itemDoubleClicked(w->Lst->topLevelItem(1), 0);
    EXPECT_EQ(status(), "Composant modifié !");
    EXPECT_EQ(column(w, 1), QStringList({"Matière sèche", "Cendres brutes"}));
}

// Deleting: the last row is kept with a status message and no refill; a used
// component gets the stop box; an unused one goes without a question.
TEST_P(FrmRefTableTest, DeletingComponents) {
    insertRow("compo", {{"idcompo", 1}, {"nomcompo", "Protéines"}});
    FrmRefTable* w = open("composants", "FrmCompo");
    ASSERT_TRUE(w);
    w->BtnSupprimer->click();
    EXPECT_EQ(status(), RawMaterials::LastRowText);
    EXPECT_EQ(statusIcon(), KorvaneMain::IconError1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM compo"), 1);

    insertRow("compo", {{"idcompo", 2}, {"nomcompo", "Amidon"}});
    insertRow("mp_compo", {{"idmp", 1}, {"idcompo", 1}, {"pourcentcompo", 10}});
    w->Lister();
    select(w, "1");
    w->BtnSupprimer->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Suppression impossible");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    select(w, "2");
    w->BtnSupprimer->click();
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(status(), "Composant supprimé !");
    EXPECT_EQ(column(w, 0), QStringList({"1"}));
}

// Negative numbers for unsigned columns are refused by the dialog, which
// stays open; the tolerance's decimal is stored whole; "Recalculer" says it is
// not available until manufacturing registers the recalculation, then runs it.
TEST_P(FrmRefTableTest, TolerancesRefuseNegativesAndRecalculate) {
    FrmRefTable* w = open("tolerances", "FrmTolerance");
    ASSERT_TRUE(w);
    answerDialog([](Saisie& s) {
        s.Txt(2)->setText("-500");
        s.Txt(3)->setText("2");
        s.Txt(4)->setText("2");
    });
    w->BtnAjouter->click();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(statusWhileOpen, "Le champ 'Limite supérieure' doit être un nombre positif");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM tolerance"), 0);

    // A fraction of a kilogram was stored whole: said now, the dialog kept open.
    answerDialog([](Saisie& s) {
        s.Txt(2)->setText("12,5");
        s.Txt(3)->setText("1");
        s.Txt(4)->setText("3");
    });
    w->BtnAjouter->click();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("La valeur « 12,5 » est refusée : « Quantité »")) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM tolerance"), 0);
    ui->boxes.clear();

    answerDialog([](Saisie& s) {
        EXPECT_EQ(s.Txt(2)->maxLength(), 6);
        s.Txt(2)->setText("12");
        s.Txt(3)->setText("1");
        s.Txt(4)->setText("3");
    });
    w->BtnAjouter->click();
    EXPECT_EQ(status(), "Tolérance ajoutée !");
    EXPECT_EQ(column(w, 1), QStringList({"12"}));
    // No last-row protection, no question.
    w->BtnSupprimer->click();
    EXPECT_EQ(status(), "Tolérance supprimée !");
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(w->Lst->topLevelItemCount(), 0);

    extra(w, "BtnRecalc")->click();
    EXPECT_EQ(status(), "Cette fonction n'est pas disponible.");
    int runs = 0;
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::CalcFabToutesConformes, [&] { ++runs; });
    extra(w, "BtnRecalc")->click();
    KorvaneMain::CommandRegistry::remove("CalcFabToutesConformes");
    EXPECT_EQ(runs, 1);
}

// The depot list draws each depot in its colour and the default one in bold
// with "oui"; "Par défaut" moves both; the default cannot be deleted.
TEST_P(FrmRefTableTest, DepotColoursDefaultAndDeletion) {
    insertRow("depot", {{"iddepot", 4}, {"nomdepot", "Silo rouge"}, {"couleurdepot", 4}});
    FrmRefTable* w = open("depots", "FrmDepot");
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w, 0), QStringList({"4", "11"}));
    EXPECT_EQ(column(w, 2), QStringList({"Rouge", "Noir"}));
    EXPECT_EQ(w->Lst->topLevelItem(0)->foreground(1).color(), QColor(128, 0, 0));
    EXPECT_EQ(column(w, 8), QStringList({"", ""}));

    select(w, "11");
    extra(w, "BtnParDefaut")->click();
    EXPECT_EQ(column(w, 8), QStringList({"", "oui"}));
    // The depot just made the default stays selected.
    ASSERT_TRUE(w->Lst->currentItem());
    EXPECT_EQ(w->Lst->currentItem()->text(0), "11");
    EXPECT_TRUE(w->Lst->topLevelItem(1)->font(3).bold());
    EXPECT_FALSE(w->Lst->topLevelItem(0)->font(3).bold());
    EXPECT_EQ(KorvaneData::GetDepotDefaultID(), 11);

    select(w, "11");
    w->BtnSupprimer->click();
    EXPECT_EQ(status(), "Vous ne pouvez pas supprimer le dépôt par défaut.");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM depot"), 2);

    // Adding: the number is typed (focus on it), the lists offer colours,
    // print models with their three templates and manufacturers.
    answerDialog([](Saisie& s) {
        EXPECT_EQ(s.FocusField(), s.Txt(1));
        EXPECT_EQ(s.CmbDropDown(4)->count(), 1);
        s.Txt(1)->setText("9");
        s.Txt(2)->setText("Hangar");
        s.CmbDropDown(3)->setCurrentText("Vert clair");
        s.CmbDropDown(4)->setCurrentText("Standard");
        s.CmbDropDown(6)->setCurrentText("Fabricant");
    });
    w->BtnAjouter->click();
    EXPECT_EQ(status(), "Dépôt ajouté !");
    EXPECT_EQ(column(w, 0), QStringList({"4", "9", "11"}));
    EXPECT_EQ(GetStringValue("SELECT couleurdepot FROM depot WHERE iddepot = 9", ""), "10");
}

// Questions before deleting: No keeps the row (and refills, except for the
// cahiers des charges); Yes deletes; the EAN codes have no change at all.
TEST_P(FrmRefTableTest, QuestionsBeforeDeleting) {
    insertRow("fab_famille", {{"idfabfamille", 1}, {"nomfamille", "A"}, {"priorite", 3}});
    insertRow("fab_famille", {{"idfabfamille", 2}, {"nomfamille", "B"}, {"priorite", 1}});
    FrmRefTable* w = open("fabfamilles", "FrmFabFamille");
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w, 1), QStringList({"B", "A"}));  // by priority
    select(w, "1");
    w->BtnSupprimer->click();  // the default answer is No
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Supprimer");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_famille"), 2);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    select(w, "1");
    w->BtnSupprimer->click();
    EXPECT_EQ(status(), "Famille de fabrication supprimée !");
    EXPECT_EQ(column(w, 0), QStringList({"2"}));

    insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}});
    insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "Label"}});
    insertRow("client_cdc", {{"idclient", 1}, {"idcdc", 2}});
    FrmRefTable* cdc = open("cdc", "FrmCDC");
    ASSERT_TRUE(cdc);
    insertRow("cdc", {{"idcdc", 3}, {"titrecdc", "Ajouté ailleurs"}});
    select(cdc, "2");
    cdc->BtnSupprimer->click();
    EXPECT_EQ(ui->boxes.last().text, "Il existe des clients associés à ce cahier des charges.\n\nLe supprimer ?");
    EXPECT_EQ(cdc->Lst->topLevelItemCount(), 2);  // not refilled after No
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    cdc->BtnSupprimer->click();
    EXPECT_EQ(status(), "Cahier des charges supprimé !");
    EXPECT_EQ(column(cdc, 0), QStringList({"1", "3"}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_cdc"), 0);

    FrmRefTable* codes = open("formulecodequantite", "FrmFormuleCodeQuantite");
    ASSERT_TRUE(codes);
    EXPECT_FALSE(codes->BtnModifier);
    EXPECT_FALSE(codes->findChild<QPushButton*>("BtnModifier"));
}

// A sort chosen on a column header stays after the refill that follows an add.
TEST_P(FrmRefTableTest, SortStaysAfterAdding) {
    insertRow("camion", {{"idcamion", 1}, {"nomcamion", "Scania"}, {"nbcases", 2}, {"affichercamion", "0"}});
    insertRow("camion", {{"idcamion", 2}, {"nomcamion", "DAF"}, {"nbcases", 3}, {"affichercamion", "1"}});
    FrmRefTable* w = open("camions", "FrmCamion");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Lst->topLevelItem(1)->font(0).bold());  // shown truck
    EXPECT_FALSE(w->Lst->topLevelItem(0)->font(0).bold());
    w->Lst_ColumnClick(1);
    EXPECT_EQ(column(w, 1), QStringList({"DAF", "Scania"}));
    answerDialog([](Saisie& s) {
        EXPECT_EQ(s.Chk(6)->isChecked(), true);
        s.Txt(2)->setText("Iveco");
        s.Txt(3)->setText("4");
        s.Txt(4)->setText("5000,5000,5000,5000");
    });
    w->BtnAjouter->click();
    EXPECT_EQ(status(), "Camion ajouté !");
    EXPECT_EQ(column(w, 1), QStringList({"DAF", "Iveco", "Scania"}));
}

// Capacities typed in words, or fewer than the compartments, keep the dialog
// open on a sentence giving the form; once typed so, the truck is added.
TEST_P(FrmRefTableTest, TruckCapacitiesRefusedWithTheirForm) {
    FrmRefTable* w = open("camions", "FrmCamion");
    ASSERT_TRUE(w);
    const QString forme =
        QString::fromUtf8("Capacités : indiquez une quantité en kg entiers par case, séparées par des virgules (ex. 12000,12000).");
    for (const char* typed : {"12 tonnes", "12000"}) {
        answerDialog([&](Saisie& s) {
            s.Txt(2)->setText("Volvo");
            s.Txt(3)->setText("2");
            s.Txt(4)->setText(typed);
        });
        w->BtnAjouter->click();
        EXPECT_TRUE(stillOpen) << typed;
        EXPECT_EQ(statusWhileOpen, forme) << typed;
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM camion"), 0) << typed;
    }
    EXPECT_TRUE(shownFields.contains(QString::fromUtf8("Capacités en kg (ex. 12000,12000)")));
    answerDialog([](Saisie& s) {
        s.Txt(2)->setText("Volvo");
        s.Txt(3)->setText("2");
        s.Txt(4)->setText("12000,12000");
    });
    w->BtnAjouter->click();
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(status(), "Camion ajouté !");
    EXPECT_EQ(GetStringValue("SELECT capacites FROM camion", ""), "12000,12000");
}

INSTANTIATE_TEST_SUITE_P(Db, FrmRefTableTest, ::testing::Values(qvtest::DbKind::SQLite), ::qvtest::DbKindParamName());

class RefTableTypingTest : public FrmRefTableTest {};

// What the entry dialog refuses is said, and the dialog stays open with what
// was typed: a priority of 32768 or 2147483648 was "Erreur n°6" (a 16-bit
// conversion before the column's domain), "1,5" stored 2, and a name of
// blanks, or one the site cannot store, closed the dialog and lost it.
TEST_P(RefTableTypingTest, TypedValuesAreReadByTheirDomainAndKeptWhenRefused) {
    const struct {
        const char* word;
        const char* form;
        int field;            // the field given the value
        const char* typed;
        const char* refusal;  // in the box or the status bar; nullptr: stored
        const char* select;   // the stored value when taken
    } cases[] = {
        {"fabfamilles", "FrmFabFamille", 3, "32768", nullptr, "SELECT priorite FROM fab_famille WHERE nomfamille = 'Essai'"},
        {"fabfamilles", "FrmFabFamille", 3, " 1 000 ", nullptr, "SELECT priorite FROM fab_famille WHERE nomfamille = 'Essai'"},
        {"fabfamilles", "FrmFabFamille", 3, "2147483648", "« Priorité » accepte un nombre entier de 0 à", nullptr},
        {"fabfamilles", "FrmFabFamille", 3, "1,5", "La valeur « 1,5 » est refusée : « Priorité »", nullptr},
        {"fabfamilles", "FrmFabFamille", 3, "100,01", "« Priorité »", nullptr},
        {"fabfamilles", "FrmFabFamille", 3, ",", "doit être un nombre", nullptr},
        {"fabfamilles", "FrmFabFamille", 3, "&H10", "doit être un nombre", nullptr},
        {"fabfamilles", "FrmFabFamille", 2, "   ", "« Nom de la famille »", nullptr},
        {"formulecodequantite", "FrmFormuleCodeQuantite", 3, "2147483648", "« Quantité »", nullptr},
        {"formulecodequantite", "FrmFormuleCodeQuantite", 3, "2,5", "« Quantité »", nullptr},
        {"formulecodequantite", "FrmFormuleCodeQuantite", 3, "25000", nullptr, "SELECT quantite FROM formule_code_quantite WHERE code = '7'"},
        {"camions", "FrmCamion", 3, "1,5", "« Nombre de cases »", nullptr},
        {"camions", "FrmCamion", 2, "   ", "« Nom / Immatriculation »", nullptr},
        {"camions", "FrmCamion", 2, "Volvo \u6F22", "Seuls les caractères de l'alphabet latin sont acceptés.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " field " + std::to_string(c.field) + " ← " + c.typed);
        FrmRefTable* w = open(QString::fromLatin1(c.word), QString::fromLatin1(c.form));
        ASSERT_TRUE(w);
        const QString typed = QString::fromUtf8(c.typed);
        QString kept, statusShown;
        bool open = false;
        ui->boxes.clear();
        ui->dialogs.push_back([&](QDialog& d) {
            auto& s = static_cast<Saisie&>(d);
            if (QString::fromLatin1(c.form) == "FrmFabFamille") {
                s.Txt(2)->setText("Essai");
                s.Txt(3)->setText("4");
            } else if (QString::fromLatin1(c.form) == "FrmCamion") {
                s.Txt(2)->setText("Volvo");
                s.Txt(3)->setText("1");
                s.Txt(4)->setText("12000");
            } else {
                s.Txt(2)->setText("7");
            }
            s.Txt(c.field)->setText(typed);
            s.findChild<QPushButton*>("BtnOK")->click();
            open = s.isVisible();
            kept = s.Txt(c.field)->text();
            statusShown = status();
            if (open) s.findChild<QPushButton*>("BtnAnnuler")->click();
        });
        w->BtnAjouter->click();
        QApplication::processEvents();
        if (!c.refusal) {
            EXPECT_FALSE(open);
            EXPECT_TRUE(ui->boxes.isEmpty());
            EXPECT_EQ(GetStringValue(QString::fromLatin1(c.select), "").toStdString(), QString::number(KorvaneFunctions::WholeEntry(typed).value_or(-1)).toStdString());
            KorvaneData::Execute("DELETE FROM fab_famille");
            KorvaneData::Execute("DELETE FROM formule_code_quantite");
            continue;
        }
        EXPECT_TRUE(open) << "the dialog closed: what was typed is lost";
        EXPECT_EQ(kept, typed);
        QString said = statusShown;
        for (const auto& b : std::as_const(ui->boxes)) {
            EXPECT_EQ(b.icon, KorvaneFunctions::MsgIcon::Information) << b.text.toStdString();
            said += " | " + b.text;
        }
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.refusal))) << said.toStdString();
        EXPECT_FALSE(said.contains("Erreur")) << said.toStdString();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_famille") + GetCount("SELECT COUNT(*) FROM formule_code_quantite") +
                      GetCount("SELECT COUNT(*) FROM camion"),
                  0);
    }
}

QV_DB_TEST_SUITE(RefTableTypingTest);

}  // namespace
