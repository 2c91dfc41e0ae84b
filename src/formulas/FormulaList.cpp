/*
 * Turns the formula window's filters into one parameterised SELECT with a French description of
 * it, runs such a query for the on-screen list, and prints one as a table. ConstruireRequete adds
 * a condition's text and its bound value side by side, because the placeholders are matched to the
 * values by position. ListerFormules then takes the result and narrows its columns. Printing
 * receives its SQL and values in a job and runs them unchanged, since the document needs more
 * columns than the list. Links to depots and specifications are tested with IN subqueries rather
 * than joins, so a formula with several links is not repeated.
 */
#include "formulas/FormulaList.h"

#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"

#include <QHash>
namespace Formulas {

using KorvaneData::CloseRs;
using KorvaneData::GetInList;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// A filter list is set when its identifier is not the all-entry's "0".
bool isSet(const QString& id) {
    // Blank text counts as unset as well, so a field left empty adds no condition.
    const QString t = id.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

// The identifier bound as a number when it reads as one.
QVariant idValue(const QString& id) {
    // "12" is bound as the number 12; text that is no whole number, or is too large for 64 bits,
    // is bound as trimmed text.
    bool ok = false;
    const qint64 n = id.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(id.trimmed());
}

// Only the exact text "1" gives "Oui"; a NULL column reads as empty text and gives "Non".
QString yesNo(const QVariant& v) { return v.toString() == QLatin1String("1") ? QStringLiteral("Oui") : QStringLiteral("Non"); }

}  // namespace

QString FormulesContenantMP(qint32 idmp) {
    return Trap("Formulas.FormulesContenantMP", Propagate, {idmp}, [&] {
        // The inner SELECT keeps the newest composition of each formula before the lines are
        // searched. If a formula has compositions 8 and 11, a raw material present only in 8 does
        // not bring it into the list.
        const QString compos = GetInList(QStringLiteral("SELECT idformulecompo FROM formule_mp WHERE idmp = ? AND idformulecompo IN "
                                                        "(SELECT MAX(idformulecompo) FROM formule_compo GROUP BY idformule);"),
                                         {idmp});
        // Keys read back from our own tables: numbers, or "NULL".
        return GetInList(QStringLiteral("SELECT idformule FROM formule_compo WHERE idformulecompo IN (") + compos + QStringLiteral(")"));
    });
}

// The raw material is resolved first by queries of its own; the description and the SQL are then
// assembled separately from the same filters.
RequeteListe ConstruireRequete(const FiltresFormules& f) {
    return Trap("FrmFormules.Lister", Propagate, {f.nom}, [&] {
        const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
        RequeteListe q;
        QString set;
        // Worked out once because it governs both the lookup below and the condition near the end.
        // Text that is not numeric, or that reads as zero, adds no raw material condition.
        const bool mpSet = isSet(f.idmp) && KorvaneFunctions::IsNumeric(f.idmp.trimmed()) && KorvaneFunctions::CDbl(f.idmp.trimmed()) != 0;
        if (mpSet) set = FormulesContenantMP(KorvaneFunctions::CLng(KorvaneFunctions::CDbl(f.idmp.trimmed())));

        q.desc = f.inactives ? QStringLiteral("actives et inactives") : QStringLiteral("actives");
        if (!f.nom.isEmpty()) q.desc += QStringLiteral(", nom contient ") + f.nom;
        // The table points at fields of f, so it is usable only during this call. Its order is the
        // order of the description: a name "vache" and a depot "Nord" give "actives, nom contient
        // vache, dépôt = Nord".
        const std::pair<const QString*, std::pair<const QString*, const char*>> descriptions[] = {
            {&f.idcomplement, {&f.desccomplement, ", complément = "}},
            {&f.idmodeemploi, {&f.descmodeemploi, ", mode d'emploi = "}},
            {&f.idcdc, {&f.desccdc, ", CDC = "}},
            {&f.iddepot, {&f.descdepot, ", dépôt = "}},
            {&f.idfabfamille, {&f.descfabfamille, ", fam. fab = "}},
            {&f.idmp, {&f.descmp, ", contient = "}},
        };
        for (const auto& [id, desc] : descriptions)
            if (isSet(*id)) q.desc += QString::fromUtf8(desc.second) + *desc.first;

        // The always-true condition lets each later filter start with " AND " whether or not
        // another precedes it. ListerFormules recognises the text up to "formule " literally, so a
        // change to this beginning must be made there too.
        q.sql = QStringLiteral("SELECT * FROM formule WHERE ") + d.alwaysTrue();
        if (!f.nom.isEmpty()) {
            // "%" and "_" typed by the user stay wildcards.
            q.sql += QStringLiteral(" AND ") + d.likeCi(QStringLiteral("nomformule"), QStringLiteral("?"));
            // The wildcards go into the bound value, not the SQL: "vache" is sent as "%vache%" and
            // matches anywhere in the name.
            q.params << QStringLiteral("%") + f.nom + QStringLiteral("%");
        }
        if (isSet(f.idcomplement)) {
            q.sql += QStringLiteral(" AND idcomplement = ?");
            q.params << idValue(f.idcomplement);
        }
        if (isSet(f.idmodeemploi)) {
            q.sql += QStringLiteral(" AND idmodeemploi = ?");
            q.params << idValue(f.idmodeemploi);
        }
        if (isSet(f.idcdc)) {
            // The placeholder sits inside the subquery but still takes its turn in params, after
            // those of the name, complement and instructions filters.
            q.sql += QStringLiteral(" AND idformule IN (SELECT idformule FROM formule_cdc WHERE idcdc = ?)");
            q.params << idValue(f.idcdc);
        }
        if (isSet(f.iddepot)) {
            q.sql += QStringLiteral(" AND idformule IN (SELECT idformule FROM formule_depot WHERE iddepot = ?)");
            q.params << idValue(f.iddepot);
        }
        if (isSet(f.idfabfamille)) {
            q.sql += QStringLiteral(" AND idfabfamille = ?");
            q.params << idValue(f.idfabfamille);
        }
        // A raw material that no current composition uses must empty the list, not drop the
        // filter, hence the impossible condition. Otherwise the identifiers are placed in the text
        // itself and add nothing to params.
        if (mpSet) q.sql += set == QLatin1String("NULL") ? QStringLiteral(" AND 1=0") : QStringLiteral(" AND idformule IN (") + set + QStringLiteral(")");
        // Ticking the inactive formulas removes this condition, so they are listed together with
        // the active ones.
        if (!f.inactives) q.sql += QStringLiteral(" AND afficher = '1'");
        q.sql += QStringLiteral(" ORDER BY nomformule");
        return q;
    });
}

QList<LigneListe> ListerFormules(const RequeteListe& q) {
    return Trap("Formulas.ListerFormules", Propagate, {q.sql}, [&] {
        QList<LigneListe> rows;
        // The list shows two columns: the others (the printed list's) are not read.
        static const QString all = QStringLiteral("SELECT * FROM formule ");
        // Only the column list is swapped; the conditions and the sort stay as they were, so the
        // bound values still line up. A query that begins differently runs as given and must
        // supply both columns read below.
        const QString sql = q.sql.startsWith(all) ? QStringLiteral("SELECT idformule, nomformule FROM formule ") + q.sql.mid(all.size()) : q.sql;
        KorvaneData::RecordSet rs = OpenReq(sql, q.params);
        for (; !rs.Eof(); rs.MoveNext()) rows.append({rs.Field("idformule").toInt(), rs.Field("nomformule").toString()});
        CloseRs(rs);
        return rows;
    });
}

void ImprimerListeFormules(const KorvaneMain::ListPrintJob& job) {
    Trap("KorvaneAppPrint.ImprimerListeFormules", Propagate, {job.mode, job.title}, [&] {
        KorvaneData::RecordSet rs = OpenReq(job.sql, job.params);
        // Tested before the print object exists, so an empty query opens no document.
        if (rs.Eof()) {
            CloseRs(rs);
            KorvaneFunctions::DoBeep();
            return;
        }
        // The depots of every formula, read once.
        QHash<qint32, QStringList> depots;
        // One joined read replaces a query per printed row, and its sort fixes the order of the
        // depot names within a cell.
        KorvaneData::RecordSet dr = OpenReq(QStringLiteral("SELECT formule_depot.idformule, depot.nomdepot FROM formule_depot "
                                                  "JOIN depot ON depot.iddepot = formule_depot.iddepot ORDER BY depot.iddepot;"));
        for (; !dr.Eof(); dr.MoveNext()) depots[dr.Field("idformule").toInt()] << dr.Field("nomdepot").toString();
        CloseRs(dr);

        ClsKorvanePrint p;
        p.SetOutputFileName(QStringLiteral("listeformules"));
        p.StartPrintingDirect(QStringLiteral("ListeFormules"), job.mode, QString(), 1, 2, 5, 5);
        p.SetHeader(job.title, p.GetFont(QStringLiteral("Arial|10|1")), true);
        p.NewPage();
        p.AddTable(QStringLiteral("Formules"), 0, 0, p.GetFont(QStringLiteral("Arial|8")), p.GetFont(QStringLiteral("Arial|8|1")), false);
        // The ten columns must stay in the same order as the ten values passed to AddRow below.
        // They are declared between AddTable and StartTable.
        p.AddCol(QStringLiteral("N°"), 12, 0, 1, false, false);
        p.AddCol(QStringLiteral("Nom"), 70, 0, 0, true, false);
        p.AddCol(QStringLiteral("Code fact."), 25, 0, 0, false, false);
        p.AddCol(QStringLiteral("Code big"), 25, 0, 0, false, false);
        p.AddCol(QStringLiteral("Code sac"), 25, 0, 0, false, false);
        p.AddCol(QStringLiteral("Code contrat"), 25, 0, 0, false, false);
        p.AddCol(QStringLiteral("Échange"), 15, 0, 2, false, false);
        p.AddCol(QStringLiteral("Boni"), 12, 0, 2, false, false);
        p.AddCol(QStringLiteral("Active"), 12, 0, 2, false, false);
        p.AddCol(QStringLiteral("Dépôts"), 40, 0, 0, true, false);
        p.StartTable();
        for (; !rs.Eof(); rs.MoveNext()) {
            const qint32 id = rs.Field("idformule").toInt();
            // A formula without depots gets an empty last cell, because value() returns an empty
            // list for an unknown key. Two depots give "Nord, Sud".
            p.AddRow({id, rs.Field("nomformule").toString(), rs.Field("codefacture").toString(), rs.Field("codefacturebig").toString(),
                      rs.Field("codefacturesac").toString(), rs.Field("codefacturecontrat").toString(), yesNo(rs.Field("echangeformule")),
                      yesNo(rs.Field("boniformule")), yesNo(rs.Field("afficher")), depots.value(id).join(QStringLiteral(", "))});
        }
        CloseRs(rs);
        p.EndTable(false);
        p.ExcelButton(true);
        p.EndPrinting();
    });
}

}  // namespace Formulas
