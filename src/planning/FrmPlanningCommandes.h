#pragma once
// "Produits commandés à planifier": the order line to load into one
// compartment of a trip, chosen in a small modal window. Writes nothing.
#include <QDialog>

class QPushButton;
class QTreeWidget;

class FrmPlanningCommandes : public QDialog {
    Q_OBJECT
public:
    explicit FrmPlanningCommandes(QWidget* parent = nullptr);

    QTreeWidget* LstProduits;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;
    // The chosen line; 0 when nothing was chosen.
    qint32 IDProduitChoisi = 0;

public slots:
    // Lists the lines to plan, then those on the trip's other compartments.
    void SetCase(int idplanning, int nocase);
    void Form_Load();
    void Form_Activate();
    void BtnOK_Click();
    void BtnFermer_Click();
    void LstProduits_DblClick();

protected:
    void showEvent(QShowEvent* event) override;
};
