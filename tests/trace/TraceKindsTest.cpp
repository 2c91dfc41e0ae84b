// The caption and tag of each kind's record node, read back from a seeded
// database on every engine (names looked up, dates and quantities formatted).
#include "TraceMill.h"
#include "data/SqlRunner.h"
#include "trace/TraceKinds.h"

#include <QSet>

namespace {

using KorvaneData::OpenReq;

class TraceKindsTest : public qvtest::TraceDbTest {
protected:
    // Reads one record and returns its caption, storing the identifier in *identifier when the
    // caller passes one. The kind's table entry supplies the key column, so caption("mp", 5) reads
    // the row of mp whose key is 5. For a kind the table lacks it returns an empty string and
    // leaves *identifier as it was.
    QString caption(const QString& kind, qint32 id, qint32* identifier = nullptr) {
        const Trace::KindInfo* k = Trace::FindKind(kind);
        EXPECT_NE(k, nullptr) << kind.toStdString();
        // EXPECT_NE records the failure but goes on, so this return is what keeps the next line
        // from reading keyColumn through a null pointer.
        if (!k) return {};
        // The kind is also the name of its table: kind and key column go into the text of the
        // statement, while the identifier is bound.
        KorvaneData::RecordSet rs = OpenReq("SELECT * FROM " + kind + " WHERE " + QString::fromUtf8(k->keyColumn) + " = ?", {id});
        EXPECT_FALSE(rs.Eof()) << kind.toStdString() << " " << id;
        const QString c = Trace::NodeCaption(kind, rs);
        // Caption and identifier both come from the current row, so they are taken before the
        // record set is closed.
        if (identifier) *identifier = Trace::NodeIdentifier(kind, rs);
        KorvaneData::CloseRs(rs);
        return c;
    }
};

// U+00A0 groups the thousands of a quantity.
const QString nb = QString(QChar(0x00A0));

TEST_P(TraceKindsTest, GoldenCaptions) {
    struct Case {
        const char* kind;
        qint32 id;
        QString caption;
    };
    const QList<Case> cases = {
        {"stock_serie", 11, "Stock Blé [05/03/24 - 07/03/24]"},
        {"stock_serie", 13, "Stock Blé [05/03/24]"},  // same day: the start only
        {"stock_serie", 14, "Stock Lysine [05/03/24 - ]"},  // no end yet
        {"stock_entree", 12, "Entrée MP Blé (12,5t dans cell. C3) [05/03/2024]"},
        {"stock_entree", 15, "Entrée MP Lysine (0,8t) [05/03/2024]"},
        {"mp", 5, "MP Blé [5]"},
        {"formule", 4, "Formule Porc croissance [4]"},
        {"formule_compo", 9, "Compo formule Porc croissance [9, 01/03/2024]"},
        {"formule_compo", 10, "Compo formule  [10, 01/03/2024]"},  // formula gone
        {"fab", 20, "Fab. Porc croissance (4t) + Lysine [12 kg] [20, 06/03/2024]"},
        {"fab_mp", 21, "MP fab. Blé : 62,5 %, 2" + nb + "500 kg [21, 06/03/2024 10:05]"},
        {"fab_mp", 22, "MP fab. Lysine : 12 kg [22, 06/03/2024 10:07]"},
        {"commande", 30, "Commande GAEC DU PRÉ (Loudéac) [30, 01/03/2024]"},
        {"commande_produit", 31, "Produit Porc croissance (8t) + Lysine [24 kg] [31, 08/03/2024]"},  // wished date
        {"commande_produit", 33, "Produit Truie (2,25t) [33, 09/03/2024]"},
        {"commande_produit", 35, "Produit Truie (1t) [35]"},
        {"commande_mp", 32, "Commande MP Lysine (0,024t)"},
        {"planning", 40, "Planning Renault 26T, Marc [08/03/2024 13:30]"},
        {"planning", 42, "Planning Renault 26T [09/03/2024 07:00]"},
        {"bl", 41, "BL GAEC DU PRÉ (Loudéac) [41, 08/03/2024]"},
        {"client", 7, "GAEC DU PRÉ, Loudéac [000123]"},
        {"contrat_client", 50, "Contrat Porc croissance 30t, GAEC DU PRÉ [01/01/2024 - 31/12/2024]"},
        {"contrat_op", 51, "OP contrat Porc croissance, 8" + nb + "000 kg [51, 08/03/2024]"},
        {"echange_client", 52, "Echange Blé 10t, GAEC DU PRÉ [15/02/2024]"},
        {"echange_op", 53, "OP échange Truie, 2" + nb + "250 kg [53, 09/03/2024]"},
        {"boni_client", 54, "Boni Lysine 0,5t, GAEC DU PRÉ [20/02/2024]"},
        {"boni_op", 55, "OP boni , 1" + nb + "500 kg [55, 10/03/2024]"},  // order line gone
        {"commercial", 3, "Durand [3]"},
        {"camion", 2, "Renault 26T [2]"},
        {"cdc", 60, "Label rouge [60]"},
        {"complement", 61, "Vitamines [61]"},
        {"modeemploi", 62, "Distribuer à volonté [62]"},
        {"fabricant", 63, "Moulin Ouest (F12) [63]"},
        {"echange_mp", 64, "Blé tendre [64]"},
        {"compo", 65, "Protéines [65]"},
        {"val", 66, "PB [66]"},
        {"depot", 67, "Dépôt nord [67]"},
    };
    QSet<QString> covered;
    for (const Case& c : cases) {
        // No case uses identifier 0, so an early return from caption shows up here as well as in
        // the text.
        qint32 id = 0;
        EXPECT_EQ(caption(c.kind, c.id, &id), c.caption) << c.kind << " " << c.id;
        EXPECT_EQ(id, c.id) << c.kind;
        covered.insert(c.kind);
    }
    // Kinds such as stock_serie have several cases, hence a set. The two counts together tie the
    // cases to the kind table: a thirtieth kind fails the second line until a case is added and
    // both numbers are raised.
    EXPECT_EQ(covered.size(), 29);
    EXPECT_EQ(Trace::Kinds().size(), 29);
}

// Kinds are compared exactly; an unknown kind gets an empty caption and id 0.
TEST_P(TraceKindsTest, UnknownKindHasNoCaption) {
    // One open row serves both spellings, so the empty caption and the 0 come from the kind "MP"
    // and not from a missing record.
    KorvaneData::RecordSet rs = OpenReq("SELECT * FROM mp WHERE idmp = ?", {5});
    EXPECT_EQ(Trace::NodeCaption("MP", rs), "");
    EXPECT_EQ(Trace::NodeIdentifier("MP", rs), 0);
    EXPECT_EQ(Trace::NodeIdentifier("mp", rs), 5);
    KorvaneData::CloseRs(rs);
    EXPECT_EQ(Trace::KindGroupName("fab_mp"), "");
    EXPECT_EQ(Trace::KindGroupName("echange_mp"), "Céréales");
}

QV_DB_TEST_SUITE(TraceKindsTest);

// Splitting a tag needs no database, so this is a plain TEST outside the suite run per engine.
// Later # signs stay in the identifier, and an empty tag gives an empty kind.
TEST(TraceTagTest, SplitsAtTheFirstHash) {
    EXPECT_EQ(Trace::SplitTag("fab#1432").kind, "fab");
    EXPECT_EQ(Trace::SplitTag("fab#1432").id, "1432");
    EXPECT_EQ(Trace::SplitTag("a#b#c").id, "b#c");
    EXPECT_EQ(Trace::SplitTag("").kind, "");
}

}  // namespace
