// The print job: start, printer choice, sheets and logical pages.
#include "print/ClsKorvanePrint.h"

#include "print/PrintFiles.h"
#include "print/PrintRenderer.h"
#include "print/PrintStream.h"
#include "base/TempFiles.h"
#include "print/Printers.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"
#include "base/Status.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <unordered_map>


using KorvaneFunctions::Single;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Error raised when a printer refuses a property value.
constexpr qint32 kInvalidPropertyValue = 380;

// A4 in millimetres.
constexpr Single kA4Short = 210, kA4Long = 297;
// Gap between two logical pages of one sheet.
constexpr Single kPageGap = 7;

// Sheets and table rows a job holds before it writes the finished ones out.
constexpr size_t kSheetsInMemory = 4;
constexpr qsizetype kRowsInMemory = 1000;

const QString kPrinters = QStringLiteral("Printers");

// The document's name, which the print job and the PDF carry.
QString documentName(const QString& outputFileName) {
    return outputFileName.isEmpty() ? QCoreApplication::applicationName() : outputFileName;
}

// Opens where a job's sheets go as they are finished; false when they stay.
bool openOutgoing(Print::OutgoingSheets& out, const QString& printerName, const QString& tempFolder, int orientation,
                  const QString& docName, int askedCopies) {
    Print::Printers& printers = Print::SysPrinters();
    // Only a job that chose its printer at its start, by name or by its
    // document's stored printer, knows where it goes; one that merely inherits
    // the current printer may yet be sent elsewhere, or a part of it.
    if (printerName.isEmpty() || printers.current() != printerName) return false;
    if (printerName == Print::PdfPrinterName) {
        QTemporaryFile reserved(tempFolder + QStringLiteral("XXXXXX.pdf"));
        reserved.setAutoRemove(false);
        if (!reserved.open()) return false;
        out.file = reserved.fileName();
        reserved.close();
        // Made again by the writer, with the permissions of any other file
        // (the folder is private: the name cannot be taken meanwhile).
        QFile::remove(out.file);
        out.sink = Print::OpenPdfSink(out.file, orientation, docName);
        return true;
    }
    // The copies the end will ask for: the document's own, else those set at the start.
    out.sink = Print::StartPaperJob(printers, docName, askedCopies >= 1 ? askedCopies : printers.copies(), orientation);
    return bool(out.sink);
}

}  // namespace

ClsKorvanePrint::ClsKorvanePrint(QObject* parent) : QObject(parent) {
    m_OutputFileName = QStringLiteral("impression");
    m_SendByMail = false;
    m_AskSavePath = true;
    // Private to the user: PDFs of client documents never sit in the shared /tmp.
    m_TempFolder = KorvaneFunctions::PrivateTempFolder();
}

ClsKorvanePrint::~ClsKorvanePrint() { Print::ForgetOutgoing(*this); }

void ClsKorvanePrint::StartPrintingDirect(const QString& docKey, const QString& mode, const QString& printerName,
                                          qint16 pagesPerSheet, quint8 orientation, Single marginX, Single marginY) {
    Trap("ClsKorvanePrint.StartPrintingDirect", Propagate, {docKey, mode, pagesPerSheet, orientation, marginX, marginY}, [&] {
        KorvaneFunctions::StatusText(mode == QLatin1String("P") ? QStringLiteral("Impression en cours...")
                                                           : QStringLiteral("Mise en page de l'aperçu avant impression..."),
                                KorvaneFunctions::IconPrint, 0);
        // The layout keeps the thread busy: the text must show now.
        KorvaneFunctions::StatusRepaint();

        // A new document: the sheets of an earlier one went with its preview.
        releaseSheets();
        m_PageNumber = 0;
        m_NewSheetNumber = 0;
        m_DocKey = docKey;
        m_TemplatePath.clear();
        m_OutputMode = mode;
        m_PrinterName = printerName;
        m_HeaderText.clear();
        m_HeaderPageNumber = false;
        m_PagesPerSheet = pagesPerSheet;
        m_Orientation = orientation;

        ConfigPrinter();

        // Margins count from the paper's edge on the printer chosen now.
        m_PrinterOffset = Print::SysPrinters().printingOffset();
        m_MarginX = qMax(Single(0), Single(marginX - Single(m_PrinterOffset.x())));
        m_MarginY = qMax(Single(0), Single(marginY - Single(m_PrinterOffset.y())));

        m_Tables.clear();
        m_CopyCount = 0;
        m_LabelCount = 0;
        m_ImageCount = 0;
        m_LineCount = 0;
        setExcelButtonVisible(false);
    });
}

