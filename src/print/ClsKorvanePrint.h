#pragma once
// The print job: lays one document out as A4 sheets of 1 to 4 logical pages,
// from a template file or from explicit page settings, as display lists
// (DisplayList.h) that preview, printer and PDF draw alike. A job going
// straight to a printer or a PDF sends each sheet out once the next one starts
// (PrintStream.h); any other writes its finished sheets and its tables'
// earlier rows to a temporary file (SheetSpill.h) and reads them back when
// they are shown, printed or exported: its memory does not grow either.
//
//   ClsKorvanePrint job;
//   job.SetOutputFileName("listefab");
//   job.StartPrintingDirect("ListeFabrications", "A", "", 1, 1, 5, 5);
//   job.SetHeader("#ADDRESS1 - #TITRE", job.GetFont("Arial|8"), true);
//   job.NewPage();
//   job.AddTable("Fabrications", 0, 0, font, bold, false);
//   job.AddCol("Lot", 20, 0, 0, false, false);  ...
//   job.StartTable();
//   job.AddRow({lot, date, formule});           // breaks pages by itself
//   job.AddVariable("FABS.BOTTOM", KorvaneFunctions::CStr(job.EndTable(false) + 5));
//   job.EndPrinting();                          // preview, print or PDF
//
// Positions and sizes are millimetres held in single precision, origin at the
// top left of the current logical page, y growing downwards. Every operation
// traps its failures and passes them up the error chain.
#include "print/DisplayList.h"
#include "print/SheetSpill.h"
#include "print/PrintTable.h"
#include "base/Compat.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

// Four numbers of a coordinate text: X, Y, Width, Height.
struct PrintCoords {
    KorvaneFunctions::Single x = 0, y = 0, width = 0, height = 0;
};

class ClsKorvanePrint : public QObject {
    Q_OBJECT
public:
    using Single = KorvaneFunctions::Single;

    explicit ClsKorvanePrint(QObject* parent = nullptr);
    ~ClsKorvanePrint() override;

    // ---- Start, pages and printer -------------------------------------------

    // Mode "A" preview, "P" print. An empty printer name takes the document's
    // stored printer (settings section "Printers", key DocKey + "\Printer").
    void StartPrintingDirect(const QString& docKey, const QString& mode, const QString& printerName,
                             qint16 pagesPerSheet, quint8 orientation, Single marginX, Single marginY);
    // Page settings from section "General" of the template (Margin, NbPages, Orientation).
    void StartPrinting(const QString& docKey, const QString& templatePath, const QString& mode,
                       const QString& printerName);
    // Starts the next logical page (and a sheet when it is the first of one); its number.
    qint16 NewPage();
    // Running header and "Page N" of every sheet started from now on.
    void SetHeader(const QString& text, const QFont& font, bool pageNumber);
    // Pages, once made, stay.
    void DeletePage() {}
    Single PageWidth() const;
    Single PageHeight() const;
    // Selects the document's printer and sets its number of copies.
    void ConfigPrinter();
    // Makes the installed printer of that exact device name current; nothing otherwise.
    static void SelectPrinter(const QString& deviceName);

    // ---- Variables, templates, coordinates, fonts ---------------------------

    void AddVariable(const QString& name, const QString& value);
    QString GetVariable(const QString& name) const;
    // Every "#NAME" by its value, in definition order; then "\n" and "\t".
    QString ReplaceVariables(const QString& text) const;
    void ParseVariables(const QString& file, const QString& section);
    // "x|y|w|h": each field a decimal number ("." or ","), or "a+b" summed as
    // 16-bit whole numbers; missing or unreadable fields 0.
    PrintCoords GetCoord(const QString& text) const;
    // "name|size|bold|italic|underline", flags on when exactly "1".
    QFont GetFont(const QString& text) const;
    void ParseText(const QString& file, const QString& section);

    // ---- Drawing ------------------------------------------------------------

