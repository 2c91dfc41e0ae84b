/*
 * Slots add themselves to one shared list as they are constructed, and the wiring check later asks
 * that list which are still empty.
 */
#include "base/Services.h"

#include <algorithm>

namespace KorvaneFunctions {

namespace {

QList<const ServiceSlotBase*>& allSlots() {
    // Built on first call, so slots that are globals in other source files can register during
    // static initialization, whatever its order.
    static QList<const ServiceSlotBase*> list;
    return list;
}

}  // namespace

ServiceSlotBase::ServiceSlotBase(const char* name) : m_name(name) { allSlots().append(this); }

const QList<const ServiceSlotBase*>& ServiceSlots() { return allSlots(); }

QStringList MissingServices() {
    QStringList missing;
    for (const ServiceSlotBase* slot : allSlots())
        if (!slot->filled()) missing << slot->name();
    // Registration order can vary with static initialization, so sorting keeps the result stable.
    std::sort(missing.begin(), missing.end());
    return missing;
}

}  // namespace KorvaneFunctions
