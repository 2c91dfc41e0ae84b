#pragma once
// "Import de formules": the formulas of a formulation-program file beside
// the database's, one shared instance opened by the command word. The
// formula list (ticked to import), the selected formula's lines with their
// correction buttons, and its current composition.
#include "formulas/FormulaImport.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QIcon;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Formulas {
// The role of a list row's status number (its picture's number).
constexpr int StatusRole = Qt::UserRole + 2;
// The picture of a status number: formulas and lines of both import windows.
QIcon StatusPicture(int statut);
}  // namespace Formulas

class FrmFormuleImport : public QWidget {
    Q_OBJECT
public:
    explicit FrmFormuleImport(QWidget* parent = nullptr);
    ~FrmFormuleImport() override;

    QTreeWidget* LstFormules;
    QTreeWidget* LstMP;  // the design-time list, shown before any click
    QTreeWidget* LstMPActuelles;
    QLabel* LblFormule;
    QLabel* LblActuelle;
    QComboBox* CmbNomMP;
    QPushButton* BtnModifier;
    QPushButton* BtnPlus;
    QPushButton* BtnMoins;
    QPushButton* BtnSuppr;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;
    QTimer* TmrRecalc;

    // The component list of formula index (from 1).
    QTreeWidget* ListeMP(int index) const { return index >= 1 && index <= m_lists.size() ? m_lists[index - 1] : nullptr; }
    const Formulas::ImportFormules& Modele() const { return m_model; }

    QSize sizeHint() const override { return {900, 600}; }

public slots:
    bool Import(const QString& file);
    bool ImportAllix(const QString& file);
    void VerifFormule(int index);
    void LstFormules_ItemClick();
    void LstMP_ItemClick();
    void BtnModifier_Click();
    void BtnPlus_Click();
    void BtnMoins_Click();
    void BtnSuppr_Click();
    void BtnOK_Click();
    void BtnFermer_Click();
    void TmrRecalc_Timer();

private:
    QTreeWidget* makeList(QWidget* parent, const char* name);
    void render(int index);
    void renderFormula(int index);
    int selectedFormula() const;  // from 1; 0 when none
    int selectedLine(int formula) const;  // from 0; -1 when none
    void lineEdited(QTreeWidgetItem* item, int column);
    void sortOn(int column);
    void syncChecks();

    Formulas::ImportFormules m_model;
    QList<QTreeWidget*> m_lists;
    bool m_rendering = false;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};