    // Places a text box; a Width or Height of 0 is fitted to the text. Returns
    // the fitted height when Height is 0, else the fitted width when Width is
    // 0, else 0. Colour as a long value (blue × 65536 + green × 256 + red).
    Single AddText(const QString& text, const QFont& font, Single x, Single y, Single width, Single height,
                   qint32 align = 0, bool wordWrap = false, qint32 color = 0);
    // A picture stretched to its box; a Width or Height of 0 keeps its own size.
    void AddImage(const QString& file, Single x, Single y, Single width, Single height);
    // Width in pixels at 96 dpi; style 1 solid.
    void AddLine(Single x1, Single y1, Single x2, Single y2, qint16 width = 1, qint32 style = 1);
    // Four lines: left, top, bottom, right.
    void AddRect(Single x1, Single y1, Single x2, Single y2, qint16 width = 1, qint32 style = 1);

    // ---- Tables ---------------------------------------------------------------

    void ParseTable(const QString& file, const QString& section);
    void AddTable(const QString& name, Single x, Single y, const QFont& font, const QFont& headerFont,
                  bool headerWordWrap);
    // No font: the table's.
    void AddCol(const QString& title, Single width, qint32 exportFormat, qint32 align, bool wordWrap,
                bool mergeRepeats, const std::optional<QFont>& font = std::nullopt);
    void StartTable();
    void AddRow(const QVariantList& values, qint32 color = 0);
    // Frame and column separators; without pageBreak the table is finished and
    // kept. Returns the table's bottom.
    Single EndTable(bool pageBreak = false);

    // ---- Output settings --------------------------------------------------------

    void SetPrinter(const QString& deviceName);
    void SetOutputFile(const QString& path);
    // "/ : * ? \" < > |" become "_".
    void SetOutputFileName(const QString& name);
    void SetSendByMail(bool flag, const QString& mailProgram);
    void SetAskSavePath(bool flag);
    // Output mode: "A" preview, "P" print, anything else discards.
    void Device(const QString& mode);
    void Copies(qint16 count);
    // Shows the preview's Print and PDF buttons.
    void PrintButton(bool visible);
    // Shows the preview's Excel button once a table has finished.
    void ExcelButton(bool visible);

    // ---- End of the job ----------------------------------------------------------

    // Mode "A": shows the preview modally and returns when it closes. Mode
    // "P": prints sheets firstPage to lastPage (from 1; out of range means the
    // first, or the last) on the job's printer, or makes one PDF of them when
    // that printer is the PDF printer, then saves, opens or mails it. Any
    // other mode releases the sheets. A PDF that cannot be written is a
    // failure of the job, never a success.
    void EndPrinting(qint16 firstPage = 0, qint16 lastPage = 0);
    // Where the last PDF of this job was delivered; empty when none was.
    const QString& deliveredFile() const { return m_DeliveredFile; }

    // ---- State, for the preview, the outputs and the Excel export -------------

    const QString& docKey() const { return m_DocKey; }
    const QString& templatePath() const { return m_TemplatePath; }
    const QString& outputMode() const { return m_OutputMode; }
    const QString& printerName() const { return m_PrinterName; }
    qint16 copyCount() const { return m_CopyCount; }
    qint16 pagesPerSheet() const { return m_PagesPerSheet; }
    quint8 orientation() const { return m_Orientation; }
    QPointF margin() const { return {m_MarginX, m_MarginY}; }
    QPointF printerOffset() const { return m_PrinterOffset; }
    qint32 pageNumber() const { return m_PageNumber; }
    qint32 newSheetNumber() const { return m_NewSheetNumber; }
    QPointF pageOrigin() const { return {m_PageOriginX, m_PageOriginY}; }
    Single headerHeight() const { return m_HeaderHeight; }
    qint32 labelCount() const { return m_LabelCount; }
    qint32 imageCount() const { return m_ImageCount; }
    qint32 lineCount() const { return m_LineCount; }
    const QStringList& varNames() const { return m_VarNames; }
    const QStringList& varValues() const { return m_VarValues; }