void ClsKorvanePrint::StartPrinting(const QString& docKey, const QString& templatePath, const QString& mode,
                                    const QString& printerName) {
    Trap("ClsKorvanePrint.StartPrinting", Propagate, {docKey, templatePath, mode}, [&] {
        using KorvaneFunctions::GetINIValue;
        const QString general = QStringLiteral("General");
        const PrintCoords margin = GetCoord(GetINIValue(templatePath, general, QStringLiteral("Margin"), QStringLiteral("0|0")));
        // "0" in front: an empty value reads as 0, which means one page per sheet.
        const qint16 pages = KorvaneFunctions::CInt(QStringLiteral("0") + GetINIValue(templatePath, general, QStringLiteral("NbPages"), QStringLiteral("1")));
        const quint8 orientation =
            GetINIValue(templatePath, general, QStringLiteral("Orientation"), QStringLiteral("1")) == QLatin1String("2") ? 2 : 1;
        StartPrintingDirect(docKey, mode, printerName, pages, orientation, margin.x, margin.y);
        m_TemplatePath = templatePath;
    });
}

qint16 ClsKorvanePrint::NewPage() {
    return Trap("ClsKorvanePrint.NewPage", Propagate, {}, [&] {
        m_PageNumber += 1;
        m_NewSheetNumber = 0;

        const qint32 perSheet = (m_PagesPerSheet >= 2 && m_PagesPerSheet <= 4) ? m_PagesPerSheet : 1;
        const bool landscape = m_Orientation == 2;
        Single w = 0, h = 0;
        switch (perSheet) {
        case 2: w = landscape ? Single(276) / 2 : 196; h = landscape ? 196 : Single(276) / 2; break;
        case 3: w = (landscape ? Single(269) : Single(182)) / 3; h = (landscape ? Single(182) : Single(269)) / 3; break;
        case 4: w = (landscape ? Single(276) : Single(189)) / 2; h = (landscape ? Single(189) : Single(276)) / 2; break;
        default: w = landscape ? 283 : 196; h = landscape ? 196 : 283; break;
        }
        m_PageWidth = w;
        m_PageHeight = h;

        // Place on the sheet: 1 starts a sheet, perSheet is the last one.
        const qint32 k = m_PageNumber % perSheet;
        const qint32 place = k == 0 ? perSheet : k;
        Single x = 0, y = 0;
        switch (perSheet) {
        case 2:
        case 3:
            if (landscape) x = Single(place - 1) * (w + kPageGap);
            else y = Single(place - 1) * (h + kPageGap);
            break;
        case 4:
            if (place == 2 || place == 4) x = w + kPageGap;
            if (place >= 3) y = h + kPageGap;
            break;
        default: break;
        }
        m_PageOriginX = x;
        m_PageOriginY = y;
        if (place == 1) m_NewSheetNumber = (m_PageNumber - 1) / perSheet + 1;

        if (m_NewSheetNumber == 1) AddVariable(QStringLiteral("PAGEWIDTH"), KorvaneFunctions::CStr(m_PageWidth));

        if (m_NewSheetNumber > 0) {
            // A list's sheets hold about as many elements each: the next one
            // starts with room for those of the last.
            const size_t lastElements = m_CurrentSheet ? m_CurrentSheet->elements.size() : 0;
            if (m_OutputMode == QLatin1String("P") && m_CurrentSheet) {
                // Straight to the printer: the finished sheet goes out and is dropped.
                Print::OutgoingSheets& out = Print::Outgoing(*this);
                if (!out.sink && !out.refused) {
                    out.refused = !openOutgoing(out, m_PrinterName, m_TempFolder, m_Orientation,
                                                documentName(m_OutputFileName), m_CopyCount);
                    // Only a preview exports to Excel: a job whose sheets go out keeps no rows.
                    if (!out.refused) {
                        m_OpenTable.Rows.clear();
                        m_OpenTable.EarlierRows.reset();
                        for (PrintTable& t : m_Tables) {
                            t.Rows.clear();
                            t.EarlierRows.reset();
                        }
                    }
                }
                if (out.sink) {
                    for (int i = 1; i <= sheetCount(); ++i) {
                        SheetSlot& slot = m_Sheets[size_t(i - 1)];
                        if (!slot.held && slot.spilled < 0) continue;
                        if (const auto s = sheet(i)) out.sink->add(*s);
                        slot = SheetSlot();
                        ++out.sent;
                    }
                    m_CurrentSheet = nullptr;
                }
            }
            spillFinishedSheets();
            auto sheet = std::make_shared<Print::PrintSheet>();
            sheet->elements.reserve(lastElements);
            sheet->number = m_NewSheetNumber;
            sheet->size = landscape ? QSizeF(kA4Long, kA4Short) : QSizeF(kA4Short, kA4Long);
            m_CurrentSheet = sheet.get();
            m_Sheets.push_back(SheetSlot{std::move(sheet), -1});
            m_LabelCount = 0;
            m_ImageCount = 0;
            m_LineCount = 0;
            emit sheetAdded(m_NewSheetNumber);

            if (!m_HeaderText.isEmpty()) {
                // Variables are replaced now: each sheet shows their current values.
                m_HeaderHeight = AddText(m_HeaderText, m_HeaderFont, 0, 0, m_PageWidth, 0, 0, false, 0);
                if (m_HeaderPageNumber)
                    AddText(QStringLiteral("Page ") + KorvaneFunctions::CStr(int(m_NewSheetNumber)) + QString(3, QChar(0xA0)),
                            m_HeaderFont, 0, 0, m_PageWidth, 0, 1, false, 0);
                m_PageOriginY = m_HeaderHeight + m_PageOriginY + 5;
                m_PageHeight = m_PageHeight - m_HeaderHeight - 5;
            }
        }
        return KorvaneFunctions::CInt(double(m_PageNumber));
    });
}

