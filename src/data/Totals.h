#pragma once
// Sums of whole kilograms read from the database: 64-bit, since a stock or an
// account outgrows 32 bits long before any of its operations does.
#include <QString>
#include <QVariantList>

namespace KorvaneData {

// First column of the first row as a 64-bit whole number; 0 for no row or NULL.
qint64 GetTotal(const QString& sql, const QVariantList& params = {});

}  // namespace KorvaneData
