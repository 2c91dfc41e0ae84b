/*
 * Turns the widths a list declares as text into column sizes, left to right, then has
 * FitHeaderTexts enlarge the columns too narrow for their header, shrinking none.
 */
#include "shell/DeclaredLists.h"

#include <QHeaderView>
#include <QStringList>
#include <QTreeView>

namespace KorvaneMain {

void ApplyColumnWidths(QWidget* root) {
    QList<QTreeView*> lists = root->findChildren<QTreeView*>();
    // findChildren leaves out the root itself, so a list passed directly is added here.
    if (auto* self = qobject_cast<QTreeView*>(root)) lists.prepend(self);
    for (QTreeView* list : lists) {
        const QVariant declared = list->property("columnWidths");
        if (!declared.isValid()) continue;
        // Empty entries are dropped before counting: "170,,60" gives 60 to column 1, not 2.
        const QStringList widths = declared.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int c = 0; c < widths.size(); ++c) {
            const int width = widths[c].trimmed().toInt();
            if (width == 0)
                list->setColumnHidden(c, true);
            else
                list->setColumnWidth(c, width);
        }
        FitHeaderTexts(list->header());
    }
}

void FitHeaderTexts(QHeaderView* header) {
    if (!header || header->orientation() != Qt::Horizontal) return;
    for (int c = 0; c < header->count(); ++c) {
        // Hidden columns are skipped, otherwise the widening would undo a declared 0.
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
        const int need = header->sectionSizeHint(c);
        if (header->sectionSize(c) < need) header->resizeSection(c, need);
    }
}

}  // namespace KorvaneMain
