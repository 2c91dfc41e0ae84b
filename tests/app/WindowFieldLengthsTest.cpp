// The entry windows' text fields take no more than the columns they are saved
// to, on every engine: each field is limited to its column's length from the
// schema, and a multi-line text longer than its column is refused on saving.
#include "../clients/ClientsFixture.h"

#include "MainStatusPanels.h"
#include "RowsOf.h"
#include "clients/FrmClient.h"
#include "clients/FrmContrat.h"
#include "clients/FrmEchange.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "data/schema/SchemaDef.h"
#include "formulas/FrmFormule.h"
#include "manufacturing/FrmFabrication.h"
#include "manufacturing/FrmFabricationMP.h"
#include "orders/FrmCommande.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlanningDetails.h"
#include "shelldb/FieldLengths.h"
#include "stock/FrmMPBilan.h"
#include "stock/FrmMPEntree.h"
#include "stock/FrmMarchandise.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// Compares the length limits of the entry windows with the database schema, first on the widgets
// and then through a real save. One test walks a table of windows, builds each one, finds its
// fields by object name and checks their limits against the schema, so no expected length is
// written in the test itself. The other fills in a client card, clicks its OK button, then reads
// the status panel and the client table. Both are parameterised on the fixture's database.
class WindowFieldLengthsTest : public qvtest::DbTest {};

// Every text field of each window is limited to its column; a one-line field
// keeps no longer maximum than the column (a window's own shorter one stays).
TEST_P(WindowFieldLengthsTest, FieldsTakeTheirColumnsLengths) {
    // A field is checked only if it is listed here, so a new text field needs its own entry.
    const struct {
        const char* window;
        // Runs only when the loop reaches its row, so the window is built inside the test body.
        // The caller owns the widget returned.
        std::function<QWidget*()> open;
        // Each entry gives object name, table and column, in that order. Two widgets may share a
        // column, as CmbCellule(0) and CmbCellule(1) do; the parentheses are part of the object
        // name.
        QList<ShellDb::FieldColumn> fields;
    } windows[] = {
        {"FrmClient", [] { return new FrmClient; },
         {{"TxtNoClient", "client", "noclient"},
          {"TxtNom", "client", "nomclient"},
          {"TxtAdresse", "client", "adresse"},
          {"CmbCommune", "client", "commune"},
          {"CmbCodePostal", "client", "codepostal"},
          {"TxtItineraire", "client", "itineraire"},
          {"TxtCommentaire", "client", "commentaire"},
          {"TxtConsignesFab", "client", "consignesfab"},
          {"TxtConsignesFact", "client", "consignesfact"},
          {"TxtConsignesLiv", "client", "consignesliv"}}},
        {"FrmContrat", [] { return new FrmContrat; },
         {{"TxtNoContrat", "contrat_client", "nocontrat"},
          {"TxtPrix", "contrat_client", "prixcontrat"},
          {"TxtCommentaire", "contrat_client", "commentairecontrat"}}},
        {"FrmEchange", [] { return new FrmEchange; }, {{"TxtPrix", "echange_client", "prixechange"}}},
        {"FrmFormule", [] { return new FrmFormule; },
         {{"TxtNomFormule", "formule", "nomformule"},
          {"TxtCodeFacture", "formule", "codefacture"},
          {"TxtCodeFactureBig", "formule", "codefacturebig"},
          {"TxtCodeFactureSac", "formule", "codefacturesac"},
          {"TxtCodeFactureContrat", "formule", "codefacturecontrat"},
          {"TxtCodeFormulation", "formule", "codeformulation"},
          {"TxtCodeEAN", "formule", "codeean"}}},
        {"FrmPlanningDetails", [] { return new FrmPlanningDetails; },
         {{"CmbNoCellule", "commande_mp_produit", "nocellule"},
          {"CmbNomTechnicien", "fab", "nomtechnicien"},
          {"CmbSiloAttente", "fab", "siloattente"}}},
        {"FrmPlanning", [] { return new FrmPlanning; }, {{"CmbChauffeur", "planning", "nomchauffeur"}}},
        {"FrmMPEntree", [] { return new FrmMPEntree; },
         {{"TxtNoLot", "stock_entree", "nolot"},
          {"CmbFournisseur", "stock_entree", "fournisseur"},
          {"TxtImmatriculation", "stock_entree", "immatriculation"},
          {"TxtControles", "stock_entree", "controles"}}},
        {"FrmMarchandise", [] { return new FrmMarchandise; }, {{"TxtAutre", "stock_entree", "mpavant"}}},
        {"FrmMPBilan", [] { return new FrmMPBilan; },
         {{"CmbCellule(0)", "stock_op", "nocellule"}, {"CmbCellule(1)", "stock_op", "nocellule"}}},
        {"FrmCommande",
         []() -> QWidget* {
             // The line editor is made when a line is first reached.
             auto* w = new FrmCommande;
             // Called for its effect, the result being dropped: the line's fields must exist
             // before the loop looks them up.
             w->Ligne();
             return w;
         },
         {{"TxtCommentaire", "commande", "commentairecommande"},
          {"TxtConsignesFab", "commande", "consignesfab"},
          {"TxtDesignation", "commande_produit", "nomproduit"},
          {"TxtSiloLivraison", "commande_produit", "silolivraison"},
          {"CmbNoCellule", "commande_mp_produit", "nocellule"},
          {"CmbNomTechnicien", "commande_mp_produit", "nomtechnicien"},
          {"CmbSiloAttente", "commande_mp_produit", "siloattente"}}},
        {"FrmFabrication", [] { return new FrmFabrication; },
         {{"TxtDesignation", "fab", "nomfab"}, {"CmbNomTechnicien", "fab", "nomtechnicien"}, {"CmbSortie", "fab", "siloattente"}}},
        {"FrmFabricationMP", [] { return new FrmFabricationMP; }, {{"CmbNoCellule", "fab_mp", "nocellule"}}},
    };
    for (const auto& w : windows) {
        // Frees the window and its children at the end of each pass, also when a failed ASSERT
        // leaves the test early.
        const std::unique_ptr<QWidget> window(w.open());
        for (const ShellDb::FieldColumn& f : w.fields) {
            const std::string where = std::string(w.window) + "." + f.field;
            auto* field = window->findChild<QWidget*>(QLatin1String(f.field));
            ASSERT_TRUE(field) << where;
            const int column = KorvaneData::schema::ColumnLength(QLatin1String(f.table), QLatin1String(f.column));
            // Without this, a column with no known length could pass the next check as 0 equal to
            // 0.
            ASSERT_GT(column, 0) << where;
            // Covers the multi-line fields too, which have no maxLength to compare.
            EXPECT_EQ(ShellDb::ColumnLimit(field), column) << where;
            QLineEdit* line = qobject_cast<QLineEdit*>(field);
            // lineEdit() is null for a combo box that is not editable, and the maximum check is
            // then skipped.
            if (auto* c = qobject_cast<QComboBox*>(field)) line = c->lineEdit();
            if (line) {
                // A QLineEdit accepts 32767 characters by default, so one left unlimited fails
                // here for any shorter column.
                EXPECT_LE(line->maxLength(), column) << where;
            }
        }
    }
}

