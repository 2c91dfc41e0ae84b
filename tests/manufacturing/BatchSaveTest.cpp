// The batch as the editor loads and saves it: a new batch inserted under the
// key read back, an unlocked one with its lines replaced, a locked one with
// its header alone, /debugfab writing weighings, a lock that appears between
// loading and saving, the codes "[sacs]"/"$" and "[aucun]"/"N", the checks
// that write nothing; the enabling rules, the total and the terminal resend.
#include "BatchFixture.h"
#include "base/AppState.h"
#include "manufacturing/BatchRecord.h"
#include "base/Conflict.h"
#include "base/ErrorHandler.h"

#include <QFile>

namespace {

using namespace Manufacturing;

class BatchSaveTest : public qvtest::BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        if (IsSkipped()) return;
        insertRow("changement", {{"idchangement", 1}, {"lettrechangement", "3"}, {"nomchangement", "Rinçage"}});
    }
    static CompoLigne ligneCompo(const QString& nom, const QString& pourcent, const QString& kg, const QString& cellule,
                                 const QStringList& autres = {"", "", "", ""}) {
        return CompoLigne{nom, {}, pourcent, kg, cellule, autres, false};
    }
    FabFenetre nouvelle() {
        FabFenetre f;
        f.quantite = "2000";
        f.designation = "Vache 18";
        f.technicien = "Marc";
        f.nettoyage = "[aucun]";
        f.sortie = "S4";
        f.dateHeure = QDateTime(QDate(2026, 12, 14), QTime(10, 5));
        f.iddepot = "1";
        f.formules.lignes = {FormuleLigne{"Vache 18", "11", "100", {}, {}}};
        f.compo.lignes = {ligneCompo("Blé", "60", "1200", "[sacs]"), ligneCompo("orge", "40", "800", "C2")};
        return f;
    }
    QStringList lignes(int idfab) {
        return rows("SELECT idmp, nocellule, pourcentmp, quantitefabmp, quantitepesee, dateheure FROM fab_mp WHERE idfab = ? ORDER BY idfabmp", {idfab});
    }
};

