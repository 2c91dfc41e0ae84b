// The end of a print job: the preview, printing on paper, the PDF and its
// delivery (saved, opened or mailed), or discarding the sheets.
#include "print/ClsKorvanePrint.h"

#include "print/FrmKorvanePrint.h"
#include "print/PrintFiles.h"
#include "print/PrintRenderer.h"
#include "print/PrintStream.h"
#include "print/Printers.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "shell/ShellUtils.h"
#include "base/Status.h"
#include "base/UiServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

const QString kNothingToPrint = QStringLiteral("Aucune donnée à imprimer !");

// Long work holds the thread: the status text must show now.
void repaintStatus() {
    KorvaneFunctions::StatusRepaint();
}

// Sheets drawn between two looks at the gauge and the keyboard.
constexpr int kSheetsPerPoll = 20;

}  // namespace

void ClsKorvanePrint::EndPrinting(qint16 firstPage, qint16 lastPage) {
    Trap("ClsKorvanePrint.EndPrinting", Propagate, {m_OutputMode, firstPage, lastPage}, [&] {
        if (m_OutputMode == QLatin1String("A")) {
            showPreview();
            return;
        }
        if (m_OutputMode != QLatin1String("P")) {
            releaseSheets();
            KorvaneFunctions::StatusNormal();
            return;
        }

        // The preview proposes the number of logical pages as the last page;
        // with several pages per sheet that is brought down here.
        const int count = sheetCount();
        int first = firstPage, last = lastPage;
        if (count < 1) {
            first = 0;
            last = -1;
        } else {
            if (first < 1 || first > count) first = 1;
            if (last < 1 || last > count) last = count;
        }
        if (last < first || m_PageNumber < 1) {
            KorvaneFunctions::StatusText(kNothingToPrint, KorvaneFunctions::IconError1, 5000);
            return;
        }

        KorvaneFunctions::StatusText(QStringLiteral("Impression en cours..."), KorvaneFunctions::IconPrint, 0);
        repaintStatus();
        ConfigPrinter();
        // The print job and the PDF carry the document's name.
        const QString docName = m_OutputFileName.isEmpty() ? QApplication::applicationName() : m_OutputFileName;
        QString pdf;
        bool interrupted = false;
        try {
            // Sheets that already went out finish where they went: the whole
            // document, on the printer chosen at the start.
            if (Print::SheetsGoingOut(*this) && !Print::Outgoing(*this).file.isEmpty())
                pdf = makePdf(first, last, docName, &interrupted);
            else if (Print::SheetsGoingOut(*this))
                printOnPaper(first, last, docName);
            else if (Print::SysPrinters().current() == Print::PdfPrinterName)
                pdf = makePdf(first, last, docName, &interrupted);
            else
                printOnPaper(first, last, docName);
        } catch (...) {
            // The failure's own box tells; "Impression en cours..." must not stay.
            KorvaneFunctions::ResumeNext("ClsKorvanePrint.EndPrinting", [] { KorvaneFunctions::StatusNormal(); });
            throw;
        }
        // Where the file went, since nothing else says it; Escape said it was stopped.
        if (interrupted) return;
        // The gauge is emptied either way: a full one says work is still going on.
        KorvaneFunctions::StatusNormal();
        if (!pdf.isEmpty())
            KorvaneFunctions::StatusText(QStringLiteral("Fichier PDF enregistré : ") + QDir::toNativeSeparators(pdf),
                                         KorvaneFunctions::IconOK, 0);
    });
}

void ClsKorvanePrint::showPreview() {
    KorvaneFunctions::StatusNormal();
    repaintStatus();
    if (m_PageNumber < 1) {
        KorvaneFunctions::StatusText(kNothingToPrint, KorvaneFunctions::IconError1, 5000);
        return;
    }
    FrmKorvanePrint preview(*this, QApplication::activeWindow());
    preview.SelectPrinter(m_PrinterName);
    preview.FirstPage();
    preview.TxtLastPage->setText(QString::number(m_PageNumber));
    // The user's choice there ends the job through a second, nested call.
    KorvaneFunctions::ShowModal(preview);
}

