#pragma once
// The windows of the input boxes (shell/InputBoxes.h shows them), each
// declared in its .ui.
#include "ui_FrmInputComboBox.h"
#include "ui_FrmInputDate.h"
#include "ui_FrmInputDates.h"
#include "ui_FrmInputFileBox.h"

#include <QDate>
#include <QDialog>

// What the four boxes share: fixed border, no minimise or maximise box, no
// task-bar entry; OK answers, Annuler and the title-bar close do not.
class InputBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputBoxDialog(QWidget* parent);

public slots:
    virtual void BtnOK_Click() = 0;
    virtual void BtnCancel_Click();

protected:
    void reject() override;
    // Once the box's .ui is set up: its buttons, and the controls' look.
    void connectBox(QPushButton* ok, QPushButton* cancel);
};

class FrmInputComboBox : public InputBoxDialog, public Ui::FrmInputComboBox {
    Q_OBJECT
public:
    explicit FrmInputComboBox(QWidget* parent = nullptr);
    void BtnOK_Click() override;
};

class FrmInputFileBox : public InputBoxDialog, public Ui::FrmInputFileBox {
    Q_OBJECT
public:
    explicit FrmInputFileBox(QWidget* parent = nullptr);
    void BtnOK_Click() override;
};

class FrmInputDate : public InputBoxDialog, public Ui::FrmInputDate {
    Q_OBJECT
public:
    explicit FrmInputDate(QWidget* parent = nullptr);
    void BtnOK_Click() override;
    void BtnCancel_Click() override;
public slots:
    void MonthView1_DateDblClick(QDate date);
};

class FrmInputDates : public InputBoxDialog, public Ui::FrmInputDates {
    Q_OBJECT
public:
    explicit FrmInputDates(QWidget* parent = nullptr);
    void BtnOK_Click() override;
    void BtnCancel_Click() override;
};
