#pragma once
// A small script written in JSON: boxes, input boxes, named variables, choices,
// and "<%NAME(arguments)%>" markers for a later stage to replace.
#include "base/Json.h"

#include <QHash>
#include <QString>

class ClsJSONScript {
public:
    // Evaluates a whole script (a JSON array); a script the reader faults shows
    // the reader's errors in a "Parser Error" box and gives the empty text.
    QString Eval(const QString& script);
    // Evaluates one value; deeper than 41 nested evaluations gives
    // "ERROR: Nesting level exceeded." at the level that goes beyond.
    QString ExecCommand(const KorvaneFunctions::JsonValue& value);

private:
    QString command(const QString& key, const KorvaneFunctions::JsonValue& params);
    QString param(const KorvaneFunctions::JsonValue& params, const QString& name);

    // Shared by every evaluation of this instance.
    QHash<QString, QString> m_variables;
    qint32 m_nesting = 0;
};
