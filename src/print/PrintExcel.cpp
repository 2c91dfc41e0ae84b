// Placeholder until the workbook export is built.
#include "print/ClsKorvanePrint.h"

void ClsKorvanePrint::ExportExcel() {}
