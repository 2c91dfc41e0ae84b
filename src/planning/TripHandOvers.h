#pragma once
// What the trip editor's grid asks of the exchanges: the SMS that announces a
// delivery to a client. Until the exchanges install theirs, the wiring answers
// "not available".
#include "base/Services.h"

#include <QDateTime>
#include <functional>

namespace Planning {

class PlanningSms {
public:
    virtual ~PlanningSms() = default;
    // Prepares and shows the SMS window for the client's loads on the trip
    // planned at `prevue`, returning when it closes; after a sending,
    // rechargerPlanning reloads the trip window.
    virtual void EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, const QDateTime& prevue,
                                    const std::function<void()>& rechargerPlanning) = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<PlanningSms> planningSms{"PlanningSms"};
}  // namespace services

}  // namespace Planning
