/*
 * Builds a console window in which a typed command goes to the SqlConsole member, and the text
 * that member keeps is shown read-only above the command line. The constructor creates the
 * widgets, wires the button and the Enter key to one slot, then loads the form. That slot runs the
 * command and either closes the window or redraws the transcript as a whole. The widgets keep no
 * history of their own: m_console is the one source of what is displayed.
 */
#include "datawindows/FrmKorvaneSQL.h"

#include "base/ErrorHandler.h"
#include "shell/ListUtils.h"
#include "base/TextUtils.h"
#include "shell/WindowProcs.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmKorvaneSQL::FrmKorvaneSQL(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmKorvaneSQL"));
    setWindowTitle(QStringLiteral("Console SQL"));
    resize(560, 380);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    TxtExec = new QLineEdit(this);
    TxtExec->setObjectName(QStringLiteral("TxtExec"));
    TxtExec->setFont(fixed);
    TxtResult = new QPlainTextEdit(this);
    TxtResult->setObjectName(QStringLiteral("TxtResult"));
    TxtResult->setFont(fixed);
    TxtResult->setReadOnly(true);
    TxtResult->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    BtnExec = new QPushButton(QStringLiteral("&OK"), this);
    BtnExec->setObjectName(QStringLiteral("BtnExec"));
    BtnExec->setDefault(true);

    auto* line = new QHBoxLayout;
    line->addWidget(TxtExec, 1);
    line->addWidget(BtnExec);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(TxtResult, 1);
    layout->addLayout(line);

    connect(BtnExec, &QPushButton::clicked, this, &FrmKorvaneSQL::BtnExec_Click);
    // Enter runs the command (the window is no dialog: no default button of its own).
    connect(TxtExec, &QLineEdit::returnPressed, this, &FrmKorvaneSQL::BtnExec_Click);

    // Form_Load writes to TxtResult, so it must come after the widgets are created; m_console is a
    // member and already exists here.
    Form_Load();
}

void FrmKorvaneSQL::Form_Load() {
    Trap("FrmKorvaneSQL.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        TxtResult->setPlainText(m_console.Transcript());
    });
}

void FrmKorvaneSQL::Form_Activate() {
    Trap("FrmKorvaneSQL.Form_Activate", Report, {}, [&] { KorvaneMain::SelectAllText(TxtExec, true); });
}

bool FrmKorvaneSQL::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return handled;
}

void FrmKorvaneSQL::BtnExec_Click() {
    const KorvaneData::SqlConsole::Outcome out = m_console.Run(TxtExec->text());
    if (out.close) {
        // In the workspace the frame goes too, or an empty one would stay behind.
        KorvaneMain::FormFrame(this)->close();
        // The display must be left alone after a close: a window opened by ShowSQLConsole carries
        // WA_DeleteOnClose.
        return;
    }
    if (out.failed) KorvaneFunctions::DoBeep();
    // The display never fails the command that ran.
    KorvaneFunctions::ResumeNext("FrmKorvaneSQL.BtnExec_Click", [&] {
        if (out.clearCommand) TxtExec->clear();
        TxtResult->setPlainText(m_console.Transcript());
        // setPlainText puts the cursor and the view back at the top, so both are moved to the end
        // to show the latest output.
        TxtResult->moveCursor(QTextCursor::End);
        TxtResult->verticalScrollBar()->setValue(TxtResult->verticalScrollBar()->maximum());
        KorvaneMain::SelectAllText(TxtExec, true);
    });
}

namespace DataWindows {

void ShowSQLConsole() {
    auto* window = new FrmKorvaneSQL;
    // The window is created without a parent, so this attribute is what frees it once it is
    // closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    KorvaneMain::ShowForm(window);
}

}  // namespace DataWindows
