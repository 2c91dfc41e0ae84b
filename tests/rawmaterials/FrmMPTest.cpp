// The raw-material window itself, offscreen on a small SQLite site: opened by
// its command words, the list with its depot columns, the card, the save,
// the addition and the deletion through scripted answers, and its size.
#include "DbFixture.h"
#include "MainStatusPanels.h"
#include "RowsOf.h"
#include "data/AppData.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "rawmaterials/FrmMP.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "base/Compat.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "base/SettingsStore.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionHeader>

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

namespace {

class FrmMPTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        RawMaterials::InstallRawMaterialWindows();
        KorvaneData::ClearDepotColors();
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}, {"couleurdepot", 12}});
        insertRow("depot", {{"iddepot", 2}, {"nomdepot", "Silo Nord"}, {"couleurdepot", 0}});
        insertRow("depot", {{"iddepot", 3}, {"nomdepot", "Hangar vide"}});
        mp(2, "Orge");
        mp(3, "Avoine", "0");
        mp(5, "Maïs");
        insertRow("stock_depot", {{"idmp", 2}, {"iddepot", 1}, {"quantitemp", 1234567}});
        insertRow("stock_depot", {{"idmp", 5}, {"iddepot", 2}, {"quantitemp", 800}});
    }
    void TearDown() override {
        if (QWidget* w = KorvaneMain::CommandRegistry::loadedForm("FrmMP")) delete w;
        KorvaneMain::CommandRegistry::remove("FrmMP");
        QApplication::processEvents();
        DbTest::TearDown();
    }
    void mp(int id, const QString& name, const QString& afficher = "1") {
        insertRow("mp", {{"idmp", id}, {"nommp", name}, {"afficher", afficher}, {"densite", 1}, {"idcomplement", 1},
                         {"idmodeemploi", 1}});
    }
    FrmMP* open(const char* word = "mp") {
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        return qobject_cast<FrmMP*>(KorvaneMain::CommandRegistry::loadedForm("FrmMP"));
    }
    static QStringList rows(const FrmMP* w, int column = 0) {
        QStringList out;
        for (int i = 0; i < w->LstMP->topLevelItemCount(); ++i) out << w->LstMP->topLevelItem(i)->text(column);
        return out;
    }
    static void select(FrmMP* w, const QString& name) {
        for (int i = 0; i < w->LstMP->topLevelItemCount(); ++i)
            if (w->LstMP->topLevelItem(i)->text(0) == name) w->LstMP->setCurrentItem(w->LstMP->topLevelItem(i));
    }
    static void tickDepot(FrmMP* w, const QString& name, bool on) {
        for (int i = 0; i < w->LstDepots->count(); ++i)
            if (w->LstDepots->item(i)->text() == name) w->LstDepots->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    QString nameOf(int idmp) { return GetStringValue("SELECT nommp FROM mp WHERE idmp = ?", "<none>", {idmp}); }
};

