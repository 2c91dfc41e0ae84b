#pragma once
// What the label print dialog proposes for a subject (a batch, an order line,
// a formula, a raw material) and for a model and packaging, without widgets.
#include <QString>
#include <optional>

namespace Labels {

// The fields a subject fills in the dialog; the batch text only for a batch
// or an order line.
struct PropositionEti {
    QString nom;
    qint32 idcomplement = 1;
    qint32 idmodeemploi = 1;
    qint32 idfabricant = 1;
    std::optional<QString> nolot;
    bool operator==(const PropositionEti&) const = default;
};

// None when the subject does not exist. Complement and directions of a batch
// or an order line are those its formulas agree on, else 1.
std::optional<PropositionEti> PropositionFabrication(qint32 idfab);
std::optional<PropositionEti> PropositionProduit(qint32 idproduit);
// A formula made of a single raw material proposes that raw material's
// manufacturer.
std::optional<PropositionEti> PropositionFormule(const QString& nomformule);
std::optional<PropositionEti> PropositionMP(const QString& nommp);

// The site's closing text of the labels of a packaging (0 bulk, 1 big bag, 2 bag).
QString TexteFinEti(qint32 conditionnement);

// The pages of the model's label template for the packaging (key NbPages of
// its section General, "1" when absent); none when there is no such model.
std::optional<QString> NbPagesModele(const QString& nommodele, qint32 conditionnement);

}  // namespace Labels
