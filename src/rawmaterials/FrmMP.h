#pragma once
// "Matières premières": the raw-material window, one shared instance. Left the
// list of raw materials (with a stock column per depot), middle the stock
// operations above the components, right the card above the values. The
// window reads its controls, calls RawMaterials (MPCard.h) and fills them;
// the three frames fill their own group boxes.
#include "data/Precondition.h"
#include "rawmaterials/FrmMPHost.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

class CtlListe;
class MPComposantsFrame;
class MPStocksFrame;
class MPValeursFrame;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace RawMaterials {
struct MPCardInput;
}

class FrmMP : public QWidget, public FrmMPHost {
    Q_OBJECT
public:
    explicit FrmMP(QWidget* parent = nullptr);

    // Left column.
    QTreeWidget* LstMP;
    QPushButton* BtnAjoutMP;
    QPushButton* BtnSupprMP;
    QCheckBox* ChkAfficherTout;
    QPushButton* BtnEnvoiPyxolde;
    QPushButton* BtnStocksPyxolde;
    QPushButton* BtnFermer;

    // The four frames.
    QGroupBox* FrameStocks;
    QGroupBox* FrameComposants;
    QGroupBox* FrameMP;
    QGroupBox* FrameValeurs;

    // The card (FrameMP).
    QLineEdit* TxtNomMP;
    QLabel* LabelIDMP;
    QCheckBox* ChkDLC;
    QCheckBox* ChkSacs;
    QLineEdit* TxtQuantiteSac;
    QLineEdit* TxtDensite;
    QCheckBox* ChkAfficher;
    CtlListe* CmbComplement;
    CtlListe* CmbModeEmploi;
    CtlListe* CmbFabricant;
    QLineEdit* TxtCodeFormule;
    QLineEdit* TxtCodeEchange;
    QLineEdit* TxtCodeFacture;
    QLineEdit* TxtCodeEAN;
    QLabel* LblPrix;
    QLineEdit* TxtPrix;
    QLineEdit* TxtQuantiteResiduelle;
    QListWidget* LstDepots;
    QPushButton* BtnOK;

    MPStocksFrame* Stocks() const { return m_stocks; }
    MPComposantsFrame* Composants() const { return m_composants; }
    MPValeursFrame* Valeurs() const { return m_valeurs; }

    // FrmMPHost
    qint32 IDMPCourant() const override;
    QString NomMPCourant() const override;
    void SetDefaultButton(QPushButton* button) override;
    QPushButton* DefaultButton() const override;

    // The size in twips the window must keep at least (outer size).
    static constexpr int MinWidthTwips = 16755;
    static constexpr int MinHeightTwips = 8265;

public slots:
    void ListerMP() override;
    // Sizes the depot columns to what they show, the name column to the rest.
    void fitDepotColumns();
    void AfficherMP() override;
    void RafraichirMP() override;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void ChkAfficherTout_Click();
    void LstMP_ItemClick(QTreeWidgetItem* item);
    void ChkSacs_Click();
    void BtnAjoutMP_Click();
    void BtnOK_Click();
    void BtnSupprMP_Click();
    void BtnFermer_Click();
    void BtnEnvoiPyxolde_Click();
    void BtnStocksPyxolde_Click();
    void BtnStocksPyxoldeMP_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KorvaneData::Precondition m_decided;  // the card as AfficherMP read it
    void buildCard();
    void buildLeftColumn();
    // The outer size (the workspace sub-window's, or the window's frame) in pixels.
    void resetCard();
    void selectRow(int index);
    RawMaterials::MPCardInput cardInput() const;

    MPStocksFrame* m_stocks = nullptr;
    MPComposantsFrame* m_composants = nullptr;
    MPValeursFrame* m_valeurs = nullptr;
    QPointer<QPushButton> m_default;
    // The stored size waits for the first show: only then is the window in its frame.
    bool m_sizeApplied = false;
    bool m_resizing = false;
};

namespace RawMaterials {
// Registers the raw-material window for its command words ("mp", "stocks"...).
void InstallRawMaterialWindows();
}  // namespace RawMaterials
