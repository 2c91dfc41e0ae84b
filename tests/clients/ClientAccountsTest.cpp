// The contract, bonus and grain exchange saves and loads, their checks, and
// the net weight of an exchange from its cereal's deduction grids.
#include "ClientsFixture.h"
#include "clients/ClientAccounts.h"
#include "base/ErrorHandler.h"

#include <QFile>

namespace {

using Clients::ErreurChamp;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class ClientAccountsTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Marc");
        client(10, "000010", "Ferme Leroy", 1);
        insertRow("formule", {{"idformule", 3}, {"nomformule", "VL 18"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 5}, {"nommp", "BLÉ"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 6}, {"nommp", "ORGE"}, {"afficher", "0"}});
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
        insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 5}, {"codearticle", "B1"}});
        // The worked grids: impurity 2 % and humidity 20 kg/t from 15 to 17 %,
        // PS 5 kg/t from 70, nothing from 75.
        insertRow("echange_impurete", {{"idechangemp", 1}, {"pourcentinf", 0}, {"pourcentsup", 14.99}, {"deductionpourcent", 0}});
        insertRow("echange_impurete", {{"idechangemp", 1}, {"pourcentinf", 15}, {"pourcentsup", 17}, {"deductionpourcent", 2}});
        insertRow("echange_impurete", {{"idechangemp", 1}, {"pourcentinf", 90}, {"pourcentsup", 100}, {"deductionpourcent", 10}});
        insertRow("echange_humidite", {{"idechangemp", 1}, {"pourcentinf", 0}, {"pourcentsup", 14.99}, {"deductionpoids", 0}});
        insertRow("echange_humidite", {{"idechangemp", 1}, {"pourcentinf", 15}, {"pourcentsup", 17}, {"deductionpoids", 20}});
        insertRow("echange_humidite", {{"idechangemp", 1}, {"pourcentinf", 17.01}, {"pourcentsup", 100}, {"deductionpoids", 50}});
        insertRow("echange_ps", {{"idechangemp", 1}, {"ps", 70}, {"deductionpoids", 5}});
        insertRow("echange_ps", {{"idechangemp", 1}, {"ps", 75}, {"deductionpoids", 0}});
    }
    static ErreurChamp invalide(const char* champ, const char* texte) { return {ErreurChamp::Invalide, champ, texte}; }
    static ErreurChamp perso(const char* champ, const char* texte) { return {ErreurChamp::Perso, champ, texte}; }
    Clients::PoidsNet net(const QString& brut, const QString& humidite, const QString& ps, const QString& mp = "BLÉ") {
        return Clients::CalculerPoidsNet(brut, mp, true, humidite, ps);
    }
    Clients::SaisieEchange echange() {
        Clients::SaisieEchange s;
        s.noclient = "000010";
        s.mp = "BLÉ";
        s.mpDansListe = true;
        s.prix = "180,5";
        s.poidsbrut = "20000";
        s.humidite = "16";
        s.impurete = "2";
        s.ps = "72";
        s.quantite = "19100";
        s.date = QDateTime(QDate(2024, 9, 2), QTime(0, 0));
        return s;
    }
    // One save as the window's OK runs it: its boxes, and what was stored.
    void saveExchangeAsTheWindowDoes(Clients::SaisieEchange s) {
        ui->boxes.clear();
        KorvaneFunctions::Trap("FrmEchange.BtnOK_Click", KorvaneFunctions::Report, {}, [&] { Clients::EnregistrerEchange(s); });
    }
    void expectOneInformation(const QString& said, const std::string& where) {
        ASSERT_EQ(ui->boxes.size(), 1) << where;
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information) << where;
        EXPECT_TRUE(ui->boxes[0].text.contains(said)) << where << ": " << ui->boxes[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(KorvaneFunctions::AppLogPath())) << where;
        EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.isEmpty()) << where;
    }
    Clients::SaisieContrat contrat() {
        Clients::SaisieContrat s;
        s.noclient = "000010";
        s.nocontrat = "C-24";
        s.formule = "vl 18";
        s.quantite = "10000";
        s.prix = "215.5";
        s.date = s.debut = QDateTime(QDate(2024, 3, 1), QTime(9, 30));
        s.fin = QDateTime(QDate(2024, 8, 31), QTime(9, 30));
        s.commentaire = "Livraison l'été";
        return s;
    }
};

