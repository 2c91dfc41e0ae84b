#pragma once
// "Suppression de données": deletes a batch, a delivery note or an empty trip
// by its number, or sends a delivery note already exported to the accounting
// programs again with negative quantities. One shared window.
#include <QMap>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FrmSuppr : public QWidget {
    Q_OBJECT
public:
    explicit FrmSuppr(QWidget* parent = nullptr);

    QGroupBox* FrameType;
    QWidget* PctType;
    QMap<int, QRadioButton*> OptType;  // by index; there is no index 1
    QLineEdit* TxtSuppr;
    QPushButton* BtnSuppr;

    // The kind last clicked; -1 until one is.
    qint16 SelectedType = -1;

public slots:
    void OptType_Click(int index);
    void BtnSuppr_Click();

private:
    void Form_Load();
};
