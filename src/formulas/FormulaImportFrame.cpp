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
    int picture = qv::IconBlank;
    switch (statut) {
    case StatutIdentique: picture = qv::IconSave2; break;
    case LigneIdentique: picture = qv::IconSave1; break;
    case StatutTotal: picture = qv::IconError1; break;
    case StatutErreur: picture = qv::IconError2; break;
    case StatutAEcrire: picture = qv::IconWrite; break;
    case StatutOK: picture = qv::IconOK; break;
    default: break;
    }
    FrmKorvaneMain* main = FrmKorvaneMain::instance();
    return main && main->ImgLstStatus.size() > picture ? QIcon(main->ImgLstStatus.at(picture)) : QIcon();
}

}  // namespace Formulas

FormulaImportFrame::FormulaImportFrame(const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setupUi(this);
    qv::ApplyColumnWidths(this);
}

void FormulaImportFrame::setDesignList(QTreeWidget* list) {
    LstMP = list;
    setTabOrder(LstFormules, LstMP);
    LstMP->show();
}

int FormulaImportFrame::selectedFormula() const {
    const QList<QTreeWidgetItem*> sel = LstFormules->selectedItems();
    return sel.isEmpty() ? 0 : LstFormules->indexOfTopLevelItem(sel.first()) + 1;
}

void FormulaImportFrame::showLinesOf(int f) {
    LstMP->hide();
    for (int i = 1; i <= m_lists.size(); ++i) m_lists[i - 1]->setVisible(i == f);
}

bool FormulaImportFrame::importConfirmed(int ticked) {
    if (qv::MsgBox(Formulas::QuestionImport(ticked), qv::MsgIcon::Question, qv::MsgButtons::YesNo) != qv::MsgAnswer::Yes) return false;
    qv::StatusText(QStringLiteral("Import en cours..."), qv::IconWait1, 0);
    double start = 0;
    qv::StatusProgress(start);
    return true;
}

void FormulaImportFrame::importEnded() {
    qv::StatusText(QStringLiteral("Import terminé !"), qv::IconOK, 5000);
}