TEST_P(BatchSaveTest, NewThenUnlockedThenLocked) {
    fab(40, 10);  // the key counter moves past it
    FabFenetre f = nouvelle();
    EnregFab r = EnregistrerFab(f, true, false, false);
    ASSERT_FALSE(r.erreur);
    EXPECT_GT(r.idfab, 40);
    EXPECT_EQ(rows("SELECT nomfab, quantitefab, quantitedest, nomtechnicien, nettmelangeuse, siloattente, dateheurefab, iddepot FROM fab WHERE idfab = ?", {r.idfab}),
              QStringList{"Vache 18|2000|0|Marc|N|S4|202612141005|1"});
    EXPECT_EQ(rows("SELECT idformulecompo, pourcentformule FROM fab_formule WHERE idfab = ?", {r.idfab}).size(), 1);
    const QStringList stored = lignes(r.idfab);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0].startsWith("1|$|60")) << stored[0].toStdString();
    EXPECT_TRUE(stored[1].startsWith("2|C2|40")) << stored[1].toStdString();
    EXPECT_TRUE(stored[1].endsWith("|800|NULL|202612141005")) << stored[1].toStdString();
    EXPECT_EQ(f.compo.lignes[1].tag, "2") << "the rows' tags become their idmp";

    // Loaded back: "$" shows "[sacs]", "N" shows "[aucun]".
    std::optional<FabChargee> c = ChargerFab(r.idfab);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->verrouillee);
    EXPECT_EQ(c->fab.compo.lignes[0].cellule, "[sacs]");
    EXPECT_EQ(c->fab.nettoyage, "[aucun]");
    EXPECT_EQ(c->fab.formules.lignes[0].nom, "Vache 18");
    const QString premiereCle = c->fab.compo.lignes[0].autres[AutreID];

    // Unlocked: lines replaced (new keys, list order), a cleaning by name.
    c->fab.nettoyage = "Rinçage";
    c->fab.compo.lignes.swapItemsAt(0, 1);
    c->fab.compo.lignes.append(ligneCompo("Minéral", "0", "25", ""));
    r = EnregistrerFab(c->fab, false, false, false);
    ASSERT_FALSE(r.erreur);
    EXPECT_EQ(count("SELECT nettmelangeuse FROM fab WHERE idfab = ?", {r.idfab}), 3);
    EXPECT_EQ(lignes(r.idfab).size(), 3);
    EXPECT_TRUE(lignes(r.idfab)[0].startsWith("2|C2|"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab_mp WHERE idfabmp = ?", {premiereCle.toInt()}), 0);

    // Locked: the header alone; weighings and stock links stay.
    KorvaneData::Execute("UPDATE fab_mp SET quantitepesee = 801, typepesee = '2', idstockop = 77 WHERE idfab = ? AND idmp = 2", {r.idfab});
    c = ChargerFab(r.idfab);
    ASSERT_TRUE(c->verrouillee);
    const QStringList avant = lignes(r.idfab);
    c->fab.designation = "Vache 18 bis";
    c->fab.compo.lignes.clear();
    c->fab.compo.lignes.append(ligneCompo("inconnue", "100", "2000", "X"));
    r = EnregistrerFab(c->fab, false, true, false);
    ASSERT_FALSE(r.erreur);
    EXPECT_EQ(lignes(r.idfab), avant);
    EXPECT_EQ(rows("SELECT nomfab FROM fab WHERE idfab = ?", {r.idfab}), QStringList{"Vache 18 bis"});
}

// Weighings recorded after the editor loaded the batch are never dropped.
TEST_P(BatchSaveTest, LockFoundAtSaveKeepsTheLines) {
    FabFenetre f = nouvelle();
    const qint32 idfab = EnregistrerFab(f, true, false, false).idfab;
    std::optional<FabChargee> c = ChargerFab(idfab);
    ASSERT_FALSE(c->verrouillee);
    KorvaneData::Execute("UPDATE fab_mp SET quantitepesee = 1199, typepesee = '2' WHERE idfab = ? AND idmp = 1", {idfab});
    const QStringList pesees = lignes(idfab);
    c->fab.quantite = "2100";
    const EnregFab r = EnregistrerFab(c->fab, false, c->verrouillee, false);
    EXPECT_TRUE(r.verrouilleeEntreTemps);
    EXPECT_EQ(lignes(idfab), pesees);
    EXPECT_EQ(count("SELECT quantitefab FROM fab WHERE idfab = ?", {idfab}), 2100);
}

// /debugfab on a locked batch: stored lines updated with their weighing,
// new ones added; a weighing that is no number stops the save before any write.
TEST_P(BatchSaveTest, DebugFabWritesWeighings) {
    FabFenetre f = nouvelle();
    const qint32 idfab = EnregistrerFab(f, true, false, false).idfab;
    KorvaneData::Execute("UPDATE fab_mp SET quantitepesee = 1190 WHERE idfab = ? AND idmp = 1", {idfab});
    std::optional<FabChargee> c = ChargerFab(idfab);
    ASSERT_TRUE(c->verrouillee);
    c->fab.compo.lignes[0].autres[AutrePesee] = "abc";
    EnregFab r = EnregistrerFab(c->fab, false, true, true);
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(r.erreur->label, "Une des pesées");
    EXPECT_EQ(count("SELECT quantitepesee FROM fab_mp WHERE idfab = ? AND idmp = 1", {idfab}), 1190);

    c->fab.compo.lignes[0].autres[AutrePesee] = "1205";
    c->fab.compo.lignes[0].cellule = "Z9";  // a cell is not written on a locked batch
    c->fab.compo.lignes[1].quantite = "805";
    c->fab.compo.lignes[1].autres[AutrePesee] = "0";
    c->fab.compo.lignes.append(ligneCompo("Minéral", "0", "25", "", {"", "", "", ""}));
    c->fab.compo.lignes.append(ligneCompo("Minéral", "0", "5", "", {"6", "", "", ""}));
    r = EnregistrerFab(c->fab, false, true, true);
    ASSERT_FALSE(r.erreur);
    const QStringList l = lignes(idfab);
    ASSERT_EQ(l.size(), 4);
    EXPECT_TRUE(l[0].startsWith("1|$|60")) << l[0].toStdString();
    EXPECT_TRUE(l[0].contains("|1200|1205|")) << l[0].toStdString();
    EXPECT_TRUE(l[1].contains("|805|NULL|")) << l[1].toStdString();
    EXPECT_TRUE(l[2].contains("|25|NULL|")) << l[2].toStdString();
    EXPECT_TRUE(l[3].contains("|5|6|")) << l[3].toStdString();
}

TEST_P(BatchSaveTest, ChecksWriteNothing) {
    const struct {
        const char* cas;
        std::function<void(FabFenetre&)> change;
        ChampFab champ;
        GenreErreurFab genre;
        const char* label;
    } cases[] = {
        {"quantity abc", [](FabFenetre& f) { f.quantite = "abc"; }, ChampFab::Quantite, GenreErreurFab::Invalide, "La quantité"},
        {"negative quantity", [](FabFenetre& f) { f.quantite = "-2000"; }, ChampFab::Quantite, GenreErreurFab::Invalide, "La quantité"},
        {"quantity past 32 bits", [](FabFenetre& f) { f.quantite = "2147483648"; }, ChampFab::Quantite, GenreErreurFab::Invalide,
         "La quantité"},
        // Was stored as 0 kg.
        {"line of abc kg", [](FabFenetre& f) { f.compo.lignes[1].quantite = "abc"; }, ChampFab::Compo, GenreErreurFab::Invalide,
         "Une des quantités"},
        {"negative line", [](FabFenetre& f) { f.compo.lignes[0].quantite = "-1200"; }, ChampFab::Compo, GenreErreurFab::Invalide,
         "Une des quantités"},
        {"no designation", [](FabFenetre& f) { f.designation.clear(); }, ChampFab::Designation, GenreErreurFab::NonRenseigne, "Désignation"},
        {"no line", [](FabFenetre& f) { f.compo.lignes.clear(); }, ChampFab::Compo, GenreErreurFab::ListeVide, "La liste des composants"},
        {"unknown raw material", [](FabFenetre& f) { f.compo.lignes[1].nom = "Avoine"; }, ChampFab::Compo, GenreErreurFab::Invalide,
         "Une des matières premières"},
        // Were stored as -1, 101 and 0: refused as the formula entry refuses them.
        {"formula at -1 %", [](FabFenetre& f) { f.formules.lignes[0].pourcent = "-1"; }, ChampFab::Pourcent, GenreErreurFab::Invalide,
         "Le pourcentage"},
        {"formula at 101 %", [](FabFenetre& f) { f.formules.lignes[0].pourcent = "101"; }, ChampFab::Pourcent, GenreErreurFab::Invalide,
         "Le pourcentage"},
        {"formula at abc %", [](FabFenetre& f) { f.formules.lignes[0].pourcent = "abc"; }, ChampFab::Pourcent, GenreErreurFab::Invalide,
         "Le pourcentage"},
        {"formula past 32 bits", [](FabFenetre& f) { f.formules.lignes[0].pourcent = "1e12"; }, ChampFab::Pourcent,
         GenreErreurFab::Invalide, "Le pourcentage"},
        {"line at abc %", [](FabFenetre& f) { f.compo.lignes[1].pourcent = "abc"; }, ChampFab::Compo, GenreErreurFab::Invalide,
         "Le pourcentage"},
    };
    for (const auto& c : cases) {
        FabFenetre f = nouvelle();
        c.change(f);
        const EnregFab r = EnregistrerFab(f, true, false, false);
        ASSERT_TRUE(r.erreur) << c.cas;
        EXPECT_EQ(r.erreur->champ, c.champ) << c.cas;
        EXPECT_EQ(r.erreur->genre, c.genre) << c.cas;
        EXPECT_EQ(r.erreur->label, c.label) << c.cas;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab") + count("SELECT COUNT(*) FROM fab_mp") + count("SELECT COUNT(*) FROM fab_formule"), 0);
}

// A composition line at −1 % or 101 % was stored in the batch's lines (only
// "is it a number" was checked): now one information box naming the field,
// no batch written, nothing logged as an error.
TEST_P(BatchSaveTest, CompositionPercentOutOfItsDomainIsRefusedAsInformation) {
    for (const auto& [first, second] : QList<std::pair<QString, QString>>{{"-1", "101"}, {"101", "-1"}}) {
        ui->boxes.clear();
        FabFenetre f = nouvelle();
        f.compo.lignes[0].pourcent = first;
        f.compo.lignes[1].pourcent = second;
        KorvaneFunctions::Trap("FrmFabrication.BtnOK_Click", KorvaneFunctions::Report, {}, [&] { EnregistrerFab(f, true, false, false); });
        ASSERT_EQ(ui->boxes.size(), 1) << first.toStdString();
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.endsWith(QString::fromUtf8("« Pourcentage de la matière première » accepte un nombre de 0 à 100.")))
            << ui->boxes[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(KorvaneFunctions::AppLogPath()));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab") + count("SELECT COUNT(*) FROM fab_mp") + count("SELECT COUNT(*) FROM fab_formule"), 0);
}

TEST_P(BatchSaveTest, EnablingRulesAndTotal) {
    FabFenetre f = nouvelle();
    f.formules.lignes = {FormuleLigne{"A", "11", "33.333", {}, {}}, FormuleLigne{"B", "12", "33.333", {}, {}}, FormuleLigne{"C", "13", "33.333", {}, {}}};
    EtatFab e = ActiverControlesFab(f, false, false, 0, 0);
    EXPECT_TRUE(e.formules) << "33 + 33 + 33 = 99 leaves the formula fields";
    EXPECT_FALSE(e.quantite);
    EXPECT_TRUE(e.ajoutDest);
    EXPECT_FALSE(e.supprDest);
    f.formules.lignes = {FormuleLigne{"A", "11", "60", {}, {}}, FormuleLigne{"B", "12", "40", {}, {}}};
    e = ActiverControlesFab(f, false, false, 2000, 1);
    EXPECT_FALSE(e.formules);
    EXPECT_FALSE(e.ajoutDest) << "no free kilograms";
    EXPECT_TRUE(e.supprDest);
    e = ActiverControlesFab(f, true, false, 0, 0);
    EXPECT_FALSE(e.editionFormules);
    EXPECT_FALSE(e.quantite);
    EXPECT_TRUE(ActiverControlesFab(f, true, true, 0, 0).editionFormules) << "/debugfab";
    f.formules.lignes.clear();
    EXPECT_TRUE(ActiverControlesFab(f, false, false, 0, 0).quantite);

    CompoListe c{8, {}};
    EXPECT_EQ(CalcTotal(c).texte, "0%");
    c.lignes = {ligneCompo("Blé", "60", "", ""), ligneCompo("Orge", "40", "", "")};
    EXPECT_EQ(CalcTotal(c).texte, "100%");
    EXPECT_FALSE(CalcTotal(c).rouge);
    c.lignes[1].pourcent = "38";
    EXPECT_EQ(CalcTotal(c).texte, "98%");
    EXPECT_TRUE(CalcTotal(c).rouge);
}

TEST_P(BatchSaveTest, ResendToTheTerminal) {
    const struct {
        const char* setting;
        const char* after;
    } cases[] = {{"1250", "1199"}, {"1200", "1199"}, {"1150", "1150"}, {"", ""}};
    insertRow("fab", {{"idfab", 1200}, {"nomfab", "Fab 1200"}, {"quantitefab", 1000}, {"quantitedest", 0}});
    for (const auto& c : cases) {
        parametre("NoDerniereFormule", c.setting);
        RenvoyerSurIDe(1200);
        EXPECT_EQ(KorvaneData::GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = 'NoDerniereFormule'", "?"), c.after)
            << c.setting;
    }
}

// /debugfab's "Supprimer" on a stored line of a locked batch: the line went
// at once, whatever the terminal weighed on it since the window showed it.
// Now it is deleted only as the window showed it.
TEST_P(BatchSaveTest, DebugFabDeletesALineOnlyAsItWasShown) {
    FabFenetre f = nouvelle();
    const qint32 idfab = EnregistrerFab(f, true, false, false).idfab;
    KorvaneData::Execute("UPDATE fab_mp SET quantitepesee = 1190 WHERE idfab = ? AND idmp = 1", {idfab});
    const std::optional<FabChargee> c = ChargerFab(idfab);
    ASSERT_TRUE(c && c->verrouillee);
    const QStringList orge = c->fab.compo.lignes[1].autres;
    const qint32 idfabmp = orge[AutreID].toInt();
    ASSERT_EQ(orge[AutrePesee], "");
    // Weighed by the terminal meanwhile.
    KorvaneData::Execute("UPDATE fab_mp SET quantitepesee = 790 WHERE idfabmp = ?", {idfabmp});
    EXPECT_THROW(SupprimerLigneFab(idfab, idfabmp, orge[AutrePesee], orge[AutreStock]), KorvaneFunctions::Refusal);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab_mp WHERE idfabmp = ?", {idfabmp}), 1);
    // As shown now: deleted, and a second window's click finds it gone.
    SupprimerLigneFab(idfab, idfabmp, "790", "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab_mp WHERE idfabmp = ?", {idfabmp}), 0);
    EXPECT_THROW(SupprimerLigneFab(idfab, idfabmp, "790", ""), KorvaneFunctions::Refusal);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab_mp WHERE idfab = ?", {idfab}), 1);
}

TEST_P(BatchSaveTest, LineDialogArithmetic) {
    const struct {
        const char* typed;
        int batch;
        const char* pourcent;
        const char* kg;
    } cases[] = {{"12.5", 2000, "12.5", "250"}, {"12.3456", 2000, "12.346", "247"}, {"2.5", 100, "2.5", "2"}, {"3.5", 100, "3.5", "4"},
                 {"12,5", 2000, "12.5", "250"}};
    for (const auto& c : cases) {
        const auto r = PourcentEnKg(c.typed, c.batch, true);
        ASSERT_TRUE(r) << c.typed;
        EXPECT_EQ(r->pourcent, QString(c.pourcent).replace('.', KorvaneFunctions::DecimalSeparator)) << c.typed;
        EXPECT_EQ(r->quantite, c.kg) << c.typed;
    }
    for (const char* hors : {"0", "-1", "150", "abc"}) EXPECT_FALSE(PourcentEnKg(hors, 2000, true)) << hors;
    // Whole kilograms written plainly; a fraction stays as typed for OK to refuse, never rounded.
    EXPECT_EQ(ArrondirKg(" 12 "), "12");
    EXPECT_EQ(ArrondirKg("1 000"), "1000");
    EXPECT_EQ(ArrondirKg("12,5"), "12,5");
}

// Figures beyond what the line's numbers hold, typed in the line dialog: the
// percentage computes nothing and is refused on OK, the kilograms stay as
// typed (OK refuses them); the total reads a share typed below zero. None is
// an overflow or a type error reported as a fault of the program.
TEST_P(BatchSaveTest, LineDialogFiguresBeyondItsNumbers) {
    const QString trop = QString(300, QLatin1Char('9'));
    for (const QString& typed : {trop, QStringLiteral("99999999999999")}) {
        EXPECT_FALSE(PourcentEnKg(typed, 2000, true)) << typed.left(20).toStdString();
        EXPECT_EQ(ArrondirKg(typed), typed) << typed.left(20).toStdString();
    }
    EditedMPLine ligne;
    const std::optional<ErreurMPF> e = ValiderMPF(SaisieMPF{"Blé", trop, "100", "", "0"}, ligne);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->champ, ChampMPF::Pourcent);
    EXPECT_EQ(e->label, "Le pourcentage");
    // Not limited to a range by the dialog: the save refuses it as information.
    EXPECT_FALSE(ValiderMPF(SaisieMPF{"Blé", "-1", "100", "", "0"}, ligne));
    EXPECT_EQ(CalcTotal(CompoListe{8, {ligneCompo("Blé", "-1", "0", ""), ligneCompo("Orge", "101", "2000", "")}}).texte, "100%");
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QV_DB_TEST_SUITE(BatchSaveTest);

}  // namespace
