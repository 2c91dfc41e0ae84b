#include "trace/TraceLookups.h"

#include "base/Compat.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/IdList.h"
#include "data/SqlRunner.h"

#include <QSet>

namespace Trace {

namespace {

template <typename Map, typename F>
auto memo(Map& map, qint32 id, F&& lookUp) -> const typename Map::mapped_type& {
    auto it = map.constFind(id);
    if (it == map.constEnd()) it = map.insert(id, lookUp(id));
    return it.value();
}

// Rows of key, marker (NULL: no supplement), quantity and raw-material name,
// in line order, appended to each key's text.
void readSupplements(QHash<qint32, QString>& into, const QString& sql, const QVariantList& params) {
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, params);
    // A key read again (a line shown twice in one expansion) gets its text
    // anew, not its supplements twice.
    QSet<qint32> read;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 id = KorvaneFunctions::CLng(rs.Field(0));
        QString& text = into[id];
        if (!read.contains(id)) {
            read.insert(id);
            text.clear();
        }
        if (!rs.Field(1).isNull()) text += " + " + KorvaneData::ValueText(rs.Field(3)) + " [" + KorvaneFunctions::CStr(rs.Field(2)) + " kg]";
    }
    KorvaneData::CloseRs(rs);
}

// The keys not kept yet, each once.
template <typename Map>
QList<qint32> missing(const Map& map, const QList<qint32>& ids) {
    QList<qint32> out;
    QSet<qint32> seen;
    for (qint32 id : ids)
        if (!map.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            out << id;
        }
    return out;
}

// Names by key from one statement; a key without a row is named "", as one
// look-up names it. A NULL name is left to the one look-up, which fails on it.
void readNames(QHash<qint32, QString>& into, const char* table, const char* key, const char* column, const QList<qint32>& ids) {
    const QList<qint32> wanted = missing(into, ids);
    if (wanted.isEmpty()) return;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (")
                                                .arg(QLatin1String(key), QLatin1String(column), QLatin1String(table)) +
                                            KorvaneData::IdList(wanted) + QStringLiteral(");"));
    QSet<qint32> seen;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 id = KorvaneFunctions::CLng(rs.Field(0));
        if (seen.contains(id)) continue;
        seen.insert(id);
        if (!rs.Field(1).isNull()) into.insert(id, KorvaneFunctions::CStr(rs.Field(1)));
    }
    KorvaneData::CloseRs(rs);
    for (qint32 id : wanted)
        if (!seen.contains(id)) into.insert(id, QString());
}

}  // namespace

QString TraceLookups::mpName(qint32 idmp) { return memo(mp_, idmp, KorvaneData::GetMPName); }
QString TraceLookups::camionName(qint32 idcamion) { return memo(camion_, idcamion, KorvaneData::GetCamionName); }
QString TraceLookups::formuleName(qint32 idformule) { return memo(formule_, idformule, KorvaneData::GetFormuleName); }
const Clients::InfosClient& TraceLookups::client(qint32 idclient) {
    return memo(client_, idclient, Clients::GetInfosIDClient);
}
QStringList TraceLookups::clientTels(qint32 idclient) { return memo(tels_, idclient, Clients::GetClientTels); }

void TraceLookups::loadSupplements(const QList<qint32>& lines, const QString& which, const QVariantList& params) {
    // Few lines have a supplement: the statement returns only theirs.
    for (qint32 id : lines) supplements_.insert(id, QString());
    readSupplements(supplements_,
                    QStringLiteral("SELECT cp.idproduit, cm.idmp, cm.quantitecommandemp, mp.nommp FROM commande_produit cp "
                                   "INNER JOIN commande_mp cm ON cm.idproduit = cp.idproduit AND cm.pourcentmp = 0 "
                                   "AND cm.quantitecommandemp > 0 LEFT JOIN mp ON mp.idmp = cm.idmp ") +
                        which + QStringLiteral(" ORDER BY cp.idproduit, cm.idcommandemp;"),
                    params);
}

QString TraceLookups::produitName(const QString& base, qint32 idproduit) {
    const auto it = supplements_.constFind(idproduit);
    if (it != supplements_.constEnd()) return base + it.value();
    return KorvaneData::GetProduitName(base, idproduit, true, true);
}

}  // namespace Trace

namespace Trace {

void TraceLookups::loadBatchSupplements(const QList<qint32>& idfabs) {
    const QList<qint32> wanted = missing(batchSupplements_, idfabs);
    if (wanted.isEmpty()) return;
    // Every batch gets its text, empty when it has no supplement.
    readSupplements(batchSupplements_,
                    QStringLiteral("SELECT fab.idfab, fm.idfabmp, fm.quantitefabmp, mp.nommp FROM fab "
                                   "LEFT JOIN fab_mp fm ON fm.idfab = fab.idfab AND fm.pourcentmp = 0 AND fm.quantitefabmp > 0 "
                                   "LEFT JOIN mp ON mp.idmp = fm.idmp WHERE fab.idfab IN (") +
                        KorvaneData::IdList(wanted) + QStringLiteral(") ORDER BY fab.idfab, fm.idfabmp;"),
                    {});
}

QString TraceLookups::fabName(const QString& base, qint32 idfab) {
    const auto it = batchSupplements_.constFind(idfab);
    if (it != batchSupplements_.constEnd()) return base + it.value();
    return KorvaneData::GetFabricationName(base, idfab, true, true);
}

void TraceLookups::loadMPNames(const QList<qint32>& ids) { readNames(mp_, "mp", "idmp", "nommp", ids); }
void TraceLookups::loadCamionNames(const QList<qint32>& ids) { readNames(camion_, "camion", "idcamion", "nomcamion", ids); }
void TraceLookups::loadFormuleNames(const QList<qint32>& ids) { readNames(formule_, "formule", "idformule", "nomformule", ids); }

QString TraceLookups::tonnesText(const QVariant& kg) {
    const double value = kg.isNull() ? 0.0 : KorvaneFunctions::CDbl(kg);
    auto it = tonnes_.constFind(value);
    if (it == tonnes_.constEnd()) it = tonnes_.insert(value, KorvaneFunctions::CStr(value / 1000.0));
    return it.value();
}

void TraceLookups::loadClients(const QList<qint32>& ids) {
    const QList<qint32> wanted = missing(client_, ids);
    if (wanted.isEmpty()) return;
    const QHash<qint32, Clients::InfosClient> read = Clients::GetInfosIDClients(wanted);
    // A client not found is the empty record, as one look-up gives it.
    for (qint32 id : wanted) client_.insert(id, read.value(id));
}

}  // namespace Trace
