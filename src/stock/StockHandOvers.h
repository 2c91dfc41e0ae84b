#pragma once
// What the stock windows ask of the subsystems that come after them, as
// service slots (base/Services.h).
#include "base/Services.h"

#include <QDate>
#include <QList>
#include <QString>

namespace Stock {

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
inline KorvaneFunctions::ServiceSlot<RawMaterialLabelPrinting> rawMaterialLabel{"RawMaterialLabelPrinting"};
}  // namespace services

}  // namespace Stock

namespace Stock {

// The order-line lists of the raw-material statistics, from the reports.
class RawMaterialStatsPrinting {
public:
    virtual ~RawMaterialStatsPrinting() = default;
    // The raw materials ordered on the order lines (ImprimerListeMP). No
    // while the program has no such list: the caller says so.
    virtual bool ImprimerListeMP(const QString& mode, const QString& title, const QList<qint32>& idproduits) = 0;
    // The order lines with the exchange cereal's exchanged quantities
    // (ImprimerListeEchanges).
    virtual bool ImprimerListeEchanges(const QString& mode, const QString& title, const QList<qint32>& idproduits,
                                       bool echanges, qint32 idechangemp) = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<RawMaterialStatsPrinting> rawMaterialStatsPrint{"RawMaterialStatsPrinting"};
}  // namespace services

}  // namespace Stock

namespace Stock {

// The consumption and forecast reports of the raw materials, from the reports.
class RawMaterialConsumptionPrinting {
public:
    virtual ~RawMaterialConsumptionPrinting() = default;
    // Mode "A": laid out for the preview. Depot 0: every depot. No while the
    // program has no such report: the caller says so.
    virtual bool ImprimerConsoMP(const QString& mode, qint32 iddepot, const QList<qint32>& idmps, const QDate& debut,
                                 const QDate& fin) = 0;
    virtual bool ImprimerPrevisionsMP(const QString& mode, qint32 iddepot, const QList<qint32>& idmps,
                                      const QDate& debut, const QDate& fin) = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<RawMaterialConsumptionPrinting> rawMaterialConsumptionPrint{"RawMaterialConsumptionPrinting"};
}  // namespace services

}  // namespace Stock
