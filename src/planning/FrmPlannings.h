#pragma once
// "Plannings": the planning board. Six frames behind a tab strip (orders to
// plan with their pre-planning panels, lines to make, transfer batches,
// open trips, delivery notes to invoice, batches outside tolerance), one
// depot filter over all of them, and the commands on each frame's rows.
// One shared window.
#include "planning/BoardLists.h"
#include "ui_FrmPlannings.h"
#include "ui_PrePlanningPanel.h"

#include <QWidget>

class QAction;

// The controls are declared in FrmPlannings.ui (a pre-planning panel in
// PrePlanningPanel.ui) and keep their names as members.
class FrmPlannings : public QWidget, public Ui::FrmPlannings {
    Q_OBJECT
public:
    explicit FrmPlannings(QWidget* parent = nullptr);

    QList<QAction*> CmdDepot;  // one per depot, in table order

    // One pre-planning panel; index i of the panels is i + 1 of the handlers.
    struct PanneauUi : Ui::PrePlanningPanel {
        QFrame* PctPrePlanning;
        qint32 idpreplanning;
    };
    QList<PanneauUi> Panneaux;
    int IndexPrePlanningChoisi = 0;
    qint32 IDPrePlanningChoisi = 0;

    // Row data roles of the lists: the icon number of column c is at IconRole + c.
    static constexpr int IconRole = Qt::UserRole + 10;

    static QString DateIntelligente(const QString& dateheure, const QString& datelimite, bool court);

public slots:
    void Lister();

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Btns_Click();
    void BtnActualiser_Click();
    void CmbDepot_Change();
    void BtnFermer_Click();

    void BtnAjout_Click();
    void BtnAjoutPlanning_Click();
    void BtnModif_Click();
    void BtnSuppr_Click();
    void LstProduits_ItemClick();
    void LstPlannings_ColumnClick(int column);
    void LstDate_ColumnClick(QTreeWidget* list, int column);

    void BtnAjoutPrePlanning_Click();
    void CmdDepot_Click(int index);
    void TxtPrePlanning_LostFocus(int index);
    void DtpPrePlanning_LostFocus(int index);
    void BtnPrePlanning_Click(int index);
    void CmdEnvoiPlanning_Click();
    void CmdSupprPrePlanning_Click();
    // Drops: the source is the list the row was dragged from.
    void LstPrePlanning_DragDrop(int index, QTreeWidget* source);
    void LstProduits_DragDrop(QTreeWidget* source);
    void LstPrePlanning_DblClick(int index);

    void BtnCreerBF_Click();
    void LstFab_ItemClick();
    void LstFab_DblClick();
    void LstProduitFabStock_ItemClick();
    void BtnFabStock_Click();
    void BtnEnleverFabStock_Click();
    void LstFabStock_DblClick();
    void LstTolerance_DblClick();
    void LstFactures_DblClick();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString currentKey() const;
    // The tab rule's frames and buttons, without the caption and the refill.
    void appliquerOnglet();
    qint32 depotFiltre() const;
    void listerPanneaux();
    void status(const QString& text, int icon, int ms = 5000);

    bool m_unloaded = false;
    bool m_sizeApplied = false;
    bool m_listing = false;
    bool m_ongletChoisi = false;
};

namespace Planning {
// Registers the planning board with the command registry.
void InstallPlanningBoard();
}  // namespace Planning
