/*
 * Puts the lines of one formula at a time into a single reused list, and maps status numbers to
 * pictures. Formula positions count from 1 and 0 means none; m_shown remembers whose lines the
 * list holds, so ListeMP calls the window's renderLines only when that changes. setDesignList has
 * to run before anything that shows or clears lines, since m_lines is null until then.
 */
#include "formulas/FormulaImportFrame.h"

#include "base/Status.h"
#include "base/UiServices.h"
#include "formulas/FormulaImport.h"
#include "shell/DeclaredLists.h"
#include "shell/FrmKorvaneMain.h"

namespace Formulas {

QIcon StatusPicture(int statut) {
    using namespace KorvaneMain;
    // Pictures of the shared list, told apart: 9 "will change", 10 "ready".
    int picture = KorvaneFunctions::IconBlank;
    switch (statut) {
    case StatutIdentique: picture = KorvaneFunctions::IconSave2; break;
    case LigneIdentique: picture = KorvaneFunctions::IconSave1; break;
    case StatutTotal: picture = KorvaneFunctions::IconError1; break;
    case StatutErreur: picture = KorvaneFunctions::IconError2; break;
    case StatutAEcrire: picture = KorvaneFunctions::IconWrite; break;
    case StatutOK: picture = KorvaneFunctions::IconOK; break;
    default: break;
    }
    FrmKorvaneMain* main = FrmKorvaneMain::instance();
    // An icon number is an index into the list, so a missing main window or too short a list gives
    // an empty icon.
    return main && main->ImgLstStatus.size() > picture ? QIcon(main->ImgLstStatus.at(picture)) : QIcon();
}

}  // namespace Formulas

FormulaImportFrame::FormulaImportFrame(const char* name, QWidget* parent) : QWidget(parent) {
    // Named before setupUi, which sets an object name only when there is none yet.
    setObjectName(QString::fromLatin1(name));
    setupUi(this);
    KorvaneMain::ApplyColumnWidths(this);
}

void FormulaImportFrame::setDesignList(QTreeWidget* list, QTreeWidget* lines) {
    LstMP = list;
    m_lines = lines;
    setTabOrder(LstFormules, LstMP);
    LstMP->show();
}

QTreeWidget* FormulaImportFrame::ListeMP(int index) {
    if (index < 1 || index > formulaCount()) return nullptr;
    if (m_shown != index) {
        m_shown = index;
        renderLines(index, m_lines);
    }
    return m_lines;
}

void FormulaImportFrame::render(int index) {
    renderFormula(index);
    // Lines of a formula not on view are skipped; ListeMP fills them in from the model once it is
    // shown.
    if (index == m_shown) renderLines(index, m_lines);
}

void FormulaImportFrame::forgetLines() {
    // Without this reset, asking for the same position after a new file would skip the refill and
    // show an empty list.
    m_shown = 0;
    m_lines->clear();
    m_lines->hide();
}

int FormulaImportFrame::selectedFormula() const {
    const QList<QTreeWidgetItem*> sel = LstFormules->selectedItems();
    // The first row, index 0, gives 1.
    return sel.isEmpty() ? 0 : LstFormules->indexOfTopLevelItem(sel.first()) + 1;
}

void FormulaImportFrame::showLinesOf(int f) {
    LstMP->hide();
    // With f at 0 or past the last formula, the list of lines stays as it was.
    if (ListeMP(f)) m_lines->show();
}

bool FormulaImportFrame::importConfirmed(int ticked) {
    if (KorvaneFunctions::MsgBox(Formulas::QuestionImport(ticked), KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo) != KorvaneFunctions::MsgAnswer::Yes) return false;
    KorvaneFunctions::StatusText(QStringLiteral("Import en cours..."), KorvaneFunctions::IconWait1, 0);
    double start = 0;
    KorvaneFunctions::StatusProgress(start);
    return true;
}

void FormulaImportFrame::importEnded() {
    KorvaneFunctions::StatusText(QStringLiteral("Import terminé !"), KorvaneFunctions::IconOK, 5000);
}
