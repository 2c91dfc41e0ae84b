/*
 * Prepares the rows, service replacements and status bar that the formula windows work against,
 * and takes them down after each test. The recorder, the two service slots and the clock are
 * members, so they are in place before SetUp registers the windows, sets the global status bar
 * pointer and inserts the rows. A test then drives real top-level windows and reads the outcome
 * from the panels, the widgets or the recorder's lists. A derived fixture runs this SetUp before
 * its own and this TearDown after its own, because the windows need the bar and the database until
 * they are deleted.
 */
#pragma once
// A small site for the formula windows: raw materials (one inactive),
// cahiers des charges (one default), depots, a family, two formulas with dated
// compositions; the status bar's text, a fixed clock, and the hand-overs to
// the SMS window and the composition sheet recorded.
#include "DbFixture.h"
#include "FakeServices.h"
#include "FixedClock.h"
#include "QtPrinters.h"
#include "formulas/FormulaHandOvers.h"
#include "formulas/FrmFormule.h"
#include "shell/CommandRegistry.h"
#include "shell/StatusBar.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qvtest {

class RecordedHandOvers : public Formulas::FormulaSmsServices, public Formulas::CompositionSheetServices {
public:
    QStringList messages;
    // Formula id and mode, in the argument order of ImprimerCompoFormule; one entry per call, in
    // call order.
    QList<std::pair<qint32, QString>> sheets;
    void EnvoyerSMSFormule(const QString& message) override { messages << message; }
    void ImprimerCompoFormule(qint32 id, const QString& mode) override { sheets.append({id, mode}); }
};

