#pragma once
// The stock sheet ("Stocks", template "Printer\stocks.dat"): every shown raw
// material, one row per storage cell its stock series has used, with the
// balance and the last operation; and the composition sheet ("CompoFormule",
// template "Printer\compoformule.dat"): one dated composition of a formula.
#include <QString>

class ClsKorvanePrint;

namespace Reports {

// Each Lay… lays its sheet out on a new job (started and filled, not ended);
// false when there is nothing to print (nothing is started).
bool LayOutStocks(ClsKorvanePrint& job, const QString& mode);
// No shown raw material: a beep. A failure drops the job unprinted and is passed up.
void ImprimerStocks(const QString& mode);

bool LayOutCompoFormule(ClsKorvanePrint& job, qint32 idformulecompo, const QString& mode);
// No such composition: a beep. A failure drops the job unprinted and is passed up.
void ImprimerCompoFormule(qint32 idformulecompo, const QString& mode);

}  // namespace Reports
