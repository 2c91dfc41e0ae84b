#pragma once
// A database test of what prints: a private runtime folder for the jobs'
// temporary files, fake printers, the status texts shown (text|icon|ms, in
// order), and the job's pages read back from its PDF.
#include "DbFixture.h"
#include "FakePrinters.h"
#include "PopplerTools.h"
#include "ScopedState.h"
#include "print/ClsKorvanePrint.h"
#include "print/PrintRenderer.h"

#include <QDir>

#include <memory>

namespace qvtest {

class PrintingDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        QDir().mkpath(env.root() + "run");
        runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", QFile::encodeName(env.root() + "run"));
        shellServices.statusText = [this](const QString& text, int icon, int ms) {
            statusTexts << QString("%1|%2|%3").arg(text).arg(icon).arg(ms);
        };
    }

    // The pages of the job as pdftotext lays them out, blanks squeezed, one
    // list of lines per page.
    QList<QStringList> pdfPages(const ClsKorvanePrint& job, const QString& name) {
        const QString pdf = env.root() + name + ".pdf";
        if (!Print::RenderToPdf(job, pdf)) {
            ADD_FAILURE() << "no PDF";
            return {};
        }
        return pdfTextPages(pdf);
    }

    QStringList statusTexts;
    ScopedFakePrinters printers;
    std::unique_ptr<ScopedEnv> runtime;
};

}  // namespace qvtest
