#pragma once
// The windows of the input boxes (shell/InputBoxes.h shows them).
#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class FrmInputComboBox : public QDialog {
    Q_OBJECT
public:
    explicit FrmInputComboBox(QWidget* parent = nullptr);
    QLabel* LblInfo;
    QComboBox* CmbList;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
public slots:
    void BtnOK_Click();
    void BtnCancel_Click();
protected:
    void reject() override;
};

class FrmInputFileBox : public QDialog {
    Q_OBJECT
public:
    explicit FrmInputFileBox(QWidget* parent = nullptr);
    QLabel* LblInfo;
    QPlainTextEdit* TxtInput;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
public slots:
    void BtnOK_Click();
    void BtnCancel_Click();
protected:
    void reject() override;
};

class FrmInputDate : public QDialog {
    Q_OBJECT
public:
    explicit FrmInputDate(QWidget* parent = nullptr);
    QCalendarWidget* MonthView1;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
public slots:
    void BtnOK_Click();
    void BtnCancel_Click();
    void MonthView1_DateDblClick(QDate date);
protected:
    void reject() override;
};

class FrmInputDates : public QDialog {
    Q_OBJECT
public:
    explicit FrmInputDates(QWidget* parent = nullptr);
    QLabel* LblInfo;
    QDateEdit* Date1;
    QDateEdit* Date2;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
public slots:
    void BtnOK_Click();
    void BtnCancel_Click();
protected:
    void reject() override;
};
