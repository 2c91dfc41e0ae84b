#pragma once
// The reports as the windows below them ask for them: the raw-material
// statistics' lists, the consumption and forecast reports, a composition's
// sheet, the order statistics, the client account sheet and the contract
// statistics. Installed in their slots by app/Wiring.cpp.
#include "clients/ClientServices.h"
#include "formulas/FormulaHandOvers.h"
#include "orders/OrderHandOvers.h"
#include "stock/StockHandOvers.h"

namespace Reports {

class ReportHandOvers final : public Stock::RawMaterialStatsPrinting,
                              public Stock::RawMaterialConsumptionPrinting,
                              public Formulas::CompositionSheetServices,
                              public Orders::OrderStatsPrinting,
                              public Clients::ClientReports {
public:
    bool ImprimerListeMP(const QString& mode, const QString& title, const QList<qint32>& idproduits) override;
    bool ImprimerListeEchanges(const QString& mode, const QString& title, const QList<qint32>& idproduits, bool echanges,
                               qint32 idechangemp) override;
    bool ImprimerConsoMP(const QString& mode, qint32 iddepot, const QList<qint32>& idmps, const QDate& debut,
                         const QDate& fin) override;
    bool ImprimerPrevisionsMP(const QString& mode, qint32 iddepot, const QList<qint32>& idmps, const QDate& debut,
                              const QDate& fin) override;
    void ImprimerCompoFormule(qint32 idformulecompo, const QString& mode) override;
    bool ImprimerStatsCommandes(const QString& mode, const QString& debut, const QString& fin, bool tous, bool detail,
                                const QString& commerciaux, const QString& fichier) override;
    bool Available() const override { return true; }
    void ImprimerFicheClient(qint32 idclient, const QString& mode, const QString& kind, qint32 account) override;
    void ImprimerStatsContrats(const QString& mode, const QString& firstMonth, const QString& lastMonth, bool allReps,
                               int layout, bool groupByRep, const QString& repIds) override;
};

}  // namespace Reports