// Gross 20000, humidity 16, PS 72: 20000 × 0.98 − 20 × 20 − 5 × 20.
TEST_P(ClientAccountsTest, WorkedNetWeight) {
    const auto r = net("20000", "16", "72");
    EXPECT_FALSE(r.erreur);
    EXPECT_EQ(r.net, 19100);
    EXPECT_EQ(r.impurete, 2.0);
    const auto brut = net("20000", "", "");
    EXPECT_EQ(brut.net, 20000);
    EXPECT_FALSE(brut.impurete);
}

// Boundaries of the humidity and PS lookups, and the messages of each step.
TEST_P(ClientAccountsTest, NetWeightBoundariesAndMessages) {
    const struct {
        const char* brut;
        const char* humidite;
        const char* ps;
        std::optional<ErreurChamp> erreur;
        qint32 net;
    } cases[] = {
        {"1000", "0", "", std::nullopt, 1000},
        {"1000", "100", "", std::nullopt, 850},
        {"1000", "-0,5", "", invalide("TxtHumidite", "Le taux d'humidité"), 0},
        {"1000", "100,5", "", invalide("TxtHumidite", "Le taux d'humidité"), 0},
        {"1000", "abc", "", invalide("TxtHumidite", "Le taux d'humidité"), 0},
        {"1000", "50", "", perso("TxtHumidite", "Impossible de trouver le taux d'impureté pour cette MP/humidité"), 0},
        {"1000", "", "75", std::nullopt, 1000},
        {"1000", "", "72.5", std::nullopt, 995},
        {"1000", "", "70,0", std::nullopt, 995},
        {"1000", "", "69", perso("TxtPS", "Impossible de trouver la déduction pour ce PS"), 0},
        {"1000", "", "0", invalide("TxtPS", "Le PS"), 0},
        {"1000", "", "x", invalide("TxtPS", "Le PS"), 0},
        {"mille", "", "", invalide("TxtPoidsBrut", "Le poids brut"), 0},
    };
    for (const auto& c : cases) {
        const auto r = net(c.brut, c.humidite, c.ps);
        EXPECT_EQ(r.erreur, c.erreur) << c.humidite << " / " << c.ps;
        if (!c.erreur) {
            EXPECT_EQ(r.net, c.net) << c.humidite << " / " << c.ps;
        }
    }
}

// Halves go to the even whole number: 844.5 → 844, 845.5 → 846.
TEST_P(ClientAccountsTest, NetWeightHalvesToEven) {
    insertRow("echange_ps", {{"idechangemp", 1}, {"ps", 80}, {"deductionpoids", 155.5}});
    insertRow("echange_ps", {{"idechangemp", 1}, {"ps", 85}, {"deductionpoids", 154.5}});
    EXPECT_EQ(net("1000", "", "80").net, 844);
    EXPECT_EQ(net("1000", "", "85").net, 846);
}

// A raw material the list offers but no cereal holds any more, or one not in
// the list, is a field error, not a failure.
TEST_P(ClientAccountsTest, RawMaterialWithoutCereal) {
    KorvaneData::Execute("DELETE FROM echange_compo");
    const auto r = net("1000", "16", "");
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(r.erreur->champ, "CmbMP");
    EXPECT_EQ(Clients::CalculerPoidsNet("1000", "BLÉ", false, "", "").erreur,
              invalide("CmbMP", "Le nom de la matière première"));
}

