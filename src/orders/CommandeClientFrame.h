#pragma once
// Content of the frame "Client" of FrmCommande: the client number and its
// search, the client's summary and standing texts, its open contracts, its
// last order lines and the menu of its open exchanges.
#include "ui_CommandeClientFrame.h"

#include <QWidget>

class FrmCommandeHost;
class QMenu;

class CommandeClientFrame : public QWidget, public Ui::CommandeClientFrame {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameClient).
    CommandeClientFrame(FrmCommandeHost& host, QWidget* frame);

    QMenu* MnuEchanges;

    // The client's open contracts read again (a line saved drew on one:
    // what is left changed). Failures pass up.
    void ListerContrats();

public slots:
    void TxtNoClient_Change();
    void TxtNoClient_MouseMove();
    void BtnNoClient_Click();
    void BtnInfoClient_Click();
    void BtnHistorique_Click();
    void LstContrats_DblClick(QTreeWidgetItem* item);
    void CmdEchange_Click(int idechange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrmCommandeHost& m_host;
    qint32 m_idclient = 0;  // the client shown, 0 for none
};
