#pragma once
// The regulatory feed label: one page of a series on a shared print job, for
// a batch, a formula version, a raw material or an order line, in bulk, big
// bag or bag; and the label a raw material will carry under its dated versions.
#include "documents/FeedLabelPrinting.h"
#include "stock/StockHandOvers.h"

#include <QString>

class ClsKorvanePrint;

namespace Labels {

// Page nocopie of nbcopies: page 1 starts the document, the last ends it (and
// prints the A4 code sheet when asked and the code is valid). An unknown
// subject, record or model, or a subject without lines, beeps and adds nothing.
// Other failures are passed up.
void ImprimerEtiquette(ClsKorvanePrint& job, const Documents::EtiquetteArgs& args);

// The preview of a raw material's label under the versions in force on the
// date ("yyyymmdd"), with the site's default model. A raw material gone
// beeps.
void ImprimerEtiquetteMP(qint32 idmp, const QString& dateapplication);

// The two above as the label dialogs, the delivery notes and the stock
// windows ask for them (installed by app/Wiring.cpp).
class FeedLabels final : public Documents::FeedLabelPrinting, public Stock::RawMaterialLabelPrinting {
public:
    void ImprimerEtiquette(ClsKorvanePrint& job, const Documents::EtiquetteArgs& args) override;
    bool ImprimerEtiquetteMP(qint32 idmp, const QString& dateapplication) override;
};

}  // namespace Labels