void ClsKorvanePrint::printOnPaper(int first, int last, const QString& docName) {
    Print::Printers& printers = Print::SysPrinters();
    if (Print::SheetsGoingOut(*this)) {
        Print::OutgoingSheets& out = Print::Outgoing(*this);
        if (m_CurrentSheet) out.sink->add(*m_CurrentSheet);
        const bool ok = out.sink->finish(printers.copies());
        out.sink.reset();
        releaseSheets();
        if (!ok) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("L'impression sur « %1 » a échoué.").arg(printers.current()));
        return;
    }
    const int total = last - first + 1;
    const auto progress = [total](int sent) {
        double percent = double(sent) / total * 100;
        KorvaneFunctions::StatusProgress(percent);
        QCoreApplication::processEvents();
        repaintStatus();
    };
    if (m_Spill) {
        // Sheets written out are read back one at a time as the printer takes them.
        if (auto paper = Print::StartPaperJob(printers, docName, printers.copies(), m_Orientation)) {
            bool ok = true;
            for (int i = first; i <= last && ok; ++i) {
                if (const auto s = sheet(i)) ok = paper->add(*s);
                progress(i - first + 1);
            }
            ok = paper->finish(printers.copies()) && ok;
            releaseSheets();
            if (!ok) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("L'impression sur « %1 » a échoué.").arg(printers.current()));
            return;
        }
    }
    // A printer that takes whole documents only gets them whole.
    std::vector<std::shared_ptr<const Print::PrintSheet>> kept;
    std::vector<const Print::PrintSheet*> pages;
    for (int i = first; i <= last; ++i) {
        kept.push_back(sheet(i));
        pages.push_back(kept.back().get());
    }
    if (!printers.print(docName, pages, printers.copies(), m_Orientation, progress))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("L'impression sur « %1 » a échoué.").arg(printers.current()));
    releaseSheets();
}

QString ClsKorvanePrint::makePdf(int first, int last, const QString& docName, bool* interrupted) {
    // The whole range lands in the last sheet's file of the temporary folder,
    // as it always has; a cancelled save leaves it there.
    const QString merged = m_TempFolder + QString::number(last) + QStringLiteral(".pdf");
    QFile::remove(merged);
    if (Print::SheetsGoingOut(*this)) {
        Print::OutgoingSheets& out = Print::Outgoing(*this);
        if (m_CurrentSheet) out.sink->add(*m_CurrentSheet);
        const bool ok = out.sink->finish(1);
        out.sink.reset();
        const QString written = std::exchange(out.file, QString());
        if (!ok || !QFile::rename(written, merged) || QFileInfo(merged).size() <= 0) {
            QFile::remove(written);
            releaseSheets();
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible d'écrire le fichier PDF : ") + merged);
        }
    } else {
        // A long document drawn from its written-out sheets: its progress, and Escape stops it.
        KorvaneFunctions::LongWork work;
        bool stopped = false;
        const bool written = Print::RenderToPdf(*this, merged, first, last, docName, [&](int drawn, int total) {
            return !(stopped = work.StoppedAt(drawn, total, kSheetsPerPoll));
        });
        if (stopped) {
            releaseSheets();
            *interrupted = true;
            return {};
        }
        if (!written || QFileInfo(merged).size() <= 0)
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible d'écrire le fichier PDF : ") + merged);
    }

    const bool saveAs = !m_SendByMail && m_AskSavePath;
    QString target = m_OutputFile;
    if (target.isEmpty()) {
        if (saveAs)
            target = KorvaneFunctions::Ui().saveFileName({QStringLiteral("Enregistrer sous..."), QString(),
                                            m_OutputFileName + QStringLiteral(".pdf"), QStringLiteral("Fichier PDF (*.pdf)")});
        else
            target = Print::FreePdfPath(m_TempFolder, m_OutputFileName);
    }
    if (target.isEmpty()) {
        releaseSheets();
        return {};
    }
    // Replaces an older file of that name only once the new one is complete.
    if (!KorvaneMain::ShellMoveFile(merged, target))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible d'enregistrer le fichier PDF : ") + target);
    m_DeliveredFile = target;
    releaseSheets();

    // A missing mail program or viewer gives no message.
    if (m_SendByMail) {
        const QString program = m_MailProgram.isEmpty() ? Print::MailProgramPath() : m_MailProgram;
        if (!program.isEmpty()) KorvaneFunctions::SysShell().start(program, Print::MailArguments(m_OutputFileName, target));
    } else if (!m_AskSavePath) {
        KorvaneFunctions::SysShell().open(target);
    }
    return target;
}
