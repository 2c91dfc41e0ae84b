#include "manufacturing/ManufacturingData.h"

#include "shell/Compat.h"

namespace KorvaneAppData {

QString FormatQuantite(qint64 q)
{
    return Compat::Format(static_cast<double>(q), "##,##0");
}

}  // namespace KorvaneAppData
