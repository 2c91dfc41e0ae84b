/*
 * Runs the list editor's statements: names are read with their keys, and values are then inserted
 * or deleted by key. Keys leave Names as text and return through CLng as numbers.
 */
#include "shelldb/ValueLists.h"

#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "base/Compat.h"

namespace ShellDb::ValueLists {

QList<ListName> Names() {
    QList<ListName> out;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT * FROM liste ORDER BY nomliste;"));
    for (; !rs.Eof(); rs.MoveNext())
        out.append({KorvaneData::ValueText(rs.Field(QStringLiteral("idliste"))),
                    KorvaneData::ValueText(rs.Field(QStringLiteral("nomliste")))});
    KorvaneData::CloseRs(rs);
    return out;
}

// The key goes into SQL as a number, whatever text the window kept.
void AddValue(const QString& idliste, const QString& text) {
    KorvaneData::Execute(QStringLiteral("INSERT INTO liste_element (idliste, texteelement, afficherelement) "
                                        "VALUES (?, ?, '1');"),
                         {KorvaneFunctions::CLng(idliste), text});
}

// The limit of 1 matters because AddValue accepts duplicates: of a value stored twice, one call
// leaves one. The dialect writes the statement, as limited deletes differ between databases.
void RemoveValue(const QString& idliste, const QString& text) {
    KorvaneData::Execute(
        KorvaneData::CurrentDialect().deleteLimit(QStringLiteral("liste_element"), QStringLiteral("idliste = ? AND texteelement = ?"), 1),
        {KorvaneFunctions::CLng(idliste), text});
}

}  // namespace ShellDb::ValueLists
