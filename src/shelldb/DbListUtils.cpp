#include "shelldb/DbListUtils.h"

#include "base/ErrorHandler.h"
#include "data/AppConfig.h"
#include "data/AppData.h"
#include "shell/ListUtils.h"

#include <QBrush>
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace ShellDb {

void FillCombo(QComboBox* control, const QStringList& items, bool clear) {
    if (clear) control->clear();
    control->addItems(KorvaneData::ComboItems(items));
    KorvaneMain::SizeFromLongestTexts(control);
}

void FillCombo(QComboBox* control, const QVariantList& items, bool clear) {
    if (clear) control->clear();
    control->addItems(KorvaneData::ComboItems(items));
    KorvaneMain::SizeFromLongestTexts(control);
}

void FillCombo(QListWidget* control, const QStringList& items, bool clear) {
    if (clear) control->clear();
    control->addItems(KorvaneData::ComboItems(items));
}

void FillCombo(QListWidget* control, const QVariantList& items, bool clear) {
    if (clear) control->clear();
    control->addItems(KorvaneData::ComboItems(items));
}

}  // namespace ShellDb

namespace ShellDb {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

void SetLigneColorWithDepot(QTreeWidgetItem* row, qint32 iddepot) {
    Trap("AppData.SetLigneColorWithDepot", Propagate, {iddepot}, [&] {
        const qint32 c = KorvaneData::GetDepotColor(iddepot);
        const QBrush brush(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        for (int col = 0; col < std::max(1, row->columnCount()); ++col) row->setForeground(col, brush);
    });
}

}  // namespace ShellDb
