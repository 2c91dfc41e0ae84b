#pragma once
// The order form of one order line ("BonCommande", template
// "Printer\boncommande.dat"): product, quantity, wished date, client, terms
// sheets, formulas with their kilograms and the raw materials added.
#include "manufacturing/BatchHandOvers.h"

#include <QString>

class ClsKorvanePrint;

namespace Documents {

// Lays the form out on a new job (started, pages and tables filled, not
// ended); false when there is no such order line (nothing is started).
bool LayOutBonCommande(ClsKorvanePrint& job, qint32 idproduit, const QString& mode);
// Mode "A" previews, "P" prints. No such line: one beep, nothing else. A
// failure drops the job unprinted and is passed up.
void ImprimerBonCommande(qint32 idproduit, const QString& mode);

// The order form as the batch creation, the order and trip windows ask for it
// (installed by app/Wiring.cpp).
class OrderFormHandOver final : public Manufacturing::OrderFormPrint {
public:
    void ImprimerBonCommande(qint32 idproduit, const QString& mode) override;
};

}  // namespace Documents
