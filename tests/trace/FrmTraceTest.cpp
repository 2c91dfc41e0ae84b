// The explorer window driven offscreen on the seeded mill: opening from
// trace.dat and the settings store, the kind and field choices, DefRecherche,
// the search outcomes, the follow-up list and its tree commands, F4, the
// double-clicks that open other windows, and the side-bar label.
#include "CommandFakes.h"
#include "FixedClock.h"
#include "TraceMill.h"
#include "TypeKeys.h"
#include "shell/CtlDate.h"
#include "base/SettingsStore.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/StatusBar.h"
#include "trace/FrmTrace.h"
#include "trace/TraceHandOvers.h"
#include "trace/TraceKinds.h"
#include "trace/TraceWindows.h"

#include <QApplication>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStringEncoder>
#include <QTreeWidget>

namespace {

using Trace::SearchAnswer;

// Answers every search with one query, and follows a few links for real.
class FakeCatalogue : public Trace::TraceCatalogue {
public:
    QList<Trace::SearchInputs> searches;
    QStringList traced;  // tag ":" link, in order
    std::function<void()> whileTracing;
    SearchAnswer answer{SearchAnswer::Run, "commande_produit", "N° de client",
                       "SELECT * FROM commande_produit WHERE idcommande = ? ORDER BY idproduit", {30}, {}, {}};

    SearchAnswer SearchPair(const Trace::TraceExplorer&, const Trace::SearchInputs& in) override {
        searches << in;
        return answer;
    }
    void Trace(::Trace::TraceExplorer& x, int node) override {
        traced << x.tree.node(node).tag + ":" + x.currentLink;
        if (whileTracing) whileTracing();
        x.tracedNode = node;
        const ::Trace::NodeTag t = ::Trace::SplitTag(x.tree.node(node).tag);
        QString sql;
        QString kind;
        if (x.currentLink == "fabtout") {
            kind = "fab";
            sql = "SELECT * FROM fab WHERE idfab IN (SELECT idfab FROM commande_fab WHERE idproduit = ?)";
        } else if (x.currentLink == "fabmptout") {
            kind = "fab_mp";
            sql = "SELECT * FROM fab_mp WHERE idfab = ? ORDER BY idfabmp";
        } else {
            return;
        }
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, {t.id.toInt()});
        x.AddNodeTraceGroup(kind, rs);
    }
};

class FrmTraceTest : public qvtest::TraceDbTest {
protected:
    void SetUp() override {
        TraceDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        previousClock = KorvaneFunctions::SetClock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2024, 8, 24), QTime(9, 0))));
        insertRow("commande_fab", {{"idcommandefab", 1}, {"idproduit", 31}, {"idfab", 20}});
        insertRow("commande_fab", {{"idcommandefab", 2}, {"idproduit", 33}, {"idfab", 20}});
    }
    void TearDown() override {
        delete w;
        QApplication::processEvents();
        if (previousClock) KorvaneFunctions::SetClock(std::move(previousClock));
        KorvaneMain::MainStatusBar() = savedBar;
        TraceDbTest::TearDown();
    }
    // A trace.dat of the site, found before the shipped one.
    void site(const QString& text) {
        QStringEncoder cp1252("windows-1252");
        qvtest::TempEnv::writeFile(env.data() + "trace.dat", cp1252(QString(text).replace("\n", "\r\n")));
    }
    FrmTrace* open() {
        delete w;
        w = new FrmTrace;
        w->catalogue = &catalogue;
        return w;
    }
    QString status() const { return bar->panelText("MAIN"); }
    static QStringList items(const QTreeWidget* t) {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i) out << t->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList children(const QTreeWidgetItem* item) {
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
        return out;
    }
    // Selects the tree item as a click does.
    void click(QTreeWidgetItem* item) {
        w->TvwRecherche->setCurrentItem(item);
        w->TvwRecherche_NodeClick(item);
    }
    void choose(const QString& key) {
        for (int i = 0; i < w->LstRecherche->topLevelItemCount(); ++i)
            if (w->LstRecherche->topLevelItem(i)->data(0, Qt::UserRole + 1).toString() == key)
                w->LstRecherche->setCurrentItem(w->LstRecherche->topLevelItem(i));
        w->LstRecherche_DblClick();
    }
    // The order of client 000123 searched: a group with its lines 31, 33 and 35 of order 30... and 34.
    void searched() {
        open();
        w->DefRecherche("commande_produit", "noclient", "000123");
    }

    FakeCatalogue catalogue;
    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
    std::unique_ptr<KorvaneFunctions::Clock> previousClock;
    QPointer<FrmTrace> w;
};

