#pragma once
// The contract, grain exchange and bonus records as their windows save and
// load them, the checks of their saves, and the net weight of a grain
// exchange from its cereal's deduction grids. No widgets: a failed check
// names the field (the control's name) and the message for the window.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace Clients {

// A field refused: Vide ("Le champ '…' n'est pas renseigné."), Invalide
// ("… est invalide.") or Perso (the text as it stands).
struct ErreurChamp {
    enum Genre { Vide, Invalide, Perso };
    Genre genre = Invalide;
    QString champ;
    QString texte;
    bool operator==(const ErreurChamp&) const = default;
};

// A decimal column as the workstation writes numbers ("2,5"); empty for NULL.
QString TexteNombre(const QVariant& value);

// ---- Contracts ----------------------------------------------------------------

// What a window saving an account another workstation deleted meanwhile is told.
QString MessageCompteSupprime();

struct SaisieContrat {
    qint32 idcontrat = 0;  // 0: a new contract
    QString noclient;
    QString nocontrat;
    QString formule;
    QString quantite;
    QString prix;
    QString tonnage;
    QDateTime date, debut, fin;
    QString commentaire;
};
// Checks and stores (insert for a new contract, else update with the
// recomputed remaining quantity); the refused field, writing nothing.
std::optional<ErreurChamp> EnregistrerContrat(const SaisieContrat& s);

struct ContratStocke {
    qint32 idcontrat = 0;
    QString noclient, nocontrat, nomformule, prixcontrat, commentaire;
    qint32 quantitecontrat = 0, tonnage = 0;
    QDateTime date, debut, fin;
};
// Nothing when the contract or its client is missing.
std::optional<ContratStocke> LireContrat(qint32 idcontrat);

// ---- Bonuses --------------------------------------------------------------------

struct SaisieBoni {
    qint32 idboni = 0;  // 0: a new bonus
    QString noclient;
    QString mp;
    QString quantite;
    QDateTime date;
};
std::optional<ErreurChamp> EnregistrerBoni(const SaisieBoni& s);

struct BoniStocke {
    qint32 idboni = 0;
    QString noclient, nommp;
    qint32 quantiteboni = 0;
    QDateTime date;
};
// Nothing when the bonus, its client or its raw material is missing.
std::optional<BoniStocke> LireBoni(qint32 idboni);

// ---- Grain exchanges -------------------------------------------------------------

// The raw materials an exchange may name: those attached to a cereal.
QStringList MPEchangeables();

struct PoidsNet {
    std::optional<ErreurChamp> erreur;
    qint32 net = 0;
    std::optional<double> impurete;  // the rate found in the impurity grid
};
// From the gross weight, the raw material (mpDansListe: the name is one the
// window offers), the humidity and the PS as typed.
PoidsNet CalculerPoidsNet(const QString& poidsBrut, const QString& mp, bool mpDansListe, const QString& humidite,
                          const QString& ps);

struct SaisieEchange {
    qint32 idechange = 0;  // 0: a new exchange
    QString noclient;
    QString mp;
    bool mpDansListe = false;
    QString prix;
    QString poidsbrut, humidite, impurete, ps;
    QString quantite;  // the net weight
    bool virtuel = false;
    bool decouvert = false;
    QDateTime date;
};
// Checks, sets the gross weight, PS, humidity and impurity right (as the
// window then shows them) and stores.
std::optional<ErreurChamp> EnregistrerEchange(SaisieEchange& s);

struct EchangeStocke {
    qint32 idechange = 0;
    QString noclient, nommp, prixechange, poidsbrut, ps, humidite, impurete;
    bool virtuel = false, decouvert = false;
    qint32 quantiteechange = 0;
    QDateTime date;
};
// Nothing when the exchange, its client or its raw material is missing.
std::optional<EchangeStocke> LireEchange(qint32 idechange);

}  // namespace Clients
