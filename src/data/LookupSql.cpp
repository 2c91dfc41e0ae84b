/*
 * Runs one parameterised statement on Qt's default connection and gives its result back in the
 * shape asked for. Each entry point goes through run, which prepares, binds by position and
 * executes; a failure at either step raises an Internal error with the driver's text, so it can't
 * be mistaken for an empty result.
 */
#include "data/LookupSql.h"

#include "shell/KvError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace KorvaneData::Sql {

namespace {

QSqlQuery run(const QString& sql, const QVariantList& params) {
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) qv::Raise(qv::Err::Internal, q.lastError().text());
    for (const QVariant& p : params) q.addBindValue(p);
    if (!q.exec()) qv::Raise(qv::Err::Internal, q.lastError().text());
    return q;
}

}  // namespace

std::optional<QVariant> FirstValue(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params);
    // No row gives nullopt, while a row whose first column is NULL gives a null QVariant.
    if (!q.next()) return std::nullopt;
    return q.value(0);
}

QList<QSqlRecord> Rows(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params);
    QList<QSqlRecord> rows;
    while (q.next()) rows << q.record();
    return rows;
}

QVariantList FirstColumn(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params);
    QVariantList values;
    while (q.next()) values << q.value(0);
    return values;
}

int Execute(const QString& sql, const QVariantList& params) { return run(sql, params).numRowsAffected(); }

}  // namespace KorvaneData::Sql
