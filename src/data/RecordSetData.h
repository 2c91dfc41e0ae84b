#pragma once
// The inside of a record set, shared by RecordSet and the SQL runner.
#include "data/RecordSet.h"

#include <QList>
#include <QVariantList>

namespace KorvaneData {

struct RecordSet::Data {
    struct Row {
        QVariantList values;
        QVariantList original;  // as read, for the key of an UPDATE
        QList<bool> changed;  // empty until a field is set: most rows are only read
        bool isNew = false;
    };
    bool open = true;
    QString table;  // the one table rows are saved to; empty when not updatable
    QStringList names;
    QList<Row> rows;
    int pos = 0;
};

}  // namespace KorvaneData

// Its lists move as their pointers: a set of a hundred thousand rows grows by
// moving memory, not row by row.
Q_DECLARE_TYPEINFO(KorvaneData::RecordSet::Data::Row, Q_RELOCATABLE_TYPE);
