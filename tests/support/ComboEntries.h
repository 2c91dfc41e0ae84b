#pragma once

#include <QComboBox>
#include <QStringList>

namespace qvtest {

// A box's entries in order, as the user sees them when it is opened.
inline QStringList ComboEntries(const QComboBox& box) {
    QStringList out;
    for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
    return out;
}
inline QStringList ComboEntries(const QComboBox* box) { return ComboEntries(*box); }

}  // namespace qvtest
