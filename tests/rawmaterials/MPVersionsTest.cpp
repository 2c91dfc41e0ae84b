// A raw material's composition and values, their dated versions and the
// application of those versions at a receipt, on every engine.
#include "MPVersionsFixture.h"
#include "ScopedState.h"
#include "data/Domains.h"
#include "data/SqlRunner.h"
#include "rawmaterials/MPVersions.h"
#include "stock/MPEntree.h"
#include "data/Transaction.h"
#include "base/AppState.h"

#include <gtest/gtest.h>

using namespace RawMaterials;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;
using qvtest::MPVersionsTest;

namespace {

// The lines of a composition as "idcompo:percent:flag", in stored order of idcompo.
QStringList stored(const QString& table, int idmp, const QString& date = QString()) {
    const QString where = date.isEmpty() ? QStringLiteral("idmp = ?") : QStringLiteral("idmp = ? AND dateapplication = ?");
    QVariantList params{idmp};
    if (!date.isEmpty()) params << date;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        QStringLiteral("SELECT idcompo, pourcentcompo, afficherpourcent FROM %1 WHERE %2 ORDER BY idcompo").arg(table, where),
        params);
    QStringList out;
    for (; !rs.Eof(); rs.MoveNext())
        out << QStringLiteral("%1:%2:%3")
                   .arg(rs.Field(0).toInt())
                   .arg(rs.Field(1).toDouble())
                   .arg(rs.Field(2).toString());
    KorvaneData::CloseRs(rs);
    return out;
}

QStringList storedValues(const QString& table, int idmp, const QString& date = QString()) {
    const QString where = date.isEmpty() ? QStringLiteral("idmp = ?") : QStringLiteral("idmp = ? AND dateapplication = ?");
    QVariantList params{idmp};
    if (!date.isEmpty()) params << date;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        QStringLiteral("SELECT idval, quantiteval FROM %1 WHERE %2 ORDER BY idval").arg(table, where), params);
    QStringList out;
    for (; !rs.Eof(); rs.MoveNext()) out << rs.Field(0).toString() + "=" + rs.Field(1).toString();
    KorvaneData::CloseRs(rs);
    return out;
}

}  // namespace

// The total is summed in single precision and rounded to 2 decimals: three
// thirds that make 100 read "100 %" and only that text counts as complete.
TEST(MPCompoTotal, RoundedSinglePrecisionTotal) {
    const struct {
        QList<double> pourcents;
        const char* texte;
        bool complet;
    } cases[] = {
        {{33.333, 33.333, 33.334}, "100 %", true},
        {{99.5}, "99,5 %", false},
        {{}, "0 %", false},
        {{50, 50.004}, "100 %", true},
        {{50, 50.006}, "100,01 %", false},
        {{60, 30, 9.99}, "99,99 %", false},
        {{0.1, 0.2}, "0,3 %", false},
    };
    for (const auto& c : cases) {
        QList<LigneCompo> lignes;
        for (double p : c.pourcents) lignes.append(LigneCompo{1, "x", p, false});
        const QString texte = TexteTotal(TotalCompo(lignes));
        EXPECT_EQ(texte, QString::fromUtf8(c.texte)) << c.pourcents.size();
        EXPECT_EQ(TotalComplet(texte), c.complet) << c.texte;
    }
}

// Lines come by decreasing percentage; a line whose component was deleted is
// neither listed nor counted; a version lists its own lines only.
TEST_P(MPVersionsTest, LinesByDecreasingPercentageWithoutDeletedComponents) {
    addMP(2, "BLÉ");
    addTroisTiers();
    addLigne(2, 99, 12.5);  // component 99 no longer exists
    addLigneVersion(2, "20241015", 1, 40, "1");
    addLigneVersion(2, "20241015", 99, 60);

    const QList<LigneCompo> lignes = LignesCompo(2, QString());
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(lignes[0].nomcompo, "Cellulose");
    EXPECT_DOUBLE_EQ(lignes[0].pourcentcompo, 33.334);
    EXPECT_EQ(QStringList({lignes[1].nomcompo, lignes[2].nomcompo}), QStringList({"Amidon", "Protéines"}));
    EXPECT_EQ(TextePourcent(lignes[0].pourcentcompo), "33,334");
    EXPECT_EQ(TexteTotal(TotalCompo(lignes)), "100 %");

    const QList<LigneCompo> version = LignesCompo(2, "20241015");
    ASSERT_EQ(version.size(), 1);
    EXPECT_EQ(version[0].idcompo, 1);
    EXPECT_TRUE(version[0].afficherPourcent);
    EXPECT_EQ(TexteTotal(TotalCompo(version)), "40 %");
    EXPECT_TRUE(LignesCompo(3, QString()).isEmpty());
}

