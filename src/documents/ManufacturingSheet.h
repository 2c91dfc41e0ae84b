#pragma once
// The manufacturing sheet of one batch ("BonFabrication"): the batch's head,
// the clients it is made for, its formulas and raw materials, and the closing
// text of cahiers des charges and instructions. Three layouts: plain
// ("Printer\bonfab.dat"), cumulative ("Printer\bonfabcumul.dat", when the site
// setting BonFabricationAvecCumul is "1") and weighing ("Printer\bonfabpesee.dat",
// planned against weighed, rows outside tolerance in red).
#include <QString>

class ClsKorvanePrint;

namespace Documents {

// The two-digit code the weighing terminal knows the batch's formula by.
QString CodeFormule(qint32 idfab);

// Lays the sheet out on a new job (started and filled, not ended); false when
// there is no such batch (nothing is started).
bool LayOutBonFabrication(ClsKorvanePrint& job, qint32 idfab, const QString& mode, bool pesee);
// Mode "A" previews, "P" prints. No such batch: one beep, nothing else. A
// failure drops the job unprinted and is passed up.
void ImprimerBonFabrication(qint32 idfab, const QString& mode, bool pesee);

// Registers the sheet as the command target "ImprimerBonFabrication".
void InstallManufacturingSheet();

}  // namespace Documents
