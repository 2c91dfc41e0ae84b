#pragma once
// The raw-material card without its window: the list with the stock of each
// depot, one raw material read for display, the checks of a typed card, the
// new raw material, the save with its depots and the deletion that moves
// every use to raw material 1 ("[autre]").
//
//   const auto rows = RawMaterials::ListRows(showHidden);
//   if (auto err = RawMaterials::ValiderCarte(typed)) ...   // first failing field
//   RawMaterials::EnregistrerMP(idmp, typed);
#include "data/Precondition.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace RawMaterials {

// The catch-all raw material that receives the uses of deleted ones; never deleted.
constexpr qint32 IDMPAutre = 1;
inline const QString NomMPAutre = QStringLiteral("[autre]");

// A depot of the site: an entry of the card's depot list, and a stock column
// of the list when it holds at least one raw material.
struct DepotStock {
    qint32 iddepot = 0;
    QString nomdepot;
    bool avecStock = false;  // at least one stock_depot row
};
// Every depot, by number. The card offers them all: a new raw material must
// be placeable in a depot that holds nothing yet, or no receipt would take it.
QList<DepotStock> Depots();

// A row of the raw-material list.
struct MPListRow {
    qint32 idmp = 0;
    QString nommp;
    QMap<qint32, qint64> stocks;  // iddepot → stock_depot.quantitemp, for the depots it has a row in
};
// Raw materials by name; the hidden ones ('0' in afficher) only with showHidden.
QList<MPListRow> ListRows(bool showHidden);

// One raw material as the card shows it: numbers already written with the
// workstation's decimal separator, empty texts for NULL.
struct MPCardData {
    qint32 idmp = 0;
    QString nommp;
    bool dlc = true;
    bool sacs = false;          // ticked unless quantitesac is 0
    QString quantitesac;        // '' when 0
    QString densite;
    bool afficher = true;
    qint32 idcomplement = 0;
    qint32 idmodeemploi = 0;
    qint32 idfabricant = 0;
    QString codeformule;
    QString codeechange;
    QString codefacture;
    QString codeean;
    QString prix;
    QString quantiteresiduelle;
    QVariant idstockserie;      // null while never in stock
    QList<qint32> depots;       // its stock_depot rows
    // What the card shows and saves back, as read (not its stock, which
    // moves all day): a card saved elsewhere meanwhile refuses the save
    // (MessageCarteChangee) rather than be overwritten unseen.
    KorvaneData::Precondition decided;
};
// Nothing when the raw material no longer exists.
std::optional<MPCardData> LireMP(qint32 idmp);
QString MessageCarteChangee();

// The card as typed, read back from the window's controls.
struct MPCardInput {
    QString nommp;              // as typed, not trimmed
    bool dlc = true;
    bool sacs = false;
    QString quantitesac;
    bool afficher = true;
    QString idcomplement;       // identifiers of the pick lists, as text
    QString idmodeemploi;
    QString idfabricant;
    QString codeformule;
    QString codeechange;
    QString codefacture;
    QString codeean;
    QString prix;
    QString quantiteresiduelle;
    QString densite;
    // The ticked depots, in list order; nullopt when the card offers no depot
    // at all (stocks not shown on this site): stock_depot is then left alone.
    std::optional<QList<qint32>> depots;
    // The card as the window read it (MPCardData::decided), read again under
    // the raw material's lock; empty: nothing to compare.
    KorvaneData::Precondition decided;
};

// The checked fields, in the order they are checked.
enum class CardField { NomMP, Densite, QuantiteSac, Prix, CodeEAN };
struct CardError {
    CardField field;
    QString phrase;  // the noun phrase of the status text "<phrase> est invalide."
};
// The first field that fails, nothing when the card can be saved.
std::optional<CardError> ValiderCarte(const MPCardInput& card);

// The lowest free raw-material number (the number of a deleted raw material is given again).
qint32 ProchainIDMP();
// Adds raw material idmp named `name` with the defaults of a new card, unless
// a raw material of that name exists (as the database compares names).
// Yes when it was added.
bool AjouterMP(qint32 idmp, const QString& name);

// Writes a checked card to mp, and makes the raw material's stock_depot rows
// follow the ticked depots (rows of depots still ticked keep their
// quantities; new ones start at 0). One transaction.
void EnregistrerMP(qint32 idmp, const MPCardInput& card);

// The labels of the modules that use the raw material ("- boni", "- commande"…), in the order asked.
QStringList UtilisationsMP(qint32 idmp);
// Moves every use to raw material 1, then deletes the raw material with its
// components, values, pending versions and depot rows, so that the number,
// given again later, inherits nothing. One transaction. Nothing for numbers below 2.
void SupprimerMP(qint32 idmp);

}  // namespace RawMaterials
