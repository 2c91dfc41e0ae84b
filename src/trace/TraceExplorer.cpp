/*
 * Turns database rows into nodes of the explorer's tree: a search fills the top level, a followed
 * link adds children under tracedNode. Both ways end in AddNodeRs, which names and tags one node
 * from the current row and leaves the cursor where it is; the calling loops advance it. The cap,
 * the period, the "Développer" option and tracedNode are read from the object at each call, so
 * they must be set before rows are added.
 */
#include "trace/TraceExplorer.h"

#include "base/ErrorHandler.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "trace/TraceKinds.h"
#include "trace/TraceLookups.h"

namespace Trace {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

// relative is both input and output, and is used only with "Parent": a caller passing -1 gets the
// traced node's index back. The other two modes leave it alone.
int TraceExplorer::AddNodeRs(const QString& kind, const KorvaneData::RecordSet& rs, const QString& how, int& relative) {
    return Trap("FrmTrace.AddNodeRs", Propagate, {kind, how}, [&]() -> int {
        if (rs.Eof()) return -1;
        // Without a kept set of look-ups, the other overload builds a new one for this single
        // caption, so names are not shared between rows.
        const QString caption = lookups ? NodeCaption(kind, rs, *lookups) : NodeCaption(kind, rs);
        // A batch with idfab 123 gets the tag "fab#123", which SplitTag takes apart again.
        const QString tag = kind + QLatin1Char('#') + QString::number(NodeIdentifier(kind, rs));
        int node = -1;
        if (how.isEmpty()) {
            node = tree.add(-1, "$ROOT", caption, tag);
        } else if (how == "Parent") {
            if (relative == -1) relative = tracedNode;
            node = tree.add(relative, {}, caption, tag);
            Develop();
        } else {
            // The key must already be in the tree: the group search adds its "$ROOT" node before
            // it asks for children under that key.
            node = tree.add(tree.findKey(how), {}, caption, tag);
        }
        return node;
    });
}

int TraceExplorer::addMoreNode(int parent) { return tree.add(parent, {}, "..."); }

// A single row becomes the top node itself; several go under a folder whose label gives the full
// number found. With 180 rows, the cap on and a countSql, the label ends in "[180]" while 50 rows
// are read and shown, followed by the more node.
bool TraceExplorer::AddNodeGroupFromReq(const QString& kind, const QString& label, const QString& sql,
                                        const QVariantList& params, const QString& countSql) {
    return Trap("FrmTrace.AddNodeGroupFromReq", Propagate, {kind, label, sql}, [&]() -> bool {
        // Declared before any read, so that readAhead and the captions below work on the same
        // look-ups.
        KeptLookups kept(lookups);
        const bool counted = limit && !countSql.isEmpty();
        const int found = counted ? KorvaneData::GetCount(countSql, params) : 0;
        if (counted && found == 0) return false;
        QString shown = sql;
        if (counted) {
            // The closing semicolon has to go before the limit is appended: "...;" becomes "...
            // LIMIT 50;". The query must therefore not end with a LIMIT of its own.
            if (shown.endsWith(QLatin1Char(';'))) shown.chop(1);
            shown += QStringLiteral(" LIMIT %1;").arg(GroupCap);
        }
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(shown, params);
        const QString group = KindGroupName(kind);
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            return false;
        }
        // What the shown rows' captions name, read for all of them at once.
        readAhead(kind, rs);
        // A counted query was cut to the cap, so its record set can no longer give the total.
        const int rows = counted ? found : rs.RecordCount();
        int none = -1;
        if (rows == 1) {
            AddNodeRs(kind, rs, {}, none);
        } else {
            rs.MoveFirst();
            const int root = tree.add(-1, "$ROOT",
                                      group + " (" + label + " = " + searchText + " [" + QString::number(rows) + "])",
                                      {}, ImgFolderOpen, ImgFolderClosed);
            int count = 0;
            while (!rs.Eof()) {
                const int node = AddNodeRs(kind, rs, "$ROOT", none);
                rs.MoveNext();
                if (count == 0) tree.ensureVisible(node);
                ++count;
                // Also stops a set read without a count, which holds all its rows.
                if (limit && count == GroupCap) {
                    addMoreNode(root);
                    break;
                }
            }
        }
        KorvaneData::CloseRs(rs);
        return true;
    });
}

// Follows the cap but creates no folder: rows and the more node go straight under tracedNode. A
// set that is not open adds nothing.
void TraceExplorer::AddNodeTraceGroup(const QString& kind, KorvaneData::RecordSet& rs) {
    Trap("FrmTrace.AddNodeTraceGroup", Report, {kind}, [&] {
        if (!rs.IsOpen()) return;
        int count = 0;
        while (!rs.Eof()) {
            int parent = tracedNode;
            AddNodeRs(kind, rs, "Parent", parent);
            rs.MoveNext();
            ++count;
            if (limit && count == GroupCap) {
                addMoreNode(tracedNode);
                break;
            }
        }
    });
}

// A new folder starts whenever the value changes from the previous one, so rows must arrive sorted
// by column: A, A, B gives two folders, A, B, A gives three. A row with a NULL value stays in the
// folder already open. The cap does not apply here.
void TraceExplorer::AddNodeTraceByGroup(const QString& kind, const QString& column, KorvaneData::RecordSet& rs) {
    Trap("FrmTrace.AddNodeTraceByGroup", Report, {kind}, [&] {
        if (!rs.IsOpen()) return;
        QString current;
        int group = -1;
        while (!rs.Eof()) {
            const QVariant v = rs.Field(column);
            if (!v.isNull()) {
                QString text = KorvaneData::ValueText(v);
                if (text != current) {
                    current = std::move(text);
                    group = tree.add(tracedNode, {}, current, {}, ImgFolderOpen, ImgFolderClosed);
                }
            }
            // A copy, because AddNodeRs overwrites a -1. Rows before the first folder thus go
            // under tracedNode while group stays -1.
            int parent = group;
            AddNodeRs(kind, rs, "Parent", parent);
            rs.MoveNext();
        }
    });
}

// Runs after each node added in "Parent" mode. Aiming at the first sibling keeps the start of the
// list in view while it grows; a last node without a parent is shown itself.
void TraceExplorer::Develop() {
    Trap("FrmTrace.Develop", Propagate, {}, [&] {
        if (!develop || tree.count() == 0) return;
        int node = tree.last();
        const int parent = tree.node(node).parent;
        if (parent != -1) node = tree.node(parent).children.first();
        tree.ensureVisible(node);
    });
}

// The end bound is the day after fin, excluded, so the whole last day counts: 1 to 31 March gives
// >= 1 March and < 1 April. Both bounds are cut to width characters to match the text stored in
// the column. opening must bring the "(" that the final ")" closes. With the period off the result
// is empty.
QString TraceExplorer::GetDate(const QString& column, quint8 width, const QString& opening) const {
    return Trap("FrmTrace.GetDate", Report, {column, width}, [&]() -> QString {
        if (!period) return {};
        const QString start = KorvaneData::DateToStr(debut.startOfDay(), 12);
        const QString end = KorvaneData::DateToStr(fin.addDays(1).startOfDay(), 12);
        return opening + column + " >= '" + start.left(width) + "' AND " + column + " < '" + end.left(width) + "')";
    });
}

}  // namespace Trace