// A new exchange: quantity and remaining equal, 8-character date, the flags;
// saved again after loading: a 12-character date and the remaining quantity
// less the operations; the measures set right before they are written (an
// empty one as 0).
TEST_P(ClientAccountsTest, ExchangeSaveAndReload) {
    Clients::SaisieEchange s;
    s.noclient = "000010";
    s.mp = "BLÉ";
    s.mpDansListe = true;
    s.prix = "180,5";
    s.poidsbrut = "";
    s.humidite = "16.5";
    s.impurete = "";
    s.ps = "72";
    s.quantite = "19100";
    s.decouvert = true;
    s.date = QDateTime(QDate(2024, 9, 2), QTime(0, 0));
    ASSERT_FALSE(Clients::EnregistrerEchange(s));
    EXPECT_EQ(s.poidsbrut, "0");
    EXPECT_EQ(s.humidite, "16,5");
    EXPECT_EQ(s.impurete, "0");
    const int id = GetCount("SELECT MAX(idechange) FROM echange_client");
    EXPECT_EQ(GetStringValue("SELECT dateechange FROM echange_client WHERE idechange = ?", "", {id}), "20240902");
    EXPECT_EQ(GetStringValue("SELECT decouvert FROM echange_client WHERE idechange = ?", "", {id}), "1");
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM echange_client WHERE idechange = ?", {id}), 19100);

    insertRow("echange_op", {{"idechange", id}, {"idproduit", 0}, {"quantiteop", 600}, {"dateheureop", "202409031200"}});
    const auto e = Clients::LireEchange(id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->noclient, "000010");
    EXPECT_EQ(e->humidite, "16,5");
    EXPECT_EQ(e->prixechange, "180,50");
    EXPECT_TRUE(e->decouvert);
    s.idechange = id;
    s.quantite = "20000";
    ASSERT_FALSE(Clients::EnregistrerEchange(s));
    EXPECT_EQ(GetStringValue("SELECT dateechange FROM echange_client WHERE idechange = ?", "", {id}), "202409020000");
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM echange_client WHERE idechange = ?", {id}), 19400);
    EXPECT_EQ(Clients::LireEchange(id)->date.date(), QDate(2024, 9, 2));
    EXPECT_FALSE(Clients::LireEchange(id + 1));
}

