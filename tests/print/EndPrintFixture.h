#pragma once
// A job whose end is watched: a private runtime folder (its temporary files),
// scripted printers with the PDF printer, the status bar's text, and a shell
// that records what it opens and really starts programs.
#include "FakePrinters.h"
#include "FakeShell.h"
#include "FakeUi.h"
#include "QtPrinters.h"
#include "FakeServices.h"
#include "ScopedState.h"
#include "TempEnv.h"
#include "print/ClsKorvanePrint.h"
#include "print/Printers.h"
#include "base/Platform.h"
#include "shell/StatusBar.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace qvtest {

class EndPrintTest : public ::testing::Test {
protected:
    TempEnv env;
    // Before the job: its temporary folder is taken from here.
    bool runtimeMade = QDir().mkpath(env.root() + "run");
    ScopedEnv runtime{"XDG_RUNTIME_DIR", QFile::encodeName(env.root() + "run")};
    ScopedFakeUi ui;
    ScopedFakePrinters printers;
    ClsKorvanePrint job;
    // Records what is opened; programs really start and waits are real.
    ScopedFakeShell shell{ScopedFakeShell::Waits::Real};
    // The print writes to the status bar through the shell's service.
    FakeShellServices shellServices;
    ScopedService<KorvaneFunctions::ShellServices> shellInstalled{KorvaneFunctions::services::shell, &shellServices};

    void SetUp() override {
        shell->realStarts = true;
        printers->names << Print::PdfPrinterName;
        m_bar.resize(800, 20);
        m_status = new KorvaneMain::StatusPanels(&m_bar);
        m_status->addPanel("ICON", QString(), 0, 16, false, false);
        m_status->addPanel("MAIN", QString(), -1, 100, true, false);
        m_status->addPanel("PGB", QString(), -1, 50, false, true);
        KorvaneMain::MainStatusBar() = m_status;
    }
    void TearDown() override {
        KorvaneMain::MainStatusBar() = nullptr;
    }

    QString statusText() const { return m_status->panelText("MAIN"); }
    int statusIcon() const { return m_status->panelIcon("ICON"); }
    QString gauge() const { return m_status->panelText("PGB"); }

    // A document of `sheets` sheets, one page each; sheet i holds "Feuillei".
    void layOut(int sheets, const QString& mode = "P", quint8 orientation = 1) {
        job.StartPrintingDirect("ListeMP", mode, QString(), 1, orientation, 5, 5);
        for (int i = 1; i <= sheets; ++i) {
            job.NewPage();
            job.AddText(QString("Feuille%1").arg(i), job.GetFont("Arial|12"), 10, 10, 0, 0);
        }
    }

private:
    QWidget m_bar;
    KorvaneMain::StatusPanels* m_status = nullptr;
};

}  // namespace qvtest