// Every command word opens the one shared window; with stocks shown, a column
// per depot that holds something, in the depot's colour, " " where none; the
// card offers every depot, also those that hold nothing yet.
TEST_P(FrmMPTest, OpensByItsWordsAndListsDepotStocks) {
    FrmMP* w = open("mp");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Matières premières");
    for (const char* word : {"listemp", "listematierespremieres", "stock", "stocks"}) EXPECT_EQ(open(word), w) << word;

    ASSERT_EQ(w->LstMP->columnCount(), 3);
    EXPECT_EQ(w->LstMP->headerItem()->text(1), "Usine");
    EXPECT_EQ(w->LstMP->headerItem()->text(2), "Silo Nord");
    // A depot column is at least 65 px and holds its name and its stocks whole
    // (1 234 567 was cut to "1 234 5…" in 65 px); the name column has the rest.
    for (int col : {1, 2}) {
        EXPECT_GE(w->LstMP->columnWidth(col), 65) << col;
        EXPECT_LE(w->LstMP->columnWidth(col), 130) << col;
    }
    EXPECT_GE(w->LstMP->columnWidth(1), w->LstMP->fontMetrics().horizontalAdvance(QString("1\u00A0234\u00A0567")));
    EXPECT_EQ(w->LstMP->columnWidth(0), w->LstMP->width() - 24 - w->LstMP->columnWidth(1) - w->LstMP->columnWidth(2));
    EXPECT_EQ(rows(w), (QStringList{"[autre]", "Maïs", "Orge"}));
    EXPECT_EQ(rows(w, 1), (QStringList{" ", " ", QString("1\u00A0234\u00A0567")}));
    EXPECT_EQ(rows(w, 2), (QStringList{" ", "800", " "}));
    QTreeWidgetItem* orge = w->LstMP->topLevelItem(2);
    EXPECT_EQ(orge->data(0, KorvaneMain::KeyRole).toString(), "MP2");
    EXPECT_EQ(orge->foreground(1).color(), KorvaneFunctions::ColorFromLong(KorvaneData::GetDepotColor(1)));
    // Every row's stock cells read right-aligned, those without a stock too.
    for (int i = 0; i < w->LstMP->topLevelItemCount(); ++i)
        for (int col : {1, 2}) EXPECT_EQ(w->LstMP->topLevelItem(i)->textAlignment(col), int(Qt::AlignRight | Qt::AlignVCenter)) << i << col;
    QStringList offered;
    for (int i = 0; i < w->LstDepots->count(); ++i) offered << w->LstDepots->item(i)->text();
    EXPECT_EQ(offered, (QStringList{"Usine", "Silo Nord", "Hangar vide", "Dépôt principal"}));
    // The narrow list shows a name too long for one line on two, not cut.
    w->show();
    QApplication::processEvents();
    QListWidgetItem* principal = w->LstDepots->item(3);
    const QFontMetrics metrics(w->LstDepots->font());
    ASSERT_GT(metrics.horizontalAdvance(principal->text()), w->LstDepots->viewport()->width() - 24);
    EXPECT_GE(w->LstDepots->visualItemRect(principal).height(), 2 * metrics.height());

    // The first row is shown on opening.
    EXPECT_EQ(w->IDMPCourant(), 1);
    EXPECT_EQ(w->TxtNomMP->text(), "[autre]");
    EXPECT_EQ(w->LabelIDMP->text(), "ID = 1");

    // Hidden raw materials only with "Afficher tout", and the first row is shown again.
    select(w, "Orge");
    w->ChkAfficherTout->click();
    EXPECT_EQ(rows(w), (QStringList{"[autre]", "Avoine", "Maïs", "Orge"}));
    EXPECT_EQ(w->TxtNomMP->text(), "[autre]");
    w->ChkAfficherTout->click();
    EXPECT_EQ(rows(w).size(), 3);

    // Prices and the production program's buttons are hidden by the site's options.
    EXPECT_TRUE(w->TxtPrix->isHidden());
    EXPECT_TRUE(w->BtnEnvoiPyxolde->isHidden());
}

// Without stocks shown: the name column alone, no depot list; the price and the
// production program's buttons follow their options.
TEST_P(FrmMPTest, SiteOptionsShapeTheWindow) {
    KorvaneData::SetBaseOption("AfficherStocksMP", "0");
    KorvaneData::SetBaseOption("AfficherPrixMP", "1");
    KorvaneData::SetBaseOption("PyxoldeActive", "1");
    FrmMP* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->LstMP->columnCount(), 1);
    EXPECT_EQ(w->LstDepots->count(), 0);
    EXPECT_FALSE(w->TxtPrix->isHidden());
    EXPECT_FALSE(w->BtnEnvoiPyxolde->isHidden());
    EXPECT_TRUE(w->BtnEnvoiPyxolde->isEnabled());
    delete w;

    // An option that is no number hides the buttons and the opening goes on.
    KorvaneData::SetBaseOption("PyxoldeActive", "oui");
    w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->BtnEnvoiPyxolde->isHidden());
    EXPECT_EQ(w->CmbFabricant->GetDesc(), "[aucun]");
}

