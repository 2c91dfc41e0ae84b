/*
 * Lists a depot's raw materials and keeps the user's selections of them as comma-separated ids in
 * the settings. The last selection has its own key, while named ones share a section with one
 * entry per name. SelectionText writes the text form, and SelectionIds reads it back through
 * SelectionPieces.
 */
#include "stock/MPConso.h"

#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"

namespace Stock {

namespace {
const QString SectionMP = QStringLiteral("MP");
const QString KeyLast = QStringLiteral("ConsoMPSelection");
const QString SectionFiltres = QStringLiteral("MP\\FiltresConso");
}  // namespace

// The test on mp.afficher also drops depot rows without a matching raw material, despite the left
// join.
QList<MPDepot> MPDuDepot(qint32 iddepot) {
    return KorvaneFunctions::Trap("AppData.MPDuDepot", KorvaneFunctions::Propagate, {iddepot}, [&] {
        QList<MPDepot> out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT mp.idmp, mp.nommp FROM stock_depot LEFT JOIN mp ON stock_depot.idmp = mp.idmp "
                           "WHERE mp.afficher = '1' AND stock_depot.iddepot = ? ORDER BY mp.nommp;"),
            {iddepot});
        while (!rs.Eof()) {
            out.append({rs.Field("idmp").toInt(), rs.Field("nommp").toString()});
            rs.MoveNext();
        }
        KorvaneData::CloseRs(rs);
        return out;
    });
}

QString SelectionText(const QList<qint32>& ids) {
    QStringList parts;
    for (qint32 id : ids) parts << QString::number(id);
    return parts.join(u',');
}

// Handled apart because splitting an empty text would give one empty piece, not none.
QStringList SelectionPieces(const QString& selection) {
    if (selection.isEmpty() || selection == QLatin1String("NULL")) return {};
    return selection.split(u',');
}

// Pieces that are not whole numbers are skipped: "3,x,5" gives 3 and 5.
QList<qint32> SelectionIds(const QString& selection) {
    QList<qint32> ids;
    for (const QString& p : SelectionPieces(selection)) {
        bool ok = false;
        const qint32 id = p.toInt(&ok);
        if (ok) ids << id;
    }
    return ids;
}

// Bars are accepted as separators too: a stored "3|5" comes back as "3,5".
QString LastConsoSelection() {
    return KorvaneFunctions::GetSetting(SectionMP, KeyLast, QString()).replace(u'|', u',');
}

void SaveLastConsoSelection(const QString& selection) {
    KorvaneFunctions::SaveSetting(SectionMP, KeyLast, selection);
}

// Returns the texts as stored, without that change of bars.
QList<std::pair<QString, QString>> SavedConsoSelections() {
    return KorvaneFunctions::GetAllSettings(SectionFiltres);
}

void SaveConsoSelection(const QString& name, const QString& selection) {
    KorvaneFunctions::SaveSetting(SectionFiltres, name, selection);
}

void DeleteConsoSelection(const QString& name) {
    KorvaneFunctions::DeleteSetting(SectionFiltres, name);
}

}  // namespace Stock
