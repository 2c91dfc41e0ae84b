#pragma once
// "Traçabilité des entrées de MP": where the receipts of one raw material
// over a period of months went, written to "entreemp.csv" and opened with the
// program of its kind. One shared window.
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class FrmTraceMP : public QWidget {
    Q_OBJECT
public:
    explicit FrmTraceMP(QWidget* parent = nullptr);

    QLabel* LblMP;
    QComboBox* CmbMP;
    QLabel* LblDebut;
    QDateEdit* DtpDebut;
    QLabel* LblFin;
    QDateEdit* DtpFin;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

public slots:
    void BtnOK_Click();
    void BtnFermer_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
};
