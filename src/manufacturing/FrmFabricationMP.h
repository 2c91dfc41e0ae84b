#pragma once
// "Ajout/modification de composant": one raw-material line of a batch (name,
// percentage, kilograms, cell and, under /debugfab, the weighed quantity).
// Modal; ModifMPF opens it on one composition row of the batch editor and
// writes the accepted values back into that row.
#include "manufacturing/EditedMPLine.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

class FrmFabricationMP : public QDialog {
    Q_OBJECT
public:
    explicit FrmFabricationMP(QWidget* parent = nullptr);

    QComboBox* CmbNomMP;
    QLineEdit* TxtPourcent;
    QLineEdit* TxtQuantite;
    QComboBox* CmbNoCellule;
    QPushButton* BtnNoCellule;
    QLabel* LblPesee;
    QLineEdit* TxtPesee;
    QPushButton* BtnOK;
    QPushButton* BtnAnnuler;

    // The batch's kilograms: turns a percentage into kilograms.
    qint32 QuantiteFab = 0;
    // The batch's composition is locked: no cell is proposed on leaving the name.
    bool Verrouille = false;

public slots:
    void BtnOK_Click();
    void BtnAnnuler_Click();
    void BtnNoCellule_Click();
    void CmbNomMP_LostFocus();
    void TxtPourcent_LostFocus();
    void TxtQuantite_LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
};

namespace KorvaneAppData {
// What the batch's raw-material dialog accepted last; IDMP 0 when it was not.
inline EditedMPLine EditedMPLineF;
}  // namespace KorvaneAppData

namespace KorvaneAppFunctions {
// Shows a composition row (name, "%", kilograms, cell, weighed) in the dialog
// and rewrites it when the dialog is accepted. A locked batch greys the name,
// percentage and kilograms unless /debugfab is given.
void ModifMPF(bool verrouille, qint32 quantite, QTreeWidgetItem* ligne);
}  // namespace KorvaneAppFunctions
