// Allocation of an order line to the client's accounts: which contracts,
// exchanges and bonuses are offered and how they look against today, the
// bonus rounding, the former operations given back, and the dialog offscreen
// (moves that carry the user's ticks, OK writing 0 kg operations in list order).
#include "../manufacturing/OrderFixture.h"
#include "FakeServices.h"
#include "FixedClock.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "orders/AllocationRows.h"
#include "orders/FrmCommandeOp.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include "base/AppState.h"

namespace {

using Orders::LigneOp;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

const QDate Today(2026, 12, 14);

QString nbOp(const char* text) { return QString::fromLatin1(text).replace('.', KorvaneFunctions::DecimalSeparator); }

class AllocationTest : public qvtest::OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        if (IsSkipped()) return;
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(Today, QTime(9, 30))));
        insertRow("client", {{"idclient", 7}, {"noclient", "000007"}, {"nomclient", "Ferme"}, {"idcommercial", 1}});
        commande(1, 7);
        mp(1, "Blé");
        mp(2, "Orge");
        mp(3, "Maïs");
    }
    // A formula with its flags and one composition (its key is idformule * 10).
    void formule(int id, const QString& nom, const char* echange = "0", const char* boni = "0") {
        insertRow("formule", {{"idformule", id}, {"nomformule", nom}, {"echangeformule", echange}, {"boniformule", boni}});
        insertRow("formule_compo", {{"idformulecompo", id * 10}, {"idformule", id}});
    }
    void part(int idproduit, int idformule, double pourcent) {
        insertRow("commande_formule", {{"idproduit", idproduit}, {"idformulecompo", idformule * 10}, {"pourcentformule", pourcent}});
    }
    void contrat(int id, int idformule, const QString& debut, const QString& fin, int reste = 5000) {
        insertRow("contrat_client", {{"idcontrat", id}, {"idclient", 7}, {"idformule", idformule}, {"quantitecontrat", 8000},
                                     {"quantiterestante", reste}, {"datedebut", debut}, {"datefin", fin}});
    }
    void echange(int id, int idmp, int reste, const char* decouvert = "0") {
        insertRow("echange_client", {{"idechange", id}, {"idclient", 7}, {"idmp", idmp}, {"quantiteechange", 3000},
                                     {"quantiterestante", reste}, {"decouvert", decouvert}, {"dateechange", "20261101"}});
    }
    void cereale(int id, const QString& nom, const QList<int>& idmps) {
        insertRow("echange_mp", {{"idechangemp", id}, {"nomechangemp", nom}});
        for (int idmp : idmps) insertRow("echange_compo", {{"idechangemp", id}, {"idmp", idmp}});
    }
    void boni(int id, int reste) {
        insertRow("boni_client", {{"idboni", id}, {"idclient", 7}, {"quantiteboni", 400}, {"quantiterestante", reste},
                                  {"dateboni", "202610011015"}});
    }
    QList<LigneOp> lister(int idproduit) { return Orders::ListerOperations(idproduit, Today).value(); }
    static QString style(const LigneOp& l) {
        return QStringLiteral("%1 %2 %3").arg(l.couleur).arg(l.gras ? "gras" : "-").arg(l.coche ? "coché" : "-");
    }
    QStringList ops(const char* prefix) {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT id%1, quantiteop, dateheureop FROM %1_op WHERE idproduit = 1 ORDER BY idop%1;").arg(prefix));
        for (; !rs.Eof(); rs.MoveNext())
            out << QStringLiteral("%1:%2:%3").arg(rs.Field(0).toString(), rs.Field(1).toString(), rs.Field(2).toString());
        KorvaneData::CloseRs(rs);
        return out;
    }

    qvtest::ScopedClock clock;
};