const char* const TwoKinds =
    "[List]\nItem1=Fabrications|fab\nItem2=Commandes|commande\nItem4=Bons|bl\n%1\n"
    "[fab]\nStr1=Numéro|id\nStr2=Nom|nom\nDefault=2\n[commande]\nStr1=Numéro|id\n";

// The kinds stop at the first missing number; Default picks the kind, and a
// number beyond the list is a configuration fault reported once.
TEST_P(FrmTraceTest, OpeningReadsKindsAndDefault) {
    struct Case {
        const char* line;
        int kind;
        int field;
        int boxes;
    };
    const Case cases[] = {{"Default=2", 1, 0, 0}, {"Default=abc", 0, 1, 0}, {"", 0, 1, 0}, {"Default=0", -1, -1, 0},
                          {"Default=3", -1, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        site(QString(TwoKinds).arg(c.line));
        ui->boxes.clear();
        open();
        EXPECT_EQ(w->CmbType->count(), 2);
        EXPECT_EQ(w->kindCodes, QStringList({"fab", "commande"}));
        EXPECT_EQ(w->CmbType->currentIndex(), c.kind);
        EXPECT_EQ(w->CmbChamp->currentIndex(), c.field);
        if (c.kind == -1) {
            EXPECT_EQ(w->CmbChamp->count(), 0);
        }
        EXPECT_EQ(ui->boxes.size(), c.boxes);
    }
}

// The options come back from the settings store; the period ends a week after
// today and starts six calendar months before its end.
TEST_P(FrmTraceTest, OptionsAndPeriodAtOpening) {
    KorvaneFunctions::SaveSetting("Trace", "SelectPeriod", "1");
    KorvaneFunctions::SaveSetting("Trace", "ApplyLevel", "1");
    KorvaneFunctions::SaveSetting("Trace", "Develop", "oui");
    open();
    EXPECT_TRUE(w->ChkLimit->isChecked());
    EXPECT_TRUE(w->ChkDate->isChecked());
    EXPECT_TRUE(w->ChkApplyLevel->isChecked());
    EXPECT_FALSE(w->ChkDevelop->isChecked());
    EXPECT_TRUE(w->DtpDebut->isEnabled());
    EXPECT_EQ(w->DtpFin->date(), QDate(2024, 8, 31));
    EXPECT_EQ(w->DtpDebut->date(), QDate(2024, 2, 29));
    // The shipped file opens on its default kind, the batches.
    EXPECT_EQ(w->kindCodes.value(w->CmbType->currentIndex()), "fab");

    w->ChkDate->click();
    EXPECT_FALSE(w->DtpDebut->isEnabled());
    EXPECT_FALSE(w->DtpFin->isEnabled());
    EXPECT_EQ(KorvaneFunctions::GetSetting("Trace", "SelectPeriod"), "0");
    w->ChkApplyLevel->click();
    w->ChkDevelop->click();
    EXPECT_EQ(KorvaneFunctions::GetSetting("Trace", "ApplyLevel"), "0");
    EXPECT_EQ(KorvaneFunctions::GetSetting("Trace", "Develop"), "1");
    open();
    EXPECT_FALSE(w->ChkDate->isChecked());
    EXPECT_TRUE(w->ChkDevelop->isChecked());
}

// With the period ticked, an end before the start found nothing, and a day
// the calendar does not have was moved to another: each is now refused in
// one information box before anything is searched, the tree left as it was.
TEST_P(FrmTraceTest, PeriodEndingBeforeItStartsOrOnADayThatDoesNotExistIsRefused) {
    KorvaneFunctions::SaveSetting("Trace", "SelectPeriod", "1");
    searched();
    ASSERT_EQ(catalogue.searches.size(), 1);
    const int nodes = w->TvwRecherche->topLevelItemCount();
    ASSERT_GT(nodes, 0);
    const struct {
        const char* what;
        std::function<void()> change;
        const char* said;
    } cases[] = {
        {"end before the start", [&] { w->DtpFin->setDate(QDate(2024, 2, 28)); },
         "La fin de la période (28/02/2024) est avant son début (29/02/2024)."},
        {"31/02 typed", [&] {
             w->DtpFin->setDate(QDate(2024, 8, 31));
             qvtest::TypeDate(w->DtpFin, "31022025");
             qvtest::LeaveField(w->DtpFin);
         },
         "le 31/02/2025 n'existe pas"},
    };
    for (const auto& c : cases) {
        c.change();
        ui->boxes.clear();
        w->BtnRechercher->click();
        ASSERT_EQ(ui->boxes.size(), 1) << c.what;
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information) << c.what;
        EXPECT_TRUE(ui->boxes[0].text.contains(QString::fromUtf8(c.said))) << ui->boxes[0].text.toStdString();
        EXPECT_EQ(catalogue.searches.size(), 1) << c.what;
        EXPECT_EQ(w->TvwRecherche->topLevelItemCount(), nodes) << c.what;
    }
    // Unticked, the pickers count for nothing: the search runs.
    w->ChkDate->click();
    ui->boxes.clear();
    w->BtnRechercher->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(catalogue.searches.size(), 2);
}

