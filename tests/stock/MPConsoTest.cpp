// The consumption criteria window: the raw materials of a depot, the
// selection text, the selections kept in the settings store, the checks
// before the reports and what is handed to them.
#include "FakeServices.h"
#include "StockFixture.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/StatusBar.h"
#include "shelldb/CtlListe.h"
#include "base/SettingsStore.h"
#include "stock/FrmMPConso.h"
#include "stock/FrmMPEntree.h"
#include "stock/MPConso.h"
#include "stock/StockHandOvers.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

using namespace Stock;

class FakeConsumption : public Stock::RawMaterialConsumptionPrinting {
public:
    bool previsionsDisponibles = true;
    QStringList calls;
    bool ImprimerConsoMP(const QString& mode, qint32 iddepot, const QList<qint32>& ids, const QDate& debut,
                         const QDate& fin) override {
        calls << line("Conso", mode, iddepot, ids, debut, fin);
        return true;
    }
    bool ImprimerPrevisionsMP(const QString& mode, qint32 iddepot, const QList<qint32>& ids, const QDate& debut,
                              const QDate& fin) override {
        calls << line("Previsions", mode, iddepot, ids, debut, fin);
        return previsionsDisponibles;
    }
    static QString line(const char* what, const QString& mode, qint32 iddepot, const QList<qint32>& ids,
                        const QDate& debut, const QDate& fin) {
        return QString("%1|%2|%3|%4|%5|%6")
            .arg(what, mode)
            .arg(iddepot)
            .arg(SelectionText(ids), debut.toString("yyyyMMdd"), fin.toString("yyyyMMdd"));
    }
};

class MPConsoTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}});
        insertRow("depot", {{"iddepot", 2}, {"nomdepot", "Silo"}});
        insertRow("mp", {{"idmp", 6}, {"nommp", "Orge"}});
        insertRow("mp", {{"idmp", 7}, {"nommp", "Avoine"}});
        insertRow("mp", {{"idmp", 8}, {"nommp", "Blé caché"}, {"afficher", "0"}});
        int n = 0;
        for (auto [iddepot, idmp] : {std::pair{1, 5}, {1, 6}, {1, 7}, {1, 8}, {2, 6}})
            insertRow("stock_depot", {{"idstockdepot", ++n}, {"iddepot", iddepot}, {"idmp", idmp}, {"quantitemp", 0}});
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "1");
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
    }
    void TearDown() override {
        if (QWidget* w = KorvaneMain::CommandRegistry::loadedForm("FrmMPConso")) delete w;
        KorvaneMain::CommandRegistry::remove("FrmMPConso");
        QApplication::processEvents();
        KorvaneMain::MainStatusBar() = savedBar;
        StockDbTest::TearDown();
    }
    FrmMPConso* open() {
        Stock::InstallStockWindows();
        KorvaneMain::Exec("consomp");
        QApplication::processEvents();
        return qobject_cast<FrmMPConso*>(KorvaneMain::CommandRegistry::loadedForm("FrmMPConso"));
    }
    static QStringList ticked(const FrmMPConso* w) {
        QStringList out;
        for (int i = 0; i < w->LstMP->count(); ++i)
            if (w->LstMP->item(i)->checkState() == Qt::Checked) out << w->LstMP->item(i)->text();
        return out;
    }
    static QStringList names(const QList<QAction*>& entries) {
        QStringList out;
        for (const QAction* a : entries.mid(1)) out << a->text();
        return out;
    }
    void tick(FrmMPConso* w, const QString& name) {
        for (int i = 0; i < w->LstMP->count(); ++i)
            if (w->LstMP->item(i)->text() == name) w->LstMP->item(i)->setCheckState(Qt::Checked);
    }

    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    KorvaneMain::StatusPanels* savedBar = nullptr;
};

