#pragma once
// The sheets of a job that go out as soon as they are finished (a job in mode
// "P" on the PDF printer, or on a paper printer, that it chose at its start):
// where they go, kept beside the job.
#include "print/PrintRenderer.h"

#include <QString>

#include <memory>

class ClsKorvanePrint;

namespace Print {

class Printers;

struct OutgoingSheets {
    std::unique_ptr<SheetSink> sink;  // null until the first sheet goes out
    QString file;                     // the PDF being written; empty on paper
    bool refused = false;             // the job keeps its sheets to the end
    int sent = 0;
};

// The job's, made on first use.
OutgoingSheets& Outgoing(const ClsKorvanePrint& job);
// True when the job's first sheets already went out.
bool SheetsGoingOut(const ClsKorvanePrint& job);
// Gives up what went out: a paper job is not sent, an unfinished file goes.
void ForgetOutgoing(const ClsKorvanePrint& job);

// A job on the workstation's own paper printer (the current one), fed a sheet
// at a time; null for any other printer set, which takes whole documents only.
std::unique_ptr<SheetSink> StartPaperJob(Printers& printers, const QString& docName, int copies, int orientation);

}  // namespace Print