// "Afficher terminés" only for the client accounts, unticked at each choice;
// the pick list follows the field.
TEST_P(FrmTraceTest, KindAndFieldChoices) {
    insertRow("mp", {{"idmp", 9}, {"nommp", "Caché"}, {"afficher", "0"}});
    open();
    w->DefRecherche("echange_client", "", "");
    EXPECT_TRUE(w->ChkTermines->isVisibleTo(w));
    w->ChkTermines->setChecked(true);
    w->DefRecherche("fab", "", "");
    EXPECT_FALSE(w->ChkTermines->isVisibleTo(w));
    w->DefRecherche("boni_client", "", "");
    EXPECT_TRUE(w->ChkTermines->isVisibleTo(w));
    EXPECT_FALSE(w->ChkTermines->isChecked());

    const auto pick = [&] {
        QStringList out;
        for (int i = 0; i < w->CmbRecherche->count(); ++i) out << w->CmbRecherche->itemText(i);
        return out;
    };
    w->DefRecherche("mp", "nommp", "");
    EXPECT_TRUE(pick().contains("Caché"));
    EXPECT_TRUE(pick().contains("Blé"));
    w->DefRecherche("fab", "conformite", "");
    EXPECT_EQ(pick(), QStringList({"Oui", "Non"}));
    w->DefRecherche("fab", "numof", "");
    EXPECT_EQ(pick(), QStringList());
    EXPECT_TRUE(catalogue.searches.isEmpty());
}

