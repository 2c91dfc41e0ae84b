#pragma once
// Scripted printers: a list of device names with their unprintable offsets,
// the current printer and its copies, and a record of what was set and of
// every document printed.
#include "print/DisplayList.h"
#include "print/Printers.h"

#include <QList>
#include <QMap>

namespace qvtest {

class FakePrinters : public Print::Printers {
public:
    // Installed printers, in system order, and each one's offset in mm.
    QStringList names;
    QMap<QString, QPointF> offsets;
    QString currentName;
    int copyCount = 1;
    // Numbers the printer refuses (setCopies answers false).
    QList<int> refusedCopies;
    // Every number asked of setCopies, refused ones too.
    QList<int> copiesAsked;

    QStringList deviceNames() const override { return names; }
    QString current() const override { return currentName; }
    void select(const QString& deviceName) override { currentName = deviceName; }
    int copies() const override { return copyCount; }
    bool setCopies(int count) override {
        copiesAsked << count;
        if (count < 1 || refusedCopies.contains(count)) return false;
        copyCount = count;
        return true;
    }
    QPointF printingOffset() const override { return offsets.value(currentName); }

    // One document sent to print: what the printer received.
    struct Job {
        QString printer, docName;
        int copies = 0, orientation = 0;
        QList<int> sheets;           // the sheets' numbers, in the order received
        QList<Print::PrintSheet> pages;  // copies of the sheets themselves
    };
    QList<Job> printed;
    // Makes print fail (a printer that cannot be opened).
    bool failPrint = false;

    bool print(const QString& docName, const std::vector<const Print::PrintSheet*>& sheets, int copies,
               int orientation, const std::function<void(int)>& progress) override {
        if (failPrint) return false;
        Job job{currentName, docName, copies, orientation, {}, {}};
        for (const Print::PrintSheet* s : sheets) {
            job.sheets << (s ? s->number : 0);
            if (s) job.pages << *s;
            if (progress) progress(int(job.sheets.size()));
        }
        printed << job;
        return true;
    }
};

// Installs FakePrinters ("Laser bureau", the current one, and "Atelier") for
// the scope of a test, then puts the previous printers back.
class ScopedFakePrinters {
public:
    ScopedFakePrinters();
    ~ScopedFakePrinters();
    FakePrinters* operator->() { return m_printers; }
    FakePrinters& operator*() { return *m_printers; }

private:
    FakePrinters* m_printers;
    std::unique_ptr<Print::Printers> m_previous;
};

}  // namespace qvtest
