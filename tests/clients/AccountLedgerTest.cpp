// The client account ledger: what a weighed order line draws from the
// contracts, grain exchanges and bonuses it was allocated to, the remaining
// quantities, and the operations entered by hand through the entry dialog.
#include "ClientsFixture.h"
#include "FixedClock.h"
#include "clients/AccountLedger.h"
#include "base/ErrorHandler.h"
#include "clients/AccountOpLists.h"
#include "data/SqlRunner.h"
#include "shell/Saisie.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using namespace Clients;
using KorvaneData::Execute;
using KorvaneData::GetCount;

class AccountLedgerTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Paul");
        client(10, "000010", "GAEC du Lac", 1);
        // Formula 5 earns a bonus and has two dated compositions; formula 6 does not.
        insertRow("formule", {{"idformule", 5}, {"nomformule", "VL 18"}, {"boniformule", "1"}});
        insertRow("formule", {{"idformule", 6}, {"nomformule", "Porc"}, {"boniformule", "0"}});
        insertRow("formule_compo", {{"idformulecompo", 50}, {"idformule", 5}});
        insertRow("formule_compo", {{"idformulecompo", 51}, {"idformule", 5}});
        insertRow("formule_compo", {{"idformulecompo", 60}, {"idformule", 6}});
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
        insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 2}});
        insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 3}});
        insertRow("echange_mp", {{"idechangemp", 2}, {"nomechangemp", "Sans matière"}});
    }

    // An order line with its formulas' shares (composition, percent) and raw
    // materials (idmp, percent, kg).
    void ligne(int idproduit, const QList<std::pair<int, double>>& formules,
               const QList<std::tuple<int, double, int>>& mps = {}) {
        insertRow("commande_produit", {{"idproduit", idproduit}, {"idcommande", 1}, {"nomproduit", QString("Ligne %1").arg(idproduit)}});
        for (const auto& [compo, pourcent] : formules)
            insertRow("commande_formule", {{"idproduit", idproduit}, {"idformulecompo", compo}, {"pourcentformule", pourcent}});
        for (const auto& [idmp, pourcent, kg] : mps)
            insertRow("commande_mp", {{"idproduit", idproduit}, {"idmp", idmp}, {"pourcentmp", pourcent}, {"quantitecommandemp", kg}});
    }
    void contrat(int id, int idformule, int total, int reste) {
        insertRow("contrat_client", {{"idcontrat", id}, {"idclient", 10}, {"idformule", idformule}, {"quantitecontrat", total},
                                     {"quantiterestante", reste}});
    }
    void echange(int id, int idmp, int reste, const char* decouvert) {
        insertRow("echange_client", {{"idechange", id}, {"idclient", 10}, {"idmp", idmp}, {"quantiteechange", reste},
                                     {"quantiterestante", reste}, {"decouvert", decouvert}});
    }
    void boni(int id, int total) {
        insertRow("boni_client", {{"idboni", id}, {"idclient", 10}, {"idmp", 2}, {"quantiteboni", total}, {"quantiterestante", total}});
    }
    // A pending operation (0 kg) of the line on an account, as the allocation dialog leaves it.
    void pending(const QString& p, int idop, int idcompte, int idproduit) {
        insertRow(p + "_op", {{"idop" + p, idop}, {"id" + p, idcompte}, {"idproduit", idproduit}, {"quantiteop", 0},
                              {"dateheureop", "202612140900"}});
    }
    qint32 op(const QString& p, int idop) {
        return GetCount(QString("SELECT quantiteop FROM %1_op WHERE idop%1 = ?").arg(p), {idop});
    }
    bool opExists(const QString& p, int idop) {
        return GetCount(QString("SELECT COUNT(*) FROM %1_op WHERE idop%1 = ?").arg(p), {idop}) == 1;
    }
    qint32 reste(const QString& p, int id) {
        return GetCount(QString("SELECT quantiterestante FROM %1_client WHERE id%1 = ?").arg(p), {id});
    }
    // Every account and operation row, to compare two states.
    QStringList ledger() {
        QStringList rows;
        for (const QString p : {"contrat", "echange", "boni"}) {
            for (const QString& sql : {QString("SELECT id%1, quantiterestante FROM %1_client ORDER BY id%1"),
                                       QString("SELECT idop%1, id%1, idproduit, quantiteop FROM %1_op ORDER BY idop%1")}) {
                KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql.arg(p));
                for (; !rs.Eof(); rs.MoveNext()) {
                    QStringList cells{p};
                    for (int i = 0; i < rs.FieldCount(); ++i) cells << rs.Field(i).toString();
                    rows << cells.join('|');
                }
                KorvaneData::CloseRs(rs);
            }
        }
        return rows;
    }

    qvtest::OrderedQuantities quantities;
    qvtest::ScopedService<Clients::OrderLineQuantities> quantitiesInstalled{Clients::services::orderLineQuantities, &quantities};
};