class FormulaWindowTest : public DbTest {
protected:
    // Declared before the two scoped services that hold its address, so it is built before them
    // and destroyed after them.
    RecordedHandOvers handOvers;
    ScopedService<Formulas::FormulaSmsServices> smsInstalled{Formulas::services::formulaSms, &handOvers};
    ScopedService<Formulas::CompositionSheetServices> sheetInstalled{Formulas::services::compositionSheet, &handOvers};
    // Later than every composition inserted in SetUp, the last of which is dated 2 December 2026.
    ScopedClock clock{std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 42, 17)))};

    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to check and
        // leave before it touches the database.
        if (IsSkipped()) return;
        Formulas::InstallFormulaWindows();
        m_bar.resize(800, 20);
        m_status = new KorvaneMain::StatusPanels(&m_bar);
        m_status->addPanel("ICON", QString(), 0, 16, false, false);
        m_status->addPanel("MAIN", QString(), -1, 100, true, false);
        m_status->addPanel("PGB", QString(), -1, 50, false, true);
        // The global pointer and m_status name the same object, which is how statusText reads what
        // a window wrote. TearDown resets the pointer, as m_bar dies with the fixture.
        KorvaneMain::MainStatusBar() = m_status;

        // Only the first row spells out std::tuple: the element type is deduced from it and the
        // other braces convert to it.
        for (auto [id, name, on] : {std::tuple{2, "Orge", "1"}, {3, "Soja", "1"}, {4, "Maïs", "1"}, {5, "Avoine", "0"}})
            insertRow("mp", {{"idmp", id}, {"nommp", QString::fromUtf8(name)}, {"afficher", on}});
        insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}, {"defautcdc", "0"}});
        insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "STNO"}, {"defautcdc", "1"}});
        insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Silo Nord"}});
        insertRow("fab_famille", {{"idfabfamille", 3}, {"nomfamille", "Granulés"}});
        insertRow("formule", {{"idformule", 1}, {"nomformule", "Vache 18"}, {"afficher", "1"}, {"idcomplement", 1},
                              {"idmodeemploi", 1}, {"idfabfamille", 3}, {"codefacture", "V18"}});
        // Formula 1 has two versions: key 1 is 100 % Maïs, key 2 is 60 % Orge and 40 % Soja. Key 2
        // is both the highest key and the latest date, so a window that lists Maïs has taken the
        // old version.
        insertRow("formule_compo", {{"idformulecompo", 1}, {"idformule", 1}, {"dateheureformule", "202611010800"}});
        insertRow("formule_mp", {{"idformulecompo", 1}, {"idmp", 4}, {"pourcentmp", 100}});
        insertRow("formule_compo", {{"idformulecompo", 2}, {"idformule", 1}, {"dateheureformule", "202612010800"}});
        insertRow("formule_mp", {{"idformulecompo", 2}, {"idmp", 2}, {"pourcentmp", 60}});
        insertRow("formule_mp", {{"idformulecompo", 2}, {"idmp", 3}, {"pourcentmp", 40}});
        insertRow("formule_cdc", {{"idformule", 1}, {"idcdc", 1}});
        insertRow("formule_depot", {{"idformule", 1}, {"iddepot", 12}});
        // The inactive formula, with neither a family nor a composition: the case where there are
        // no lines to show.
        insertRow("formule", {{"idformule", 2}, {"nomformule", "Porc croissance"}, {"afficher", "0"}, {"idcomplement", 1},
                              {"idmodeemploi", 1}});
        insertRow("formule", {{"idformule", 3}, {"nomformule", "Agneau"}, {"afficher", "1"}, {"idcomplement", 1}, {"idmodeemploi", 1}});
        insertRow("formule_compo", {{"idformulecompo", 3}, {"idformule", 3}, {"dateheureformule", "202612020800"}});
        insertRow("formule_mp", {{"idformulecompo", 3}, {"idmp", 3}, {"pourcentmp", 100}});
    }
    void TearDown() override {
        // Only the windows themselves: their pop-ups go with them.
        QList<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->parentWidget() && (w->objectName() == "FrmFormule" || w->objectName() == "FrmFormules")) open << w;
        // Collected first and deleted afterwards: if deleting one window destroys another, its
        // QPointer turns null and delete does nothing, where a raw pointer would dangle.
        for (const QPointer<QWidget>& w : open) delete w.data();
        KorvaneMain::CommandRegistry::remove("FrmFormule");
        KorvaneMain::CommandRegistry::remove("FrmFormules");
        KorvaneMain::CommandRegistry::remove("ImprimerListeFormules");
        // Whatever is still queued runs here, while the status bar pointer is set and the base
        // fixture is still up.
        QApplication::processEvents();
        KorvaneMain::MainStatusBar() = nullptr;
        DbTest::TearDown();
    }

    QString statusText() const { return m_status->panelText("MAIN"); }
    int statusIcon() const { return m_status->panelIcon("ICON"); }

    // The named controls that stand partly outside their parent (cut off).
    static QStringList cutOff(QWidget* window) {
        QStringList out;
        for (QWidget* c : window->findChildren<QWidget*>()) {
            QWidget* parent = c->parentWidget();
            // A child that is itself a window has screen coordinates, which can't be compared with
            // its parent's. isHidden looks at the control's own state, so a control on a page that
            // isn't showing is still checked.
            if (c->isWindow() || c->isHidden() || !parent || c->objectName().isEmpty() || c->objectName().startsWith("qt_")) continue;
            // Both rectangles are in the parent's coordinates: in a parent 200 wide, a control at
            // x 150 with width 60 ends at 210 and is listed.
            if (!parent->rect().contains(c->geometry())) out << c->objectName();
        }
        return out;
    }

    // The open windows of a kind.
    template <class W>
    static QList<W*> windows() {
        // Hidden windows count too, and so does one whose deleteLater has not yet been carried
        // out.
        QList<W*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<W*>(w)) out << f;
        return out;
    }

private:
    QWidget m_bar;
    // Null until SetUp has passed its skip check; statusText and statusIcon need it set.
    KorvaneMain::StatusPanels* m_status = nullptr;
};

}  // namespace qvtest
