#include "manufacturing/EditedMPLine.h"

#include "base/Compat.h"
#include "base/TextUtils.h"

namespace KorvaneAppData {

std::optional<PourcentKg> PourcentEnKg(const QString& pourcent, qint32 quantite, bool simplePrecision) {
    const QString t = KorvaneFunctions::Decimales(pourcent);
    if (!Compat::IsNumeric(t)) return std::nullopt;
    const double p = Compat::Round(Compat::CDbl(t), 3);
    if (simplePrecision) {
        const Compat::Single s = Compat::CSng(p);
        if (!(s > 0 && s <= 100)) return std::nullopt;
        return PourcentKg{Compat::CStr(s), QString::number(Compat::CLng(double(s) * quantite / 100))};
    }
    if (!(p > 0 && p <= 100)) return std::nullopt;
    return PourcentKg{Compat::CStr(p), QString::number(Compat::CLng(p * quantite / 100))};
}

QString ArrondirKg(const QString& quantite) {
    const QString t = KorvaneFunctions::Decimales(quantite);
    if (!Compat::IsNumeric(t)) return t;
    return QString::number(Compat::CLng(Compat::CDbl(t)));
}

}  // namespace KorvaneAppData
