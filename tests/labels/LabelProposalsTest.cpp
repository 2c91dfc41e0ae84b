// What the label dialog proposes for a subject, and the number of labels a
// model's template gives for a packaging.
#include "LabelMill.h"

#include "data/SiteSettings.h"
#include "labels/LabelProposals.h"

namespace {

using Labels::PropositionEti;

class LabelProposalsTest : public qvtest::LabelMillTest {};

TEST_P(LabelProposalsTest, SubjectsProposeTheirFields) {
    const struct {
        const char* what;
        std::optional<PropositionEti> got, expected;
    } cases[] = {
        // the formulas' texts, the depot's manufacturer, "F" + number, the
        // supplement added by weight in the name
        {"batch", Labels::PropositionFabrication(60), PropositionEti{"Truie + ORGE", 2, 2, 2, "F60"}},
        // formulas that disagree on the complement; a depot without manufacturer
        {"batch of two formulas", Labels::PropositionFabrication(61), PropositionEti{"Truie et Porcelet", 1, 2, 1, "F61"}},
        {"missing batch", Labels::PropositionFabrication(99), std::nullopt},
        {"order line", Labels::PropositionProduit(70), PropositionEti{"Truie sac + PRÉMIX", 2, 2, 1, "70"}},
        {"missing order line", Labels::PropositionProduit(99), std::nullopt},
        // the latest version is a single raw material: its manufacturer
        {"formula of one raw material", Labels::PropositionFormule("Truie"), PropositionEti{"Truie", 2, 2, 3, std::nullopt}},
        {"formula of two", Labels::PropositionFormule("Porcelet"), PropositionEti{"Porcelet", 3, 2, 1, std::nullopt}},
        {"missing formula", Labels::PropositionFormule("Veau"), std::nullopt},
        {"raw material", Labels::PropositionMP("PRÉMIX"), PropositionEti{"PRÉMIX", 2, 2, 3, std::nullopt}},
        {"raw material without manufacturer", Labels::PropositionMP("ORGE"), PropositionEti{"ORGE", 3, 2, 1, std::nullopt}},
        {"quote in a name", Labels::PropositionMP("L'ORGE"), std::nullopt},
    };
    // A line made by batches prints their lot texts, as each batch's own label does.
    insertRow("commande_fab", {{"idcommandefab", 1}, {"idproduit", 70}, {"idfab", 61}, {"quantite", 500}});
    insertRow("commande_fab", {{"idcommandefab", 2}, {"idproduit", 70}, {"idfab", 60}, {"quantite", 500}});
    EXPECT_EQ(Labels::PropositionProduit(70)->nolot, "F60/F61");
    for (const auto& c : cases) {
        ASSERT_EQ(c.got.has_value(), c.expected.has_value()) << c.what;
        if (!c.got) continue;
        EXPECT_EQ(*c.got, *c.expected) << c.what << ": " << c.got->nom.toStdString() << " " << c.got->idcomplement << " "
                                       << c.got->idmodeemploi << " " << c.got->idfabricant << " "
                                       << c.got->nolot.value_or("-").toStdString();
    }
}

TEST_P(LabelProposalsTest, PagesOfTheTemplateAndClosingTexts) {
    const struct {
        const char* model;
        qint32 packaging;
        std::optional<QString> pages;
    } cases[] = {
        {"Standard", 0, "2"}, {"Standard", 1, "3"}, {"Standard", 2, "1"},  // no key: one label
        {"Sacs", 2, "6"},     {"Inconnu", 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Labels::NbPagesModele(c.model, c.packaging), c.pages) << c.model << c.packaging;

    KorvaneData::SetBaseOption("TexteFinEtiVrac", "vrac");
    KorvaneData::SetBaseOption("TexteFinEtiSac", "sac");
    EXPECT_EQ(QStringList({Labels::TexteFinEti(0), Labels::TexteFinEti(1), Labels::TexteFinEti(2)}),
              QStringList({"vrac", "sac", "sac"}));
}

QV_DB_TEST_SUITE(LabelProposalsTest);

}  // namespace