// 10 000 kg weighed, 200 kg of minerals added by weight, one formula at 100 %:
// base 9 800; two contracts of 6 000 and 5 000 take 6 000 and 3 800; the
// bonus takes half of 9 800. A second run, even with another weight, changes nothing.
TEST_P(AccountLedgerTest, WorkedExample) {
    ligne(100, {{50, 100}}, {{9, 0, 200}, {2, 98, 9800}});
    contrat(1, 5, 6000, 6000);
    contrat(2, 5, 5000, 5000);
    boni(1, 10000);
    pending("contrat", 1, 1, 100);
    pending("contrat", 2, 2, 100);
    pending("boni", 1, 1, 100);

    CalculerOp(100, 10000);
    EXPECT_EQ(op("contrat", 1), 6000);
    EXPECT_EQ(op("contrat", 2), 3800);
    EXPECT_EQ(op("boni", 1), 4900);
    EXPECT_EQ(reste("contrat", 1), 0);
    EXPECT_EQ(reste("contrat", 2), 1200);
    EXPECT_EQ(reste("boni", 1), 5100);
    EXPECT_EQ(statuses, QStringList({"Stock contrat calculé.", "Stock contrat calculé.", "Stock boni calculé."}));
    EXPECT_EQ(icons, QList<int>({9, 9, 9}));

    const QStringList after = ledger();
    CalculerOp(100, 10000);
    CalculerOp(100, 25000);
    EXPECT_EQ(ledger(), after);
}

// A formula's share counts in whole percent, halves to even; the shares of
// every dated composition of the formula add up.
TEST_P(AccountLedgerTest, SharesInWholePercent) {
    const struct {
        double pourcent;
        qint32 kg;  // of 10 000 kg
    } cases[] = {{33.333, 3300}, {12.5, 1200}, {13.5, 1400}, {100, 10000}, {0.4, 0}, {99.5, 10000}};
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        SCOPED_TRACE(c.pourcent);
        ligne(100 + id, {{50, c.pourcent}});
        contrat(id, 5, 50000, 50000);
        pending("contrat", id, id, 100 + id);
        CalculerOp(100 + id, 10000);
        if (c.kg == 0) {
            EXPECT_FALSE(opExists("contrat", id));
            EXPECT_EQ(reste("contrat", id), 50000);
        } else {
            EXPECT_EQ(op("contrat", id), c.kg);
            EXPECT_EQ(reste("contrat", id), 50000 - c.kg);
        }
    }
    // 30 % of the older composition and 20 % of the newer one: 50 %.
    ligne(200, {{50, 30}, {51, 20}, {60, 50}});
    contrat(20, 5, 50000, 50000);
    pending("contrat", 20, 20, 200);
    CalculerOp(200, 10000);
    EXPECT_EQ(op("contrat", 20), 5000);
}

// Two formulas in one line, each with its contract: each share is computed
// on its own, and what one contract cannot cover is not carried over.
TEST_P(AccountLedgerTest, TwoFormulasTwoContracts) {
    ligne(100, {{50, 60}, {60, 40}});
    contrat(1, 5, 2000, 2000);
    contrat(2, 6, 9000, 9000);
    pending("contrat", 1, 1, 100);
    pending("contrat", 2, 2, 100);
    CalculerOp(100, 10000);
    EXPECT_EQ(op("contrat", 1), 2000);
    EXPECT_EQ(op("contrat", 2), 4000);
    EXPECT_EQ(reste("contrat", 2), 5000);
}