// Adding a line: the percentage typed with either mark, rounded to 6
// decimals and kept within 0..100; an unknown name or a component already in
// that composition adds nothing. A version gets the line, the lines in force don't.
TEST_P(MPVersionsTest, AddingLines) {
    addMP(2, "BLÉ");
    addCompo(1, "Protéines");
    addCompo(2, "Cellulose");
    addCompo(3, "Amidon");
    addCompo(4, "Sucres");
    addCompo(5, "Cendres");
    const struct {
        const char* nom;
        const char* pourcent;
        bool ajoute;
    } cases[] = {
        {"Protéines", "0", true},
        {"Cellulose", "99.9999996", true},
        {"Inconnu", "10", false},
        {"Protéines", "12", false},  // already there
        {"cendres", "12,5", true},   // names compare as the site database does
    };
    for (const auto& c : cases)
        EXPECT_EQ(AjouterLigneCompo(2, QString(), QString::fromUtf8(c.nom), c.pourcent), c.ajoute) << c.nom << " " << c.pourcent;
    // What is no percentage was refused without a word: now with the field's label.
    for (const char* pourcent : {"100,000001", "-1", "abc", "12kg", "NaN", ","}) {
        ui->boxes.clear();
        EXPECT_THROW(AjouterLigneCompo(2, QString(), "Amidon", pourcent), KorvaneFunctions::KvError) << pourcent;
        ASSERT_EQ(ui->boxes.size(), 1) << pourcent;
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.contains("Pourcentage")) << ui->boxes[0].text.toStdString();
    }
    EXPECT_EQ(stored("mp_compo", 2), QStringList({"1:0:0", "2:100:0", "5:12.5:0"}));

    EXPECT_TRUE(AjouterLigneCompo(2, "20241015", "Sucres", "7,25"));
    EXPECT_FALSE(AjouterLigneCompo(2, "20241015", "Sucres", "8"));
    EXPECT_EQ(stored("mp_compo_version", 2, "20241015"), QStringList({"4:7.25:0"}));
    EXPECT_EQ(stored("mp_compo", 2).size(), 3);
    EXPECT_GE(ProchainIdLigneCompo(QString()), 4);
    EXPECT_EQ(NomsComposants(), QStringList({"Amidon", "Cellulose", "Cendres", "Protéines", "Sucres"}));
}

