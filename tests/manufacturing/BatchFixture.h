/*
 * Builds on OrderTest so that batch tests share one set of rows under fixed ids, which tests then
 * quote directly: raw materials 1 to 3, formula compositions 11 and 21, client 5, order 1. SetUp
 * also swaps in a status bar of its own, and TearDown puts the earlier one back before the base
 * class cleans up. Tests add order lines, batch formulas and parameters through the insert
 * helpers, run the code under test, then compare its effect as counts or as rows joined into text.
 */
#pragma once
// A mill ready to make batches: raw materials, two formulas, an order with
// lines composed of them, a depot set as the workstation's default, a status
// bar to read the field errors from, and a fixed clock (14/12/2026 09:41).
#include "FixedClock.h"
#include "OrderFixture.h"
#include "base/SettingsStore.h"
#include "shell/StatusBar.h"

#include <QPointer>
#include <QTreeWidget>

namespace qvtest {

class BatchTest : public OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        // The base SetUp may skip the test; returning here keeps the inserts below from running in
        // that case.
        if (IsSkipped()) return;
        clock.set(std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 41, 27))));
        // Must be read before the bar is replaced below, or TearDown would restore the fixture's
        // own bar.
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        // status() reads the "MAIN" panel, so that key has to be among those created here.
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}, {"couleurdepot", 0}});
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "1");
        mp(1, "Blé");
        mp(2, "Orge");
        mp(3, "Minéral");
        formule(1, 11, "Vache 18", {{1, 60}, {2, 40}});
        formule(2, 21, "Porc 16", {{2, 75}, {3, 25}});
        insertRow("commercial", {{"idcommercial", 1}, {"nomcommercial", "Paul"}, {"blcommercial", "BL"}, {"eticommercial", "ETI"}, {"telcommercial", ""}});
        insertRow("client", {{"idclient", 5}, {"noclient", "000005"}, {"nomclient", "GAEC du Lac"}, {"commune", "Rennes"}, {"idcommercial", 1}});
        // Order 1 is the default order of ligneVache, so tests can add lines without creating an
        // order first.
        commande(1, 5);
    }
    void TearDown() override {
        KorvaneMain::MainStatusBar() = savedBar;
        OrderTest::TearDown();
    }
    // An order line of `quantite` kg made of formula 1 at 100 %: its raw
    // materials at 60 % and 40 %.
    void ligneVache(int idproduit, int quantite, int idcommande = 1) {
        ligne(idproduit, idcommande, quantite);
        insertRow("commande_formule", {{"idproduit", idproduit}, {"idformulecompo", 11}, {"pourcentformule", 100}});
        // Integer division: 1000 gives 600 and 400, but 1001 gives 600 and 400 too, one kilogram
        // short. Multiples of 5 split exactly.
        commandeMP(idproduit, 1, 60, quantite * 6 / 10);
        commandeMP(idproduit, 2, 40, quantite * 4 / 10);
    }
    void fabFormule(int idfab, int idcompo, double pourcent) {
        insertRow("fab_formule", {{"idfab", idfab}, {"idformulecompo", idcompo}, {"pourcentformule", pourcent}});
    }
    void parametre(const QString& nom, const QString& valeur) {
        // Deleting first lets a test set the same parameter several times and still leave one row.
        KorvaneData::Execute("DELETE FROM parametre WHERE nomparam = ?", {nom});
        insertRow("parametre", {{"nomparam", nom}, {"descparam", ""}, {"typeparam", "1"}, {"valeurparam", valeur}});
    }
    QString status() const { return bar->panelText("MAIN"); }
    qint32 count(const QString& sql, const QVariantList& params = {}) { return KorvaneData::GetCount(sql, params); }
    // The rows of a table as "a|b|c" texts, for a compact comparison.
    QStringList rows(const QString& sql, const QVariantList& params = {}) {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, params);
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const QVariant v = rs.Field(i);
                // NULL gets its own word, so a comparison can tell it from an empty text.
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            out << cells.join('|');
        }
        KorvaneData::CloseRs(rs);
        return out;
    }
    // Reads top-level items alone, across every column, hidden ones included; child items are left
    // out.
    static QStringList rows(const QTreeWidget* l) {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < l->columnCount(); ++c) cells << l->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    }

    ScopedClock clock;
    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    // QPointer turns null if the earlier bar is destroyed during the test, so TearDown can't
    // restore a dangling pointer.
    QPointer<KorvaneMain::StatusPanels> savedBar;
};

}  // namespace qvtest
