#pragma once
// What the planning board lists, row by row: open trips, lines to make,
// transfer lines and their batches, batches in stock, batches outside
// tolerance, delivery notes to invoice, orders to plan and the pre-planning
// panels. Each list costs a few set queries, never one query per row.
#include "base/KvError.h"

#include <QList>
#include <QString>

#include <optional>

namespace Planning {

// Icon numbers of the board (positions in the main window's status images).
namespace BoardIcon {
constexpr int None = -1;
constexpr int Partial = 4;
constexpr int Warning = 7;
constexpr int Nothing = 8;
constexpr int Row = 9;
constexpr int Done = 10;
constexpr int Client = 18;
}  // namespace BoardIcon

struct BoardCell {
    BoardCell() = default;
    BoardCell(QString t, int i = BoardIcon::None, std::optional<qint32> c = std::nullopt) : text(std::move(t)), icon(i), colour(c) {}
    QString text;
    int icon = BoardIcon::None;
    std::optional<qint32> colour;  // long colour value, drawn over the depot's
};

struct BoardRow {
    QString text;
    int icon = BoardIcon::None;
    QString tag;
    QList<BoardCell> cells;  // columns 1..n
    std::optional<qint32> iddepot;
    bool bold = false;       // columns 1..n
    std::optional<qint32> textColour;  // the row's own text
    // Rows of the orders to plan: what their comment column is made of,
    // filled when the row is shown (see CommentaireCommande).
    qint32 idclient = 0;
    QString commentaireClient;
    QString commentaireCommande;
};

// A list ran into a NULL where it needs a value: the order the record
// belongs to was deleted under its lines.
class CommandeSupprimee : public KorvaneFunctions::KvError {
public:
    explicit CommandeSupprimee(qint32 idcommande)
        : KorvaneFunctions::KvError(94, QStringLiteral("Utilisation incorrecte de Null")), m_idcommande(idcommande) {}
    qint32 idcommande() const { return m_idcommande; }

private:
    qint32 m_idcommande;
};
QString MessageCommandeSupprimee(qint32 idcommande);

// The relative day text of a stored date-time ("aujourd'hui 14h J+2").
QString DateIntelligente(const QString& dateheure, const QString& datelimite, bool court);

// depot: 0 for every depot. limiteSacBig: bag sizes above it are big bags.
QList<BoardRow> ListerPlannings(qint32 depot);
QList<BoardRow> ListerFab(qint32 depot);
QList<BoardRow> ListerProduitFabStock(qint32 depot, qint32 limiteSacBig);
QList<BoardRow> ListerFabStock(qint32 depot);
QList<BoardRow> ListerTolerance();
QList<BoardRow> ListerFactures(qint32 depot);
QList<BoardRow> ListerProduits(qint32 depot, qint32 limiteSacBig);

// The comment column of an order row: the client's comment and summary, then
// the order's comment, without the line breaks around.
QString CommentaireCommande(qint32 idclient, const QString& commentaireClient, const QString& commentaireCommande);

struct PanneauPrePlanning {
    qint32 idpreplanning = 0;
    QString nom;
    QString date;  // as stored
    std::optional<qint32> iddepot;
    QList<BoardRow> lignes;  // client rows (empty tag) and line rows (tag idproduit)
};
struct PrePlanningsLus {
    QList<PanneauPrePlanning> panneaux;
    // Pre-planned lines whose order line is gone, in the order met.
    QList<qint32> produitsSupprimes;
};
PrePlanningsLus ListerPrePlannings(qint32 depot);
QString MessageProduitSupprime(qint32 idproduit);

}  // namespace Planning
