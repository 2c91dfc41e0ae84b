#include "manufacturing/EditedMPLine.h"

#include "base/Compat.h"
#include "base/TextUtils.h"

namespace KorvaneAppData {

QString ArrondirKg(const QString& quantite) {
    const QString t = KorvaneFunctions::Decimales(quantite);
    if (!Compat::IsNumeric(t)) return t;
    return QString::number(Compat::CLng(Compat::CDbl(t)));
}

}  // namespace KorvaneAppData
