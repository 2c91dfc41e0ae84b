#pragma once
// The dated versions of raw materials still waiting to take effect: one row
// per application date and raw material, marking whether a new composition
// and/or new values are waiting.
#include <QList>
#include <QString>

namespace Stock {

struct ChangementMP {
    QString dateapplication;  // "yyyymmdd"
    qint32 idmp = 0;
    QString nommp;            // empty for a raw material that no longer exists
    bool compo = false;
    bool val = false;
};

// In date order, then raw-material name.
QList<ChangementMP> ChangementsEnAttente();

}  // namespace Stock