// Changing a percentage: anything but a positive number changes nothing (no
// upper bound); deleting and flagging act on the shown composition only.
TEST_P(MPVersionsTest, ChangingAndDeletingLines) {
    addMP(2, "BLÉ");
    addMP(3, "ORGE");
    addCompo(1, "Protéines");
    addCompo(2, "Cellulose");
    addLigne(2, 1, 10);
    addLigne(2, 2, 20);
    addLigne(3, 1, 30);
    addLigneVersion(2, "20241015", 1, 11);

    const struct {
        const char* reponse;
        bool change;
    } cases[] = {{"150", true}, {"0", false}, {"", false}, {"12.5", true}};
    for (const auto& c : cases) EXPECT_EQ(ChangerPourcentCompo(2, QString(), 1, c.reponse), c.change) << c.reponse;
    for (const char* refused : {"-5", "douze", "+5kg", "NaN"}) {
        ui->boxes.clear();
        EXPECT_THROW(ChangerPourcentCompo(2, QString(), 1, refused), KorvaneFunctions::KvError) << refused;
        ASSERT_EQ(ui->boxes.size(), 1) << refused;
        EXPECT_TRUE(ui->boxes[0].text.contains("« Pourcentage du composant »")) << ui->boxes[0].text.toStdString();
    }
    EXPECT_EQ(stored("mp_compo", 2), QStringList({"1:12.5:0", "2:20:0"}));
    EXPECT_EQ(stored("mp_compo", 3), QStringList({"1:30:0"}));

    EXPECT_TRUE(ChangerPourcentCompo(2, "20241015", 1, "14,5"));
    EXPECT_EQ(stored("mp_compo_version", 2, "20241015"), QStringList({"1:14.5:0"}));
    EXPECT_TRUE(BasculerAfficherPourcent(2, "20241015", 1));
    EXPECT_EQ(stored("mp_compo_version", 2, "20241015"), QStringList({"1:14.5:1"}));
    EXPECT_FALSE(BasculerAfficherPourcent(2, "20241015", 1));
    EXPECT_TRUE(BasculerAfficherPourcent(2, QString(), 2));
    EXPECT_EQ(stored("mp_compo", 2), QStringList({"1:12.5:0", "2:20:1"}));
    // A window that showed line 2 without its percentage, before the flag above: it was turned off again.
    ui->boxes.clear();
    EXPECT_THROW(BasculerAfficherPourcent(2, QString(), 2, false), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, MessageAffichageChange());
    EXPECT_EQ(stored("mp_compo", 2), QStringList({"1:12.5:0", "2:20:1"}));
    EXPECT_THROW(BasculerAfficherPourcent(2, QString(), 9, false), KorvaneFunctions::KvError);  // no such line
    EXPECT_TRUE(BasculerAfficherPourcent(2, QString(), 1, false));
    EXPECT_FALSE(BasculerAfficherPourcent(2, QString(), 1, true));
    EXPECT_EQ(stored("mp_compo", 2), QStringList({"1:12.5:0", "2:20:1"}));

    SupprimerLigneCompo(2, "20241015", 1);
    EXPECT_TRUE(stored("mp_compo_version", 2, "20241015").isEmpty());
    EXPECT_EQ(stored("mp_compo", 2).size(), 2);
    SupprimerLigneCompo(2, QString(), 1);
    EXPECT_EQ(stored("mp_compo", 2), QStringList({"2:20:1"}));
    EXPECT_EQ(stored("mp_compo", 3), QStringList({"1:30:0"}));
}

// A version is a copy of the lines in force, whatever else is pending; a date
// already used or a raw material without lines writes nothing. Deleting a
// version removes that raw material's version of that date only: another raw
// material's version of the same date and the value versions stay.
TEST_P(MPVersionsTest, VersionsCreatedAndDeletedPerRawMaterial) {
    addMP(2, "BLÉ");
    addMP(3, "ORGE");
    addMP(4, "MAÏS");
    addCompo(1, "Protéines");
    addCompo(2, "Cellulose");
    addLigne(2, 1, 10, "1");
    addLigne(2, 2, 90);
    addLigneVersion(2, "20241015", 1, 50);
    addLigneVersion(3, "20241015", 2, 70);
    addVal(1, "MAT", "2");
    addValeur(2, 1, "12,5");
    addValeurVersion(2, "20241015", 1, "13");

    EXPECT_TRUE(CreerVersion(Sorte::Compo, 2, "20240901"));
    EXPECT_EQ(stored("mp_compo_version", 2, "20240901"), QStringList({"1:10:1", "2:90:0"}));
    EXPECT_EQ(Versions(Sorte::Compo, 2), QStringList({"20240901", "20241015"}));

    EXPECT_FALSE(CreerVersion(Sorte::Compo, 2, "20241015"));  // that date exists
    EXPECT_EQ(stored("mp_compo_version", 2, "20241015"), QStringList({"1:50:0"}));
    EXPECT_FALSE(CreerVersion(Sorte::Compo, 4, "20241101"));  // no line in force
    EXPECT_TRUE(Versions(Sorte::Compo, 4).isEmpty());

    EXPECT_TRUE(CreerVersion(Sorte::Val, 2, "20241101"));
    EXPECT_EQ(storedValues("mp_val_version", 2, "20241101"), QStringList({"1=12,5"}));
    EXPECT_EQ(Versions(Sorte::Val, 2), QStringList({"20241015", "20241101"}));

    EXPECT_EQ(SupprimerVersion(Sorte::Compo, 2, "20241015"), 1);
    EXPECT_EQ(Versions(Sorte::Compo, 2), QStringList({"20240901"}));
    EXPECT_EQ(Versions(Sorte::Compo, 3), QStringList({"20241015"}));
    EXPECT_EQ(Versions(Sorte::Val, 2), QStringList({"20241015", "20241101"}));

    EXPECT_EQ(SupprimerVersion(Sorte::Val, 2, "20241015"), 1);
    EXPECT_EQ(Versions(Sorte::Val, 2), QStringList({"20241101"}));
    EXPECT_EQ(stored("mp_compo", 2), QStringList({"1:10:1", "2:90:0"}));

    // A deleted raw material leaves no version for the next one of its number.
    EXPECT_EQ(SupprimerVersionsMP(2), 3);
    EXPECT_TRUE(Versions(Sorte::Compo, 2).isEmpty());
    EXPECT_TRUE(Versions(Sorte::Val, 2).isEmpty());
    EXPECT_EQ(Versions(Sorte::Compo, 3), QStringList({"20241015"}));
}

