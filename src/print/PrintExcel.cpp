// The preview's "Excel" button: the kept tables as a new workbook, saved in
// the temporary folder and opened with the workstation's program for it.
#include "print/ClsKorvanePrint.h"

#include "print/ExcelExport.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/TextUtils.h"

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

void ClsKorvanePrint::ExportExcel() {
    Trap("ClsKorvanePrint.ExportExcel", Propagate, {}, [&] {
        if (m_Tables.isEmpty()) {
            KorvaneFunctions::DoBeep();
            return;
        }
        const QString path = Print::ExcelExport::WorkbookPath(m_TempFolder, m_OutputFileName);
        Print::ExcelExport::WriteWorkbook(m_Tables, path);
        if (!KorvaneFunctions::SysShell().open(path))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Aucun programme n'a pu ouvrir le classeur ") + path);
    });
}
