#pragma once
// "Commande": one order per window. The client frame (number, summary,
// standing texts, open contracts, last order lines, open exchanges), the
// order frame (number, dates, comment, manufacturing instructions, the
// header's save, the order's lines) and, on the right, the frame of the line
// being edited. The window holds the three frames, its size and keys, and
// what passes from one frame to another.
#include "orders/FrmCommandeHost.h"
#include "ui_FrmCommande.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class CommandeClientFrame;
class CommandeEnteteFrame;
class CommandeLigneFrame;

class FrmCommande : public QWidget, public FrmCommandeHost, public Ui::FrmCommande {
    Q_OBJECT
public:
    explicit FrmCommande(QWidget* parent = nullptr);

    CommandeClientFrame* Client() const { return m_client; }
    CommandeEnteteFrame* Entete() const { return m_entete; }
    // The line editor, made when first needed: a window that only lists an
    // order's lines never builds or fills it.
    CommandeLigneFrame* Ligne();

    bool NouvelleCommande = true;
    bool LigneAffichee = false;

    // The button Enter presses, the one Escape presses.
    QPushButton* DefaultButton() const { return m_default; }
    QPushButton* CancelButton() const { return m_cancel; }

    // FrmCommandeHost
    QString OrderNumber() const override;
    QString ClientNumber() const override;
    QWidget* FieldAfterClient() const override;
    void ClientInvoiced(bool invoiced) override;
    void LineOpened() override;
    void LineClosed() override;
    void SetDefaultButton(QPushButton* button) override;
    void SetCancelButton(QPushButton* button) override;

public slots:
    void ModifCommande(int idcommande);
    void ModifProduit(int idproduit);
    void Resize(bool show) override;
    void ListerProduits() override;
    void ActiverProduits() override;
    void DesactiverProduits() override;

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Form_Resize();
    void BtnOKCommande_Click();
    void BtnFermerCommande_Click();
    void BtnAjoutProduit_Click();
    void BtnModifProduit_Click();
    void LstProduits_DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize outerSize() const;
    void setOuterSize(const QSize& outer);
    void enforceMinimum();
    void LoadLigne();

    CommandeClientFrame* m_client = nullptr;
    CommandeEnteteFrame* m_entete = nullptr;
    CommandeLigneFrame* m_ligne = nullptr;
    QDateTime m_loadedAt;                 // the line editor's first time is the window's opening
    std::optional<bool> m_clientInvoiced;  // told before the line editor was made
    QPushButton* m_default = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_sizeApplied = false;
    bool m_unloaded = false;
};

namespace Orders {
// Registers the orders subsystem's windows with the command registry.
void InstallOrderWindows();
}  // namespace Orders