// Contracts are styled against today, both ends of the period included: one
// that ended yesterday is red and still ticked, one that ends today is bold,
// one that starts tomorrow is neither bold nor ticked, and one without an end
// date counts as ended long ago. "Qté à déduire" is the unrounded share.
TEST_P(AllocationTest, ContractsStyledAroundToday) {
    ligne(1, 1, 12000);
    formule(1, "Porc croissance");
    part(1, 1, 33.333);
    contrat(11, 1, "20260101", "20261213");
    contrat(12, 1, "20260101", "20261214");
    contrat(13, 1, "20261215", "20271231");
    contrat(14, 1, "20260101", "");
    contrat(15, 1, "20261214", "20261214");
    contrat(16, 1, "20260101", "20271231", 0);  // used up: not offered
    const QList<LigneOp> l = lister(1);
    ASSERT_EQ(l.size(), 5);
    const struct {
        int id;
        const char* style;
        const char* fin;
    } expected[] = {{11, "255 - coché", "13/12/26"}, {12, "0 gras coché", "14/12/26"}, {13, "0 - -", "31/12/27"},
                    {14, "255 - coché", ""},         {15, "0 gras coché", "14/12/26"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l[i].id, expected[i].id);
        EXPECT_EQ(style(l[i]), expected[i].style) << expected[i].id;
        EXPECT_EQ(l[i].fin, expected[i].fin) << expected[i].id;
        EXPECT_EQ(l[i].type, "Contrat");
        EXPECT_EQ(l[i].nom, "Porc croissance");
        EXPECT_EQ(l[i].deduire, nbOp("3999.96"));
    }
    EXPECT_EQ(l[0].debut, "01/01/26");
    EXPECT_EQ(l[0].quantite, "8000");
    EXPECT_EQ(l[0].reste, "5000");
}

// The bonus quantity: shares rounded to whole percent (halves to even) and
// summed, then half the ordered share, halves to even; a share that does not
// fit a byte, or a product beyond 32 bits, is an overflow.
TEST(AllocationBonus, Rounding) {
    const struct {
        qint32 q;
        QList<double> pourcents;
        qint32 boni;
    } cases[] = {{1000, {12.5, 13.5}, 130}, {1, {100}, 0}, {3, {100}, 2}, {5, {100}, 2}, {1000, {}, 0}, {1000, {0.4}, 0},
                 {1000, {255}, 1275}};
    for (const auto& c : cases) EXPECT_EQ(Orders::QuantiteBoni(c.q, c.pourcents), c.boni) << c.q;
    // Untrapped, the failure reaches the caller as it is.
    const bool trap = KorvaneFunctions::TrapErrors;
    KorvaneFunctions::TrapErrors = false;
    for (const auto& [q, p] : QList<std::pair<qint32, double>>{{1000, 255.6}, {1000, -0.6}, {10000000, 250}}) {
        try {
            Orders::QuantiteBoni(q, {p});
            ADD_FAILURE() << q << " " << p;
        } catch (const KorvaneFunctions::KvError& e) {
            EXPECT_EQ(e.number(), 6);
        }
    }
    KorvaneFunctions::TrapErrors = trap;
}

// Exchanges are offered per cereal kind the line holds, only for a line made
// with an exchange formula; an account that may be overdrawn is offered even
// when empty, and an account whose raw material belongs to two kinds comes
// once for each. Bonuses carry the names of the line's bonus formulas.
TEST_P(AllocationTest, ExchangesPerCerealAndBonuses) {
    ligne(1, 1, 1000);
    formule(1, "Echange A", "1", "1");
    formule(2, "Boni B", "0", "1");
    part(1, 1, 12.5);
    part(1, 2, 13.5);
    commandeMP(1, 1, 40, 400);
    commandeMP(1, 2, 20, 200);
    commandeMP(1, 1, 0, 25);
    cereale(1, "Blé tendre", {1});
    cereale(2, "Céréales", {1, 2});
    cereale(3, "Maïs grain", {3});
    echange(21, 1, 500);
    echange(22, 2, 0, "1");
    echange(23, 2, 0);
    echange(24, 3, 800);
    boni(31, 50);
    boni(32, 0);
    QStringList got;
    for (const LigneOp& l : lister(1)) got << QStringList{l.type, QString::number(l.id), l.nom, l.deduire, l.debut, l.fin, style(l)}.join('|');
    EXPECT_EQ(got, QStringList({"Echange|21|Blé tendre|425|01/11/26||0 gras coché", "Echange|21|Céréales|625|01/11/26||0 gras coché",
                                "Echange|22|Céréales|625|01/11/26||0 gras coché", "Boni|31|Echange A / Boni B|130|01/10/26||0 gras coché"}));

    // The same cereals without an exchange formula: no exchange row.
    KorvaneData::Execute("UPDATE formule SET echangeformule = '0'");
    got.clear();
    for (const LigneOp& l : lister(1)) got << l.type;
    EXPECT_EQ(got, QStringList({"Boni"}));
}

