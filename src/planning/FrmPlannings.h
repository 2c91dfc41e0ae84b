#pragma once
// "Plannings": the planning board. Six frames behind a tab strip (orders to
// plan with their pre-planning panels, lines to make, transfer batches,
// open trips, delivery notes to invoice, batches outside tolerance), one
// depot filter over all of them, and the commands on each frame's rows.
// One shared window.
#include "planning/BoardLists.h"
#include "planning/CtlBoardList.h"
#include "planning/FrmPlanningsHost.h"
#include "ui_FrmPlannings.h"

#include <QWidget>

class PlanningsCommandeFrame;
class PlanningsFabFrame;
class PlanningsFabStockFrame;
class PlanningsFactureFrame;
class PlanningsLivraisonFrame;
class PlanningsToleranceFrame;

// The controls shared by the tabs are declared in FrmPlannings.ui and keep
// their names as members; each tab's content is a frame of its own
// (Plannings…Frame, declared in its .ui), reached through its accessor.
class FrmPlannings : public QWidget, public FrmPlanningsHost, public Ui::FrmPlannings {
    Q_OBJECT
public:
    explicit FrmPlannings(QWidget* parent = nullptr);

    PlanningsCommandeFrame* Commande() const { return m_commande; }
    PlanningsLivraisonFrame* Livraison() const { return m_livraison; }
    PlanningsFabFrame* Fab() const { return m_fab; }
    PlanningsFabStockFrame* FabStock() const { return m_fabStock; }
    PlanningsFactureFrame* Facture() const { return m_facture; }
    PlanningsToleranceFrame* Tolerance() const { return m_tolerance; }

    // Row data roles of the lists: the icon number of column c is at IconRole + c.
    static constexpr int IconRole = Planning::BoardIconRole;

    static QString DateIntelligente(const QString& dateheure, const QString& datelimite, bool court);

    // FrmPlanningsHost
    qint32 DepotFiltre() const override;
    bool CreerBFEnabled() const override;
    void SetCreerBFEnabled(bool enabled) override;

public slots:
    void Lister() override;

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Btns_Click();
    void BtnActualiser_Click();
    void CmbDepot_Change();
    void BtnFermer_Click();

    void BtnAjout_Click();
    void BtnModif_Click() override;
    void BtnSuppr_Click();
    void LstDate_ColumnClick(QTreeWidget* list, int column) override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString currentKey() const;
    // The tab rule's frames and buttons, without the caption and the refill.
    void appliquerOnglet();

    PlanningsCommandeFrame* m_commande = nullptr;
    PlanningsLivraisonFrame* m_livraison = nullptr;
    PlanningsFabFrame* m_fab = nullptr;
    PlanningsFabStockFrame* m_fabStock = nullptr;
    PlanningsFactureFrame* m_facture = nullptr;
    PlanningsToleranceFrame* m_tolerance = nullptr;

    bool m_unloaded = false;
    bool m_sizeApplied = false;
    bool m_listing = false;
    bool m_ongletChoisi = false;
};

namespace Planning {
// Registers the planning board with the command registry.
void InstallPlanningBoard();
}  // namespace Planning
