#include "print/Printers.h"

#include "shell/PrinterOffset.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace qv {

namespace {

class QtPrinters final : public Printers {
public:
    QStringList deviceNames() const override { return QPrinterInfo::availablePrinterNames(); }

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
