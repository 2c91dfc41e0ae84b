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

QList<StockOpLigne> LireOperationsStock(qint32 idstockserie) {
    QList<StockOpLigne> lignes;
    if (idstockserie == 0) return lignes;
    RecordSet rs = OpenReq(QStringLiteral("SELECT stock_op.*, fab_mp.idfab, changement.nomchangement FROM stock_op "
                                          "LEFT JOIN fab_mp ON stock_op.idstockop = fab_mp.idstockop "
                                          "LEFT JOIN changement ON stock_op.lettrechangement = changement.lettrechangement "
                                          "WHERE stock_op.idstockserie = ? ORDER BY stock_op.dateheureop, stock_op.idstockop;"),
                           {idstockserie});
    for (; !rs.Eof(); rs.MoveNext()) {
        StockOpLigne l;
        l.idstockop = Compat::CLng(rs.Field(QStringLiteral("idstockop")));
        l.operation = rs.Field(QStringLiteral("nomchangement")).toString();
        l.quantite = KorvaneAppData::FormatQuantite(Compat::CLng(rs.Field(QStringLiteral("quantiteop"))));
        l.cellule = rs.Field(QStringLiteral("nocellule")).toString();
        l.entree = orBlank(rs.Field(QStringLiteral("idstockentree")));
        l.fab = orBlank(rs.Field(QStringLiteral("idfab")));
        l.dateheure = KorvaneData::StrToFormat(rs.Field(QStringLiteral("dateheureop")), QStringLiteral("dd/mm/yy Hh:Nn"));
        lignes << l;
    }
    CloseRs(rs);
    return lignes;
}

qint32 PosterAjustement(qint32 idmp, const QString& cellule, const QString& quantite) {
    if (idmp == 0 || !Compat::IsNumeric(quantite)) return 0;
    const qint32 kg = Compat::CLng(quantite);
    if (kg == 0) return 0;
    return KorvaneAppData::StocksChange(idmp, cellule, 0, kg, QStringLiteral("A"), qv::SysClock().now());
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
        qv::Raise(qv::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier"));
    return path;
}

QString EcrireStocksCSV(const QString& nommp, const QList<StockOpLigne>& lignes) {
    if (!QDir().mkpath(exportFolder()))
        qv::Raise(qv::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + exportFolder());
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
        qv::Raise(qv::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    const QByteArray bytes = Compat::Codec::ToAnsi(text);
    if (file.write(bytes) != bytes.size() || !file.flush())
        qv::Raise(qv::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    file.close();
    return path;
}

}  // namespace RawMaterials
