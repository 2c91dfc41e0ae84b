/*
 * Writes test rows straight into the tables and, for the window tests, builds the two frames over
 * those rows. The domain tests need only the insert helpers; the window tests add a host through
 * which the frames learn the selected raw material and are told to redraw. Inserting rows or
 * setting host.idmp shows nothing by itself: a test does both, then calls host.AfficherMP() and
 * reads the lists back as plain text.
 */
#pragma once
// Raw materials with components, values and dated versions, on a fresh
// database; and a small window standing in for FrmMP around the component
// and value frames.
#include "DbFixture.h"
#include "rawmaterials/FrmMPHost.h"
#include "rawmaterials/MPComposantsFrame.h"
#include "rawmaterials/MPValeursFrame.h"
#include "shell/StatusBar.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

namespace qvtest {

class MPVersionsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be tested again
        // here before the tables are touched.
        if (!IsSkipped()) withoutSeedRows();
    }

    void addMP(int id, const QString& name) { insertRow("mp", {{"idmp", id}, {"nommp", name}}); }
    void addCompo(int id, const QString& name) { insertRow("compo", {{"idcompo", id}, {"nomcompo", name}}); }
    // The component isn't checked: a test passes idcompo 99 without adding it to get a line whose
    // component is gone.
    void addLigne(int idmp, int idcompo, double pourcent, const QString& affiche = "0") {
        insertRow("mp_compo",
                  {{"idmp", idmp}, {"idcompo", idcompo}, {"pourcentcompo", pourcent}, {"afficherpourcent", affiche}});
    }
    // One call writes one line, so a version of two components takes two calls with the same date,
    // written year first ("20241015" for 15/10/2024).
    void addLigneVersion(int idmp, const QString& date, int idcompo, double pourcent, const QString& affiche = "0") {
        insertRow("mp_compo_version", {{"dateapplication", date},
                                       {"idmp", idmp},
                                       {"idcompo", idcompo},
                                       {"pourcentcompo", pourcent},
                                       {"afficherpourcent", affiche}});
    }
    // The category is text and sorts as such, "10" before "2".
    void addVal(int id, const QString& diminutif, const QString& cat) {
        insertRow("val", {{"idval", id}, {"diminutifval", diminutif}, {"nomval", diminutif}, {"catval", cat}});
    }
    // The quantity is stored as typed, so a test can choose "12.5" or "12,5".
    void addValeur(int idmp, int idval, const QString& q) {
        insertRow("mp_val", {{"idmp", idmp}, {"idval", idval}, {"quantiteval", q}});
    }
    void addValeurVersion(int idmp, const QString& date, int idval, const QString& q) {
        insertRow("mp_val_version", {{"dateapplication", date}, {"idmp", idmp}, {"idval", idval}, {"quantiteval", q}});
    }

    // Components 1 Protéines, 2 Cellulose, 3 Amidon; raw material 2 made of
    // 33.333, 33.334 and 33.333 % of them (total 100 %).
    void addTroisTiers() {
        // Raw material 2 itself is not inserted here; the caller adds it with addMP.
        addCompo(1, "Protéines");
        addCompo(2, "Cellulose");
        addCompo(3, "Amidon");
        addLigne(2, 1, 33.333);
        addLigne(2, 2, 33.334);
        addLigne(2, 3, 33.333);
    }
    // Four value lines in three categories: "2" (MAT, Cendres), "10" and "0".
    void addQuatreVal() {
        // Inserted out of display order on purpose of the grouping: the list reads Code, Usage,
        // Cendres, MAT. No quantity is stored yet.
        addVal(1, "MAT", "2");
        addVal(2, "Cendres", "2");
        addVal(3, "Usage", "10");
        addVal(4, "Code", "0");
    }
};

// What the frames ask of the window: the selected raw material, and
// AfficherMP running the frames' own display steps.
class FakeMPHost : public FrmMPHost {
public:
    qint32 idmp = 0;
    int afficherMP = 0;
    // Either frame may stay null; the display steps then skip it.
    MPComposantsFrame* compo = nullptr;
    MPValeursFrame* val = nullptr;