// A contract without a formula (idformule 0), one with nothing left and one
// overdrawn draw nothing: their pending operations are deleted and their
// accounts stay as they were. Operations of other lines and entered by hand
// are left alone.
TEST_P(AccountLedgerTest, ContractsThatCannotDraw) {
    ligne(100, {{50, 100}});
    contrat(1, 0, 4000, 4000);
    contrat(2, 5, 3000, 0);
    contrat(3, 5, 3000, -10);
    contrat(4, 5, 3000, 3000);
    pending("contrat", 1, 1, 100);
    pending("contrat", 2, 2, 100);
    pending("contrat", 3, 3, 100);
    pending("contrat", 4, 4, 101);  // another line
    insertRow("contrat_op", {{"idopcontrat", 5}, {"idcontrat", 4}, {"idproduit", 0}, {"quantiteop", 0}, {"dateheureop", "202601010000"}});
    CalculerOp(100, 10000);
    for (int idop : {1, 2, 3}) EXPECT_FALSE(opExists("contrat", idop)) << idop;
    EXPECT_TRUE(opExists("contrat", 4));
    EXPECT_TRUE(opExists("contrat", 5));
    EXPECT_EQ(reste("contrat", 1), 4000);
    EXPECT_EQ(reste("contrat", 2), 0);
    EXPECT_EQ(reste("contrat", 3), -10);
    EXPECT_TRUE(statuses.isEmpty());
}

// 1 500 kg of the cereal's raw materials in the line (1 000 + 500, the
// minerals do not count): an exchange that may be overdrawn takes it all and
// ends at -500; one that may not takes its 1 000 and the next pending
// exchange of the cereal the other 500; with no next one the 500 are not drawn.
TEST_P(AccountLedgerTest, Exchanges) {
    const QList<std::tuple<int, double, int>> grains{{2, 66, 1000}, {3, 34, 500}, {9, 0, 200}};
    ligne(100, {{60, 100}}, grains);
    echange(1, 2, 1000, "1");
    pending("echange", 1, 1, 100);

    ligne(101, {{60, 100}}, grains);
    echange(2, 3, 1000, "0");
    echange(3, 2, 5000, "0");
    pending("echange", 2, 2, 101);
    pending("echange", 3, 3, 101);

    ligne(102, {{60, 100}}, grains);
    echange(4, 2, 1000, "0");
    echange(5, 7, 5000, "0");  // a raw material of no cereal
    pending("echange", 4, 4, 102);
    pending("echange", 5, 5, 102);

    for (int line : {100, 101, 102}) CalculerOp(line, 1700);
    EXPECT_EQ(op("echange", 1), 1500);
    EXPECT_EQ(reste("echange", 1), -500);
    EXPECT_EQ(op("echange", 2), 1000);
    EXPECT_EQ(op("echange", 3), 500);
    EXPECT_EQ(reste("echange", 2), 0);
    EXPECT_EQ(reste("echange", 3), 4500);
    EXPECT_EQ(op("echange", 4), 1000);
    EXPECT_FALSE(opExists("echange", 5));
    EXPECT_EQ(reste("echange", 5), 5000);
    EXPECT_EQ(statuses.count("Stock échange calculé."), 4);

    const QStringList after = ledger();
    for (int line : {100, 101, 102}) CalculerOp(line, 1700);
    EXPECT_EQ(ledger(), after);
}

// A bonus operation left at 0 is deleted like the contract and exchange ones:
// a line of a formula without bonus, and a bonus with nothing left.
TEST_P(AccountLedgerTest, BonusLeftAtZeroIsDeleted) {
    ligne(100, {{60, 100}});
    boni(1, 10000);
    pending("boni", 1, 1, 100);
    ligne(101, {{50, 100}});
    boni(2, 3000);
    boni(3, 0);
    pending("boni", 2, 2, 101);
    pending("boni", 3, 3, 101);
    CalculerOp(100, 10000);
    CalculerOp(101, 10000);
    EXPECT_FALSE(opExists("boni", 1));
    EXPECT_EQ(op("boni", 2), 3000);
    EXPECT_FALSE(opExists("boni", 3));
    EXPECT_EQ(reste("boni", 1), 10000);
    EXPECT_EQ(reste("boni", 2), 0);
}

