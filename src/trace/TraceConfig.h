#pragma once
// The explorer's configuration file "trace.dat": the kinds offered (section
// List), each kind's search fields (Str) and links (Cmd), and the print
// settings of the tree (section General). Read again at every use.
#include <QList>
#include <QString>

namespace Trace {

inline const QString TraceFile = QStringLiteral("trace.dat");

// A two-part entry "caption|code"; without the separator the code is empty.
struct TraceEntry {
    QString caption;
    QString code;
    bool operator==(const TraceEntry&) const = default;
};
TraceEntry SplitEntry(const QString& value);

// prefix1, prefix2, ... of section, up to the first empty or absent one.
QList<TraceEntry> ReadNumbered(const QString& section, const QString& prefix);
// The kinds of the kind list.
QList<TraceEntry> TraceKindList();
// A kind's search fields and its links.
QList<TraceEntry> TraceFields(const QString& kind);
QList<TraceEntry> TraceLinks(const QString& kind);
// The Default number (from 1) of a section: 1 when absent or not a number,
// 0 for none. A number beyond the list is left to the caller to refuse.
qint32 TraceDefault(const QString& section);

struct TraceFont {
    QString name;
    double size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const TraceFont&) const = default;
};
struct TracePrintSettings {
    qint32 orientation = 1;  // 1 portrait, 2 landscape
    double indent = 4;       // millimetres per level
    TraceFont headerFont;    // node captions
    TraceFont font;          // detail lines
    double marginLeft = 0;   // preview only, millimetres
    double marginTop = 0;
};
// The print settings; the fonts are required, and the margins for the
// preview. A missing or malformed value fails before anything is printed.
TracePrintSettings ReadTracePrintSettings(bool forPreview);

}  // namespace Trace