// The text form of a selection both ways, and the list a depot gives: its
// shown raw materials by name.
TEST_P(MPConsoTest, SelectionTextAndDepotList) {
    EXPECT_EQ(SelectionText({12, 7, 30}), "12,7,30");
    EXPECT_EQ(SelectionText({}), "");
    struct Case {
        const char* text;
        QList<qint32> ids;
    };
    const Case cases[] = {{"", {}}, {"NULL", {}}, {"7", {7}}, {"6,7,5", {6, 7, 5}}, {"6,x,,7", {6, 7}}};
    for (const Case& c : cases) EXPECT_EQ(SelectionIds(c.text), c.ids) << c.text;

    QStringList depot1;
    for (const MPDepot& mp : MPDuDepot(1)) depot1 << QString("%1 %2").arg(mp.idmp).arg(mp.nommp);
    EXPECT_EQ(depot1, QStringList({"7 Avoine", "5 MAÏS", "6 Orge"}));
    EXPECT_EQ(MPDuDepot(2).size(), 1);
    EXPECT_TRUE(MPDuDepot(99).isEmpty());
}

// Named selections keep their names exactly, whatever they hold; saving an
// existing name replaces it; the last selection reads "|" as ",".
TEST_P(MPConsoTest, SavedSelectionsInTheStore) {
    const QString odd[] = {"Hiver", "a=b", " Blé & co ", "[x]", "ligne\nsuite", "Fournisseur\\Nom", "\"cité\""};
    for (const QString& name : odd) SaveConsoSelection(name, "5,6");
    SaveConsoSelection("Hiver", "7");
    SaveConsoSelection("Vide", "");
    QStringList got;
    for (const auto& [name, value] : SavedConsoSelections()) got << name + "=" + value;
    EXPECT_EQ(got, QStringList({"Hiver=7", "a=b=5,6", " Blé & co =5,6", "[x]=5,6", "ligne\nsuite=5,6",
                                "Fournisseur\\Nom=5,6", "\"cité\"=5,6", "Vide="}));
    DeleteConsoSelection("a=b");
    DeleteConsoSelection("ligne\nsuite");
    EXPECT_EQ(SavedConsoSelections().size(), 6);
    // The raw-material card's keys of section MP are not the selections.
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "Hiver", "absent"), "absent");

    EXPECT_EQ(LastConsoSelection(), "");
    KorvaneFunctions::SaveSetting("MP", "ConsoMPSelection", "7|6|5");
    EXPECT_EQ(LastConsoSelection(), "7,6,5");
}

// Opening: today plus 8 days, the default depot's list, the last selection
// ticking only what that list holds, no saved selection to load or delete.
// A depot change empties the ticks; the calendar cuts a period at 31 days.
TEST_P(MPConsoTest, OpeningAndPeriod) {
    KorvaneFunctions::SaveSetting("MP", "ConsoMPSelection", "6|99|7");
    FrmMPConso* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Conso matières premières");
    EXPECT_EQ(w->PeriodeDebut(), Now.date());
    EXPECT_EQ(w->PeriodeFin(), Now.date().addDays(8));
    EXPECT_EQ(w->CmbDepot->GetID(), "1");
    EXPECT_EQ(ticked(w), QStringList({"Avoine", "Orge"}));
    EXPECT_EQ(w->GetMPSelection(), "7,6");
    EXPECT_FALSE(w->MnuChargerSelection->isEnabled());
    EXPECT_FALSE(w->MnuSupprSelection->isEnabled());
    EXPECT_TRUE(ui->boxes.isEmpty());

    w->CmbDepot->SetID("2");
    EXPECT_EQ(w->LstMP->count(), 1);
    EXPECT_TRUE(ticked(w).isEmpty());
    w->CmbDepot->SetID("1");
    EXPECT_TRUE(ticked(w).isEmpty());
    w->BtnSelectAll->click();
    EXPECT_EQ(w->GetMPSelection(), "7,5,6");
    w->BtnUnselectAll->click();
    EXPECT_EQ(w->GetMPSelection(), "");

    const QDate d(2027, 1, 10);
    w->SetPeriode(d, d.addDays(30));
    EXPECT_EQ(w->PeriodeFin(), d.addDays(30));
    w->SetPeriode(d, d.addDays(45));
    EXPECT_EQ(w->PeriodeFin(), d.addDays(30));

    // Closed and opened again: the period is back to today plus 8 days.
    w->BtnFermer->click();
    QApplication::processEvents();
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PeriodeDebut(), Now.date());
    EXPECT_EQ(w->PeriodeFin(), Now.date().addDays(8));
}

