#include "print/Printers.h"

#include "print/DisplayList.h"
#include "print/PrintRenderer.h"
#include "print/PrintStream.h"
#include "shell/PrinterOffset.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <dlfcn.h>

namespace Print {

namespace {

// Qt hands a finished job to CUPS when its painter ends and keeps quiet when
// CUPS refuses it (a printer removed, or no longer taking jobs): its spool
// file is deleted all the same and the end reports success. The CUPS library
// it printed through keeps the status of that last request, per thread; it
// is asked only when Qt's print plugin has it loaded.
bool cupsTookTheJob() {
    void* cups = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups) return true;
    using LastError = int (*)();
    const auto lastError = reinterpret_cast<LastError>(::dlsym(cups, "cupsLastError"));
    // The successful statuses are 0x0000 to 0x00ff.
    const int status = lastError ? lastError() : 0;
    ::dlclose(cups);
    return status >= 0 && status <= 0xff;
}

// A paper job fed one sheet at a time.
class PaperSink final : public SheetSink {
public:
    PaperSink(const QPrinterInfo& info, const QString& docName, int copies, int orientation)
        : m_printer(info, QPrinter::HighResolution) {
        setUp(m_printer, docName, copies, orientation);
        m_ok = m_painter.begin(&m_printer);
    }
    ~PaperSink() override {
        if (m_painter.isActive()) {
            // A job given up is not sent.
            m_printer.abort();
            m_painter.end();
        }
    }

    // The printable area's corner is the sheets' origin: the job's margins
    // already allow for the unprintable offset.
    static void setUp(QPrinter& printer, const QString& docName, int copies, int orientation) {
        printer.setDocName(docName);
        printer.setCopyCount(qMax(1, copies));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setFullPage(false);
    }

    bool ok() const { return m_ok; }

    bool add(const PrintSheet& sheet) override {
        if (!m_ok) return false;
        if (m_pages > 0 && !m_printer.newPage()) m_ok = false;
        ++m_pages;
        if (!m_ok) return false;
        m_painter.save();
        m_painter.setTransform(MillimetreTransform(m_printer));
        RenderSheet(m_painter, sheet);
        m_painter.restore();
        return true;
    }

    // The copies went with the job when it opened: Qt takes no other count
    // from a printer at work.
    bool finish(int) override {
        if (!m_painter.isActive()) return false;
        return m_painter.end() && m_ok && m_printer.printerState() != QPrinter::Error && cupsTookTheJob();
    }

private:
    QPrinter m_printer;
    QPainter m_painter;
    bool m_ok = false;
    int m_pages = 0;
};

class QtPrinters final : public Printers {
public:
    QStringList deviceNames() const override {
        QStringList names = QPrinterInfo::availablePrinterNames();
        names.removeAll(PdfPrinterName);
        names << PdfPrinterName;
        return names;
    }

    QString current() const override {
        if (!m_selected) {
            m_current = QPrinterInfo::defaultPrinterName();
            m_selected = true;
        }
        return m_current;
    }

    void select(const QString& deviceName) override {
        m_current = deviceName;
        m_selected = true;
    }

    int copies() const override { return m_copies; }

    bool setCopies(int count) override {
        if (count < 1 || count > 9999) return false;
        m_copies = count;
        return true;
    }

    QPointF printingOffset() const override {
        const QString name = current();
        if (name.isEmpty()) return {};
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull()) return {};
        QPrinter printer(info, QPrinter::HighResolution);
        double x = 0, y = 0;
        KorvaneMain::PrintingOffsetOf(printer.pageLayout(), x, y);
        return {x, y};
    }

    bool print(const QString& docName, const std::vector<const PrintSheet*>& sheets, int copies, int orientation,
               const std::function<void(int)>& progress) override {
        const QString name = current();
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (name.isEmpty() || name == PdfPrinterName || info.isNull() || sheets.empty()) return false;
        QPrinter printer(info, QPrinter::HighResolution);
        PaperSink::setUp(printer, docName, copies, orientation);
        QPainter painter;
        if (!painter.begin(&printer)) return false;
        int sent = 0;
        for (const PrintSheet* sheet : sheets) {
            if (sent > 0 && !printer.newPage()) {
                painter.end();
                return false;
            }
            painter.save();
            painter.setTransform(MillimetreTransform(printer));
            if (sheet) RenderSheet(painter, *sheet);
            painter.restore();
            ++sent;
            if (progress) progress(sent);
        }
        return painter.end() && printer.printerState() != QPrinter::Error && cupsTookTheJob();
    }

private:
    mutable QString m_current;
    mutable bool m_selected = false;
    int m_copies = 1;
};

std::unique_ptr<Printers>& installed() {
    static std::unique_ptr<Printers> p;
    return p;
}

}  // namespace

Printers& SysPrinters() {
    auto& p = installed();
    if (!p) p = MakeQtPrinters();
    return *p;
}

std::unique_ptr<Printers> SetPrinters(std::unique_ptr<Printers> printers) {
    auto previous = std::move(installed());
    installed() = std::move(printers);
    return previous;
}

std::unique_ptr<Printers> MakeQtPrinters() { return std::make_unique<QtPrinters>(); }

std::unique_ptr<SheetSink> StartPaperJob(Printers& printers, const QString& docName, int copies, int orientation) {
    if (!dynamic_cast<QtPrinters*>(&printers)) return nullptr;
    const QString name = printers.current();
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (name.isEmpty() || name == PdfPrinterName || info.isNull()) return nullptr;
    auto sink = std::make_unique<PaperSink>(info, docName, copies, orientation);
    if (!sink->ok()) return nullptr;
    return sink;
}

}  // namespace Print
