#pragma once
// Saving the order line open in the line editor: the checks, in the order the
// user meets them, then the line row, the delivery details of a raw material
// sold as such, its formulas and its composition, in one transaction. What
// the buttons do after a save (allocation, account quantities, stock, the
// order form) is the window's.
#include "manufacturing/OrderLineComposition.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace Orders {

// The edited line as the editor's fields and lists hold it.
struct LigneEditee {
    qint32 idcommande = 0;  // TxtNoInt
    qint32 idproduit = 0;   // IDProduit: 0 until the line is stored
    bool fabrique = false;  // ProduitFabrique
    bool facture = false;   // ProduitFacture
    bool facturationActive = false;

    QString quantite;       // TxtQuantite
    QString quantitePesee;  // TxtQuantitePesee
    QString designation;    // TxtDesignation
    bool sacs = false;      // OptSacs
    QString quantiteSac;    // TxtQuantiteSac
    QString siloLivraison;  // TxtSiloLivraison
    bool ceres = false;     // ChkCeres
    QString prix;           // TxtPrix
    QVariant iddepot;       // CmbDepot; null when none is chosen
    qint32 iddepotdest = 0; // CmbDepotDest; 0 for "[non]"

    bool mp = false;        // OptMP: a raw material sold as such
    QString nocellule, nomtechnicien, siloattente;
    std::optional<QDateTime> dateheure;  // ChkDateHeureMP checked

    Manufacturing::FormuleListe formules;
    Manufacturing::CompoListe compo;  // tags: idcommandemp as loaded; the raw material once checked
};

// The field a refused save points at, and the message it gets.
enum class ChampLigne { Quantite, QuantitePesee, Designation, QuantiteSac, Pourcent, Kg, Compo, Prix };
enum class GenreRefus { Invalide, NonRempli, Liste };
struct RefusLigne {
    ChampLigne champ;
    GenreRefus genre;
    QString label;
};

// The checks of the save, the first failing one answered. Unless the line is
// a stored, produced one, each composition row's tag becomes its raw
// material's key, up to the first unknown name.
std::optional<RefusLigne> ValiderLigne(LigneEditee& ligne);

// Writes the checked line in one transaction and gives its key (the new one
// for a line not stored yet). A produced line keeps its formulas and
// composition, of which only the prices follow the editor while it is not
// invoiced. Nothing stays written when a statement fails.
qint32 EcrireLigne(const LigneEditee& ligne);
// A stored line's save refused, under its locks, because another workstation
// invoiced its note, or made or weighed it, after the window opened on it.
QString MessageLigneFacturee();
QString MessageLigneFabriquee();

// EcrireLigne, then `ensuite` on the line's key, in one transaction (tried
// again whole when another workstation's lock stopped it): what one "OK" of
// the editor writes is all kept or none of it.
qint32 EcrireLigneAvec(const LigneEditee& ligne, const std::function<void(qint32 idproduit)>& ensuite);

// One row of the change history of orders; idproduit for a change of a line.
void AjoutHistorique(qint32 idcommande, std::optional<qint32> idproduit, const QString& champ, const QString& ancienne,
                     const QString& nouvelle);

}  // namespace Orders
