// A line the trip editors offered as on no trip, loaded by two of them at
// once: both loads were written, the line delivered twice. The second now
// finds it loaded under the line's lock and is refused.
#include "OtherWorkstation.h"
#include "WorkstationWork.h"

#include "planning/TripActions.h"

namespace {

using KorvaneData::GetCount;

class LineLoadRaceTest : public qvtest::OtherWorkstationTest {
protected:
    static qint32 loads(qint32 ligne) { return GetCount("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ?", {ligne}); }
};

// Workstations 2 and 6 load the same line on the round's trip; ours commits
// first, the other waits for the trip, then finds the line loaded.
TEST_P(LineLoadRaceTest, SameLineLoadedByTwoEditorsOnOneTrip) {
    const qint32 trip = qvws::FirstDelTrip;
    const qint32 ligne = qvws::DelTripLine(0, 2);
    ASSERT_EQ(qvws::DelTripLine(0, 6), ligne);
    ASSERT_EQ(loads(ligne), 0);
    const QString other = interleaved("suppression_planning", [&] {
        EXPECT_EQ(Planning::AjouterCharge(trip, ligne, 1, Planning::DecisionCharge(trip, ligne)), QString());
    }, 6, 0);
    EXPECT_TRUE(other.startsWith("REFUSED") && other.contains(Planning::MessageLigneDejaChargee())) << other.toStdString();
    EXPECT_EQ(loads(ligne), 1);
}

// Offered on no trip when the editor opened; another workstation loads it
// elsewhere before the click: it is not loaded a second time.
TEST_P(LineLoadRaceTest, LineLoadedElsewhereSinceThePickerOfferedIt) {
    const qint32 ligne = qvws::DelTripLine(1, 2);
    const KorvaneData::Precondition decided = Planning::DecisionCharge(qvws::FirstDelTrip, ligne);
    const QString other = runOther("suppression_planning", 6, 1);
    ASSERT_TRUE(other.startsWith("OK")) << other.toStdString();
    EXPECT_EQ(Planning::AjouterCharge(qvws::FirstDelTrip, ligne, 2, decided), Planning::MessageLigneDejaChargee());
    EXPECT_EQ(loads(ligne), 1);
    EXPECT_EQ(GetCount("SELECT idplanning FROM commande_planning WHERE idproduit = ?", {ligne}), qvws::FirstDelTrip + 1);
}

QV_SERVER_TEST_SUITE(LineLoadRaceTest);

}  // namespace
