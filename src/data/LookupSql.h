#pragma once
// The few query shapes the settings, look-ups and pick lists need, on the
// shared connection with bound parameters.
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace KorvaneData::Sql {

// The first value of the first row; nothing when there is no row.
std::optional<QVariant> FirstValue(const QString& sql, const QVariantList& params = {});
// Every row, with its fields by name.
QList<QSqlRecord> Rows(const QString& sql, const QVariantList& params = {});
// The first value of every row, in row order.
QVariantList FirstColumn(const QString& sql, const QVariantList& params = {});
// Executes a statement directly; the number of rows it matched.
int Execute(const QString& sql, const QVariantList& params = {});

}  // namespace KorvaneData::Sql
