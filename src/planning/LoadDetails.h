#pragma once
// The details of one load of a trip: what the load-details window shows and
// saves. The compartment's cleaning and its loading and delivery orders, the
// order line's weighed quantity, per batch its technician, mixer cleaning and
// waiting silo, the raw-material weighings and the bag lot numbers; for a raw
// material delivered as such, its cell. Cleanings are shown by name and
// stored by letter ("N" for none).
#include "data/Precondition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Planning {

struct WeighingRow {
    qint32 idfabmp = 0;
    QString pesee;     // the weighed kg as stored, empty when NULL
    QString quantite;  // the planned kg
    QString nommp;
};

struct BagRow {
    qint32 idfabmp = 0;
    QString nosac;
    QString nommp;
};

struct BatchDetails {
    qint32 idfab = 0;
    QString nomtechnicien;
    QString nettmelangeuse;  // the cleaning's name; empty when none
    QString siloattente;
    QList<WeighingRow> pesees;  // only when weighings are edited by hand
    QList<BagRow> sacs;         // the bagged raw materials
};

struct LoadDetails {
    // The load and its order line exist.
    bool found = false;
    qint32 idcommandeplanning = 0;
    qint32 idproduit = 0;
    QString nomproduit;
    QString quantitepesee;    // empty when 0
    QString nettcase;         // the cleaning's name; empty when none
    QString ordrechargement;  // empty when 0
    QString ordrelivraison;   // empty when 0
    // Batches by lot number.
    QList<BatchDetails> batches;
    // Site setting "EditionManuellePesees" is "1".
    bool editionPesees = false;
    // Some batch has a bagged raw material.
    bool avecSacs = false;

    // Without batch: a raw material delivered as such (a commande_mp_produit row).
    bool livraisonMP = false;
    qint32 idmp = 0;  // its raw material; 0 without a commande_mp row
    QStringList cellules;
    QString nocellule;
    QString nomtechnicien;
    QString siloattente;
    // Posted to stock: the cell is fixed; in a series no longer current, the quantity too.
    bool celluleFixe = false;
    bool quantiteFixe = false;

    // What the dialog shows and saves back, as read: the load, the line's
    // weighed quantity, the batches' fields, the hand weighings and bag lots
    // the dialog lists, the raw-material delivery. Read again by the save.
    KorvaneData::Precondition decided;
};

LoadDetails LireDetailsCharge(qint32 idcommandeplanning);

// What the window saves, as typed and checked.
struct DetailsSaisis {
    struct Batch {
        qint32 idfab = 0;
        QString nomtechnicien;
        QString nettmelangeuse;  // a name, "[aucun]" or empty
        QString siloattente;
    };
    qint32 idcommandeplanning = 0;
    qint32 idproduit = 0;
    QString nettcase;  // a name, "[aucun]" or empty
    qint32 ordrechargement = 0;
    qint32 ordrelivraison = 0;
    qint32 quantitepesee = 0;
    // The quantity field held a number: the client accounts follow it.
    bool quantiteSaisie = false;
    QList<Batch> batches;
    // The texts of the weighing rows; empty without hand-edited weighings.
    QList<std::pair<qint32, QString>> pesees;
    // The bag lot numbers, each row rewritten.
    QList<std::pair<qint32, QString>> sacs;
    // For a raw material delivered as such (idmp > 0).
    qint32 idmp = 0;
    QString nocellule;
    QString nomtechnicien;
    QString siloattente;
    // What the dialog was filled from (LoadDetails::decided); empty: nothing to compare.
    KorvaneData::Precondition decided;
};

// Writes the load, its order line's weighed quantity, its batches, the changed
// weighings (as typed, '1'), the bag lots and the raw-material delivery; then
// judges each batch again and recomputes the client-account operations when a
// quantity was typed. One transaction, the load's row locked first: a load
// taken off its trip since the dialog opened is refused, nothing written; so
// is one whose details another workstation changed meanwhile (s.decided read
// again under the load's, the line's and the batches' locks). With
// sortieStock the same transaction posts the order line's delivery to stock
// (StocksProduit): "OK + stock" never leaves the load saved without it.
void EnregistrerDetailsCharge(const DetailsSaisis& s, bool sortieStock = false);

// A hand weighing as typed: accepted when "0" followed by it reads as a number
// that fits a 32-bit whole number (the empty text too).
bool PeseeAcceptable(const QString& text);
// The longest bag lot number.
inline constexpr int LongueurNoSac = 20;

}  // namespace Planning
