#pragma once
// What the stock windows ask of the subsystems that come after them, as
// service slots (base/Services.h).
#include "base/Services.h"

#include <QString>

namespace qv {

// The feed label of a raw material, from the labels.
class RawMaterialLabelPrinting {
public:
    virtual ~RawMaterialLabelPrinting() = default;
    // Previews the raw material's label as it will read under the versions
    // in force on the date ("yyyymmdd"). No while the program has no label
    // printer: the caller then says the function is not available.
    virtual bool ImprimerEtiquetteMP(qint32 idmp, const QString& dateapplication) = 0;
};

namespace services {
inline ServiceSlot<RawMaterialLabelPrinting> rawMaterialLabel{"RawMaterialLabelPrinting"};
}  // namespace services

}  // namespace qv