void ClsKorvanePrint::SetHeader(const QString& text, const QFont& font, bool pageNumber) {
    Trap("ClsKorvanePrint.SetHeader", Propagate, {text, font.family(), pageNumber}, [&] {
        m_HeaderText = text;
        m_HeaderFont = font;
        m_HeaderPageNumber = pageNumber;
    });
}

Single ClsKorvanePrint::PageWidth() const {
    return Trap("ClsKorvanePrint.Get_PageWidth", Propagate, {}, [&] { return m_PageWidth; });
}

Single ClsKorvanePrint::PageHeight() const {
    return Trap("ClsKorvanePrint.Get_PageHeight", Propagate, {}, [&] { return m_PageHeight; });
}

void ClsKorvanePrint::ConfigPrinter() {
    Trap("ClsKorvanePrint.ConfigPrinter", Propagate, {}, [&] {
        if (m_PrinterName.isEmpty())
            m_PrinterName = KorvaneFunctions::GetSetting(kPrinters, m_DocKey + QStringLiteral("\\Printer"), QString());
        SelectPrinter(m_PrinterName);
        Print::Printers& printers = Print::SysPrinters();
        if (m_CopyCount < 1) {
            const qint16 stored = KorvaneFunctions::CInt(KorvaneFunctions::GetSetting(kPrinters, m_DocKey + QStringLiteral("\\Copies"), QStringLiteral("1")));
            // A printer that refuses the stored number keeps its own.
            if (printers.copies() != stored) printers.setCopies(stored);
        } else if (printers.copies() != m_CopyCount) {
            if (!printers.setCopies(m_CopyCount))
                KorvaneFunctions::Raise(kInvalidPropertyValue, QStringLiteral("Valeur de propriété non valide"));
        }
    });
}

