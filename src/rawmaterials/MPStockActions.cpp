#include "rawmaterials/MPStockActions.h"

#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "stock/StockLedger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace RawMaterials {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;

QString orBlank(const QVariant& v) {
    return v.isNull() ? QStringLiteral(" ") : KorvaneData::ValueText(v);
}

QString exportFolder() {
    return KorvaneFunctions::DataPath + QStringLiteral("Export/");
}

}  // namespace

namespace {

// Ordered as the series' index (idstockserie, dateheureop), whose rows the
// engines keep in key order within a date.
StockOpsPage readOperations(qint32 idstockserie, int limite, const std::optional<StockOpCle>& apres) {
    StockOpsPage page;
    if (idstockserie == 0) return page;
    QString sql = QStringLiteral("SELECT stock_op.*, fab_mp.idfab, changement.nomchangement FROM stock_op "
                                 "LEFT JOIN fab_mp ON stock_op.idstockop = fab_mp.idstockop "
                                 "LEFT JOIN changement ON stock_op.lettrechangement = changement.lettrechangement "
                                 "WHERE stock_op.idstockserie = ?");
    QVariantList params{idstockserie};
    if (apres) {
        sql += QStringLiteral(" AND stock_op.dateheureop >= ? AND (stock_op.dateheureop > ? OR stock_op.idstockop > ?)");
        params << apres->dateheureop << apres->dateheureop << apres->idstockop;
    }
    sql += QStringLiteral(" ORDER BY stock_op.dateheureop, stock_op.idstockop");
    if (limite > 0) sql += QStringLiteral(" LIMIT ") + QString::number(limite + 1);
    RecordSet rs = OpenReq(sql + QLatin1Char(';'), params);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (limite > 0 && page.lignes.size() == limite) {
            page.suite = true;
            break;
        }
        StockOpLigne l;
        l.idstockop = KorvaneFunctions::CLng(rs.Field(QStringLiteral("idstockop")));
        l.operation = rs.Field(QStringLiteral("nomchangement")).toString();
        l.quantite = Manufacturing::FormatQuantite(KorvaneFunctions::CLng(rs.Field(QStringLiteral("quantiteop"))));
        l.cellule = rs.Field(QStringLiteral("nocellule")).toString();
        l.entree = orBlank(rs.Field(QStringLiteral("idstockentree")));
        l.fab = orBlank(rs.Field(QStringLiteral("idfab")));
        l.dateheure = KorvaneData::StrToFormat(rs.Field(QStringLiteral("dateheureop")), QStringLiteral("dd/mm/yy Hh:Nn"));
        page.derniere = {KorvaneData::ValueText(rs.Field(QStringLiteral("dateheureop"))), l.idstockop};
        page.lignes << l;
    }
    CloseRs(rs);
    return page;
}

}  // namespace

QList<StockOpLigne> LireOperationsStock(qint32 idstockserie) {
    return readOperations(idstockserie, 0, std::nullopt).lignes;
}

StockOpsPage LireOperationsStockPage(qint32 idstockserie, int limite, const std::optional<StockOpCle>& apres) {
    return readOperations(idstockserie, std::max(limite, 1), apres);
}

qint32 PosterAjustement(qint32 idmp, const QString& cellule, const QString& quantite) {
    if (idmp == 0 || !KorvaneFunctions::IsNumeric(quantite)) return 0;
    const qint32 kg = KorvaneFunctions::CLng(quantite);
    if (kg == 0) return 0;
    return Stock::StocksChange(idmp, cellule, 0, kg, QStringLiteral("A"), KorvaneFunctions::SysClock().now());
}

bool CelluleValide(const QString& cellule) {
    return cellule.size() <= CelluleLongueurMax;
}

void ChangerCelluleOperation(qint32 idstockop, const QString& cellule) {
    KorvaneData::Execute(QStringLiteral("UPDATE stock_op SET nocellule = ? WHERE idstockop = ?;"), {cellule, idstockop});
}

QString FichierExportStocks(const QString& nommp) {
    QString nom = nommp;
    for (QChar& c : nom)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
    const QString path = exportFolder() + QStringLiteral("stocks ") + nom + QStringLiteral(".csv");
    // With no separator left the name cannot climb out; checked all the same.
    if (QFileInfo(QDir::cleanPath(path)).absolutePath() != QDir::cleanPath(exportFolder()))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier"));
    return path;
}

QString EcrireStocksCSV(const QString& nommp, const QList<StockOpLigne>& lignes) {
    if (!QDir().mkpath(exportFolder()))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + exportFolder());
    const QString path = FichierExportStocks(nommp);
    QString text = QStringLiteral("ID;Opération;Quantité;N° cellule;N° entrée;N° fab;Date/heure\r\n");
    for (const StockOpLigne& l : lignes) {
        QString quantite = l.quantite;
        quantite.remove(QChar(0x00A0));
        text += QStringList{QString::number(l.idstockop), l.operation, quantite, l.cellule, l.entree, l.fab, l.dateheure}
                    .join(QLatin1Char(';')) +
                QStringLiteral("\r\n");
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    const QByteArray bytes = KorvaneFunctions::Codec::ToAnsi(text);
    if (file.write(bytes) != bytes.size() || !file.flush())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    file.close();
    return path;
}

}  // namespace RawMaterials
