#pragma once
// "Import de formules": the formulas of a formulation-program file beside
// the database's, one shared instance opened by the command word. The
// formula list (ticked to import), the selected formula's lines with their
// correction buttons, and its current composition.
#include "formulas/FormulaImport.h"
#include "formulas/FormulaImportFrame.h"
#include "ui_FrmFormuleImport.h"

class QTimer;

class FrmFormuleImport : public FormulaImportFrame, public Ui::FrmFormuleImport {
    Q_OBJECT
public:
    explicit FrmFormuleImport(QWidget* parent = nullptr);
    ~FrmFormuleImport() override;

    QTimer* TmrRecalc;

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
    // ImportAllix on the file, opened once by Import.
    bool importAllix(const QString& file, QIODevice& in);
    QTreeWidget* makeList(const char* name);
    int formulaCount() const override { return int(m_model.formules.size()); }
    void renderFormula(int index) override;
    void fillFormula(QTreeWidgetItem* item, const Formulas::FormuleImport& f);
    void renderLines(int index, QTreeWidget* lines) override;
    int selectedLine(int formula) const;  // from 0; -1 when none
    void lineEdited(QTreeWidgetItem* item, int column);
    void sortOn(int column);

    Formulas::ImportFormules m_model;
    bool m_rendering = false;
};
