#include "manufacturing/ManufacturingData.h"

#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"

#include <iterator>

namespace Manufacturing {

QString FormatQuantite(qint64 q)
{
    // Lists and exports write thousands of these: laid out directly as "##,##0"
    // lays out a whole number, up to the fifteen digits it keeps exactly.
    constexpr qint64 exact = 1'000'000'000'000'000;
    if (q <= -exact || q >= exact) return KorvaneFunctions::Format(static_cast<double>(q), "##,##0");
    char16_t buf[24];
    char16_t* end = buf + std::size(buf);
    char16_t* p = end;
    quint64 v = q < 0 ? quint64(-q) : quint64(q);
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) *--p = KorvaneFunctions::ThousandsSeparator;
        *--p = char16_t(u'0' + v % 10);
        v /= 10;
        ++digits;
    } while (v != 0);
    if (q < 0) *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}

QString FormatFormule(const QString& name)
{
    return name;
}

namespace {

struct Bands {
    int scopes = 0;
    bool read = false;
    QList<std::pair<double, Tolerance>> rows;  // by quantitesup
};
Bands& bands() {
    static Bands b;
    return b;
}

}  // namespace

ToleranceBandsRead::ToleranceBandsRead() { ++bands().scopes; }

ToleranceBandsRead::~ToleranceBandsRead() {
    if (--bands().scopes == 0) {
        bands().read = false;
        bands().rows.clear();
    }
}

Tolerance GetTolerance(double quantite)
{
    using namespace KorvaneData;
    return KorvaneFunctions::Trap("AppData.GetTolerance", KorvaneFunctions::Propagate, {quantite}, [&] {
        Tolerance t;
        if (bands().scopes > 0) {
            if (!bands().read) {
                RecordSet all = OpenReq(QStringLiteral("SELECT quantitesup, variationinf, variationsup FROM tolerance "
                                                       "WHERE quantitesup IS NOT NULL ORDER BY quantitesup;"));
                for (; !all.Eof(); all.MoveNext())
                    bands().rows.append({KorvaneFunctions::CDbl(all.Field(QStringLiteral("quantitesup"))),
                                         Tolerance{KorvaneFunctions::CLng(all.Field(QStringLiteral("variationinf"))),
                                                   KorvaneFunctions::CLng(all.Field(QStringLiteral("variationsup")))}});
                CloseRs(all);
                bands().read = true;
            }
            for (const auto& [sup, band] : std::as_const(bands().rows))
                if (sup >= quantite) return band;
            return t;
        }
        RecordSet rs = OpenReq(QStringLiteral("SELECT variationinf, variationsup FROM tolerance "
                                              "WHERE quantitesup >= ? ORDER BY quantitesup;"),
                               {quantite});
        if (!rs.Eof()) {
            t.inf = KorvaneFunctions::CLng(rs.Field(QStringLiteral("variationinf")));
            t.sup = KorvaneFunctions::CLng(rs.Field(QStringLiteral("variationsup")));
        }
        CloseRs(rs);
        return t;
    });
}

}  // namespace Manufacturing