// Value groups follow catval as text ("0", "10", "2"), each under its header;
// within a group the lines follow diminutifval. A value whose line was deleted
// is left out; hiding empty values keeps every header.
TEST_P(MPVersionsTest, ValuesGroupedByCategoryText) {
    addMP(2, "BLÉ");
    addQuatreVal();
    addVal(5, "Extra", "99");
    addValeur(2, 1, "12.5");
    addValeur(2, 4, "7");
    addValeur(2, 42, "1");  // line 42 no longer exists
    addValeurVersion(2, "20241015", 3, "2,5");

    auto texts = [](const QList<LigneVal>& lignes) {
        QStringList t;
        for (const LigneVal& l : lignes) t << (l.entete ? "[" + l.texte + "]" : l.texte + "=" + l.valeur);
        return t;
    };
    const QList<LigneVal> lignes = ListeValeurs(2, QString());
    EXPECT_EQ(texts(lignes), QStringList({"[Ne pas afficher]", "  Code=7", "[Mode d'emploi]", "  Usage=",
                                          "[Constituants analytiques]", "  Cendres=", "  MAT=12,5", "[99]", "  Extra="}));
    EXPECT_EQ(texts(SansValeursVides(lignes)), QStringList({"[Ne pas afficher]", "  Code=7", "[Mode d'emploi]",
                                                            "[Constituants analytiques]", "  MAT=12,5", "[99]"}));
    EXPECT_EQ(texts(SansValeursVides(ListeValeurs(2, "20241015"))),
              QStringList({"[Ne pas afficher]", "[Mode d'emploi]", "  Usage=2,5", "[Constituants analytiques]", "[99]"}));
    EXPECT_EQ(FillValCategories().size(), 14);
}

// Changing a value: "0" removes it (nothing for a line without value), any
// other number is stored with the workstation's decimal mark, text is refused;
// in a version only the version changes.
TEST_P(MPVersionsTest, ChangingValues) {
    addMP(2, "BLÉ");
    addMP(3, "ORGE");
    addVal(1, "MAT", "2");
    addVal(2, "MG", "2");
    addValeur(3, 1, "9");
    const struct {
        int idval;
        const char* reponse;
        ChangementVal effet;
        const char* affichee;
        QStringList apres;
    } cases[] = {
        {1, "0", ChangementVal::Aucun, "", {}},
        {1, "12.5", ChangementVal::Ajoutee, "12,5", {"1=12,5"}},
        {1, "abc", ChangementVal::Aucun, "", {"1=12,5"}},
        {1, "", ChangementVal::Aucun, "", {"1=12,5"}},
        {2, "0.0", ChangementVal::Ajoutee, "0,0", {"1=12,5", "2=0,0"}},
        {1, "13", ChangementVal::Modifiee, "13", {"1=13", "2=0,0"}},
        {2, "0", ChangementVal::Supprimee, "", {"1=13"}},
    };
    for (const auto& c : cases) {
        QString affichee = "?";
        EXPECT_EQ(ChangerValeur(2, QString(), c.idval, c.reponse, &affichee), c.effet) << c.reponse;
        if (c.effet != ChangementVal::Aucun) {
            EXPECT_EQ(affichee, QString::fromUtf8(c.affichee)) << c.reponse;
        }
        EXPECT_EQ(storedValues("mp_val", 2), c.apres) << c.reponse;
    }
    EXPECT_EQ(ChangerValeur(2, "20241015", 2, "4,5"), ChangementVal::Ajoutee);
    EXPECT_EQ(storedValues("mp_val_version", 2, "20241015"), QStringList({"2=4,5"}));
    EXPECT_EQ(storedValues("mp_val", 2), QStringList({"1=13"}));
    EXPECT_EQ(storedValues("mp_val", 3), QStringList({"1=9"}));

    // A workstation that writes "." shows the same stored value with its own mark.
    {
        qvtest::ScopedSeparator dot(".");
        EXPECT_EQ(ListeValeurs(2, "20241015").at(2).valeur, "4.5");
    }
}