// Clicking a row shows its card; the save writes it and the depots ticked, and
// the refresh keeps the position even when the renamed row moved.
TEST_P(FrmMPTest, SelectEditSave) {
    FrmMP* w = open();
    ASSERT_TRUE(w);
    select(w, "Orge");
    EXPECT_EQ(w->TxtNomMP->text(), "Orge");
    EXPECT_EQ(w->LabelIDMP->text(), "ID = 2");
    EXPECT_FALSE(w->ChkSacs->isChecked());
    EXPECT_FALSE(w->TxtQuantiteSac->isEnabled());
    ASSERT_EQ(w->LstDepots->item(0)->text(), "Usine");
    EXPECT_EQ(w->LstDepots->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w->LstDepots->item(1)->checkState(), Qt::Unchecked);

    w->ChkSacs->click();
    EXPECT_TRUE(w->TxtQuantiteSac->isEnabled());
    w->TxtQuantiteSac->setText("25");
    w->TxtNomMP->setText("Blé");
    tickDepot(w, "Silo Nord", true);
    w->BtnOK->click();
    EXPECT_EQ(nameOf(2), "Blé");
    EXPECT_EQ(GetStringValue("SELECT quantitesac FROM mp WHERE idmp = 2", ""), "25");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_depot WHERE idmp = 2"), 2);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = 2 AND iddepot = 1"), 1234567);
    // The refresh selects by position: Orge's former place now holds Maïs.
    EXPECT_EQ(rows(w), (QStringList{"[autre]", "Blé", "Maïs"}));
    EXPECT_EQ(w->LstMP->currentItem()->text(0), "Maïs");
    EXPECT_EQ(w->TxtNomMP->text(), "Maïs");

    // A wrong EAN code stops the save with a beep; nothing is written.
    select(w, "Blé");
    w->TxtCodeEAN->setText("3760120004255");
    w->TxtNomMP->setText("Orge");
    const int beeps = ui->beeps;
    w->BtnOK->click();
    EXPECT_EQ(nameOf(2), "Blé");
    EXPECT_GT(ui->beeps, beeps);

    // Once the name box had the focus, Enter saves the card.
    w->TxtCodeEAN->setText("3760120004254");
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w->TxtNomMP, &focus);
    EXPECT_EQ(w->DefaultButton(), w->BtnOK);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->TxtNomMP, &enter);
    EXPECT_EQ(nameOf(2), "Orge");
    EXPECT_EQ(GetStringValue("SELECT codeean FROM mp WHERE idmp = 2", ""), "3760120004254");

    // Hiding the last row of the list: the refresh falls back on the new last row.
    select(w, "Orge");
    w->ChkAfficher->click();
    w->BtnOK->click();
    EXPECT_EQ(rows(w), (QStringList{"[autre]", "Maïs"}));
    EXPECT_EQ(w->TxtNomMP->text(), "Maïs");
}

// "Ajouter": the lowest free number, a name asked for, the new row selected and
// the creation box; a name already there only selects it; cancel does nothing.
TEST_P(FrmMPTest, AddAsksTheNameAndSelectsIt) {
    FrmMP* w = open();
    ASSERT_TRUE(w);
    ui->inputs.push_back(QString("Pois"));
    w->BtnAjoutMP->click();
    EXPECT_EQ(ui->inputTitles.value(0), "Ajout de matière première");
    EXPECT_EQ(nameOf(4), "Pois");
    EXPECT_EQ(w->TxtNomMP->text(), "Pois");
    EXPECT_EQ(w->IDMPCourant(), 4);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("La nouvelle MP a été créée"));

    ui->inputs.push_back(QString("maïs"));
    w->BtnAjoutMP->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), 5);
    EXPECT_EQ(ui->boxes.size(), 1);

    ui->inputs.push_back(QString("   "));
    ui->inputs.push_back(std::nullopt);
    w->BtnAjoutMP->click();
    w->BtnAjoutMP->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), 5);
    EXPECT_EQ(ui->boxes.size(), 1);
}

