#pragma once
// The SQL console window: a command line, an "OK" button and the transcript.
// The work is done by KorvaneData::SqlConsole.
#include "data/SqlConsole.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FrmKorvaneSQL : public QWidget {
    Q_OBJECT
public:
    explicit FrmKorvaneSQL(QWidget* parent = nullptr);

    QLineEdit* TxtExec;
    QPlainTextEdit* TxtResult;
    QPushButton* BtnExec;

    const KorvaneData::SqlConsole& Console() const { return m_console; }

public slots:
    void Form_Load();
    void Form_Activate();
    void BtnExec_Click();

protected:
    bool event(QEvent* e) override;

private:
    KorvaneData::SqlConsole m_console;
};

namespace DataWindows {
// Opens the console in the main window's workspace (the command "sql").
void ShowSQLConsole();
}  // namespace DataWindows
