#pragma once
// The lines of an order as the order window lists them, and one stored line
// read back into what the line editor shows: its fields, its kind (formulas,
// or a raw material sold as such), whether it is made, its formula mix and
// its composition.
#include "manufacturing/OrderLineComposition.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace Orders {

// One row of the order's line list.
struct LigneProduit {
    qint32 idproduit = 0;
    QString nomproduit;
    QString quantite;  // FormatQuantite
    QString pesee;     // FormatQuantite, " " when nothing is weighed
    QString silolivraison;
    std::optional<qint32> iddepot;  // the row takes that depot's colour
};
QList<LigneProduit> ListerLignes(qint32 idcommande);

// A raw material sold as such: its commande_mp_produit row.
struct LigneMP {
    QString nocellule, nomtechnicien, siloattente;
    std::optional<QDateTime> dateheure;  // none when not given
    bool stockPasse = false;             // its stock operation is posted
};

struct LigneChargee {
    QString nomproduit;
    QString silolivraison;
    std::optional<qint32> iddepot;
    qint32 iddepotdest = 0;  // 0 when none
    QString quantite;        // kg
    QString quantitePesee;   // empty when 0
    QString quantiteSac;     // empty for bulk
    bool sacs = false;
    bool ceres = false;      // the line has a price (possibly 0)
    QString prix;            // empty for none or 0
    std::optional<LigneMP> mp;
    bool fabrique = false;   // a batch for a formula line, a posted stock operation for a raw material
    Manufacturing::FormuleListe formules;   // saved shares in "%" and the real share worked out again
    Manufacturing::CompoListe compo;        // tag: idcommandemp; bold with an own price
};
// None when the line, its order or its client is missing.
std::optional<LigneChargee> LireLigne(qint32 idproduit);

}  // namespace Orders