// The client card's address is multi-line: one character past its column is
// refused with the field message and nothing is written; at the column's
// length it is saved whole, on every engine.
TEST_P(WindowFieldLengthsTest, ClientCardRefusesAnAddressLongerThanItsColumn) {
    qvtest::MainStatusPanels status;
    // Matches the six-character codes typed below, AB0256 and AB0255.
    const qvtest::ScopedValue<qint16> digits(KorvaneData::LongueurNoClient, 6);
    const QString count = "SELECT COUNT(*) FROM client";
    const int before = KorvaneData::GetCount(count);
    const struct {
        int length;
        const char* message;
        // Serves as both the flag for a save and the rows gained. The refused case must come
        // first: each count is compared with the same starting count, so saving 255 first would
        // leave one row too many for 256.
        int added;
    } cases[] = {{256, "Ce texte ne peut dépasser 255 caractères.", 0}, {255, "", 1}};
    for (const auto& c : cases) {
        QPointer<FrmClient> w = new FrmClient;
        // A message left by the refused case would otherwise fail the check made after the
        // accepted one.
        status.panels->setPanelText("MAIN", "");
        w->TxtNoClient->setText("AB0" + QString::number(c.length));
        w->TxtNom->setText("Ferme des Chênes");
        // The letter takes one byte, so LENGTH gives 255 whether an engine counts bytes or
        // characters.
        w->TxtAdresse->setPlainText(QString(c.length, QLatin1Char('a')));
        w->BtnOK->click();
        if (c.added) {
            EXPECT_NE(status.panels->panelText("MAIN"), QString::fromUtf8("Ce texte ne peut dépasser 255 caractères.")) << c.length;
            // An address cut short on saving would give a smaller number here.
            EXPECT_EQ(qvtest::RowsOf("SELECT LENGTH(adresse) FROM client WHERE noclient = 'AB0255'"), QStringList{"255"});
        } else {
            EXPECT_EQ(status.panels->panelText("MAIN"), QString::fromUtf8(c.message)) << c.length;
        }
        EXPECT_EQ(KorvaneData::GetCount(count), before + (c.added ? 1 : 0)) << c.length;
        // The QPointer turns null if the window has already been destroyed, which makes this
        // delete harmless.
        delete w;
    }
}

QV_DB_TEST_SUITE(WindowFieldLengthsTest);

}  // namespace
