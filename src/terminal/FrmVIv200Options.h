#pragma once
// "IDe 200 - Options": the keys of the terminal's section of plugins.dat, one
// field each. The values take effect when the terminal's window loads again.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class FrmVIv200Options : public QDialog {
    Q_OBJECT
public:
    explicit FrmVIv200Options(QWidget* parent = nullptr);

    QComboBox* CmbPort;
    QLineEdit* TxtParam;
    QLineEdit* TxtInterval;
    QLineEdit* TxtSleepTime;
    QLineEdit* TxtSleepTime2;
    QLineEdit* TxtBufferSize;
    QLineEdit* TxtNbFabEnvoi;
    QLineEdit* TxtEDJ;
    QLineEdit* TxtSeuilEDJ;
    QPushButton* BtnOK;
    QPushButton* BtnAnnuler;

public slots:
    void Form_Load();
    void BtnOK_Click();
    void BtnAnnuler_Click();
};
