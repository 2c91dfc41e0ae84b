#pragma once
// "Traçabilité des opérations de stocks": the stock series of one raw
// material over a period of months, with every operation and the running
// "Reste". One shared window, closed by its title bar.
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

class FrmTraceStocks : public QWidget {
    Q_OBJECT
public:
    explicit FrmTraceStocks(QWidget* parent = nullptr);

    QLabel* LblMP;
    QComboBox* CmbMP;
    QLabel* LblDebut;
    QDateEdit* DtpDebut;
    QLabel* LblFin;
    QDateEdit* DtpFin;
    QPushButton* BtnOK;
    QTreeWidget* LstStocks;

public slots:
    void BtnOK_Click();

private:
    void Form_Load();
};

namespace Trace {
// Shared by the two report windows: the month pickers set to the current
// month; the raw material chosen after the period check (0, with the field's
// message shown, when a check fails); a status-bar message for 5 seconds.
void SetUpMonthPickers(QDateEdit* debut, QDateEdit* fin);
qint32 CheckedMP(QDateEdit* debut, QDateEdit* fin, QComboBox* mp);
// The months the pickers show, whole: the first day of the start's month and
// the last day of the end's. Stepping a month keeps the day a shorter month
// left (31/03 to 30/04 and back to 30/03), which the picker does not show.
QDate FirstDayShown(const QDateEdit* debut);
QDate LastDayShown(const QDateEdit* fin);
void StatusText(const QString& text, int icon);
// Registers the two raw-material trace windows with the command registry.
void InstallTraceReportWindows();
}  // namespace Trace
