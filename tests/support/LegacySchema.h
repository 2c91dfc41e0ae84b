#pragma once
// Every table of a database at version 250 (tests/data/fixtures/legacy250.sql),
// the start of the upgrade chain for its tests and its benchmark.
#include "data/SqlRunner.h"

#include <QFile>
#include <QString>

namespace qvtest {

// Runs the file's statements on the open connection; false when it cannot be read.
inline bool LoadLegacySchema() {
    QFile file(QStringLiteral(QV_SOURCE_DIR "/tests/data/fixtures/legacy250.sql"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString statement;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("--")) || line.trimmed().isEmpty()) continue;
        statement += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            KorvaneData::Execute(statement);
            statement.clear();
        }
    }
    return true;
}

// The open database emptied of its tables, then given those of version 250.
inline bool MakeLegacyDatabase() {
    // Whatever their references.
    KorvaneData::Execute(QStringLiteral("SET foreign_key_checks = 0"));
    for (const QVariant& t : KorvaneData::ListFromReq(QStringLiteral("SHOW TABLES")))
        if (!t.toString().isEmpty()) KorvaneData::Execute(QStringLiteral("DROP TABLE `%1`").arg(t.toString()));
    KorvaneData::Execute(QStringLiteral("SET foreign_key_checks = 1"));
    return LoadLegacySchema();
}

}  // namespace qvtest
