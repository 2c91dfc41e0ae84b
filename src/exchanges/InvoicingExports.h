#pragma once
// The invoicing exports of one delivery note to the accounting programs, and
// the reversal that sends a deleted note again with negative quantities.
// Called by the trip editor, the planning board's notes to invoice (when the
// site settings CeresActive / ProjectionActive are "1") and the deletion of a
// note or batch.
#include "exchanges/TransferLines.h"

#include <QList>
#include <QString>

namespace Exchanges {

// Sends the note to Ceres: yes when it ran and every line found an invoicing
// code of its own; no when refused, stopped, or when the generic code stood in.
// A note with no priced line writes nothing and stays to invoice ('0'); one
// whose client is invoiced to nobody is marked not to invoice ('2').
// Errors pass up to the calling window.
bool CeresExportBL(qint32 idbl, bool reversal);

// Sends the note to Projection: the empty text when all went well, else the
// message to show; a note with no priced line as for Ceres. Errors pass up to
// the calling window.
QString ProjectionExportBL(qint32 idbl, bool reversal);

// The note sent to each active program, Ceres before Projection (site
// settings CeresActive and ProjectionActive at "1"); with reversal, the note
// goes again with negative quantities and back to "to invoice" (deletion of a
// note or batch). The Ceres result and the Projection message as the exports
// give them; an inactive program gives yes / the empty text.
struct ExportBLResult {
    bool ceres = true;
    QString projection;
};
ExportBLResult ExportBLFacturation(qint32 idbl, bool reversal);

// The price of a raw material on an order line: the first non-null
// prixcommandemp of its commande_mp rows, 0 when none.
PrixTonne GetPrixMPProduit(qint32 idproduit, qint32 idmp);

// How much of the raw material's exchange kind the line drew from the
// client's exchange accounts (kg), and the exchange article code.
struct CerealeEchange {
    qint32 quantite = 0;
    QString code;
};
CerealeEchange CeresExportBLCereale(qint32 idproduit, qint32 idmp);

// One entry of an order line's invoice: origin (formula version, 0 for the
// whole line under the generic code, -1 for a raw material priced on its own),
// article code, kilograms, price.
struct EntreeFacture {
    qint32 origine = 0;
    QString code;
    qint32 quantite = 0;
    PrixTonne prix = 0;
};

// What the raw-material pass needs to write its "C" lines.
struct LigneCeres {
    bool deductionMode = false;
    QString depotCode;
    qint32 idbl = 0;
    qint32 idproduit = 0;
    QString dateBL;
    qint32 idclient = 0;
    QString salesRepCode;
    bool reversal = false;
    QStringList* logLines = nullptr;  // the lines' log copies, written once the send is done
};

// The raw-material pass of one order line: the exchange code on a single
// cereal, raw materials priced on their own split off into entries of their
// own, and in the deduction mode the "C" lines appended to text.
void CeresPasseMP(const LigneCeres& ligne, QList<EntreeFacture>& entrees, qint32 nbFormules, QString& text);

}  // namespace Exchanges
