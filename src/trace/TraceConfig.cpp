/*
 * Turns the text values of the trace configuration file into entries, numbers, flags, fonts and
 * print settings. Each read goes through configValue, and nothing is kept here between calls. The
 * lists of kinds, fields and links share ReadNumbered, which stops at the first gap, while the
 * print settings go through Parts, Number and YesNo, which throw a KvError naming the key when a
 * value does not fit.
 */
#include "trace/TraceConfig.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"

namespace Trace {

namespace {

QString configValue(const QString& section, const QString& key, const QString& def = {}) {
    return KorvaneFunctions::GetINIValue(TraceFile, section, key, def);
}

// Values of the file are written with "." or "," whatever the workstation uses.
double Number(const QString& text, const char* key) {
    const QString t = KorvaneFunctions::Decimales(text.trimmed());
    if (!KorvaneFunctions::IsNumeric(t))
        throw KorvaneFunctions::KvError(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Type incompatible (%1)").arg(key));
    return KorvaneFunctions::CDbl(t);
}

// True and False are matched in any letter case; other text has to be a number, where 0 is false
// and, say, 1 or -1 is true.
bool YesNo(const QString& text, const char* key) {
    const QString t = text.trimmed();
    if (t.compare("True", Qt::CaseInsensitive) == 0) return true;
    if (t.compare("False", Qt::CaseInsensitive) == 0) return false;
    return Number(t, key) != 0;
}

QStringList Parts(const QString& value, int needed, const char* key) {
    const QStringList parts = value.split('|');
    // An empty value still splits into one empty part, so the size test alone would accept it if
    // needed were 1.
    if (value.isEmpty() || parts.size() < needed)
        throw KorvaneFunctions::KvError(KorvaneFunctions::Err::OutOfRange, QStringLiteral("L'indice n'appartient pas à la sélection (%1)").arg(key));
    return parts;
}

TraceFont Font(const char* key) {
    const QStringList p = Parts(configValue("General", key), 5, key);
    TraceFont f;
    f.name = p[0];
    f.size = Number(p[1], key);
    f.bold = YesNo(p[2], key);
    f.italic = YesNo(p[3], key);
    f.underline = YesNo(p[4], key);
    return f;
}

}  // namespace

TraceEntry SplitEntry(const QString& value) {
    const qsizetype at = value.indexOf('|');
    if (at < 0) return {value, {}};
    // Text after a second separator is dropped: "a|b|c" gives caption "a" and code "b".
    return {value.left(at), value.mid(at + 1).section('|', 0, 0)};
}

QList<TraceEntry> ReadNumbered(const QString& section, const QString& prefix) {
    QList<TraceEntry> out;
    // With Item1, Item2 and Item4 in the section, Item3 reads empty and Item4 is not reached, so
    // numbers must follow on from 1.
    for (int i = 1;; ++i) {
        const QString v = configValue(section, prefix + QString::number(i));
        if (v.isEmpty()) break;
        out.append(SplitEntry(v));
    }
    return out;
}

QList<TraceEntry> TraceKindList() { return ReadNumbered("List", "Item"); }
QList<TraceEntry> TraceFields(const QString& kind) { return ReadNumbered(kind, "Str"); }
QList<TraceEntry> TraceLinks(const QString& kind) { return ReadNumbered(kind, "Cmd"); }

qint32 TraceDefault(const QString& section) {
    const QString v = configValue(section, "Default").trimmed();
    if (!KorvaneFunctions::IsNumeric(v)) return 1;
    return KorvaneFunctions::CLng(v);
}

TracePrintSettings ReadTracePrintSettings(bool forPreview) {
    TracePrintSettings s;
    s.orientation = static_cast<qint32>(Number(configValue("General", "PrintOrientation", "1"), "PrintOrientation"));
    s.indent = Number(configValue("General", "PrintIndent", "4"), "PrintIndent");
    s.headerFont = Font("PrintHeaderFont");
    s.font = Font("PrintFont");
    // Margins are required only here; for a print they stay 0 and the key is not read.
    if (forPreview) {
        const QStringList m = Parts(configValue("General", "Margin"), 2, "Margin");
        s.marginLeft = Number(m[0], "Margin");
        s.marginTop = Number(m[1], "Margin");
    }
    return s;
}

}  // namespace Trace
