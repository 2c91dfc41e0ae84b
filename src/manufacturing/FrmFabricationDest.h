#pragma once
// "Produits à fabriquer": the open order lines a batch can serve (not on a
// delivery note, not served by it yet, same formulas), to pick one. Modal;
// IDProduit is read after it has closed.
#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FrmFabricationDest : public QDialog {
    Q_OBJECT
public:
    explicit FrmFabricationDest(QWidget* parent = nullptr);

    QTreeWidget* LstProduits;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

    // The order line picked, 0 for none.
    qint32 IDProduit = 0;

public slots:
    void SetFab(int idfab);
    void BtnOK_Click();
    void BtnFermer_Click();
    void LstProduits_DblClick(QTreeWidgetItem* item);
};
