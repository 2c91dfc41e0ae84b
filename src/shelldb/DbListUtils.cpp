/*
 * Fills combo boxes and list widgets with entries passed through ComboItems, and colours tree rows
 * by depot. The combo versions also size the box from its longest texts. A long combo list can be
 * put off: FillComboWhenReached sizes the empty box from sample texts and hangs an event filter on
 * it, and the filter loads the entries on the first focus, click, wheel or key event, then removes
 * itself.
 */
#include "shelldb/DbListUtils.h"

#include "base/ErrorHandler.h"
#include "data/AppConfig.h"
#include "data/AppData.h"
#include "shell/ListUtils.h"

#include <QBrush>
#include <QComboBox>
#include <QEvent>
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

namespace {

// Fills its box once, on the first event by which a user reaches it.
class FillWhenReached : public QObject {
public:
    FillWhenReached(QComboBox* box, std::function<QStringList()> items) : QObject(box), m_box(box), m_items(std::move(items)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            if (watched == m_box) fill();
            break;
        default: break;
        }
        // Returning false lets the event go on to the box, so the click that loads the entries
        // still acts on it.
        return false;
    }

private:
    void fill() {
        // Removed before loading, so that events arriving while items() runs cannot start a second
        // fill.
        m_box->removeEventFilter(this);
        KorvaneFunctions::Trap("ShellDb.FillComboWhenReached", KorvaneFunctions::Report, {}, [&] {
            // Entries added to an empty box would pick the first one: the box keeps what it shows.
            const QString text = m_box->currentText();
            const int index = m_box->currentIndex();
            m_box->addItems(KorvaneData::ComboItems(m_items()));
            m_box->setCurrentIndex(index);
            if (m_box->isEditable()) m_box->setEditText(text);
        });
        // Deleted later because this object's eventFilter is still running.
        deleteLater();
    }

    QComboBox* m_box;
    std::function<QStringList()> m_items;
};

}  // namespace

void FillComboWhenReached(QComboBox* control, const QStringList& longest, std::function<QStringList()> items) {
    const QStringList texts = KorvaneData::ComboItems(longest);
    // Fewer sample texts than ManyEntries means a short list, loaded now.
    if (texts.size() < KorvaneMain::ManyEntries) return FillCombo(control, items());
    control->clear();
    KorvaneMain::SizeFromLongestTexts(control, texts);
    // The box is the filter's parent, so a box never reached takes the filter with it.
    control->installEventFilter(new FillWhenReached(control, std::move(items)));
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
        // The low byte is red, then green, then blue: 0x0080FF gives red 255, green 128, blue 0.
        const qint32 c = KorvaneData::GetDepotColor(iddepot);
        // One value for every column (what setForeground makes of the brush each time).
        const QVariant brush = QBrush(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        // A row without columns still gets its colour on column 0.
        for (int col = 0; col < std::max(1, row->columnCount()); ++col) row->setData(col, Qt::ForegroundRole, brush);
    });
}

}  // namespace ShellDb