// The versions made here become current at a receipt, through the receipt's
// own questions: compositions then values, oldest first; yes applies one (the
// lines in force replaced, the version gone); the first no ends the offers of
// that kind and leaves it and the later ones pending. Later versions and other
// raw materials' versions are not offered.
TEST_P(MPVersionsTest, ApplyingPendingVersionsAtAReceipt) {
    addMP(2, "BLÉ");
    addMP(3, "ORGE");
    addCompo(1, "Protéines");
    addCompo(2, "Cellulose");
    addLigne(2, 1, 100);
    addLigneVersion(2, "20240101", 1, 40, "1");
    addLigneVersion(2, "20240101", 2, 60);
    addLigneVersion(2, "20240315", 2, 100);
    addLigneVersion(2, "20240401", 1, 1);
    addLigneVersion(3, "20240101", 2, 5);
    addVal(1, "MAT", "2");
    addValeur(2, 1, "9");
    addValeurVersion(2, "20240110", 1, "10");
    addValeurVersion(2, "20240201", 1, "11");

    ui->answers = {KorvaneFunctions::MsgAnswer::Yes, KorvaneFunctions::MsgAnswer::No, KorvaneFunctions::MsgAnswer::No};
    const Stock::VersionsAcceptees v = Stock::DemanderVersions(2, QDate(2024, 3, 15));
    {
        KorvaneData::Transaction t;
        Stock::AppliquerVersions(2, v);
        t.Commit();
    }

    ASSERT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(ui->boxes[0].text,
              "Il existe une composition de MP applicable à compter du 01/01/2024. Souhaitez-vous l'appliquer ?");
    EXPECT_EQ(ui->boxes[0].title, "Nouvelle composition");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_EQ(ui->boxes[1].text,
              "Il existe une composition de MP applicable à compter du 15/03/2024. Souhaitez-vous l'appliquer ?");
    EXPECT_EQ(ui->boxes[2].text,
              "Il existe des valeurs nutritionnelles de MP applicables à compter du 10/01/2024. Souhaitez-vous les appliquer ?");
    EXPECT_EQ(ui->boxes[2].title, "Nouvelles valeurs nutritionnelles");

    EXPECT_EQ(stored("mp_compo", 2), QStringList({"1:40:1", "2:60:0"}));
    EXPECT_EQ(Versions(Sorte::Compo, 2), QStringList({"20240315", "20240401"}));
    EXPECT_EQ(Versions(Sorte::Compo, 3), QStringList({"20240101"}));
    // The no on the first value version leaves the later one pending too.
    EXPECT_EQ(storedValues("mp_val", 2), QStringList({"1=9"}));
    EXPECT_EQ(Versions(Sorte::Val, 2), QStringList({"20240110", "20240201"}));

    // Nothing pending on or before the day: no question.
    ui->boxes.clear();
    const Stock::VersionsAcceptees aucune = Stock::DemanderVersions(3, QDate(2023, 12, 31));
    EXPECT_TRUE(aucune.compo.isEmpty() && aucune.val.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QV_DB_TEST_SUITE(MPVersionsTest);
