#include "manufacturing/EditedMPLine.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/TextUtils.h"

namespace Manufacturing {

std::optional<PourcentKg> PourcentEnKg(const QString& pourcent, qint32 quantite, bool simplePrecision) {
    // Read as every typed number is: "&H10" is no 16 %.
    const std::optional<double> lu = KorvaneFunctions::ReadNumber(pourcent);
    if (!lu) return std::nullopt;
    const double p = KorvaneFunctions::Round(*lu, 3);
    // Out of bounds before the single-precision figure, which a huge one overflows.
    if (!(p > 0 && p <= 100)) return std::nullopt;
    if (simplePrecision) {
        const KorvaneFunctions::Single s = KorvaneFunctions::CSng(p);
        if (!(s > 0 && s <= 100)) return std::nullopt;
        return PourcentKg{KorvaneFunctions::CStr(s), QString::number(KorvaneFunctions::CLng(double(s) * quantite / 100))};
    }
    if (!(p > 0 && p <= 100)) return std::nullopt;
    return PourcentKg{KorvaneFunctions::CStr(p), QString::number(KorvaneFunctions::CLng(p * quantite / 100))};
}

QString ArrondirKg(const QString& quantite) {
    const QString t = KorvaneFunctions::Decimales(quantite);
    // A figure no quantity holds stays as typed: the dialog's OK refuses it.
    const std::optional<qint32> kg = KorvaneFunctions::WholeEntry(t, KorvaneFunctions::AnySign);
    return kg ? QString::number(*kg) : t;
}

}  // namespace Manufacturing
