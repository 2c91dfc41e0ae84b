#pragma once
// "Import de formules pour tarification": the formulas of a formulation-program
// file beside the columns of a price workbook, one shared instance opened by
// the command word. "&Importer" writes the ticked formulas' changes into a
// copy of the workbook and opens it; the user's file is never written.
#include "formulas/PriceImport.h"
#include "formulas/PriceWorkbook.h"

#include "formulas/FormulaImportFrame.h"
#include "ui_FrmFormuleImportTarif.h"

class FrmFormuleImportTarif : public FormulaImportFrame, public Ui::FrmFormuleImportTarif {
    Q_OBJECT
public:
    explicit FrmFormuleImportTarif(QWidget* parent = nullptr);
    ~FrmFormuleImportTarif() override;

    const Formulas::ImportTarif& Modele() const { return m_model; }
    // The copy the last "&Importer" wrote, empty before.
    QString CopieEcrite() const { return m_copy; }

    QSize sizeHint() const override { return {900, 560}; }

public slots:
    bool Import(const QString& file, const QString& workbook);
    bool ImportAllix(const QString& file);
    void LstFormules_ItemClick();
    void BtnReimportAllix_Click();
    void BtnOK_Click();
    void BtnFermer_Click();

private:
    QTreeWidget* makeList(const QString& name);
    int formulaCount() const override { return int(m_model.formules.size()); }
    void renderFormula(int index) override;
    void renderLines(int index, QTreeWidget* lines) override;
    void sortOn(int column);

    Formulas::ClasseurTarif m_workbook;
    Formulas::ImportTarif m_model{m_workbook};
    QString m_workbookPath;
    QString m_copy;
};