// DefRecherche selects the kind and the field exactly, sets the value and
// searches once; an unknown field keeps the kind's default; no value or no
// field searches nothing.
TEST_P(FrmTraceTest, DefRecherchePresetsTheSearch) {
    struct Case {
        const char* field;
        const char* value;
        int searches;
        const char* fieldUsed;
    };
    const Case cases[] = {{"noclient", "000123", 1, "noclient"},
                          {"Noclient", "000123", 1, "noclient"},
                          {"nom", "Truie", 1, "nom"},
                          {"noclient", "", 0, "noclient"},
                          {"", "000123", 0, "noclient"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1=%2").arg(c.field, c.value).toStdString());
        catalogue.searches.clear();
        open();
        w->DefRecherche("commande_produit", c.field, c.value);
        EXPECT_EQ(w->kindCodes.value(w->CmbType->currentIndex()), "commande_produit");
        EXPECT_EQ(w->fieldCodes.value(w->CmbChamp->currentIndex()), c.fieldUsed);
        ASSERT_EQ(catalogue.searches.size(), c.searches);
        if (c.searches) {
            EXPECT_EQ(catalogue.searches[0].kind, "commande_produit");
            EXPECT_EQ(catalogue.searches[0].field, c.fieldUsed);
            EXPECT_EQ(catalogue.searches[0].text, c.value);
        } else {
            EXPECT_EQ(w->CmbRecherche->currentText(), "");
        }
    }
}

// Several rows: one group root with its count, expanded, selected. None: the
// message on the value field. An unknown pair: the status-bar message.
TEST_P(FrmTraceTest, SearchOutcomes) {
    searched();
    ASSERT_EQ(w->TvwRecherche->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w->TvwRecherche->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Produits commandés (N° de client = 000123 [2])");
    EXPECT_EQ(children(root).size(), 2);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(w->TvwRecherche->currentItem(), root);

    catalogue.answer.params = {999};
    w->BtnRechercher_Click();
    EXPECT_EQ(w->TvwRecherche->topLevelItemCount(), 0);
    EXPECT_EQ(status(), "Le texte recherché est introuvable.");

    catalogue.answer.outcome = SearchAnswer::Unavailable;
    w->BtnRechercher_Click();
    EXPECT_EQ(status(), "Cette fonction de recherche est indisponible");
    catalogue.answer.outcome = SearchAnswer::Invalid;
    catalogue.answer.invalidLabel = "Le numéro recherché";
    w->BtnRechercher_Click();
    EXPECT_EQ(status(), "Le numéro recherché est invalide.");
    EXPECT_EQ(catalogue.searches.size(), 4);
}

// A click lists the tree commands the node's place allows, then its kind's
// links, and shows its detail sheet; a group node gets no links or details.
TEST_P(FrmTraceTest, NodeClickFillsFollowUpAndDetails) {
    searched();
    QTreeWidgetItem* root = w->TvwRecherche->topLevelItem(0);
    click(root);
    EXPECT_EQ(items(w->LstRecherche), QStringList());
    EXPECT_EQ(w->LstDetails->topLevelItemCount(), 0);

    QTreeWidgetItem* line = root->child(1);
    click(line);
    EXPECT_EQ(items(w->LstRecherche),
              QStringList({"Définir en tant que noeud racine", "Supprimer le noeud", "Fabrications",
                           "Fabrications différentes de 100 %", "Plannings", "Matières premières", "Commande", "Client"}));
    ASSERT_EQ(w->LstDetails->topLevelItemCount(), 12);
    EXPECT_EQ(w->LstDetails->topLevelItem(0)->text(1), "33");
    // An empty value shows one blank.
    EXPECT_EQ(w->LstDetails->topLevelItem(7)->text(1), " ");
    w->LstDetails_ItemClick(w->LstDetails->topLevelItem(3));
    EXPECT_EQ(status(), "Désignation : Truie");
    EXPECT_EQ(bar->panelIcon("ICON"), KorvaneMain::IconSearch);

    choose("fabtout");
    line = w->TvwRecherche->topLevelItem(0)->child(1);
    ASSERT_EQ(line->childCount(), 1);
    click(line->child(0));
    EXPECT_EQ(items(w->LstRecherche).mid(0, 3), QStringList({"Définir en tant que noeud racine", "Supprimer le noeud",
                                                              "Ne conserver que ce niveau (en test)"}));
    // The batch's sheet: no label cut ("Nettoyage mélangeuse" is the longest).
    ASSERT_GT(w->LstDetails->topLevelItemCount(), 0);
    EXPECT_GE(w->LstDetails->columnWidth(0), static_cast<QAbstractItemView*>(w->LstDetails)->sizeHintForColumn(0));
}

// A link replaces the node's children; with the level option it runs on every
// node of the level, last first; F4 repeats the link on the node selected.
TEST_P(FrmTraceTest, LinksOnANodeOrTheWholeLevel) {
    searched();
    QTreeWidgetItem* first = w->TvwRecherche->topLevelItem(0)->child(0);
    click(first);
    choose("fabtout");
    choose("fabtout");
    EXPECT_EQ(catalogue.traced, QStringList({"commande_produit#31:fabtout", "commande_produit#31:fabtout"}));
    ASSERT_EQ(children(w->TvwRecherche->topLevelItem(0)->child(0)).size(), 1);

    // F4 on the other line repeats the link.
    QTreeWidgetItem* second = w->TvwRecherche->topLevelItem(0)->child(1);
    click(second);
    w->TvwRecherche_KeyUp(115, 0);
    EXPECT_EQ(catalogue.traced.last(), "commande_produit#33:fabtout");
    EXPECT_EQ(w->TvwRecherche->topLevelItem(0)->child(1)->childCount(), 1);

    // The whole level: both lines again, the last of the collection first,
    // with the tree view hidden meanwhile.
    catalogue.traced.clear();
    QList<bool> hidden;
    catalogue.whileTracing = [&] { hidden << w->TvwRecherche->isHidden(); };
    w->ChkApplyLevel->setChecked(true);
    click(w->TvwRecherche->topLevelItem(0)->child(0));
    choose("fabtout");
    EXPECT_EQ(catalogue.traced, QStringList({"commande_produit#33:fabtout", "commande_produit#31:fabtout"}));
    EXPECT_EQ(hidden, QList<bool>({true, true}));
    EXPECT_FALSE(w->TvwRecherche->isHidden());
    EXPECT_EQ(w->explorer.tree.count(), 5);
}

// The tree commands: delete a node, re-root on a node, keep one level.
TEST_P(FrmTraceTest, TreeCommands) {
    searched();
    click(w->TvwRecherche->topLevelItem(0)->child(0));
    choose("fabtout");
    click(w->TvwRecherche->topLevelItem(0)->child(0)->child(0));
    choose("fabmptout");
    ASSERT_EQ(w->TvwRecherche->topLevelItem(0)->child(0)->child(0)->childCount(), 2);

    // Keep the level of the batch lines (level 4): "Niveau conservé" over them.
    click(w->TvwRecherche->topLevelItem(0)->child(0)->child(0)->child(0));
    choose("$keeplevel");
    ASSERT_EQ(w->TvwRecherche->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w->TvwRecherche->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Niveau conservé");
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->childCount(), 0);

    // Delete one of them.
    click(root->child(1));
    choose("$delete");
    EXPECT_EQ(w->TvwRecherche->topLevelItem(0)->childCount(), 1);

    // Re-root on a line of the search: it becomes the root with its children.
    searched();
    click(w->TvwRecherche->topLevelItem(0)->child(1));
    choose("fabtout");
    const QString caption = w->TvwRecherche->topLevelItem(0)->child(1)->text(0);
    click(w->TvwRecherche->topLevelItem(0)->child(1));
    choose("$defroot");
    ASSERT_EQ(w->TvwRecherche->topLevelItemCount(), 1);
    EXPECT_EQ(w->TvwRecherche->topLevelItem(0)->text(0), caption);
    EXPECT_EQ(w->TvwRecherche->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(w->explorer.tree.findKey("$ROOT"), w->nodeOf(w->TvwRecherche->topLevelItem(0)));
}

// A double-click opens the record's own window through the command registry.
TEST_P(FrmTraceTest, DoubleClickOpensTheRecordsWindow) {
    qvtest::ScopedCommandFakes fakes;
    struct Case {
        const char* kind;
        qint32 id;
        const char* event;
    };
    const Case cases[] = {{"fab", 20, "FrmFabrication.Modif(20)"},
                          {"contrat_client", 50, "FrmContrat.Modif(50)"},
                          {"echange_client", 52, "FrmEchange.Modif(52)"},
                          {"boni_client", 54, "FrmBoni.Modif(54)"},
                          {"formule", 4, "FrmFormule.Modif(4)"},
                          {"commande_produit", 31, "FrmCommande.ModifProduit(31)"},
                          {"planning", 40, "FrmPlanning.Modif(40)"},
                          {"bl", 41, "FrmImprimerBL.ChargerBL(41) mode=A"},
                          {"client", 7, "FrmInfoClient.AfficherInfos(000123)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        open();
        w->explorer.tree.clear();
        const int node = w->explorer.tree.add(-1, "$ROOT", "x", QString("%1#%2").arg(c.kind).arg(c.id));
        w->explorer.tree.setSelected(node);
        fakes.events().clear();
        w->TvwRecherche_DblClick();
        EXPECT_TRUE(fakes.events().contains(c.event)) << fakes.events().join(", ").toStdString();
    }
    // A kind without a window of its own does nothing.
    open();
    w->explorer.tree.setSelected(w->explorer.tree.add(-1, "$ROOT", "x", "stock_serie#11"));
    fakes.events().clear();
    w->TvwRecherche_DblClick();
    EXPECT_TRUE(fakes.events().isEmpty());
}

// The word "trace" and the order window's client history make a new window
// through the registry and preset it by name.
TEST_P(FrmTraceTest, OpenedThroughTheRegistry) {
    Trace::InstallTraceWindows();
    QPointer<QWidget> first = KorvaneMain::CommandRegistry::newForm("FrmTrace");
    QPointer<QWidget> second = KorvaneMain::CommandRegistry::newForm("FrmTrace");
    KorvaneMain::CommandRegistry::remove("FrmTrace");
    ASSERT_TRUE(qobject_cast<FrmTrace*>(first.data()));
    EXPECT_NE(first, second);
    qobject_cast<FrmTrace*>(first.data())->catalogue = &catalogue;
    ASSERT_TRUE(QMetaObject::invokeMethod(first, "DefRecherche", Q_ARG(QString, "commande_produit"),
                                          Q_ARG(QString, "noclient"), Q_ARG(QString, "000123")));
    ASSERT_EQ(catalogue.searches.size(), 1);
    EXPECT_EQ(catalogue.searches[0].text, "000123");
    delete first;
    delete second;
}

TEST_P(FrmTraceTest, SideBarLabel) {
    site("[List]\nItem1=Lots|fab\n[fab]\nStr1=Numéro|numlot\n");
    open();
    EXPECT_EQ(w->sideBarLabel(), "Traçabilité (lots; numéro)");
    site("[List]\nItem1=Lots|fab\nDefault=0\n");
    open();
    EXPECT_EQ(w->sideBarLabel(), "Traçabilité ()");
}

QV_DB_TEST_SUITE(FrmTraceTest);

}  // namespace
