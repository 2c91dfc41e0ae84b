#pragma once
// "Fabrication": the choice, for order lines to be made, between a new batch
// of a typed quantity and a batch in stock picked from the list. Modal; its
// two public values are read after it has closed.
#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class FrmFabricationCreer : public QDialog {
    Q_OBJECT
public:
    explicit FrmFabricationCreer(QWidget* parent = nullptr);

    QRadioButton* OptNouveau;
    QLabel* LblQuantite;
    QLineEdit* TxtQuantite;
    QLabel* LblKg;
    QRadioButton* OptStock;
    QTreeWidget* LstFab;
    QPushButton* BtnOK;
    QPushButton* BtnAnnuler;

    // The kilograms of a new batch, 0 for none; the batch in stock picked, 0 for none.
    qint32 QuantiteAFabriquer = 0;
    qint32 IDFabStock = 0;

public slots:
    void OptNouveau_Click();
    void OptStock_Click();
    void BtnOK_Click();
    void BtnAnnuler_Click();
    void LstFab_DblClick(QTreeWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
};

namespace Manufacturing {
// Gives the order lines (the first is the reference whose name, quantity,
// depot, formulas and raw materials are used) one batch: a new one, opened in
// the batch editor, or one in stock. No when the first line does not exist or
// the lines differ in composition; then nothing is written. Yes otherwise,
// also when the dialog is cancelled.
bool Fabriquer(const QList<qint32>& lignes);
}  // namespace Manufacturing