void ClsKorvanePrint::SelectPrinter(const QString& deviceName) {
    // A removed printer, or none, leaves the current printer as it is.
    Print::Printers& printers = Print::SysPrinters();
    for (const QString& name : printers.deviceNames())
        if (name == deviceName) printers.select(name);
}

std::shared_ptr<const Print::PrintSheet> ClsKorvanePrint::sheet(int number) const {
    // A sheet that went out is null.
    if (number < 1 || number > sheetCount()) return nullptr;
    const SheetSlot& slot = m_Sheets[size_t(number - 1)];
    if (slot.held) return slot.held;
    if (slot.spilled >= 0 && m_Spill) return m_Spill->read(slot.spilled);
    return nullptr;
}

int ClsKorvanePrint::sheetsHeld() const {
    int held = m_Spill ? m_Spill->held() : 0;
    for (const SheetSlot& slot : m_Sheets) held += slot.held ? 1 : 0;
    return held;
}

void ClsKorvanePrint::spillFinishedSheets() {
    // A short document stays in memory whole; past that, every finished sheet
    // goes to the file as the next one starts.
    if (m_Sheets.size() < kSheetsInMemory) return;
    for (SheetSlot& slot : m_Sheets) {
        if (!slot.held) continue;
        if (!m_Spill) m_Spill = std::make_unique<Print::SheetSpill>(m_TempFolder);
        const qint64 place = m_Spill->write(*slot.held);
        // A sheet the file refused stays in memory.
        if (place < 0) continue;
        if (slot.held.get() == m_CurrentSheet) m_CurrentSheet = nullptr;
        slot.held.reset();
        slot.spilled = place;
    }
}

void ClsKorvanePrint::spillRows(PrintTable& table) {
    if (table.Rows.size() < kRowsInMemory) return;
    if (!table.EarlierRows) table.EarlierRows = std::make_shared<Print::RowFile>(m_TempFolder);
    // Rows the file refused stay in memory.
    if (table.EarlierRows->append(table.Rows)) table.Rows.clear();
}

void ClsKorvanePrint::releaseSheets() {
    m_Sheets.clear();
    m_Spill.reset();
    m_CurrentSheet = nullptr;
    Print::ForgetOutgoing(*this);
}

namespace Print {

namespace {

std::unordered_map<const ClsKorvanePrint*, OutgoingSheets>& outgoing() {
    static std::unordered_map<const ClsKorvanePrint*, OutgoingSheets> jobs;
    return jobs;
}

}  // namespace

OutgoingSheets& Outgoing(const ClsKorvanePrint& job) { return outgoing()[&job]; }

bool SheetsGoingOut(const ClsKorvanePrint& job) {
    const auto it = outgoing().find(&job);
    return it != outgoing().end() && it->second.sink;
}

void ForgetOutgoing(const ClsKorvanePrint& job) {
    const auto it = outgoing().find(&job);
    if (it == outgoing().end()) return;
    it->second.sink.reset();
    if (!it->second.file.isEmpty()) QFile::remove(it->second.file);
    outgoing().erase(it);
}

}  // namespace Print

Print::PrintSheet& ClsKorvanePrint::currentSheet() {
    if (!m_CurrentSheet) KorvaneFunctions::Raise(KorvaneFunctions::Err::ObjectNotSet, QStringLiteral("Variable objet ou variable de bloc With non définie"));
    return *m_CurrentSheet;
}

void ClsKorvanePrint::setExcelButtonVisible(bool visible) {
    if (m_ExcelButton == visible) return;
    m_ExcelButton = visible;
    emit toolbarChanged();
}