// The card refuses what its columns cannot hold or what no raw material has
// (a negative price or bag size), with the field message and nothing written;
// the texts take no more than their columns, the name asked for when adding too.
TEST_P(FrmMPTest, CardRefusesWhatItsColumnsCannotHold) {
    qvtest::MainStatusPanels status;
    FrmMP* w = open();
    ASSERT_TRUE(w);
    const struct {
        const char* cas;
        std::function<void(FrmMP*)> fill;
        const char* message;
    } cases[] = {
        {"negative price", [](FrmMP* f) { f->TxtPrix->setText("-3"); }, "Le prix est invalide."},
        {"negative bag", [](FrmMP* f) { f->ChkSacs->setChecked(true), f->TxtQuantiteSac->setText("-25"); },
         "La contenance des sacs est invalide."},
        {"bag past 32 bits", [](FrmMP* f) { f->ChkSacs->setChecked(true), f->TxtQuantiteSac->setText("2147483648"); },
         "La contenance des sacs est invalide."},
        {"negative density", [](FrmMP* f) { f->TxtDensite->setText("-1"); }, "La densité est invalide."},
        {"density past decimal(6,3)", [](FrmMP* f) { f->TxtDensite->setText("1000"); }, "La densité est invalide."},
    };
    const QString card = "SELECT nommp, prix, sacs, quantitesac, densite FROM mp ORDER BY idmp";
    const QStringList before = qvtest::RowsOf(card);
    for (const auto& c : cases) {
        select(w, "Maïs");
        select(w, "Orge");
        status.panels->setPanelText("MAIN", "");
        c.fill(w);
        w->BtnOK->click();
        EXPECT_EQ(status.panels->panelText("MAIN"), QString::fromUtf8(c.message)) << c.cas;
        EXPECT_EQ(qvtest::RowsOf(card), before) << c.cas;
    }

    const QString longName(10000, QLatin1Char('x'));
    w->TxtNomMP->setText(longName);
    EXPECT_EQ(w->TxtNomMP->text().size(), 100);
    for (QLineEdit* e : {w->TxtPrix, w->TxtCodeEchange, w->TxtCodeEAN}) {
        e->setText(longName);
        EXPECT_LT(e->text().size(), 100) << e->objectName().toStdString();
    }
    ui->inputs.push_back(longName);
    w->BtnAjoutMP->click();
    EXPECT_EQ(status.panels->panelText("MAIN"), "Ce texte ne peut dépasser 100 caractères.");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), 4);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// "Supprimer": one question without uses, a second one (question icon, "No"
// by default) only when there are uses; "No" there changes nothing.
TEST_P(FrmMPTest, DeleteAsksOnceOrTwice) {
    insertRow("formule_mp", {{"idmp", 5}});
    FrmMP* w = open();
    ASSERT_TRUE(w);

    select(w, "Orge");
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnSupprMP->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Souhaitez-vous supprimer 'Orge' de la liste ?");
    EXPECT_EQ(ui->boxes[0].title, "Supprimer une matière première");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::None);
    EXPECT_EQ(nameOf(2), "<none>");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_depot WHERE idmp = 2"), 0);
    EXPECT_EQ(w->LstMP->currentItem()->text(0), "[autre]");

    select(w, "Maïs");
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::No);
    w->BtnSupprMP->click();
    ASSERT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(ui->boxes[2].icon, KorvaneFunctions::MsgIcon::Question);
    EXPECT_EQ(ui->boxes[2].text,
              "Cette matière première est utilisée dans les modules suivants :\n\n- formule\n\n"
              "Si vous continuez, la matière première sera remplacée par '[autre]' dans ces modules\n\nContinuer ?");
    EXPECT_EQ(nameOf(5), "Maïs");

    // The second question answers "No" by itself: its default button.
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnSupprMP->click();
    EXPECT_EQ(nameOf(5), "Maïs");

    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnSupprMP->click();
    EXPECT_EQ(nameOf(5), "<none>");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_mp WHERE idmp = 1"), 1);

    // Raw material 1 asks nothing and stays.
    select(w, "[autre]");
    const auto shown = ui->boxes.size();
    w->BtnSupprMP->click();
    EXPECT_EQ(ui->boxes.size(), shown);
    EXPECT_EQ(nameOf(1), "[autre]");
}

// The window never gets smaller than its least size, its frames follow the
// resize rules, and its size comes back at the next opening.
TEST_P(FrmMPTest, SizeSnapsLaysOutAndIsRestored) {
    FrmMP* w = open();
    ASSERT_TRUE(w);
    w->resize(400, 300);
    QApplication::processEvents();
    const QSize least(FrmMP::MinWidthTwips / 15, FrmMP::MinHeightTwips / 15);
    EXPECT_EQ(w->frameGeometry().size(), least);

    w->resize(1300, 700);
    QApplication::processEvents();
    EXPECT_EQ(w->LstMP->height(), 700 - w->LstMP->y() - w->BtnAjoutMP->height() - 12);
    EXPECT_EQ(w->BtnAjoutMP->y(), w->LstMP->geometry().bottom() + 1 + 8);
    EXPECT_EQ(w->BtnFermer->x(), 1300 - w->BtnFermer->width() - 4);
    const int listRight = w->LstMP->x() + w->LstMP->width();
    EXPECT_EQ(w->FrameStocks->width(), 1300 - listRight - w->FrameMP->width() - 16);
    EXPECT_EQ(w->FrameMP->x(), w->FrameStocks->x() + w->FrameStocks->width() + 8);
    EXPECT_EQ(w->FrameComposants->height(), w->LstMP->y() + w->LstMP->height() - w->FrameStocks->geometry().bottom() - 1 - 6);
    EXPECT_EQ(w->FrameValeurs->x(), w->FrameMP->x());

    // The outer size is stored, in twips.
    const QSize outer = w->frameGeometry().size();
    w->BtnFermer->click();
    QApplication::processEvents();
    EXPECT_FALSE(KorvaneMain::CommandRegistry::loadedForm("FrmMP"));
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "Width"), QString::number(outer.width() * 15));
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "Height"), QString::number(outer.height() * 15));

    w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->frameGeometry().size(), outer);
    EXPECT_EQ(w->width(), 1300);
}

