#pragma once
// Content of the frame "Destination" of FrmFabrication: the order lines the
// batch goes to with their kilograms, and the buttons that add one (picked
// or by number), remove one and change its kilograms.
#include "ui_FabricationDestinationsFrame.h"

#include <QWidget>

class FrmFabricationHost;

class FabricationDestinationsFrame : public QWidget, public Ui::FabricationDestinationsFrame {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameDest).
    FabricationDestinationsFrame(FrmFabricationHost& host, QWidget* frame);

    // The kilograms listed.
    qint32 QuantiteAffectee = 0;

public slots:
    void ListerDest(int idfab);
    void BtnAjoutDest_Click();
    void CmdDestProduit_Click();
    void CmdDestProduitID_Click();
    void BtnSupprDest_Click();
    void LstDest_DblClick();
    void BtnChangeQuantite_Click();

private:
    void addDestination(qint32 idproduit);

    FrmFabricationHost& m_host;
};
