// The print job's output settings and the properties the preview steers it by.
#include "print/ClsKorvanePrint.h"

#include "base/ErrorHandler.h"

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

void ClsKorvanePrint::SetPrinter(const QString& deviceName) {
    Trap("ClsKorvanePrint.SetPrinter", Propagate, {deviceName}, [&] { m_PrinterName = deviceName; });
}

// Unlike SetOutputFileName, this stores the path exactly as given: a full path needs the
// separators that a bare name may not hold.
void ClsKorvanePrint::SetOutputFile(const QString& path) {
    Trap("ClsKorvanePrint.SetOutputFile", Propagate, {path}, [&] { m_OutputFile = path; });
}

void ClsKorvanePrint::SetOutputFileName(const QString& name) {
    Trap("ClsKorvanePrint.SetOutputFileName", Propagate, {name}, [&] {
        // Characters no file name may hold; a backslash stays, as it always has.
        QString clean = name;
        // Each character is replaced one for one, so "A/B:C" becomes "A_B_C" and the length stays
        // the same.
        for (const QChar c : QStringLiteral("/:*?\"<>|")) clean.replace(c, QLatin1Char('_'));
        m_OutputFileName = clean;
    });
}

void ClsKorvanePrint::SetSendByMail(bool flag, const QString& mailProgram) {
    Trap("ClsKorvanePrint.SetSendByMail", Propagate, {flag, mailProgram}, [&] {
        m_SendByMail = flag;
        m_MailProgram = mailProgram;
    });
}

void ClsKorvanePrint::SetAskSavePath(bool flag) {
    Trap("ClsKorvanePrint.SetAskSavePath", Propagate, {flag}, [&] { m_AskSavePath = flag; });
}

void ClsKorvanePrint::Device(const QString& mode) {
    Trap("ClsKorvanePrint.Let_Device", Propagate, {mode}, [&] { m_OutputMode = mode; });
}

void ClsKorvanePrint::Copies(qint16 count) {
    Trap("ClsKorvanePrint.Let_Copies", Propagate, {count}, [&] { m_CopyCount = count; });
}

void ClsKorvanePrint::PrintButton(bool visible) {
    Trap("ClsKorvanePrint.Let_PrintButton", Propagate, {visible}, [&] {
        // An unchanged value returns before the signal, so toolbarChanged is heard only when the
        // buttons really change.
        if (m_PrintButtons == visible) return;
        m_PrintButtons = visible;
        emit toolbarChanged();
    });
}

// A request to show the button counts only once a finished table is kept, since ExportExcel has
// nothing to write without one. EndTable shows the button itself on closing a table, so hiding it
// earlier does not last past that point.
void ClsKorvanePrint::ExcelButton(bool visible) {
    Trap("ClsKorvanePrint.Let_ExcelButton", Propagate, {visible},
         [&] { setExcelButtonVisible(visible && !m_Tables.isEmpty()); });
}
