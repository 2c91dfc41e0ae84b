// The raw-material statistics: the order lines of a period (both days whole,
// one depot or all), the kilograms of a raw material or of an exchange cereal
// ordered on them, and the window's totals and hand-overs.
#include "FakeServices.h"
#include "StockFixture.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "stock/FrmMPEntree.h"
#include "base/SettingsStore.h"
#include "shelldb/CtlListe.h"
#include "stock/FrmMPStats.h"
#include "stock/MPStats.h"
#include "stock/StockHandOvers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace Stock;

class FakeStatsLists : public Stock::RawMaterialStatsPrinting {
public:
    QStringList calls;
    bool ImprimerListeMP(const QString& mode, const QString& title, const QList<qint32>& ids) override {
        calls << mode + "|" + title + "|" + QString::number(ids.size());
        return true;
    }
    bool ImprimerListeEchanges(const QString& mode, const QString& title, const QList<qint32>& ids, bool echanges,
                               qint32 idechangemp) override {
        calls << mode + "|" + title + "|" + QString::number(ids.size()) + "|" + (echanges ? "1" : "0") + "|" +
                     QString::number(idechangemp);
        return true;
    }
};

class MPStatsTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        insertRow("mp", {{"idmp", 6}, {"nommp", "Orge"}});
        insertRow("mp", {{"idmp", 9}, {"nommp", "Pois"}});
        insertRow("echange_mp", {{"idechangemp", 3}, {"nomechangemp", "Céréales d'hiver"}});
        insertRow("echange_mp", {{"idechangemp", 4}, {"nomechangemp", "Vide"}});
        insertRow("echange_compo", {{"idechangemp", 3}, {"idmp", 5}});
        insertRow("echange_compo", {{"idechangemp", 3}, {"idmp", 6}});
        ligne(1, "202612010800", 1, {{5, 1000}, {6, 500}});
        ligne(2, "202612312359", 2, {{5, 200}});
        ligne(3, "202701010000", 1, {{5, 999}});
        ligne(4, "202611302359", 1, {{5, 777}});
        echange(1, 5, {{1, 400}, {3, 50}});
        echange(2, 9, {{1, 100}});
    }
    // An order wished at the date-time with one line (idproduit = n) of the depot.
    void ligne(qint32 n, const char* souhaitee, qint32 iddepot, const QList<std::pair<qint32, qint32>>& mps) {
        insertRow("commande", {{"idcommande", n}, {"idclient", 1}, {"datesouhaitee", souhaitee}});
        insertRow("commande_produit", {{"idproduit", n}, {"idcommande", n}, {"nomproduit", "P"}, {"iddepot", iddepot}});
        for (const auto& [idmp, kg] : mps)
            insertRow("commande_mp", {{"idproduit", n}, {"idmp", idmp}, {"pourcentmp", 0}, {"quantitecommandemp", kg}});
    }
    void echange(qint32 idechange, qint32 idmp, const QList<std::pair<qint32, qint32>>& ops) {
        insertRow("echange_client", {{"idechange", idechange}, {"idclient", 1}, {"idmp", idmp}});
        for (const auto& [idproduit, kg] : ops)
            insertRow("echange_op", {{"idechange", idechange}, {"idproduit", idproduit}, {"quantiteop", kg}});
    }
};

const QDate Dec1(2026, 12, 1), Dec31(2026, 12, 31);

// The period holds both its days whole; a depot narrows it.
TEST_P(MPStatsTest, OrderedQuantities) {
    struct Case {
        PeriodeCommandes periode;
        QList<qint32> lignes;
        qint32 mp5;
    };
    const Case cases[] = {
        {{Dec1, Dec31, 0}, {1, 2}, 1200},
        {{Dec1, Dec31, 1}, {1}, 1000},
        {{Dec1, Dec1, 0}, {1}, 1000},
        {{Dec31, Dec31, 0}, {2}, 200},
        {{QDate(2027, 2, 1), QDate(2027, 2, 28), 0}, {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LignesCommandesPeriode(c.periode), c.lignes) << c.periode.debut.toString().toStdString();
        EXPECT_EQ(QuantiteCommandeeMP(c.periode, 5), c.mp5) << c.periode.debut.toString().toStdString();
    }
    // The cereal's raw materials ordered, the part exchanged on those lines
    // only, and the difference; a cereal without composition gives nothing.
    const QuantitesCereale q = QuantitesCerealeCommandee({Dec1, Dec31, 0}, 3);
    EXPECT_EQ(std::make_tuple(q.commandee, q.echange, q.sansEchange), std::make_tuple(1700, 400, 1300));
    const QuantitesCereale vide = QuantitesCerealeCommandee({Dec1, Dec31, 0}, 4);
    EXPECT_EQ(std::make_tuple(vide.commandee, vide.echange, vide.sansEchange), std::make_tuple(0, 0, 0));
}

// The window: a raw material's total and a cereal's three totals in boxes,
// the lists handed to the reports; no order in the period, or the end before
// the start: no box and nothing handed over.
TEST_P(MPStatsTest, WindowTotalsAndLists) {
    FakeStatsLists lists;
    qvtest::ScopedService installed(Stock::services::rawMaterialStatsPrint, &lists);
    KorvaneFunctions::SaveSetting("Depot", "DefaultID", "1");
    Stock::InstallStockWindows();
    KorvaneMain::Exec("statsmp");
    QApplication::processEvents();
    auto* w = qobject_cast<FrmMPStats*>(KorvaneMain::CommandRegistry::loadedForm("FrmMPStats"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ui->boxes.isEmpty());
    w->CmbDepot->SetID("0");
    EXPECT_EQ(w->CmbMP->currentText(), "[Toutes]");
    EXPECT_TRUE(w->OptMP->isChecked());
    EXPECT_EQ(w->MvwDebut->selectedDate(), Dec1);
    EXPECT_EQ(w->MvwFin->selectedDate(), Dec31);

    w->CmbMP->setEditText("orge");
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "orge");
    EXPECT_EQ(ui->boxes[0].text, "Quantité utilisée en commande : 500 kg");

    w->OptEchange->click();
    w->CmbEchange->setEditText("Céréales d'hiver");
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].text, QString("Quantité utilisée en commande : 1\u00A0700 kg\n\nQuantité en échange : 400 kg\n\n"
                                         "Quantité sans échange : 1\u00A0300 kg"));
    w->ChkDetail->setChecked(true);
    w->BtnOK->click();
    w->OptMP->click();
    w->CmbMP->setCurrentIndex(0);
    w->BtnOK->click();
    EXPECT_EQ(lists.calls, QStringList({"A|Liste des produits commandés [ du 01/12/2026 au 31/12/2026 ] + échange Céréales d'hiver|2|1|3",
                                        "A|Liste des commandes de matières premières [ du 01/12/2026 au 31/12/2026 ]|2"}));

    w->MvwFin->setSelectedDate(QDate(2026, 11, 30));
    w->BtnOK->click();
    w->MvwDebut->setSelectedDate(QDate(2027, 2, 1));
    w->MvwFin->setSelectedDate(QDate(2027, 2, 2));
    w->CmbMP->setEditText("Nulle part");
    w->BtnOK->click();
    EXPECT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(lists.calls.size(), 2);
    delete w;
    KorvaneMain::CommandRegistry::remove("FrmMPStats");
}

QV_DB_TEST_SUITE(MPStatsTest);

}  // namespace
