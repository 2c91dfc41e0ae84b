#pragma once
// What the two formula-import windows (FrmFormuleImport, FrmFormuleImportTarif)
// share: the file's formulas, ticked to import, above the selected one's
// lines (LstMP, the design-time list, before any click; then one list that
// shows the lines of the formula on view: a file holds thousands of formulas,
// whose lines stay in the model); the ticks read into the model, the
// refusals, the question and the status of an import; the lines of every
// formula sorted alike.
#include "ui_FormulaImportFrame.h"

#include "shell/FieldValidation.h"

#include <QList>
#include <QWidget>

#include <algorithm>

class QIcon;

namespace Formulas {
// The role of a list row's status number (its picture's number).
constexpr int StatusRole = Qt::UserRole + 2;
// The picture of a status number: formulas and lines of both import windows.
QIcon StatusPicture(int statut);
}  // namespace Formulas

class FormulaImportFrame : public QWidget, public Ui::FormulaImportFrame {
    Q_OBJECT
public:
    QTreeWidget* LstMP = nullptr;  // the design-time list, shown before any click

    // The component list showing formula index (from 1): the one list of
    // lines, filled with that formula's lines when another was on view.
    QTreeWidget* ListeMP(int index);

protected:
    // Where the lists of lines stand, under LblFormule.
    static constexpr int LinesTop = 214;

    // `name`: the window's given name.
    FormulaImportFrame(const char* name, QWidget* parent);

    // Shows the design-time list, next after the formulas in the tab order;
    // `lines` is the list that shows the lines of the formula on view.
    void setDesignList(QTreeWidget* list, QTreeWidget* lines);
    // The selected formula, from 1; 0 when none.
    int selectedFormula() const;
    // Shows formula f's lines in place of the others'.
    void showLinesOf(int f);

    template <class Model>
    void syncChecks(Model& model) const {
        for (int i = 0; i < model.formules.size() && i < LstFormules->topLevelItemCount(); ++i)
            model.formules[i].coche = LstFormules->topLevelItem(i)->checkState(0) == Qt::Checked;
    }

    // Before an import: the ticks read, a refusal shown on the list (`refused`
    // for formulas whose status forbids it), else the user's answer; on yes
    // the status says the import runs.
    template <class Model>
    bool importAsked(Model& model, const QString& refused) {
        syncChecks(model);
        switch (model.Refus()) {
        case Model::StatutRefuse: KorvaneMain::ErreurPerso(LstFormules, refused); return false;
        case Model::AucuneCochee: KorvaneMain::ErreurPerso(LstFormules, QStringLiteral("Aucune formule sélectionnée pour import.")); return false;
        case Model::Accepte: break;
        }
        return importConfirmed(model.NombreCoches());
    }
    static void importEnded();

    // A click on a column sorts every formula's lines on `on` (the other way
    // on a second click), so that they keep the same order, and shows them again.
    template <class Model, class Field>
    void sortLines(Model& model, int on, Field field) {
        m_sortAscending = m_sortColumn == on ? !m_sortAscending : true;
        m_sortColumn = on;
        for (int i = 1; i <= model.formules.size(); ++i) {
            auto& lines = model.formules[i - 1].lignes;
            std::stable_sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
                const int c = field(a).compare(field(b), Qt::CaseInsensitive);
                return m_sortAscending ? c < 0 : c > 0;
            });
            render(i);
        }
    }

    // Shows formula index (from 1) in the list, and its lines when it is on view.
    void render(int index);
    // No formula on view any more (a new file read in place of the last).
    void forgetLines();
    // The formula whose lines the list shows, from 1; 0 when none.
    int shownFormula() const { return m_shown; }

    virtual int formulaCount() const = 0;
    // Formula index's row in the list of formulas.
    virtual void renderFormula(int index) = 0;
    // Formula index's lines in the list of lines.
    virtual void renderLines(int index, QTreeWidget* lines) = 0;

    QTreeWidget* m_lines = nullptr;

private:
    bool importConfirmed(int ticked);

    int m_shown = 0;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};
