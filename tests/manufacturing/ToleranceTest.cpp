// Weighing tolerance bands: the first band whose upper quantity is at least the
// planned quantity; (0, 0) beyond the last band or without bands.
#include "DbFixture.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"

namespace {

using Manufacturing::GetTolerance;
using Manufacturing::Tolerance;

class ToleranceTest : public qvtest::DbTest {};

TEST_P(ToleranceTest, FirstBandAtOrAboveTheQuantity) {
    KorvaneData::Execute("DELETE FROM tolerance");
    EXPECT_EQ(GetTolerance(100), (Tolerance{0, 0}));
    // Rows stored out of order: the band is chosen by quantitesup, not by key.
    insertRow("tolerance", {{"quantitesup", 2000}, {"variationinf", 5}, {"variationsup", 8}});
    insertRow("tolerance", {{"quantitesup", 100}, {"variationinf", 1}, {"variationsup", 1}});
    insertRow("tolerance", {{"quantitesup", 500}, {"variationinf", 2}, {"variationsup", 3}});
    const struct {
        double quantite;
        Tolerance expected;
    } cases[] = {
        {0, {1, 1}},     {50, {1, 1}},    {100, {1, 1}},  {100.5, {2, 3}}, {101, {2, 3}},
        {500, {2, 3}},   {1999, {5, 8}},  {2000, {5, 8}}, {2001, {0, 0}},  {-10, {1, 1}},
    };
    for (const auto& c : cases) {
        const Tolerance t = GetTolerance(c.quantite);
        EXPECT_EQ(t, c.expected) << c.quantite << " kg gave (" << t.inf << ", " << t.sup << ")";
    }
}

QV_DB_TEST_SUITE(ToleranceTest);

}  // namespace
