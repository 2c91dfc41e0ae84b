#include "manufacturing/ManufacturingData.h"

#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"

namespace KorvaneAppData {

QString FormatQuantite(qint64 q)
{
    return Compat::Format(static_cast<double>(q), "##,##0");
}

QString FormatFormule(const QString& name)
{
    return name;
}

Tolerance GetTolerance(double quantite)
{
    using namespace KorvaneData;
    return KorvaneFunctions::Trap("AppData.GetTolerance", KorvaneFunctions::Propagate, {quantite}, [&] {
        Tolerance t;
        RecordSet rs = OpenReq(QStringLiteral("SELECT variationinf, variationsup FROM tolerance "
                                              "WHERE quantitesup >= ? ORDER BY quantitesup;"),
                               {quantite});
        if (!rs.Eof()) {
            t.inf = Compat::CLng(rs.Field(QStringLiteral("variationinf")));
            t.sup = Compat::CLng(rs.Field(QStringLiteral("variationsup")));
        }
        CloseRs(rs);
        return t;
    });
}

}  // namespace KorvaneAppData