// In the main window's workspace the outer size is the sub-window's: the
// layout follows it, and the size stored at closing comes back as it was.
TEST_P(FrmMPTest, KeepsItsSizeInTheWorkspace) {
    auto main = std::make_unique<FrmKorvaneMain>();
    main->resize(1500, 900);
    main->show();
    QApplication::processEvents();
    FrmMP* w = open();
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_GE(sub->width(), FrmMP::MinWidthTwips / 15);
    sub->resize(1250, 640);
    QApplication::processEvents();
    EXPECT_EQ(w->LstMP->height(), w->height() - w->LstMP->y() - w->BtnAjoutMP->height() - 12);
    EXPECT_EQ(w->BtnFermer->x(), w->width() - w->BtnFermer->width() - 4);
    EXPECT_EQ(w->FrameValeurs->geometry().right(), w->width() - 5);

    sub->resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(sub->size(), QSize(FrmMP::MinWidthTwips / 15, FrmMP::MinHeightTwips / 15));

    sub->resize(1250, 640);
    w->BtnFermer->click();
    QApplication::processEvents();
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "Width"), "18750");
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "Height"), "9600");
    w = open();
    ASSERT_TRUE(w);
    sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->size(), QSize(1250, 640));
    delete w;
    main.reset();
    QApplication::processEvents();
}