// Nothing ticked: the message, nothing handed over, the last selection kept.
// Otherwise both reports get ("A", depot, ids, start, end) and the last
// selection is written; a report not available says so.
TEST_P(MPConsoTest, ReportRequests) {
    FakeConsumption reports;
    qvtest::ScopedService installed(Stock::services::rawMaterialConsumptionPrint, &reports);
    KorvaneFunctions::SaveSetting("MP", "ConsoMPSelection", "99");
    FrmMPConso* w = open();
    ASSERT_NE(w, nullptr);
    for (QPushButton* b : {w->BtnOK, w->BtnPrevisions}) {
        b->click();
        EXPECT_EQ(bar->panelText("MAIN"), "Le champ 'Aucune MP n'a été sélectionnée' n'est pas renseigné.");
        bar->setPanelText("MAIN", QString());
    }
    EXPECT_TRUE(reports.calls.isEmpty());
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "ConsoMPSelection"), "99");

    tick(w, "Orge");
    tick(w, "Avoine");
    w->SetPeriode(QDate(2027, 1, 1), QDate(2027, 1, 31));
    w->BtnOK->click();
    w->BtnPrevisions->click();
    EXPECT_EQ(reports.calls, QStringList({"Conso|A|1|7,6|20270101|20270131", "Previsions|A|1|7,6|20270101|20270131"}));
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "ConsoMPSelection"), "7,6");
    EXPECT_EQ(bar->panelText("MAIN"), "");

    reports.previsionsDisponibles = false;
    w->BtnPrevisions->click();
    EXPECT_EQ(bar->panelText("MAIN"), "Cette fonction n'est pas disponible.");
    EXPECT_NE(w->isVisible(), false);
}

// The filters menu: a name saved from the input box (a cancelled or empty one
// saves nothing), an existing name replaced and listed once, an empty
// selection saved and loaded, and the last deletion disabling both submenus.
TEST_P(MPConsoTest, SavedSelectionsMenu) {
    FrmMPConso* w = open();
    ASSERT_NE(w, nullptr);
    tick(w, "Orge");
    ui->inputs = {std::nullopt, QString(""), QString("Blé & co"), QString("Hiver")};
    for (int i = 0; i < 4; ++i) w->CmdEnregSelection->trigger();
    EXPECT_EQ(ui->prompts.size(), 4);
    EXPECT_EQ(ui->prompts.first(), "Enregistrer cette sélection sous le nom :");
    EXPECT_EQ(ui->inputTitles.first(), "Filtre de MP");
    EXPECT_EQ(names(w->CmdCharger), QStringList({"Blé && co", "Hiver"}));
    EXPECT_EQ(names(w->CmdSuppr), QStringList({"Blé && co", "Hiver"}));
    EXPECT_TRUE(w->MnuChargerSelection->isEnabled());
    EXPECT_FALSE(w->CmdCharger.first()->isVisible());
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
        w->resize(w->sizeHint());
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath("FrmMPConso.png")));
    }

    w->BtnUnselectAll->click();
    ui->inputs = {QString("Hiver")};
    w->CmdEnregSelection->trigger();
    EXPECT_EQ(names(w->CmdCharger), QStringList({"Blé && co", "Hiver"}));
    w->BtnSelectAll->click();
    w->CmdCharger[2]->trigger();
    EXPECT_TRUE(ticked(w).isEmpty());
    w->CmdCharger[1]->trigger();
    EXPECT_EQ(ticked(w), QStringList({"Orge"}));

    // Loaded while another depot is shown: only what that depot holds.
    KorvaneFunctions::SaveSetting("MP\\FiltresConso", "Deux", "7,6");
    w->RefreshMenu();
    w->CmbDepot->SetID("2");
    w->CmdCharger[3]->trigger();
    EXPECT_EQ(ticked(w), QStringList({"Orge"}));

    w->CmdSuppr[1]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP\\FiltresConso", "Blé & co", "absent"), "absent");
    while (w->CmdSuppr.size() > 1) {
        w->CmdSuppr.last()->trigger();
        QApplication::processEvents();
    }
    EXPECT_TRUE(SavedConsoSelections().isEmpty());
    EXPECT_FALSE(w->MnuChargerSelection->isEnabled());
    EXPECT_FALSE(w->MnuSupprSelection->isEnabled());
    EXPECT_TRUE(w->CmdCharger.first()->isVisible());
}

QV_DB_TEST_SUITE(MPConsoTest);

}  // namespace
