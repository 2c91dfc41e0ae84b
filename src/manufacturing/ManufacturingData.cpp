/*
 * Writes quantities and formula names as text and finds the weighing tolerance for a planned
 * quantity. GetTolerance normally queries the table at each call; while a ToleranceBandsRead
 * lives, it reads all bands once and searches them in memory. Both ways take the lowest band that
 * reaches the quantity.
 */
#include "manufacturing/ManufacturingData.h"

#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"

namespace Manufacturing {

QString FormatQuantite(qint64 q)
{
    // Whole kilograms grouped by thousands, written directly: lists write one
    // a row, a hundred thousand rows at a time. From 16 digits on, the general
    // format, which keeps 15 significant ones.
    constexpr qint64 exact = 1000000000000000LL;
    // This also keeps out the lowest qint64, whose negation below would overflow.
    if (q <= -exact || q >= exact) return KorvaneFunctions::Format(static_cast<double>(q), "##,##0");
    // Filled from the end. The longest case is 15 digits, 4 separators and a sign, 20 characters
    // in all.
    char16_t buf[32];
    int at = 32;
    quint64 v = q < 0 ? quint64(-q) : quint64(q);
    int digits = 0;
    do {
        // A separator goes in before the 4th, 7th and later digits from the right, so 1234567
        // becomes 1, 234 and 567, and 123 gets none.
        if (digits > 0 && digits % 3 == 0) buf[--at] = KorvaneFunctions::ThousandsSeparator;
        buf[--at] = char16_t(u'0' + v % 10);
        v /= 10;
        ++digits;
    } while (v != 0);
    if (q < 0) buf[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf + at), 32 - at);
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
    // Scopes may nest; only the end of the last one drops the rows, so the next scope reads the
    // table afresh.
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
                // A flag rather than a test for rows, so an empty table is not queried again at
                // each call.
                bands().read = true;
            }
            // Rows ascend, so the first match is the lowest: with bands at 500 and 1000, 500 takes
            // the first, 600 the second and 1200 gets (0, 0).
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
