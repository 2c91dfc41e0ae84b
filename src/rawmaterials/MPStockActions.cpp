#include "rawmaterials/MPStockActions.h"

#include "data/DateTexts.h"
#include "data/Domains.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/ManufacturingData.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "stock/StockLedger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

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

// The statement of the series' operations, ordered as the series' index
// (idstockserie, dateheureop), whose rows the engines keep in key order
// within a date: at most `limite` of them (0: all) from the first or after
// `cle`; with `avant`, those just before `cle`, the nearest first. Without
// `nomme`, the operation's letter in place of its name.
QString operationsSql(qint32 idstockserie, int limite, const std::optional<StockOpCle>& cle, QVariantList& params, bool avant = false,
                      bool nomme = true) {
    QString sql = QStringLiteral("SELECT stock_op.idstockop, %1, stock_op.quantiteop, stock_op.nocellule, "
                                 "stock_op.idstockentree, fab_mp.idfab, stock_op.dateheureop FROM stock_op "
                                 "LEFT JOIN fab_mp ON stock_op.idstockop = fab_mp.idstockop ")
                      .arg(nomme ? QStringLiteral("changement.nomchangement") : QStringLiteral("stock_op.lettrechangement"));
    if (nomme) sql += QStringLiteral("LEFT JOIN changement ON stock_op.lettrechangement = changement.lettrechangement ");
    sql += QStringLiteral("WHERE stock_op.idstockserie = ?");
    params = {idstockserie};
    if (cle && avant) {
        sql += QStringLiteral(" AND stock_op.dateheureop <= ? AND (stock_op.dateheureop < ? OR stock_op.idstockop < ?)");
        params << cle->dateheureop << cle->dateheureop << cle->idstockop;
    } else if (cle) {
        sql += QStringLiteral(" AND stock_op.dateheureop >= ? AND (stock_op.dateheureop > ? OR stock_op.idstockop > ?)");
        params << cle->dateheureop << cle->dateheureop << cle->idstockop;
    }
    sql += avant ? QStringLiteral(" ORDER BY stock_op.dateheureop DESC, stock_op.idstockop DESC")
                 : QStringLiteral(" ORDER BY stock_op.dateheureop, stock_op.idstockop");
    if (limite > 0) sql += QStringLiteral(" LIMIT ") + QString::number(limite);
    return sql + QLatin1Char(';');
}

// One row of that statement as displayed (its columns by position).
StockOpLigne ligneOf(const std::function<QVariant(int)>& value) {
    StockOpLigne l;
    l.idstockop = KorvaneFunctions::CLng(value(0));
    l.operation = value(1).toString();
    l.quantite = Manufacturing::FormatQuantite(KorvaneFunctions::CLng(value(2)));
    l.cellule = value(3).toString();
    l.entree = orBlank(value(4));
    l.fab = orBlank(value(5));
    l.dateheure = KorvaneData::StrToFormat(value(6), QStringLiteral("dd/mm/yy Hh:Nn"));
    return l;
}

StockOpsPage readOperations(qint32 idstockserie, int limite, const std::optional<StockOpCle>& cle, bool avant = false) {
    StockOpsPage page;
    if (idstockserie == 0) return page;
    QVariantList params;
    QList<StockOpCle> cles;
    // One row more than the page tells whether another follows.
    RecordSet rs = OpenReq(operationsSql(idstockserie, limite > 0 ? limite + 1 : 0, cle, params, avant), params);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (limite > 0 && page.lignes.size() == limite) {
            page.suite = true;
            break;
        }
        page.lignes << ligneOf([&](int i) { return rs.Field(i); });
        cles << StockOpCle{KorvaneData::ValueText(rs.Field(6)), page.lignes.last().idstockop};
    }
    CloseRs(rs);
    if (avant) {
        std::reverse(page.lignes.begin(), page.lignes.end());
        std::reverse(cles.begin(), cles.end());
    }
    if (!cles.isEmpty()) {
        page.premiere = cles.first();
        page.derniere = cles.last();
    }
    page.cles = std::move(cles);
    return page;
}

// The export file, written as its rows come: replaced whole when it is
// complete, left as it was when the writing fails.
class StocksCsv {
public:
    explicit StocksCsv(const QString& nommp) {
        if (!QDir().mkpath(exportFolder()))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + exportFolder());
        m_file.setFileName(FichierExportStocks(nommp));
        if (!m_file.open(QIODevice::WriteOnly)) fail();
        write(QStringLiteral("ID;Opération;Quantité;N° cellule;N° entrée;N° fab;Date/heure\r\n"));
    }
    void add(const StockOpLigne& l) {
        // One line built in place: the busiest series writes a hundred thousand.
        m_line.truncate(0);  // keeps its buffer for the next line
        m_line += QString::number(l.idstockop);
        m_line += QLatin1Char(';');
        m_line += l.operation;
        m_line += QLatin1Char(';');
        const QStringView quantite(l.quantite);
        qsizetype from = 0;
        for (qsizetype at; (at = quantite.indexOf(QChar(0x00A0), from)) >= 0; from = at + 1) m_line += quantite.sliced(from, at - from);
        m_line += quantite.sliced(from);
        for (const QString* field : {&l.cellule, &l.entree, &l.fab, &l.dateheure}) {
            m_line += QLatin1Char(';');
            m_line += *field;
        }
        m_line += QLatin1String("\r\n");
        write(m_line);
    }
    QString commit() {
        if (!m_file.commit()) fail();
        return m_file.fileName();
    }