// With other windows open in the workspace the window still opens inside the
// visible workspace (its card, "Enregistrer" and "Fermer" in sight), at its stored size.
TEST_P(FrmMPTest, OpensInsideTheWorkspaceAmongOtherWindows) {
    auto main = std::make_unique<FrmKorvaneMain>();
    main->show();
    main->setWindowState(Qt::WindowNoState);
    main->resize(1500, 950);
    QApplication::processEvents();
    const QRect view = main->MdiArea->viewport()->rect();
    const QSize stored = view.size() - QSize(40, 40);
    ASSERT_GE(stored.width(), FrmMP::MinWidthTwips / 15);
    KorvaneFunctions::SaveSetting("MP", "Width", QString::number(stored.width() * 15));
    KorvaneFunctions::SaveSetting("MP", "Height", QString::number(stored.height() * 15));
    for (const char* name : {"FrmCamion", "FrmDepot", "FrmChauffeur"}) {
        auto* other = new QWidget;
        other->setObjectName(name);
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->resize(420, 300);
        KorvaneMain::ShowForm(other);
    }
    QApplication::processEvents();

    FrmMP* w = open();
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->size(), stored);
    const auto text = [](const QRect& r) {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    EXPECT_TRUE(view.contains(sub->geometry())) << text(sub->geometry()) << " outside " << text(view);
    for (QWidget* control : {static_cast<QWidget*>(w->BtnOK), static_cast<QWidget*>(w->BtnFermer)}) {
        const QRect inView(control->mapTo(main->MdiArea->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(view.contains(inView)) << control->objectName().toStdString();
    }
    delete w;
    main.reset();
    QApplication::processEvents();
}

// A depot's column grows to its name ("Dépôt principal" was cut to "Dépôt p…");
// a name wider than the widest column is cut at its end, never at its start,
// and shown whole in a tooltip; a name that fits gets no tooltip.
TEST_P(FrmMPTest, LongDepotNamesAreCutAtTheirEndWithATip) {
    // The depot every new site starts with.
    ASSERT_EQ(GetStringValue("SELECT nomdepot FROM depot WHERE iddepot = 11", ""), "Dépôt principal");
    insertRow("stock_depot", {{"idmp", 2}, {"iddepot", 11}, {"quantitemp", 5}});
    const QString longest = "Dépôt de la coopérative du sud";  // as long as a depot name can be
    insertRow("depot", {{"iddepot", 4}, {"nomdepot", longest}});
    insertRow("stock_depot", {{"idmp", 5}, {"iddepot", 4}, {"quantitemp", 7}});
    mp(6, "Tourteau");
    insertRow("stock_depot", {{"idmp", 6}, {"iddepot", 1}, {"quantitemp", 987654321}});
    FrmMP* w = open();
    ASSERT_TRUE(w);
    w->show();
    QApplication::processEvents();
    QHeaderView* header = w->LstMP->header();
    EXPECT_EQ(w->LstDepots->textElideMode(), Qt::ElideRight);
    // The header draws a title too wide for its section as the title cut at its end.
    const auto drawn = [&](const QString& title) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = QRect(0, 0, 57, header->height());
        option.text = title;
        option.textAlignment = Qt::AlignRight | Qt::AlignVCenter;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        header->style()->drawControl(QStyle::CE_HeaderLabel, &option, &painter, header);
        return image;
    };
    const QString cut = header->fontMetrics().elidedText(longest, Qt::ElideRight, 57);
    ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_TRUE(drawn(longest) == drawn(cut));

    const auto tipAt = [](QWidget* area, const QPoint& pos) {
        QToolTip::showText(QPoint(), QString());  // an empty text hides the tip at once
        QHelpEvent help(QEvent::ToolTip, pos, area->mapToGlobal(pos));
        QApplication::sendEvent(area, &help);
        return QToolTip::text();
    };
    const auto headerTip = [&](const QString& name) {
        for (int col = 0; col < w->LstMP->columnCount(); ++col)
            if (w->LstMP->headerItem()->text(col) == name) {
                const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
                return tipAt(header->viewport(), QPoint(x, header->height() / 2));
            }
        return QString("<no column>");
    };
    const auto listTip = [&](const QString& name) {
        const QList<QListWidgetItem*> found = w->LstDepots->findItems(name, Qt::MatchExactly);
        if (found.isEmpty()) return QString("<no entry>");
        return tipAt(w->LstDepots->viewport(), w->LstDepots->visualItemRect(found[0]).center());
    };
    // A stock is never cut: "987 654 3…" reads as another number.
    for (int col = 1; col < w->LstMP->columnCount(); ++col) {
        if (w->LstMP->headerItem()->text(col) == "Usine") {
            EXPECT_GE(w->LstMP->columnWidth(col), header->fontMetrics().horizontalAdvance(QString("987\u00A0654\u00A0321")) + 6);
        }
    }
    // A tip once shown fades out on a timer: the names that get none come first.
    EXPECT_EQ(headerTip("Usine").toStdString(), "");
    EXPECT_EQ(listTip("Usine").toStdString(), "");
    EXPECT_EQ(headerTip("Dépôt principal").toStdString(), "");
    EXPECT_EQ(listTip("Dépôt principal").toStdString(), "Dépôt principal");
    EXPECT_EQ(headerTip(longest).toStdString(), longest.toStdString());
    QToolTip::showText(QPoint(), QString());
}

// The window is tested on one engine: its domain code runs on all of them.
INSTANTIATE_TEST_SUITE_P(Db, FrmMPTest, ::testing::Values(qvtest::DbKind::SQLite), ::qvtest::DbKindParamName());

class FrmMPAddTest : public FrmMPTest {};

// A name refused (a character the site cannot store, too long a name, only
// blanks with a character around) was said, then the box closed and the name
// was lost: now the box comes back holding it, to be mended.
TEST_P(FrmMPAddTest, ARefusedNameIsAskedAgainAsTyped) {
    FrmMP* w = open();
    ASSERT_TRUE(w);
    const int before = GetCount("SELECT COUNT(*) FROM mp");
    const QString refused = QString::fromUtf8("Pois \u6F22");
    ui->inputs.push_back(refused);
    ui->inputs.push_back(QString("Pois"));
    w->BtnAjoutMP->click();
    ASSERT_GE(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_TRUE(ui->boxes[0].text.contains("Seuls les caractères de l'alphabet latin sont acceptés.")) << ui->boxes[0].text.toStdString();
    ASSERT_EQ(ui->inputDefaults.size(), 2);
    EXPECT_EQ(ui->inputDefaults[1], refused);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), before + 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE nommp = 'Pois'"), 1);
}

QV_DB_TEST_SUITE(FrmMPAddTest);

}  // namespace
