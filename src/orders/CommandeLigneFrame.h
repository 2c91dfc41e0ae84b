#pragma once
// Content of the frame "Produit commandé" of FrmCommande: the editor of one
// order line, its two lists (the formula mix and the composition it makes),
// and the save of the line with the two buttons that end it.
#include "orders/AllocationRows.h"
#include "orders/OrderLineSave.h"
#include "ui_CommandeLigneFrame.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace Orders {
QList<CompteChoisi> ChoisirComptes(const QList<LigneOp>& lignes, std::optional<qint32> pesee);
}  // namespace Orders

namespace Manufacturing {
struct CompoListe;
struct FormuleListe;
}  // namespace Manufacturing

namespace Orders {
struct LigneChargee;
}  // namespace Orders

class FrmCommandeHost;

class CommandeLigneFrame : public QWidget, public Ui::CommandeLigneFrame {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameProduit).
    CommandeLigneFrame(FrmCommandeHost& host, QWidget* frame);

    bool FacturationActive = false;
    bool NouveauProduit = false;
    bool ProduitFabrique = false;
    bool ProduitFacture = false;
    qint32 IDProduit = 0;
    // The allocation dialog "OK" opens on the accounts the line is offered
    // (orders/FrmCommandeOp.h), before anything is written; a test puts its
    // own in its place.
    // The accounts offered and the weighed quantity the save draws on them (none before the weighing).
    std::function<QList<Orders::CompteChoisi>(const QList<Orders::LigneOp>&, std::optional<qint32>)> allocationDialog = Orders::ChoisirComptes;

    // The rest of ModifProduit once the editor is open: the stored line in
    // the editor. Failures pass up.
    void showLine(qint32 idproduit, const Orders::LigneChargee& line);

public slots:
    void AjoutProduit();
    void EffacerProduit();
    void ActiverControles();
    // The line as edited, checked: a refusal is shown on its field and gives nothing.
    std::optional<Orders::LigneEditee> LigneVerifiee();
    // Writes the checked line and, in the same transaction, what goes with
    // it (`ensuite`, on the line's key).
    void EnregProduit(const Orders::LigneEditee& ligne, const std::function<void(qint32 idproduit)>& ensuite);
    void RecalcPourcentAvecKg();

    void ChkCeres_Click();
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A new line stored before its accounts were asked, deleted again when the rest of its save is refused.
    void oterLigneNouvelle();
    // The accounts asked and the line written with them, their drawings and its stock: one transaction.
    void enregistrerAvecComptes(const Orders::LigneEditee& ligne, const std::optional<QList<Orders::LigneOp>>& offerts);

    Manufacturing::FormuleListe formulas() const;
    void showFormulas(const Manufacturing::FormuleListe& formulas);
    Manufacturing::CompoListe compo() const;
    void showComposition(const Manufacturing::CompoListe& compo);
    Orders::LigneEditee editedLine() const;
    void refreshMix(qint32 quantite);
    void addFormula(bool parKg);
    void afterSave();

    FrmCommandeHost& m_host;
    bool m_totalRouge = false;  // the composition total is not 100 %
};