// A failure halfway leaves nothing written: the contracts already computed
// are rolled back with the rest.
TEST_P(AccountLedgerTest, FailureHalfwayWritesNothing) {
    class Failing final : public Clients::OrderLineQuantities {
    public:
        bool Available() const override { return true; }
        qint32 CalcMinerauxProduit(qint32) override { return 0; }
        QList<QPair<qint32, double>> GetQuantitesMPProduit(qint32, const QList<qint32>&) override {
            KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, "pesées illisibles");
        }
    } failing;
    qvtest::ScopedService<Clients::OrderLineQuantities> installed(Clients::services::orderLineQuantities, &failing);
    ligne(100, {{50, 100}}, {{2, 100, 10000}});
    contrat(1, 5, 6000, 6000);
    pending("contrat", 1, 1, 100);
    const QStringList before = ledger();
    EXPECT_THROW(CalculerOp(100, 10000), KorvaneFunctions::KvError);
    EXPECT_EQ(ledger(), before);
}

// Without manufacturing's quantities the computation is not available and
// writes nothing.
TEST_P(AccountLedgerTest, NotAvailableYet) {
    qvtest::ScopedService<Clients::OrderLineQuantities> none(Clients::services::orderLineQuantities, nullptr);
    ligne(100, {{50, 100}});
    contrat(1, 5, 6000, 6000);
    pending("contrat", 1, 1, 100);
    const QStringList before = ledger();
    CalculerOp(100, 10000);
    EXPECT_EQ(ledger(), before);
    EXPECT_EQ(lastStatus(), "Cette fonction n'est pas disponible.");
}

// The remaining quantity: total minus the operations, stored or only read;
// an account without operations keeps its total.
TEST_P(AccountLedgerTest, RemainingQuantity) {
    contrat(1, 5, 6000, 123);
    RecalcQuantiteRestante("contrat", 1);
    EXPECT_EQ(reste("contrat", 1), 6000);
    insertRow("contrat_op", {{"idcontrat", 1}, {"idproduit", 0}, {"quantiteop", 250}, {"dateheureop", "202601010000"}});
    insertRow("contrat_op", {{"idcontrat", 1}, {"idproduit", 7}, {"quantiteop", -50}, {"dateheureop", "202601010000"}});
    EXPECT_EQ(CalcQuantiteRestante("contrat", 1, 1000), 800);
    EXPECT_EQ(reste("contrat", 1), 6000);
    RecalcQuantiteRestante("contrat", 1);
    EXPECT_EQ(reste("contrat", 1), 5800);
    RecalcQuantiteRestante("contrat", 99);  // no such account: nothing
    EXPECT_THROW(CalcQuantiteRestante("commande", 1, 0), KorvaneFunctions::KvError);

    // Operations whose sum outgrows 32 bits, each fitting its column.
    Execute("DELETE FROM contrat_op");
    for (int i = 0; i < 2; ++i)
        insertRow("contrat_op", {{"idcontrat", 1}, {"idproduit", 0}, {"quantiteop", -2147483647}, {"dateheureop", "202601010000"}});
    EXPECT_EQ(CalcQuantiteRestante("contrat", 1, 6000), 4294973294LL);
    RecalcQuantiteRestante("contrat", 1);
    EXPECT_EQ(KorvaneData::GetTotal("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 1"), 4294973294LL);
}

// The list: newest first; an operation of no order line reads "-" and
// "Déduction"; the sum of the quantities comes back. An empty account empties it.
TEST_P(AccountLedgerTest, ListerOp) {
    ligne(100, {{50, 100}});
    boni(1, 1000);
    insertRow("boni_op", {{"idopboni", 4}, {"idboni", 1}, {"idproduit", 100}, {"quantiteop", 300}, {"dateheureop", "202603051430"}});
    insertRow("boni_op", {{"idopboni", 6}, {"idboni", 1}, {"idproduit", 0}, {"quantiteop", 120}, {"dateheureop", "202604010805"}});
    QTreeWidget list;
    list.setColumnCount(5);
    EXPECT_EQ(ListerOp("boni", 1, &list, 9), 420);
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 5; ++c) cells << list.topLevelItem(i)->text(c);
        rows << cells.join('|');
    }
    EXPECT_EQ(rows, QStringList({"6|-|Déduction|120|01/04/26 08:05", "4|100|Ligne 100|300|05/03/26 14:30"}));
    EXPECT_EQ(ListerOp("boni", 2, &list, 9), 0);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