    qint32 IDMPCourant() const override { return idmp; }
    QString NomMPCourant() const override { return {}; }
    // Empties the frames but keeps idmp, so a later AfficherMP shows the same raw material again.
    void ListerMP() override {
        if (compo) compo->ViderComposants();
        if (val) val->ViderValeurs();
    }
    void AfficherMP() override {
        ++afficherMP;
        if (compo) compo->AfficherComposants();
        if (val) val->AfficherValeurs();
    }
    // Goes through AfficherMP, so a refresh raises the afficherMP counter too.
    void RafraichirMP() override { AfficherMP(); }
    void SetDefaultButton(QPushButton* b) override { m_default = b; }
    QPushButton* DefaultButton() const override { return m_default; }

private:
    QPushButton* m_default = nullptr;
};

// A window with the two group boxes the real one gives the frames, and a
// status bar the handlers write to.
class MPFramesTest : public MPVersionsTest {
protected:
    void SetUp() override {
        MPVersionsTest::SetUp();
        if (IsSkipped()) return;
        window = std::make_unique<QWidget>();
        window->resize(900, 420);
        frameComposants = new QGroupBox(QStringLiteral("Composants"), window.get());
        frameComposants->setObjectName("FrameComposants");
        frameComposants->setGeometry(4, 4, 440, 400);
        frameValeurs = new QGroupBox(QStringLiteral("Valeurs nutritionnelles"), window.get());
        frameValeurs->setObjectName("FrameValeurs");
        frameValeurs->setGeometry(452, 4, 400, 400);
        // The host needs both pointers before the first AfficherMP, otherwise that call draws
        // nothing.
        host.compo = compo = new MPComposantsFrame(host, frameComposants);
        host.val = val = new MPValeursFrame(host, frameValeurs);
        statusSurface = std::make_unique<QWidget>();
        auto* bar = new KorvaneMain::StatusPanels(statusSurface.get());
        bar->addPanel("ICON", QString(), -1, 20, false, false);
        bar->addPanel("MAIN", QString(), -1, 100, true, false);
        KorvaneMain::MainStatusBar() = bar;
        // Qt holds back the resize events of a widget until it is shown.
        window->show();
    }
    void TearDown() override {
        // The status bar pointer is global and outlives the test, so it is cleared before the
        // surface goes. This also runs after a skipped SetUp, where resetting the empty pointers
        // does nothing.
        KorvaneMain::MainStatusBar() = nullptr;
        window.reset();
        statusSurface.reset();
        MPVersionsTest::TearDown();
    }

    static QString status() { return KorvaneMain::MainStatusBar()->panelText("MAIN"); }
    static QStringList captions(const QList<QPushButton*>& strip) {
        QStringList c;
        for (QPushButton* b : strip) c << b->text();
        return c;
    }
    static QStringList boldCaptions(const QList<QPushButton*>& strip) {
        QStringList c;
        for (QPushButton* b : strip)
            if (b->font().bold()) c << b->text();
        return c;
    }
    // Each row as "text|sub-item", headers as "[text]" when bold.
    static QStringList rows(const QTreeWidget* list) {
        QStringList r;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = list->topLevelItem(i);
            // A bold header without value gives "[Usage|]"; a plain line keeps its indent, as in "
            // MAT|12,5".
            r << (it->font(0).bold() ? "[" + it->text(0) + "|" + it->text(1) + "]" : it->text(0) + "|" + it->text(1));
        }
        return r;
    }
    static QColor background(const QTreeWidget* list) { return list->palette().color(QPalette::Base); }
    static const QColor yellow;

    // Declared before the window, so it is destroyed after it and the frames' host outlives them.
    FakeMPHost host;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> statusSurface;
    QGroupBox* frameComposants = nullptr;
    QGroupBox* frameValeurs = nullptr;
    MPComposantsFrame* compo = nullptr;
    MPValeursFrame* val = nullptr;
};

// Inline because several test sources include this header; a plain definition would be duplicated
// at link time.
inline const QColor MPFramesTest::yellow{243, 214, 23};

// Window tests run on SQLite: the domain tests cover the servers.
#define QV_SQLITE_TEST_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, ::testing::Values(::qvtest::DbKind::SQLite), ::qvtest::DbKindParamName())

}  // namespace qvtest
