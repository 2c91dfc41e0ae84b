#include "print/Printers.h"

#include "print/DisplayList.h"
#include "print/PrintRenderer.h"
#include "shell/PrinterOffset.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace qv {

namespace {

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
        printer.setDocName(docName);
        printer.setCopyCount(qMax(1, copies));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        // The sheets' origin is the printable area's corner: the job's
        // margins already allow for the unprintable offset.
        printer.setFullPage(false);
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
        return painter.end() && printer.printerState() != QPrinter::Error;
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

}  // namespace qv
