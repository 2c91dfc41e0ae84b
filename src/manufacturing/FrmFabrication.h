#pragma once
// "Fabrication": one manufacturing batch, new or stored. Its header, its
// formulas with their share, its raw-material composition in weighing order,
// and the order lines it serves; the save buttons print the manufacturing
// sheet or take the batch out of stock after saving. Once a line is weighed
// or taken out of stock the batch is locked: only its header changes. The
// window holds the header, the buttons that act on the whole batch and what
// passes from one frame to another; the formulas, the composition and the
// destinations are frames of their own that fill its group boxes.
#include "manufacturing/FrmFabricationHost.h"
#include "ui_FrmFabrication.h"

#include <QWidget>

class FabricationCompoFrame;
class FabricationDestinationsFrame;
class FabricationFormulesFrame;

namespace Manufacturing {
struct FabFenetre;
}  // namespace Manufacturing

namespace KorvaneMain {
class TypedWork;
}

// The controls are declared in FrmFabrication.ui and keep their names as members.
class FrmFabrication : public QWidget, public FrmFabricationHost, public Ui::FrmFabrication {
    Q_OBJECT
public:
    explicit FrmFabrication(QWidget* parent = nullptr);

    FabricationFormulesFrame* Formules() const { return m_formules; }
    FabricationCompoFrame* Compo() const { return m_compo; }
    FabricationDestinationsFrame* Destinations() const { return m_destinations; }

    // A batch not stored yet; its lines are weighed or taken out of stock.
    bool NouvelleFab = true;
    bool Verrouille = false;

    // FrmFabricationHost
    qint32 BatchNumber() const override;
    qint32 BatchQuantity() const override;
    bool QuantityIsValid() override;
    bool Locked() const override;
    void FormulesChanged() override;

public slots:
    void Modif(int idfab);
    void BtnModifier_Click();
    void ActiverControles() override;
    // With sortieStock the batch is taken out of stock in the same save.
    bool Enreg(bool sortieStock = false, bool sansLivraison = false);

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

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void setTabOrderAcrossFrames();
    Manufacturing::FabFenetre windowContent() const;
    void closeWindow();
    void printSheet(qint32 idfab, const QString& mode, bool pesee);

    FabricationFormulesFrame* m_formules = nullptr;
    FabricationCompoFrame* m_compo = nullptr;
    FabricationDestinationsFrame* m_destinations = nullptr;
    bool m_frameConnected = false;
    KorvaneMain::TypedWork* m_work = nullptr;  // what the clerk typed, asked about before closing
};

namespace Manufacturing {
// Registers the batch editor, the deletion window and the conformity
// recomputation with the command registry.
void InstallManufacturingWindows();
}  // namespace Manufacturing
