#pragma once
// What the trip editor's grid asks of the exchanges: the SMS that announces a
// delivery to a client. Until the exchanges install theirs, the wiring answers
// "not available".
#include "base/Services.h"

class QWidget;

namespace qv {

class PlanningSms {
public:
    virtual ~PlanningSms() = default;
    // Prepares and shows the SMS window for the client's loads on the trip,
    // returning when it closes; the trip window is refreshed after a sending.
    virtual void EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, QWidget* tripWindow) = 0;
};

namespace services {
inline ServiceSlot<PlanningSms> planningSms{"PlanningSms"};
}  // namespace services

}  // namespace qv