private:
    void write(const QString& text) {
        const QByteArray bytes = KorvaneFunctions::Codec::ToAnsi(text);
        if (m_file.write(bytes) != bytes.size()) fail();
    }
    [[noreturn]] void fail() {
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + m_file.fileName());
    }
    QSaveFile m_file;
    QString m_line;
};

}  // namespace

QList<StockOpLigne> LireOperationsStock(qint32 idstockserie) {
    return readOperations(idstockserie, 0, std::nullopt).lignes;
}

StockOpsPage LireOperationsStockPage(qint32 idstockserie, int limite, const std::optional<StockOpCle>& apres) {
    return readOperations(idstockserie, std::max(limite, 1), apres);
}

StockOpsPage LireOperationsStockPageAvant(qint32 idstockserie, int limite, const StockOpCle& avant) {
    return readOperations(idstockserie, std::max(limite, 1), avant, true);
}

qint32 PosterAjustement(qint32 idmp, const QString& cellule, const QString& quantite) {
    if (idmp == 0 || quantite.trimmed().isEmpty()) return 0;
    // What is no whole number, or beyond what an operation holds, is refused as the operation's quantity.
    const qint32 kg = qint32(KorvaneData::TypedWhole(QStringLiteral("stock_op"), QStringLiteral("quantiteop"), quantite));
    if (kg == 0) return 0;
    return Stock::StocksChange(idmp, cellule, 0, kg, QStringLiteral("A"), KorvaneFunctions::SysClock().now());
}

bool CelluleValide(const QString& cellule) {
    return cellule.size() <= CelluleLongueurMax;
}

void ChangerCelluleOperation(qint32 idstockop, const QString& cellule, const std::optional<QString>& montree) {
    const QString pasChangee = QStringLiteral(" Sa cellule n'a pas été changée.");
    const QString supprimee = QStringLiteral("Cette opération de stock vient d'être supprimée par un autre poste.") + pasChangee;
    // Its raw material, read before the transaction that locks it.
    const qint32 idmp = KorvaneData::GetCount(QStringLiteral("SELECT s.idmp FROM stock_op o JOIN stock_serie s ON s.idstockserie = o.idstockserie "
                                                             "WHERE o.idstockop = ?"),
                                              {idstockop});
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        if (idmp == 0 || !KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp)) KorvaneData::RefusAutrePoste(supprimee);
        RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT nocellule FROM stock_op WHERE idstockop = ?"), {idstockop});
        if (rs.Eof()) KorvaneData::RefusAutrePoste(supprimee);
        const QString avant = orBlank(rs.Field(0));
        KorvaneData::CloseRs(rs);
        if (montree && *montree != avant)
            KorvaneData::RefusAutrePoste(QStringLiteral("Un autre poste vient de changer la cellule de cette opération de stock.") + pasChangee);
        KorvaneData::Execute(QStringLiteral("UPDATE stock_op SET nocellule = ? WHERE idstockop = ?;"), {cellule, idstockop});
        Stock::StocksRecalcComplet(idmp);
        t.Commit();
        return 0;
    });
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
    StocksCsv csv(nommp);
    for (const StockOpLigne& l : lignes) csv.add(l);
    return csv.commit();
}

QString EcrireStocksSerieCSV(const QString& nommp, qint32 idstockserie) {
    StocksCsv csv(nommp);
    if (idstockserie != 0) {
        // The operations' names read once, not joined to each of the series'
        // rows: the join was a third of what the busiest series cost its server.
        QHash<QString, QString> noms;
        KorvaneData::ForEachRow(QStringLiteral("SELECT lettrechangement, nomchangement FROM changement ORDER BY idchangement;"), {},
                                [&](const QSqlQuery& q) {
                                    const QString lettre = q.value(0).toString();
                                    if (!noms.contains(lettre)) noms.insert(lettre, q.value(1).toString());
                                });
        QVariantList params;
        const QString sql = operationsSql(idstockserie, 0, std::nullopt, params, false, false);
        KorvaneData::ForEachRow(sql, params, [&](const QSqlQuery& q) {
            csv.add(ligneOf([&](int i) { return i == 1 ? QVariant(noms.value(q.value(1).toString())) : q.value(i); }));
        });
    }
    return csv.commit();
}

}  // namespace RawMaterials