// The list shows the accounts as the line's former operations, given back,
// leave them, but writes nothing: the save gives them back (their
// operations go, the remaining quantities are recomputed without them), an
// empty choice too. A line that does not exist lists nothing.
TEST_P(AllocationTest, FormerOperationsGiveBack) {
    ligne(1, 1, 1000);
    formule(9, "Porc finition");
    part(1, 9, 100);
    contrat(11, 9, "20260101", "20271231", 3000);
    insertRow("contrat_op", {{"idcontrat", 11}, {"idproduit", 1}, {"quantiteop", 5000}, {"dateheureop", "202612010800"}});
    insertRow("contrat_op", {{"idcontrat", 11}, {"idproduit", 0}, {"quantiteop", 1000}, {"dateheureop", "202612010800"}});
    echange(21, 1, -200, "1");
    insertRow("echange_op", {{"idechange", 21}, {"idproduit", 1}, {"quantiteop", 3200}, {"dateheureop", "202612010800"}});
    boni(31, 100);
    insertRow("boni_op", {{"idboni", 31}, {"idproduit", 1}, {"quantiteop", 300}, {"dateheureop", "202612010800"}});
    const QList<LigneOp> l = lister(1);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].reste, "7000");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_op WHERE idproduit = 1") + GetCount("SELECT COUNT(*) FROM echange_op") +
                  GetCount("SELECT COUNT(*) FROM boni_op"),
              3);
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 11"), 3000);
    Orders::EnregistrerOperations(1, {}, QDateTime(Today, QTime(9, 30)));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_op WHERE idproduit = 1"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_op"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM boni_op"), 0);
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 11"), 7000);
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM echange_client WHERE idechange = 21"), 3000);
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM boni_client WHERE idboni = 31"), 400);
    EXPECT_FALSE(Orders::ListerOperations(99, Today).has_value());
}

class FrmCommandeOpTest : public AllocationTest {
protected:
    void SetUp() override {
        AllocationTest::SetUp();
        if (IsSkipped()) return;
        ligne(1, 1, 1000);
        formule(1, "Echange A", "1", "1");
        part(1, 1, 100);
        commandeMP(1, 1, 100, 1000);
        cereale(1, "Blé tendre", {1});
        contrat(11, 1, "20260101", "20271231");
        contrat(12, 1, "20261215", "20271231");
        echange(21, 1, 500);
        boni(31, 50);
    }
    static QStringList rows(const FrmCommandeOp& d) {
        QStringList out;
        for (int i = 0; i < d.LstContrats->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = d.LstContrats->topLevelItem(i);
            out << QStringLiteral("%1 %2 %3%4%5")
                       .arg(it->text(0), it->text(1), it->checkState(0) == Qt::Checked ? "x" : "-",
                            it->font(0).bold() && it->font(7).bold() ? "b" : "-",
                            it->foreground(7).color() == QColor(255, 0, 0) ? "r" : "-");
        }
        return out;
    }
    static void select(FrmCommandeOp& d, int row) { d.LstContrats->setCurrentItem(d.LstContrats->topLevelItem(row)); }
};

