#pragma once
// The private print server that test.sh starts (CUPS_SERVER): queues "Bureau"
// (the default) and "Atelier", whose IPP printers keep every job they receive,
// the document and its attributes, under QUIVERTON_TEST_CUPS/<queue>/. While
// installed, the program prints through its real printers (Qt's CUPS
// support); this process prints as a CUPS user of its own, which tells its
// jobs from those of the tests running beside it.
#include "print/Printers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace qvtest {

struct CupsJob {
    QString printer;  // the IPP printer that received it: "Bureau" or "Atelier"
    QString name;     // the job's name
    int copies = 0;
    QString pdf;      // the document as received
};

class ScopedCupsPrinters {
public:
    ScopedCupsPrinters();
    ~ScopedCupsPrinters();
    ScopedCupsPrinters(const ScopedCupsPrinters&) = delete;
    ScopedCupsPrinters& operator=(const ScopedCupsPrinters&) = delete;

    // Why the tests cannot run (no server given); empty when they can.
    QString missing() const { return m_missing; }
    // Waits until CUPS has sent every job of this process, then gives the jobs
    // the printers received since the last call, printer by printer
    // ("Atelier", then "Bureau"), in the order received.
    QList<CupsJob> jobs();
    // The queues of this process's sent jobs, in the order CUPS took them.
    QStringList queuesInOrder();
    // Runs a CUPS command (lpadmin, cupsreject...) on the private server;
    // a test failure when it fails.
    static bool run(const QString& program, const QStringList& args);
    // Adds a queue to the "Bureau" printer, removed again at the end.
    QString addQueue(const QString& name);

private:
    bool waitUntilSent();
    QString m_missing;
    QString m_jobsRoot;
    QString m_user;
    QStringList m_added;
    QStringList m_seen;
    std::unique_ptr<Print::Printers> m_previous;
};

}  // namespace qvtest
