#pragma once
// The workstation's printers and the process-wide current printer, as the
// print jobs see them. One real implementation (Qt's printer list); tests
// install a fake through SetPrinters.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>

namespace qv {

class Printers {
public:
    virtual ~Printers() = default;
    // Device names of the installed printers, as the system lists them.
    virtual QStringList deviceNames() const = 0;
    // The current printer's device name: the system's default until a job
    // selects another; empty when there is no printer at all.
    virtual QString current() const = 0;
    // Only ever given one of deviceNames().
    virtual void select(const QString& deviceName) = 0;
    // The current printer's number of copies (1 at first).
    virtual int copies() const = 0;
    // False when the printer refuses the number; it then keeps its own.
    virtual bool setCopies(int count) = 0;
    // Unprintable left (x) and top (y) margins of the current printer, in mm.
    virtual QPointF printingOffset() const = 0;
};

Printers& SysPrinters();
// Takes ownership; returns the previous one.
std::unique_ptr<Printers> SetPrinters(std::unique_ptr<Printers> printers);
// The real printers (CUPS through Qt).
std::unique_ptr<Printers> MakeQtPrinters();

}  // namespace qv