// What the exchange window stored as 0 ("abc", "1e309", "31/02", "12漢" in a
// measure) or showed as a program fault ("Erreur n°6" for 300 figures or a
// gross weight beyond the column): each is one information box naming the
// field, nothing written, nothing logged as an error.
TEST_P(ClientAccountsTest, ExchangeValuesOutOfTheirDomainsAreRefusedAsInformation) {
    const QString trois_cents_chiffres(300, QLatin1Char('9'));
    const struct {
        QString Clients::SaisieEchange::*field;
        QString typed;
        const char* said;
    } cases[] = {
        {&Clients::SaisieEchange::poidsbrut, "abc", "« Poids brut » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {&Clients::SaisieEchange::poidsbrut, "1e309", "« Poids brut » accepte"},
        {&Clients::SaisieEchange::poidsbrut, "31/02", "« Poids brut » accepte"},
        {&Clients::SaisieEchange::poidsbrut, "12漢", "« Poids brut » accepte"},
        {&Clients::SaisieEchange::poidsbrut, trois_cents_chiffres, "« Poids brut » accepte"},
        {&Clients::SaisieEchange::poidsbrut, "3000000000", "« Poids brut » accepte"},
        {&Clients::SaisieEchange::poidsbrut, "-1", "« Poids brut » accepte"},
        {&Clients::SaisieEchange::ps, "abc", "« PS » accepte un nombre de 0 à 99,99."},
        {&Clients::SaisieEchange::ps, "1e309", "« PS » accepte"},
        {&Clients::SaisieEchange::ps, "31/02", "« PS » accepte"},
        {&Clients::SaisieEchange::ps, "12漢", "« PS » accepte"},
        {&Clients::SaisieEchange::ps, "100", "« PS » accepte"},
        {&Clients::SaisieEchange::humidite, "abc", "« Humidité » accepte un nombre de 0 à 100."},
        {&Clients::SaisieEchange::humidite, "1e309", "« Humidité » accepte"},
        {&Clients::SaisieEchange::humidite, "31/02", "« Humidité » accepte"},
        {&Clients::SaisieEchange::humidite, "12漢", "« Humidité » accepte"},
        {&Clients::SaisieEchange::humidite, "100,5", "« Humidité » accepte"},
        {&Clients::SaisieEchange::impurete, "abc", "« Impureté » accepte un nombre de 0 à 100."},
        {&Clients::SaisieEchange::impurete, "1e309", "« Impureté » accepte"},
        {&Clients::SaisieEchange::impurete, "31/02", "« Impureté » accepte"},
        {&Clients::SaisieEchange::impurete, "12漢", "« Impureté » accepte"},
        {&Clients::SaisieEchange::impurete, "-1", "« Impureté » accepte"},
        {&Clients::SaisieEchange::quantite, trois_cents_chiffres, "« Poids net » accepte"},
        {&Clients::SaisieEchange::quantite, "99999999999", "« Poids net » accepte"},
        {&Clients::SaisieEchange::quantite, "-1", "« Poids net » accepte un nombre entier de 0 à"},
        {&Clients::SaisieEchange::prix, "abc", "« Prix de l'échange » accepte un nombre de 0 à 99\u00A0999,99, ou rien."},
    };
    for (const auto& c : cases) {
        Clients::SaisieEchange s = echange();
        s.*c.field = c.typed;
        saveExchangeAsTheWindowDoes(s);
        expectOneInformation(QString::fromUtf8(c.said), c.typed.left(20).toStdString());
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_client"), 0) << c.typed.left(20).toStdString();
    }
    // The same exchange within its domains, its empty measures as 0, is stored.
    Clients::SaisieEchange s = echange();
    s.poidsbrut = s.impurete = " ";
    ASSERT_FALSE(Clients::EnregistrerEchange(s));
    EXPECT_EQ(s.poidsbrut, "0");
    EXPECT_EQ(s.impurete, "0");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_client WHERE poidsbrut = 0 AND impurete = 0 AND quantiteechange = 19100"), 1);

    // The net weight's computation reads the gross weight the same way.
    ui->boxes.clear();
    KorvaneFunctions::Trap("FrmEchange.BtnCalcPoidsNet_Click", KorvaneFunctions::Report, {},
                           [&] { net(trois_cents_chiffres, "16", "72"); });
    expectOneInformation(QStringLiteral("« Poids brut » accepte"), "net weight");
}

// An exchange the balances import wrote overdrawn (a quantity below zero)
// saved again as it was loaded keeps its quantity; a negative net weight
// typed over it, or for a new exchange, is refused.
TEST_P(ClientAccountsTest, OverdrawnImportedExchangeSavedAgainKeepsItsQuantity) {
    insertRow("echange_client", {{"idechange", 7}, {"idclient", 10}, {"idmp", 5}, {"prixechange", "0"}, {"quantiteechange", -500},
                                 {"quantiterestante", -500}, {"dateechange", "20240701"}, {"decouvert", "1"}});
    const auto e = Clients::LireEchange(7);
    ASSERT_TRUE(e);
    Clients::SaisieEchange s = echange();
    s.idechange = 7;
    s.poidsbrut = s.humidite = s.impurete = s.ps = "";
    s.quantite = QString::number(e->quantiteechange);
    s.prix = "190";
    ASSERT_FALSE(Clients::EnregistrerEchange(s));
    EXPECT_EQ(GetStringValue("SELECT prixechange FROM echange_client WHERE idechange = 7", ""), "190");
    EXPECT_EQ(GetCount("SELECT quantiteechange FROM echange_client WHERE idechange = 7"), -500);

    s.quantite = "-400";
    s.prix = "200";
    saveExchangeAsTheWindowDoes(s);
    expectOneInformation(QStringLiteral("« Poids net » accepte un nombre entier de 0 à"), "-400 over -500");
    EXPECT_EQ(GetStringValue("SELECT prixechange FROM echange_client WHERE idechange = 7", ""), "190");
    EXPECT_EQ(GetCount("SELECT quantiteechange FROM echange_client WHERE idechange = 7"), -500);
}

// The checks of a contract save, in their order, each writing nothing.
TEST_P(ClientAccountsTest, ContractChecks) {
    const struct {
        void (*change)(Clients::SaisieContrat&);
        ErreurChamp erreur;
    } cases[] = {
        {[](auto& s) { s.noclient = "00010"; }, invalide("TxtNoClient", "Le numéro de client")},
        {[](auto& s) { s.noclient = "000099"; }, invalide("TxtNoClient", "Le numéro de client")},
        {[](auto& s) { s.formule = "VL"; }, invalide("CmbFormule", "Le nom de la formule")},
        {[](auto& s) { s.quantite = "dix"; }, invalide("TxtQuantite", "La quantité")},
        {[](auto& s) { s.prix = ""; }, invalide("TxtPrix", "Le prix")},
    };
    for (const auto& c : cases) {
        Clients::SaisieContrat s = contrat();
        c.change(s);
        EXPECT_EQ(Clients::EnregistrerContrat(s), c.erreur) << c.erreur.texte.toStdString();
    }
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_client"), 0);
}

// Whole quantities as typed (a fraction is refused, never rounded), the price
// kept in one form with the workstation's separator, an empty delivery
// quantity as 0; an update counts the operations and may go below zero.
TEST_P(ClientAccountsTest, ContractSaveAndUpdate) {
    for (const char* fraction : {"12,5", "13,5"}) {
        Clients::SaisieContrat s = contrat();
        s.quantite = QString::fromLatin1(fraction);
        ui->boxes.clear();
        EXPECT_THROW(Clients::EnregistrerContrat(s), KorvaneFunctions::KvError) << fraction;
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.contains("« Quantité du contrat »")) << ui->boxes[0].text.toStdString();
    }
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_client"), 0);
    for (const auto& [typed, stored] : QList<std::pair<QString, int>>{{"12", 12}, {" 14 ", 14}}) {
        Clients::SaisieContrat s = contrat();
        s.quantite = typed;
        ASSERT_FALSE(Clients::EnregistrerContrat(s));
        const int id = GetCount("SELECT MAX(idcontrat) FROM contrat_client");
        EXPECT_EQ(GetCount("SELECT quantitecontrat FROM contrat_client WHERE idcontrat = ?", {id}), stored);
        EXPECT_EQ(GetCount("SELECT quantiterestante FROM contrat_client WHERE idcontrat = ?", {id}), stored);
    }
    const int id = GetCount("SELECT MAX(idcontrat) FROM contrat_client");
    EXPECT_EQ(GetStringValue("SELECT prixcontrat FROM contrat_client WHERE idcontrat = ?", "", {id}), "215,50");
    EXPECT_EQ(GetCount("SELECT tonnage FROM contrat_client WHERE idcontrat = ?", {id}), 0);
    EXPECT_EQ(GetStringValue("SELECT datefin FROM contrat_client WHERE idcontrat = ?", "", {id}), "20240831");

    insertRow("contrat_op", {{"idcontrat", id}, {"idproduit", 0}, {"quantiteop", 30}, {"dateheureop", "202404011200"}});
    Clients::SaisieContrat s = contrat();
    s.idcontrat = id;
    s.quantite = "20";
    s.tonnage = "5000";
    ASSERT_FALSE(Clients::EnregistrerContrat(s));
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM contrat_client WHERE idcontrat = ?", {id}), -10);
    const auto c = Clients::LireContrat(id);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nomformule, "VL 18");
    EXPECT_EQ(c->tonnage, 5000);
    EXPECT_EQ(c->commentaire, "Livraison l'été");
    EXPECT_EQ(c->fin.date(), QDate(2024, 8, 31));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_client"), 2);
}

