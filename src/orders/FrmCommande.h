#pragma once
// "Commande": one order per window. The client frame (number, summary,
// standing texts, open contracts, last order lines, open exchanges), the
// order frame (number, dates, comment, manufacturing instructions, the
// header's save) and, on the right, the frame of the line being edited.
#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FrmCommande : public QWidget {
    Q_OBJECT
public:
    explicit FrmCommande(QWidget* parent = nullptr);

    QGroupBox* FrameClient;
    QLineEdit* TxtNoClient;
    QPushButton* BtnNoClient;
    QPlainTextEdit* TxtInfoClient;
    QPushButton* BtnInfoClient;
    QPlainTextEdit* TxtClientCommentaire;
    QPlainTextEdit* TxtClientConsignesFab;
    QPlainTextEdit* TxtClientConsignesFact;
    QPlainTextEdit* TxtClientConsignesLiv;
    QTreeWidget* LstContrats;
    QTreeWidget* LstHistorique;
    QPushButton* BtnHistorique;
    QPushButton* BtnEchanges;
    QMenu* MnuEchanges;

    QGroupBox* FrameCommande;
    QLineEdit* TxtNoInt;
    QDateTimeEdit* DtpCommande;
    QDateTimeEdit* DtpSouhait;
    QCheckBox* ChkLimite;
    QDateTimeEdit* DtpLimite;
    QPlainTextEdit* TxtCommentaire;
    QPlainTextEdit* TxtConsignesFab;
    QPushButton* BtnOKCommande;
    QPushButton* BtnFermerCommande;
    QWidget* PctListeProduits;
    QTreeWidget* LstProduits;
    QPushButton* BtnAjoutProduit;
    QPushButton* BtnModifProduit;
    QPushButton* BtnSupprProduit;

    QGroupBox* FrameProduit;
    QWidget* PctProduit;
    QGroupBox* FrameFacturation;
    QCheckBox* ChkCeres;
    QLineEdit* TxtPrix;

    bool NouvelleCommande = true;
    bool LigneAffichee = false;
    bool FacturationActive = false;
    bool ProduitFacture = false;

public slots:
    void ModifCommande(int idcommande);
    void ModifProduit(int idproduit);
    void Resize(bool show);
    void ListerProduits();

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Form_Resize();
    void TxtNoClient_Change();
    void TxtNoClient_MouseMove();
    void BtnNoClient_Click();
    void BtnInfoClient_Click();
    void BtnHistorique_Click();
    void BtnOKCommande_Click();
    void BtnFermerCommande_Click();
    void ChkLimite_Click();
    void ChkCeres_Click();
    void LstContrats_DblClick(QTreeWidgetItem* item);
    void CmdEchange_Click(int idechange);
    void BtnSupprProduit_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSize outerSize() const;
    void setOuterSize(const QSize& outer);
    void enforceMinimum();

    bool m_sizeApplied = false;
    bool m_unloaded = false;
};

namespace KorvaneAppData {
// Registers the orders subsystem's windows with the command registry.
void InstallOrderWindows();
}  // namespace KorvaneAppData
