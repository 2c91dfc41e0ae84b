#pragma once
// Content of the frame "Commande" of FrmCommande: the order's number, dates,
// comment and manufacturing instructions, its OK and Fermer buttons, and the
// list of its lines with the buttons that add, open and delete one.
#include "ui_CommandeEnteteFrame.h"

#include <QWidget>

class FrmCommandeHost;

class CommandeEnteteFrame : public QWidget, public Ui::CommandeEnteteFrame {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameCommande).
    CommandeEnteteFrame(FrmCommandeHost& host, QWidget* frame);

    // The lines of the order TxtNoInt names, the selected position kept: the
    // window's ListerProduits once the order is saved. Failures pass up.
    void ListerProduits();

public slots:
    void ActiverProduits();
    void DesactiverProduits();
    void ChkLimite_Click();
    void BtnSupprProduit_Click();

private:
    FrmCommandeHost& m_host;
};