// What the contract window stored ("Contrat enregistré !") or showed as a
// program fault ("Erreur n°6" for a quantity beyond the column, a tonnage of
// 1e309 saved as 0): each is one information box naming the field, nothing
// written, nothing logged as an error.
TEST_P(ClientAccountsTest, ContractValuesOutOfTheirDomainsAreRefusedAsInformation) {
    const struct {
        void (*change)(Clients::SaisieContrat&);
        const char* said;
    } cases[] = {
        {[](auto& s) { s.quantite = "-1"; }, "« Quantité du contrat » accepte un nombre entier de 0 à"},
        {[](auto& s) { s.quantite = "99999999999"; }, "« Quantité du contrat » accepte un nombre entier de 0 à"},
        {[](auto& s) { s.prix = "-1"; }, "« Prix du contrat » accepte un nombre de 0 à 99\u00A0999,99, ou rien."},
        {[](auto& s) { s.prix = "99999999999999"; }, "« Prix du contrat » accepte un nombre de 0 à 99\u00A0999,99, ou rien."},
        {[](auto& s) { s.tonnage = "-5"; }, "« Tonnage » accepte un nombre entier de 0 à"},
        {[](auto& s) { s.tonnage = "1e309"; }, "La valeur « 1e309 » est refusée : « Tonnage » accepte un nombre entier de 0 à"},
        {[](auto& s) { s.fin = QDateTime(QDate(2024, 2, 29), QTime(9, 30)); },
         "La valeur « 29/02/2024 » est refusée : « Date de fin » accepte une date qui n'est pas avant « Date de début »."},
        {[](auto& s) { s.debut = QDateTime(QDate(1, 3, 1), QTime(9, 30)); },
         "« Date de début » accepte une date qui existe, du 01/01/1900 au 31/12/2999, ou rien."},
    };
    for (const auto& c : cases) {
        ui->boxes.clear();
        Clients::SaisieContrat s = contrat();
        c.change(s);
        KorvaneFunctions::Trap("FrmContrat.BtnOK_Click", KorvaneFunctions::Report, {}, [&] { Clients::EnregistrerContrat(s); });
        ASSERT_EQ(ui->boxes.size(), 1) << c.said;
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information) << c.said;
        EXPECT_TRUE(ui->boxes[0].text.contains(QString::fromUtf8(c.said))) << ui->boxes[0].text.toStdString();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_client"), 0) << c.said;
        EXPECT_FALSE(QFile::exists(KorvaneFunctions::AppLogPath())) << c.said;
        EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.isEmpty()) << c.said;
    }
    // The same contract within its domains is stored.
    ASSERT_FALSE(Clients::EnregistrerContrat(contrat()));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_client"), 1);
}

