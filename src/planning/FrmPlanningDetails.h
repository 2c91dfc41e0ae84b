#pragma once
// "Détails": one load of a trip completed by the office, shown modally from
// the trip editor's grid. The weighed quantity (and the cell of a raw material
// delivered as such), per batch the technician, the mixer cleaning, the
// waiting silo, the weighings typed by hand and the bag lot numbers, and the
// compartment's cleaning with the loading and delivery orders.
#include "data/Precondition.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QVBoxLayout;
class QHBoxLayout;

class FrmPlanningDetails : public QDialog {
    Q_OBJECT
public:
    explicit FrmPlanningDetails(QWidget* parent = nullptr);

    QGroupBox* FrameProduit;
    QLabel* LblQuantitePesee;
    QLineEdit* TxtQuantitePesee;
    QLabel* LblNoCellule;
    QComboBox* CmbNoCellule;
    QGroupBox* FrameFab;
    QWidget* PctFab;
    // Element 0 of each set is the invisible template; i belongs to batch i.
    QList<QPushButton*> BtnFab;
    QList<QTreeWidget*> LstMP;
    QList<QTreeWidget*> LstSacs;
    QLabel* LblNomTechnicien;
    QComboBox* CmbNomTechnicien;
    QLabel* LblNettMel;
    QComboBox* CmbNettMel;
    QLabel* LblSiloAttente;
    QComboBox* CmbSiloAttente;
    QGroupBox* FrameCamion;
    QComboBox* CmbNettCase;
    QLineEdit* TxtOrdreChargement;
    QLineEdit* TxtOrdreLivraison;
    QPushButton* BtnOKStock;
    QPushButton* BtnAnnuler;
    QPushButton* BtnOK;
    QTimer* TmrLabelEditMP;
    QTimer* TmrLabelEditSacs;

    // The field that takes the focus, its text selected, when the window shows.
    QWidget* ChampFocus = nullptr;

    qint32 IDCommandePlanning = 0;
    qint32 IDProduit = 0;
    qint32 IDMP = 0;
    // Per batch i (from 1): technician, mixer cleaning by name, waiting silo.
    QList<std::array<QString, 3>> InfosFab;
    int FabCourante = 0;
    bool AvecSacs = false;

public slots:
    // Loads the load; no when it or its order line does not exist.
    bool SetIDCommandePlanning(int idcommandeplanning);
    void Form_Load();
    void Form_Activate();
    void BtnFab_Click(int index);
    void TxtQuantitePesee_LostFocus();
    void TmrLabelEditMP_Timer();
    void TmrLabelEditSacs_Timer();
    void BtnOK_Click();
    void BtnOKStock_Click();
    void BtnAnnuler_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // With sortieStock the line is posted to stock in the same save.
    bool Enreg(bool sortieStock = false);
    QTreeWidget* nouvelleListe(const QStringList& headers, const char* name, int index);
    // After an in-place edit of a list's first column: false cancels it.
    bool LstMP_AfterLabelEdit(int index, int row, QString& text);
    bool LstSacs_AfterLabelEdit(int index, int row, QString& text);

    bool m_ready = false;
    bool m_editionPesees = false;
    KorvaneData::Precondition m_decided;  // what the fields were filled from
    QHBoxLayout* m_boutonsFab = nullptr;
    QVBoxLayout* m_listes = nullptr;
};
