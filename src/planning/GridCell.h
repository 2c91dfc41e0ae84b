#pragma once
// A cell of the trip editor's compartment grid, as the grid model holds it.
#include <QString>

#include <array>
#include <optional>

namespace Planning {

struct GridCell {
    GridCell() = default;
    GridCell(const QString& text, int icon = -1, std::optional<qint32> color = std::nullopt)
        : text(text), icon(icon), color(color) {}

    QString text;
    int icon = -1;                 // position in the grid's image list; -1 none
    std::optional<qint32> color;   // text colour as a long colour value; none = default
    bool bold = false;
    bool singleLine = false;       // one line cut at a word; else wrapped on several lines
    bool operator==(const GridCell&) const = default;
};

// The grid's 16 columns, numbered from 1 as the handlers read them.
enum Colonne : int {
    ColIdCommandePlanning = 1,
    ColIdClient,
    ColNoCase,
    ColIdProduit,
    ColCase,
    ColClient,
    ColFormule,
    ColSiloChargement,
    ColOrdreChargement,
    ColOrdreLivraison,
    ColFab,
    ColPesee,
    ColStock,
    ColBL,
    ColSMS,
    ColEnvoiFab,
};
inline constexpr int NbColonnes = 16;

struct GridRow {
    std::array<GridCell, NbColonnes> cells;
    GridCell& operator[](int col) { return cells[static_cast<size_t>(col - 1)]; }
    const GridCell& operator[](int col) const { return cells[static_cast<size_t>(col - 1)]; }
};

}  // namespace Planning