    // Sheets, numbered from 1. Past the first few, a finished sheet is
    // written out (SheetSpill.h) and read back here; null for one that went
    // out to its printer or file.
    int sheetCount() const { return int(m_Sheets.size()); }
    std::shared_ptr<const Print::PrintSheet> sheet(int number) const;
    // Sheets in memory: those laid out and not yet written out, and those read back.
    int sheetsHeld() const;
    // Releases every sheet (after printing, or when discarding).
    void releaseSheets();

    const PrintTable& openTable() const { return m_OpenTable; }
    // The finished tables, in the order they ended.
    const QList<PrintTable>& tables() const { return m_Tables; }

    const QString& outputFile() const { return m_OutputFile; }
    const QString& outputFileName() const { return m_OutputFileName; }
    bool sendByMail() const { return m_SendByMail; }
    const QString& mailProgram() const { return m_MailProgram; }
    bool askSavePath() const { return m_AskSavePath; }
    // The system's temporary folder, ending with "/".
    const QString& tempFolder() const { return m_TempFolder; }
    bool printButtonsVisible() const { return m_PrintButtons; }
    bool excelButtonVisible() const { return m_ExcelButton; }

    // The kept tables as a new workbook, one sheet per table, opened with the
    // workstation's program for it (the preview's "Excel" button).
    void ExportExcel();

signals:
    // A sheet was started (number from 1).
    void sheetAdded(int number);
    // The visibility of the preview's Print, PDF or Excel buttons changed.
    void toolbarChanged();

private:
    Print::PrintSheet& currentSheet();
    // Writes the finished sheets out once the job holds many.
    void spillFinishedSheets();
    // Writes a long table's earlier rows out.
    void spillRows(PrintTable& table);
    void setExcelButtonVisible(bool visible);
    // AddRow's two layouts; false when the row does not fit on the page.
    bool placePlainRow(const QStringList& values, qint32 color);
    bool placeMergedRow(QStringList values, qint32 color, bool warn);
    void addRow(const QVariantList& values, qint32 color, bool retryOnFreshPage);
    // EndPrinting's paths.
    void showPreview();
    void printOnPaper(int first, int last, const QString& docName);
    // The file it delivered; empty when the user gave no name or stopped it
    // with Escape (then *interrupted).
    QString makePdf(int first, int last, const QString& docName, bool* interrupted);

    // document
    QString m_DocKey, m_TemplatePath, m_OutputMode, m_PrinterName;
    qint16 m_CopyCount = 0;
    // page settings
    qint16 m_PagesPerSheet = 0;
    quint8 m_Orientation = 0;
    Single m_MarginX = 0, m_MarginY = 0;
    QPointF m_PrinterOffset;
    // pages
    qint32 m_PageNumber = 0;
    qint32 m_NewSheetNumber = 0;
    Single m_PageOriginX = 0, m_PageOriginY = 0;
    Single m_PageWidth = 0, m_PageHeight = 0;
    struct SheetSlot {
        std::shared_ptr<Print::PrintSheet> held;
        qint64 spilled = -1;  // its place in m_Spill once written out
    };
    std::vector<SheetSlot> m_Sheets;
    std::unique_ptr<Print::SheetSpill> m_Spill;
    Print::PrintSheet* m_CurrentSheet = nullptr;
    qint32 m_LabelCount = 0, m_ImageCount = 0, m_LineCount = 0;
    // header
    QString m_HeaderText;
    QFont m_HeaderFont;
    bool m_HeaderPageNumber = false;
    Single m_HeaderHeight = 0;
    // variables
    QStringList m_VarNames, m_VarValues;
    // tables
    PrintTable m_OpenTable;
    QList<PrintTable> m_Tables;
    // output
    QString m_OutputFile, m_OutputFileName, m_MailProgram, m_TempFolder;
    bool m_SendByMail = false, m_AskSavePath = true;
    bool m_PrintButtons = true, m_ExcelButton = false;
    QString m_DeliveredFile;
};