// A contract deleted by another workstation while its window was open: the
// save updated nothing and was told done. Now it is refused, saying why.
TEST_P(ClientAccountsTest, ContractDeletedMeanwhileIsRefused) {
    ASSERT_FALSE(Clients::EnregistrerContrat(contrat()));
    Clients::SaisieContrat s = contrat();
    s.idcontrat = GetCount("SELECT MAX(idcontrat) FROM contrat_client");
    KorvaneData::Execute("DELETE FROM contrat_client WHERE idcontrat = ?", {s.idcontrat});
    KorvaneFunctions::Trap("FrmContrat.BtnOK_Click", KorvaneFunctions::Report, {}, [&] { Clients::EnregistrerContrat(s); });
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, Clients::MessageCompteSupprime());
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_client"), 0);
}

// A bonus: letters in the quantity are refused saying what it takes (they
// were "not filled in"); an inactive raw
// material typed is accepted; the date is 8 characters on insert, 12 on
// update, both read back as the same day; a bonus whose raw material is gone
// does not load.
TEST_P(ClientAccountsTest, BonusDatesAndChecks) {
    Clients::SaisieBoni s;
    s.noclient = "000010";
    s.mp = "orge";
    s.quantite = "beaucoup";
    s.date = QDateTime(QDate(2024, 5, 6), QTime(14, 25));
    ui->boxes.clear();
    EXPECT_THROW(Clients::EnregistrerBoni(s), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("La valeur « beaucoup » est refusée : « Quantité du boni »")) << ui->boxes[0].text.toStdString();
    s.quantite = " ";
    EXPECT_EQ(Clients::EnregistrerBoni(s), (ErreurChamp{ErreurChamp::Vide, "TxtQuantite", "Quantité"}));
    s.mp = "SEIGLE";
    s.quantite = "500";
    EXPECT_EQ(Clients::EnregistrerBoni(s), invalide("CmbMP", "Le nom de la matière première"));
    s.mp = "orge";
    ASSERT_FALSE(Clients::EnregistrerBoni(s));
    const int id = GetCount("SELECT MAX(idboni) FROM boni_client");
    EXPECT_EQ(GetStringValue("SELECT dateboni FROM boni_client WHERE idboni = ?", "", {id}), "20240506");
    const QDate inserted = Clients::LireBoni(id)->date.date();
    s.idboni = id;
    ASSERT_FALSE(Clients::EnregistrerBoni(s));
    EXPECT_EQ(GetStringValue("SELECT dateboni FROM boni_client WHERE idboni = ?", "", {id}), "202405061425");
    EXPECT_EQ(Clients::LireBoni(id)->date.date(), inserted);
    KorvaneData::Execute("DELETE FROM mp WHERE idmp = 6");
    EXPECT_FALSE(Clients::LireBoni(id));
}

QV_DB_TEST_SUITE(ClientAccountsTest);

}  // namespace
