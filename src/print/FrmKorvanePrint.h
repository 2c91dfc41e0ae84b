#pragma once
// The preview window: the sheets of one print job, one at a time at their
// real size, and the choice of what becomes of them (a range printed on a
// chosen printer, a PDF opened, saved or mailed, the tables in a workbook, or
// nothing). Every output goes back to the job through a second EndPrinting.
#include <QDialog>
#include <QMap>
#include <QString>

#include <memory>

class ClsKorvanePrint;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolBar;

namespace Print {
struct PrintSheet;
}

// The canvas of a sheet: draws its display list at the screen's real size
// (any size up to 10000 × 10000 pixels).
class FrmKorvanePrintPage : public QWidget {
    Q_OBJECT
public:
    explicit FrmKorvanePrintPage(QWidget* parent = nullptr);
    // Null shows a blank sheet. The canvas takes the sheet's size in pixels.
    // The page keeps the sheet it shows: one read back from the job's file stays while shown.
    void setSheet(std::shared_ptr<const Print::PrintSheet> sheet);
    const Print::PrintSheet* sheet() const { return m_sheet.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Print::PrintSheet> m_sheet;
};

class FrmKorvanePrint : public QDialog {
    Q_OBJECT
public:
    explicit FrmKorvanePrint(ClsKorvanePrint& job, QWidget* parent = nullptr);
    ~FrmKorvanePrint() override;

    ClsKorvanePrint& PrintClass() const { return m_job; }
    // Shows sheet 1.
    void FirstPage();
    // "Aperçu avant impression - Page i/n".
    void ChangeCaption();
    // Selects the list entry of that exact device name (the last equal one);
    // none when no entry matches.
    void SelectPrinter(const QString& deviceName);
    int CurrentPage() const { return m_CurrentPage; }
    // The toolbar button of that key ("First" … "Print"; "" the delete button).
    QAction* button(const QString& key) const { return m_buttons.value(key); }

    QToolBar* Toolbar1;
    QScrollArea* PctPrintArea;
    FrmKorvanePrintPage* PctPrint;
    QLabel* LblFirstPage;
    QLineEdit* TxtFirstPage;
    QLabel* LblLastPage;
    QLineEdit* TxtLastPage;
    QComboBox* CmbPrinter;
    QPushButton* BtnFermer;

public slots:
    void Toolbar1_ButtonClick(const QString& key);
    void CmbPrinter_Click(int index);
    void BtnFermer_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes like the close box.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void showSheet(int number);
    void applyButtonVisibility();
    // Print and PDF buttons: checks the range, hands the output to the job.
    void output(const QString& key);
    // Discards the sheets (close box, Escape, Fermer), once.
    void discard();
    // Closes the window without discarding anything.
    void unload();

    ClsKorvanePrint& m_job;
    int m_CurrentPage = 1;
    bool m_unloading = false;
    QMap<QString, QAction*> m_buttons;
};