// Moving a row carries its check mark and style with it; the arrows at the
// ends only beep. OK gives the ticked accounts in the order shown, which the
// save records at 0 kg, now: the order CalculerOp draws them in.
TEST_P(FrmCommandeOpTest, MovesCarryTicksAndOkWritesInListOrder) {
    ui->dialogs.push_back([this](QDialog& dlg) {
        auto& d = static_cast<FrmCommandeOp&>(dlg);
        EXPECT_EQ(d.windowTitle(), "Opérations contrat/échange/boni");
        EXPECT_EQ(d.LstContrats->headerItem()->text(5), "Qté à déduire");
        EXPECT_EQ(rows(d), QStringList({"Contrat 11 xb-", "Contrat 12 ---", "Echange 21 xb-", "Boni 31 xb-"}));
        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
            EXPECT_TRUE(d.grab().save(QDir(dir).filePath("FrmCommandeOp.png")));
        }
        select(d, 0);
        d.BtnPlus->click();
        EXPECT_EQ(ui->beeps, 1);
        select(d, 3);
        d.BtnMoins->click();
        EXPECT_EQ(ui->beeps, 2);
        d.BtnPlus->click();
        d.BtnPlus->click();
        EXPECT_EQ(d.LstContrats->currentItem()->text(1), "31");
        select(d, 3);
        d.LstContrats->topLevelItem(3)->setCheckState(0, Qt::Unchecked);  // the exchange
        select(d, 2);                                                       // contract 12, not ticked
        d.BtnMoins->click();
        EXPECT_EQ(rows(d), QStringList({"Contrat 11 xb-", "Boni 31 xb-", "Echange 21 -b-", "Contrat 12 ---"}));
        d.LstContrats->topLevelItem(3)->setCheckState(0, Qt::Checked);
        d.BtnOK->click();
        EXPECT_FALSE(d.isVisible());
    });
    Orders::EnregistrerOperations(1, Orders::ChoisirComptes(lister(1)), KorvaneFunctions::SysClock().now());
    EXPECT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_EQ(ops("contrat"), QStringList({"11:0:202612140930", "12:0:202612140930"}));
    EXPECT_EQ(ops("echange"), QStringList());
    EXPECT_EQ(ops("boni"), QStringList({"31:0:202612140930"}));
    const int k11 = GetCount("SELECT idopcontrat FROM contrat_op WHERE idcontrat = 11");
    EXPECT_LT(k11, GetCount("SELECT idopcontrat FROM contrat_op WHERE idcontrat = 12"));
    // Nothing is drawn yet.
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 11"), 5000);
}

// Fermer keeps no account: saved so, the line keeps no operation. A line
// that nothing can cover shows no window.
TEST_P(FrmCommandeOpTest, CloseAndNothingToOffer) {
    insertRow("boni_op", {{"idboni", 31}, {"idproduit", 1}, {"quantiteop", 0}, {"dateheureop", "202612010800"}});
    ui->dialogs.push_back([](QDialog& dlg) {
        auto& d = static_cast<FrmCommandeOp&>(dlg);
        d.LstContrats->topLevelItem(1)->setCheckState(0, Qt::Checked);
        d.BtnFermer->click();
    });
    const QList<Orders::CompteChoisi> choisis = Orders::ChoisirComptes(lister(1));
    EXPECT_TRUE(choisis.isEmpty());
    Orders::EnregistrerOperations(1, choisis, KorvaneFunctions::SysClock().now());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM boni_op"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_op"), 0);

    EXPECT_TRUE(Orders::ChoisirComptes({}).isEmpty());
    EXPECT_EQ(ui->dialogTitles.size(), 1);
}

// The box tells what becomes of the quantity: after the weighing for a line
// not weighed yet, drawn at once for a line already weighed (it said
// "…qu'après la pesée" for both).
TEST_P(FrmCommandeOpTest, SaysWhenTheQuantityIsDrawn) {
    const struct {
        std::optional<qint32> pesee;
        QString text;
    } cases[] = {
        {std::nullopt, "La quantité finale ne sera enregistrée qu'après la pesée"},
        {800, "La quantité pesée (800 kg) sera déduite des comptes cochés dès l'enregistrement"},
    };
    for (const auto& c : cases) {
        QString shown;
        ui->dialogs.push_back([&](QDialog& dlg) { shown = static_cast<FrmCommandeOp&>(dlg).Label2->text(); });
        Orders::ChoisirComptes(lister(1), c.pesee);
        EXPECT_EQ(shown, c.text);
    }
}

QV_DB_TEST_SUITE(AllocationTest);
QV_DB_TEST_SUITE(FrmCommandeOpTest);

}  // namespace
