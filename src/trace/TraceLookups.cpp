#include "trace/TraceLookups.h"

#include "base/Compat.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"

namespace Trace {

namespace {

template <typename Map, typename F>
auto memo(Map& map, qint32 id, F&& lookUp) -> const typename Map::mapped_type& {
    auto it = map.constFind(id);
    if (it == map.constEnd()) it = map.insert(id, lookUp(id));
    return it.value();
}

}  // namespace

QString TraceLookups::mpName(qint32 idmp) { return memo(mp_, idmp, KorvaneAppData::GetMPName); }
QString TraceLookups::camionName(qint32 idcamion) { return memo(camion_, idcamion, KorvaneAppData::GetCamionName); }
QString TraceLookups::formuleName(qint32 idformule) { return memo(formule_, idformule, KorvaneAppData::GetFormuleName); }
const KorvaneAppData::InfosClient& TraceLookups::client(qint32 idclient) {
    return memo(client_, idclient, KorvaneAppData::GetInfosIDClient);
}
QStringList TraceLookups::clientTels(qint32 idclient) { return memo(tels_, idclient, KorvaneAppData::GetClientTels); }

void TraceLookups::loadSupplements(const QString& sql, const QVariantList& params) {
    qv::RecordSet rs = KorvaneData::OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext()) {
        QString& text = supplements_[Compat::CLng(rs.Field("idproduit"))];
        const QVariant idmp = rs.Field("idmp");
        if (!idmp.isNull())
            text += " + " + KorvaneData::ValueText(rs.Field("nommp")) + " [" + Compat::CStr(rs.Field("quantitecommandemp")) + " kg]";
    }
    KorvaneData::CloseRs(rs);
}

QString TraceLookups::produitName(const QString& base, qint32 idproduit) {
    const auto it = supplements_.constFind(idproduit);
    if (it != supplements_.constEnd()) return base + it.value();
    return KorvaneAppData::GetProduitName(base, idproduit, true, true);
}

}  // namespace Trace
