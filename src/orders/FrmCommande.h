#pragma once
// "Commande": one order per window. The client frame (number, summary,
// standing texts, open contracts, last order lines, open exchanges), the
// order frame (number, dates, comment, manufacturing instructions, the
// header's save) and, on the right, the frame of the line being edited.
#include <QWidget>
#include <functional>

namespace KorvaneAppFunctions {
void DetecterOp(qint32 idproduit);
}  // namespace KorvaneAppFunctions

namespace KorvaneAppData {
struct CompoListe;
struct FormuleListe;
struct LigneEditee;
}  // namespace KorvaneAppData

class CtlListe;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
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
    QLineEdit* TxtDesignation;
    QLineEdit* TxtQuantite;
    QPushButton* BtnModifQuantite;
    QLineEdit* TxtQuantitePesee;
    QRadioButton* OptVrac;
    QRadioButton* OptSacs;
    QLineEdit* TxtQuantiteSac;
    QLineEdit* TxtSiloLivraison;
    CtlListe* CmbDepot;
    CtlListe* CmbDepotDest;
    QRadioButton* OptFormule;
    QRadioButton* OptMP;
    QGroupBox* FrameFormules;
    QComboBox* CmbFormule;
    QLineEdit* TxtPourcent;
    QPushButton* BtnAjoutFormule;
    QLineEdit* TxtKg;
    QPushButton* BtnAjoutFormuleKg;
    QPushButton* BtnSupprFormule;
    QTreeWidget* LstFormules;
    QLabel* LabelPourcent;
    QGroupBox* FrameCompo;
    QTreeWidget* LstCompo;
    QPushButton* BtnAjoutCompo;
    QPushButton* BtnSupprCompo;
    QPushButton* BtnPlus;
    QPushButton* BtnMoins;
    QCheckBox* ChkALFin;
    QCheckBox* ChkRegrouperMP;
    QGroupBox* FrameMP;
    QComboBox* CmbNoCellule;
    QComboBox* CmbNomTechnicien;
    QComboBox* CmbSiloAttente;
    QCheckBox* ChkDateHeureMP;
    QDateTimeEdit* DtpDateHeureMP;
    QPushButton* BtnInfosMP;
    QGroupBox* FrameFacturation;
    QCheckBox* ChkCeres;
    QLineEdit* TxtPrix;
    QLabel* LabelPrix;
    QPushButton* BtnOKProduit;
    QPushButton* BtnOKBon;
    QPushButton* BtnAnnulerProduit;

    bool NouvelleCommande = true;
    bool LigneAffichee = false;
    bool FacturationActive = false;
    bool NouveauProduit = false;
    bool ProduitFabrique = false;
    bool ProduitFacture = false;
    qint32 IDProduit = 0;
    // The allocation dialog a saved line opens (orders/FrmCommandeOp.h); a
    // test puts its own in its place.
    std::function<void(qint32 idproduit)> allocationDialog = KorvaneAppFunctions::DetecterOp;

    // The button Enter presses, the one Escape presses.
    QPushButton* DefaultButton() const { return m_default; }
    QPushButton* CancelButton() const { return m_cancel; }

public slots:
    void ModifCommande(int idcommande);
    void ModifProduit(int idproduit);
    void Resize(bool show);
    void ListerProduits();
    void ActiverProduits();
    void DesactiverProduits();
    void AjoutProduit();
    void EffacerProduit();
    void ActiverControles();
    bool EnregProduit();
    void RecalcPourcentAvecKg();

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
    void BtnAjoutProduit_Click();
    void BtnModifProduit_Click();
    void LstProduits_DblClick();
    void BtnAnnulerProduit_Click();
    void BtnOKProduit_Click();
    void BtnOKBon_Click();
    void BtnInfosMP_Click();
    void OptFormule_Click();
    void OptMP_Click();
    void OptSacs_Click();
    void OptVrac_Click();
    void ChkDateHeureMP_Click();
    void BtnAjoutFormule_Click();
    void BtnAjoutFormuleKg_Click();
    void BtnSupprFormule_Click();
    void LstFormules_DblClick();
    void BtnModifQuantite_Click();
    void BtnAjoutCompo_Click();
    void LstCompo_DblClick();
    void BtnSupprCompo_Click();
    void BtnPlus_Click();
    void BtnMoins_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildEditor();
    void SetDefaultButton(QPushButton* button);
    KorvaneAppData::FormuleListe formules() const;
    void afficherFormules(const KorvaneAppData::FormuleListe& formules);
    KorvaneAppData::CompoListe compo() const;
    void afficherCompo(const KorvaneAppData::CompoListe& compo);
    KorvaneAppData::LigneEditee ligneEditee() const;
    void rafraichirMelange(qint32 quantite);
    void ajoutFormule(bool parKg);
    void finSauvegarde();

    QSize outerSize() const;
    void setOuterSize(const QSize& outer);
    void enforceMinimum();

    bool m_totalRouge = false;  // the composition total is not 100 %
    QPushButton* m_default = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_sizeApplied = false;
    bool m_unloaded = false;
};

namespace KorvaneAppData {
// Registers the orders subsystem's windows with the command registry.
void InstallOrderWindows();
}  // namespace KorvaneAppData
