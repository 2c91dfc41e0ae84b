/*
 * Serves a flat table of planning rows to Qt views, one answer per role. setRows replaces the
 * whole content, and data() and headerData() read from it or from the fixed column tables. Grid
 * columns count from 1 while Qt's count from 0, so each crossing adds 1. DoubleClickTip supplies
 * the tool tips of both headers and cells.
 */
#include "planning/PlanningGridModel.h"

#include <QColor>
#include <QFont>

namespace Planning {

PlanningGridModel::PlanningGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void PlanningGridModel::setRows(const QList<GridRow>& rows) {
    // The swap has to sit between the two reset calls: views drop their indexes and read the row
    // count again, instead of keeping positions in the old rows.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

GridCell PlanningGridModel::cell(int row, int col) const {
    // The column indexes the row directly, without subtracting 1, so column 0 is refused like any
    // other outside value.
    if (row < 0 || row >= m_rows.size() || col < 1 || col > NbColonnes) return {};
    return m_rows[row][col];
}

// A table has no children, so a valid parent gets 0 rows; the same holds for the columns.
int PlanningGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int PlanningGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : NbColonnes; }

QVariant PlanningGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Qt's column 0 is read here as grid column 1, and its column 15 as 16.
    const GridCell c = cell(index.row(), index.column() + 1);
    switch (role) {
    case Qt::DisplayRole:
        return c.text;
    case Qt::DecorationRole:
        // Both bounds matter: -1 stands for no icon, and with 3 icons loaded a cell asking for
        // number 3 is drawn without one.
        if (c.icon >= 0 && c.icon < m_icons.size()) return m_icons[c.icon];
        return {};
    case Qt::ForegroundRole:
        // Long colour values are blue × 65536 + green × 256 + red.
        if (c.color) return QColor(*c.color & 0xFF, (*c.color >> 8) & 0xFF, (*c.color >> 16) & 0xFF);
        return {};
    case Qt::FontRole:
        if (c.bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    case SingleLineRole:
        return c.singleLine;
    case IconRole:
        return c.icon;
    case Qt::ToolTipRole:
        // Empty rows and a line's filled cells say what a double click does there.
        if (cell(index.row(), ColIdCommandePlanning).text.isEmpty()) return QStringLiteral("Double-clic : ajouter un chargement");
        // Comes after the empty-row test, so a row with no planning number offers to add a load in
        // every column. On a filled row, icon 1 in the Fab column replaces the general tip, which
        // covers both creating and opening.
        if (index.column() + 1 == ColFab && c.icon == 1) return QStringLiteral("Double-clic : ouvrir la fabrication de la ligne");
        return DoubleClickTip(index.column() + 1);
    default:
        return {};
    }
}

QVariant PlanningGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // This bound also protects the lookup in Headers(), which must therefore hold at least
    // NbColonnes entries.
    if (orientation != Qt::Horizontal || section < 0 || section >= NbColonnes) return {};
    if (role == Qt::DisplayRole) return Headers()[section];
    if (role == Qt::ToolTipRole) {
        const QString tip = DoubleClickTip(section + 1);
        // An invalid value, unlike an empty string, tells Qt that the column has no tip.
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QString PlanningGridModel::DoubleClickTip(int col) {
    switch (col) {
    case ColIdProduit: return QStringLiteral("Double-clic : modifier la ligne de commande");
    case ColClient: return QStringLiteral("Double-clic : fiche du client");
    case ColFab: return QStringLiteral("Double-clic : créer la fabrication de la ligne (ou ouvrir la sienne)");
    case ColPesee: return QStringLiteral("Double-clic : saisir la pesée de la ligne");
    case ColBL: return QStringLiteral("Double-clic : imprimer le bon de livraison du client (ou le créer)");
    case ColSMS: return QStringLiteral("Double-clic : envoyer un SMS au client");
    case ColEnvoiFab: return QStringLiteral("Double-clic : envoyer la ligne à Pyxolde");
    case ColSiloChargement: return QStringLiteral("Double-clic : choisir le silo d'attente");
    case ColOrdreChargement: return QStringLiteral("Double-clic : saisir l'ordre de chargement");
    case ColOrdreLivraison: return QStringLiteral("Double-clic : saisir l'ordre de livraison");
    case ColCase:
    case ColFormule:
    case ColStock: return QStringLiteral("Double-clic : détails du chargement");
    default: return {};
    }
}

const QStringList& PlanningGridModel::Keys() {
    // The position in this list is the column number less 1, so "idproduit", fourth here, belongs
    // to column 4. A column that is added or moved must change here and in Headers() alike.
    static const QStringList keys{"idcommandeplanning", "idclient", "nocase", "idproduit", "case", "client", "formule", "silochargement",
                                  "ordrechargement", "ordrelivraison", "fab", "pesee", "stock", "bl", "sms", "envoifab"};
    return keys;
}

const QStringList& PlanningGridModel::Headers() {
    static const QStringList headers{"-", "-", "-", "N°", "Case", "Client", "Produit", "Silo attente", "Ordre chargement",
                                     "Ordre livraison", "Fab", "Pesée", "Stock", "BL", "SMS", "Envoi fab"};
    return headers;
}

}  // namespace Planning
