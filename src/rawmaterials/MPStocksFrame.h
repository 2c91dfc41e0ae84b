#pragma once
// Content of the frame "Opérations depuis le dernier arrivage" of FrmMP: the
// operations of the raw material's current stock series (LstStocks), the
// adjustment, the cell change, the balance and the CSV export.
#include <QVariant>
#include <QWidget>

class FrmMPHost;

class MPStocksFrame : public QWidget {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameStocks) and lays out its own children
    // when the frame is resized.
    MPStocksFrame(FrmMPHost& host, QWidget* frame);

    // The stock view of AfficherMP: emptied, then, for a series (not NULL),
    // its operations; the cell of the selected operation goes to the cell
    // combo. Failures pass up.
    void AfficherStocks(const QVariant& idstockserie);
    void ViderStocks();
    // Fills the cell combo from the cells of every raw material's current series.
    void ChargerCellules();
    // Shows or hides BtnStocksPyxoldeMP.
    void SetPyxoldeVisible(bool visible);

private:
    FrmMPHost& m_host;
};
