#pragma once
// Content of the frame "Opérations depuis le dernier arrivage" of FrmMP: the
// operations of the raw material's current stock series (LstStocks), the
// adjustment, the cell change, the balance and the CSV export.
#include "rawmaterials/MPStockActions.h"

#include <QVariant>
#include <QWidget>

class FrmMPHost;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class MPStocksFrame : public QWidget {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameStocks) and lays out its own children
    // when the frame is resized.
    MPStocksFrame(FrmMPHost& host, QWidget* frame);

    // The stock view of AfficherMP: emptied, then, for a series (not NULL),
    // its operations; the cell of the selected operation goes to the cell
    // combo. Failures pass up. A long series is read a page at a time: the
    // next one when the list is scrolled to its end, the one before when it
    // is scrolled to its top and earlier rows were let go.
    void AfficherStocks(const QVariant& idstockserie);
    // Rows read at a time: a few screens of the list.
    static constexpr int PageOperations = 200;
    // Rows the list holds at most: the rows farthest from those read go.
    static constexpr int OperationsTenues = 3 * PageOperations;
    // Reads the series' next page into the list; false when it is complete.
    bool LireSuiteStocks();
    // Reads the page before the list's first row; false when it is the series' first.
    bool LirePrecedentsStocks();
    void ViderStocks();
    // Fills the cell combo from the cells of every raw material's current series.
    void ChargerCellules();
    // Shows or hides BtnStocksPyxoldeMP.
    void SetPyxoldeVisible(bool visible);

    // The spinner's value: +32000 at its top end, -32000 at its bottom end.
    int VScrollAjustValue() const;
    void SetVScrollAjustValue(int value);

    QWidget* PctStocks;
    QTreeWidget* LstStocks;
    QLabel* LblAjust;
    QLabel* LblPlusMoins;
    QLineEdit* TxtAjust;
    QScrollBar* VScrollAjust;
    QPushButton* BtnAjust;
    QLabel* LblChangerCellule;
    QComboBox* CmbChangerCellule;
    QPushButton* BtnChangerCellule;
    QPushButton* BtnBilanStocks;
    QToolButton* BtnStocksCSV;
    QPushButton* BtnStocksPyxoldeMP;

public slots:
    void LstStocks_ItemClick(QTreeWidgetItem* item);
    void BtnAjust_Click();
    void TxtAjust_GotFocus();
    void TxtAjust_LostFocus();
    void VScrollAjust_Change();
    void BtnChangerCellule_Click();
    void CmbChangerCellule_GotFocus();
    void CmbChangerCellule_LostFocus();
    void BtnBilanStocks_Click();
    void BtnStocksCSV_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Width rules of the frame's children (heights: the list takes what the
    // controls under it leave).
    void layoutChildren();
    void placeCsvButton();
    // The page's rows at the list's end, or at its top (`enTete`), with the
    // view kept on the rows it showed and the list held to OperationsTenues.
    void addOperations(const RawMaterials::StockOpsPage& page, bool enTete = false);
    void releaseRows(int from, int count);
    // The operation the user chose: the selected row, or the one let go while chosen.
    struct Choix {
        qint32 idstockop = 0;
        QString cellule;
    };
    std::optional<Choix> choix() const;

    FrmMPHost& m_host;
    QWidget* m_frame;
    qint32 m_serie = 0;
    std::optional<RawMaterials::StockOpCle> m_suite;  // where the next page starts, while one is left
    std::optional<RawMaterials::StockOpCle> m_avant;  // the first row held, while rows before it were let go
    std::optional<Choix> m_choixLache;                // the chosen row, while it is let go
    bool m_chargement = false;                        // rows come or go: no scroll or click of the user
};
