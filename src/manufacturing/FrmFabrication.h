#pragma once
// "Fabrication": one manufacturing batch, new or stored. Its header, its
// formulas with their share, its raw-material composition in weighing order,
// and the order lines it serves; the save buttons print the manufacturing
// sheet or take the batch out of stock after saving. Once a line is weighed
// or taken out of stock the batch is locked: only its header changes.
#include "ui_FrmFabrication.h"

#include <QWidget>

namespace KorvaneAppData {
struct CompoListe;
struct FabFenetre;
struct FormuleListe;
}  // namespace KorvaneAppData

// The controls are declared in FrmFabrication.ui and keep their names as members.
class FrmFabrication : public QWidget, public Ui::FrmFabrication {
    Q_OBJECT
public:
    explicit FrmFabrication(QWidget* parent = nullptr);

    // A batch not stored yet; its lines are weighed or taken out of stock;
    // the kilograms listed as destinations.
    bool NouvelleFab = true;
    bool Verrouille = false;
    qint32 QuantiteAffectee = 0;

public slots:
    void Modif(int idfab);
    void BtnModifier_Click();
    void Calc();
    void ActiverControles();
    bool Enreg();
    void ListerDest(int idfab);

    void Form_Activate();
    void BtnEffacer_Click();
    void BtnOK_Click();
    void BtnOKBF_Click();
    void BtnOKStock_Click();
    void BtnAutres_Click();
    void BtnFermer_Click();
    void CmdApercuBon_Click();
    void CmdBonPesee_Click();
    void CmdSansLivraison_Click();
    void CmdRenvoiIDe_Click();
    void BtnChangeQuantite_Click();

    void BtnAjoutFormule_Click();
    void BtnSupprFormule_Click();
    void BtnAjoutCompo_Click();
    void LstCompo_DblClick();
    void BtnSupprCompo_Click();
    void BtnPlus_Click();
    void BtnMoins_Click();

    void BtnAjoutDest_Click();
    void CmdDestProduit_Click();
    void CmdDestProduitID_Click();
    void BtnSupprDest_Click();
    void LstDest_DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    KorvaneAppData::FabFenetre fenetre() const;
    KorvaneAppData::FormuleListe formules() const;
    KorvaneAppData::CompoListe compo() const;
    void montrerFormules(const KorvaneAppData::FormuleListe& formules);
    void montrerCompo(const KorvaneAppData::CompoListe& compo);
    void apresFormules();
    void ajoutDest(qint32 idproduit);
    qint32 numero() const;
    qint32 quantite() const;
    void fermer();
    void imprimerBon(qint32 idfab, const QString& mode, bool pesee);

    bool m_formuleParDefaut = false;  // Enter adds the formula
    bool m_frameConnected = false;
};

namespace KorvaneAppData {
// Registers the batch editor, the deletion window and the conformity
// recomputation with the command registry.
void InstallManufacturingWindows();
}  // namespace KorvaneAppData
