#pragma once
// "Importation de données": the import window of the command word "import".
// Its choices are laid out; no import runs from it yet.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

class FrmImport : public QWidget {
    Q_OBJECT
public:
    explicit FrmImport(QWidget* parent = nullptr);

    QCheckBox* ChkLienFabPlanning;
    QCheckBox* ChkPlanning;
    QCheckBox* ChkFabrications;
    QCheckBox* ChkListes;
    QCheckBox* ChkVracSacs;
    QCheckBox* ChkEntreesMP;
    QCheckBox* ChkStocks;
    QCheckBox* ChkMP;
    QCheckBox* ChkFormules;
    QCheckBox* ChkCDC;
    QCheckBox* ChkContrats;
    QCheckBox* ChkClients;
    QCheckBox* ChkIDe;
    QLineEdit* TxtVal1;
    QLineEdit* TxtVal2;
    QPushButton* BtnImporter;
    QPushButton* BtnInverserIDMP;
};
