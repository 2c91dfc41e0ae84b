#pragma once
// Records of the formulation program's file, column for column.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace qvtest {

// One record: the formula code on 15 columns, "|", the type, "|", the text.
inline QByteArray AllixRec(const char* code, const char* type, const QByteArray& text) {
    return QByteArray(code).leftJustified(15, ' ') + '|' + type + '|' + text;
}
// A component's text: code on 32 columns, name on 51, quantity on 7.
inline QByteArray AllixComp(const char* code, const QByteArray& name, const char* qty) {
    return QByteArray(code).leftJustified(32, ' ') + name.leftJustified(51, ' ') + QByteArray(qty).rightJustified(7, ' ');
}
inline QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

}  // namespace qvtest