// Adding by hand through the entry dialog: the next identifier shown, the
// quantity and the date picked to the minute stored, the account recomputed.
// A cancelled dialog stores nothing.
TEST_P(AccountLedgerTest, AjouterOp) {
    qvtest::ScopedClock clock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 0))));
    echange(1, 2, 1000, "0");
    QString shownId, shownDate;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        shownId = s.Txt(1)->text();
        shownDate = s.Dtp(3)->dateTime().toString("dd/MM/yyyy HH:mm");
        s.Txt(2)->setText("250");
        s.Dtp(3)->setDateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 30)));
        s.findChild<QPushButton*>("BtnOK")->click();
    });
    EXPECT_TRUE(AjouterOp("echange", 1));
    EXPECT_EQ(shownId, "1");
    EXPECT_EQ(shownDate, "14/12/2026 10:00");
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT dateheureop FROM echange_op WHERE idechange = 1", ""), "202603051430");
    EXPECT_EQ(GetCount("SELECT idproduit FROM echange_op WHERE idechange = 1"), 0);
    EXPECT_EQ(reste("echange", 1), 750);
    EXPECT_EQ(lastStatus(), "Opération ajoutée !");

    ui->dialogs.push_back([](QDialog& d) { static_cast<Saisie&>(d).Txt(2)->setText("99"); });  // closed without OK
    EXPECT_FALSE(AjouterOp("echange", 1));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_op"), 1);
}

// An operation added to an account another workstation deleted since its
// window read it: refused in an information box, no orphan operation written.
TEST_P(AccountLedgerTest, OperationOnAnAccountDeletedMeanwhileIsRefused) {
    for (const QString p : {"contrat", "echange", "boni"}) {
        SCOPED_TRACE(p.toStdString());
        ui->boxes.clear();
        KorvaneFunctions::Trap("FrmOp.BtnOK_Click", KorvaneFunctions::Report, {},
                               [&] { AjouterOperation(p, 77, "250", QDateTime(QDate(2026, 3, 5), QTime(14, 30))); });
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, "Ce compte vient d'être supprimé par un autre poste : l'opération n'a pas été enregistrée.");
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_EQ(GetCount(QString("SELECT COUNT(*) FROM %1_op WHERE id%1 = 77").arg(p)), 0);
    }
}

// Modifying the selected operation: the typed quantity read as a whole
// number (halves to even), the date changed, the account recomputed.
TEST_P(AccountLedgerTest, ModifierOp) {
    contrat(1, 5, 1000, 1000);
    insertRow("contrat_op", {{"idopcontrat", 3}, {"idcontrat", 1}, {"idproduit", 0}, {"quantiteop", 100}, {"dateheureop", "202601020304"}});
    QTreeWidget list;
    list.setColumnCount(5);
    ListerOp("contrat", 1, &list, 9);
    list.setCurrentItem(list.topLevelItem(0));
    QString shown;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        shown = s.Txt(1)->text() + "|" + s.Txt(2)->text() + "|" + s.Dtp(3)->dateTime().toString("dd/MM/yyyy HH:mm");
        // A fraction of a kilogram was dropped without a word: said, the dialog kept open.
        s.Txt(2)->setText("12,5");
        s.Dtp(3)->setDateTime(QDateTime(QDate(2026, 2, 1), QTime(7, 5)));
        s.findChild<QPushButton*>("BtnOK")->click();
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(s.Txt(2)->text(), "12,5");
        s.Txt(2)->setText("12");
        s.findChild<QPushButton*>("BtnOK")->click();
    });
    EXPECT_TRUE(ModifierOp("contrat", &list));
    EXPECT_EQ(shown, "3|100|02/01/2026 03:04");
    EXPECT_EQ(GetCount("SELECT quantiteop FROM contrat_op WHERE idopcontrat = 3"), 12);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT dateheureop FROM contrat_op WHERE idopcontrat = 3", ""), "202602010705");
    EXPECT_EQ(reste("contrat", 1), 988);
    EXPECT_EQ(lastStatus(), "Opération modifiée !");

    // The domain refuses what the dialog would: no number, nothing written.
    EXPECT_FALSE(ModifierOperation("contrat", 3, "douze", QDateTime::currentDateTime()));
    EXPECT_FALSE(ModifierOperation("contrat", 3, "", QDateTime::currentDateTime()));
    EXPECT_FALSE(ModifierOperation("contrat", 99, "5", QDateTime::currentDateTime()));
    EXPECT_EQ(GetCount("SELECT quantiteop FROM contrat_op WHERE idopcontrat = 3"), 12);

    QTreeWidget empty;
    EXPECT_FALSE(ModifierOp("contrat", &empty));
}

QV_DB_TEST_SUITE(AccountLedgerTest);

}  // namespace
