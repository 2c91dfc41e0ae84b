#include "maintenance/Restore.h"

#include "base/AppState.h"
#include "base/HttpGet.h"
#include "base/Services.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "maintenance/ClsUnzip.h"

#include <QDir>
#include <QScopeGuard>
#include <QStringList>

namespace KorvaneBackup {

QString RestoreListAddress() {
    return KorvaneData::GetWSURL(QStringLiteral("restore/")) + QStringLiteral("?idpc=") + KorvaneFunctions::GetMachineID() +
           QStringLiteral("&version=") + QString::number(KorvaneFunctions::ProgramRelease);
}

QString KindText(const QString& letter) {
    if (letter == QLatin1String("B")) return QStringLiteral("Base");
    if (letter == QLatin1String("S")) return QStringLiteral("Param");
    if (letter == QLatin1String("P")) return QStringLiteral("Impr.");
    return QStringLiteral("?");
}

QString VersionText(const QString& version) { return version.left(1) + QLatin1Char('.') + version.mid(1); }

QList<RestoreRow> ParseRestoreList(const QString& reply) {
    QList<RestoreRow> rows;
    QString text = reply;
    text.remove(QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() != 7) continue;
        rows.append({f[0], KindText(f[1]), KorvaneData::StrToFormat(f[2], QStringLiteral("dd/mm/yy Hh:Nn")), VersionText(f[3]), f[4],
                     f[5]});
    }
    return rows;
}

QList<qint64> ConnectionsToEnd(const QList<std::pair<qint64, QVariant>>& processList) {
    QList<qint64> ids;
    for (const auto& [id, info] : processList)
        if (!info.isNull() && info.toString() != QLatin1String("SHOW PROCESSLIST")) ids << id;
    return ids;
}

QString RestoreArchivePath() { return KorvaneFunctions::DataPath + QStringLiteral("restore.zip"); }

bool ExtractRestore(const QString& kind, const QString& archive, const QString& databaseFolder) {
    KorvaneZip::ClsUnzip unzip;
    if (!unzip.ZipOpen(archive) || !unzip.CheckAllFiles()) return false;
    if (kind != QLatin1String("Base"))
        return unzip.ExtractAllFiles(KorvaneFunctions::DataPath, true, true);

    if (KorvaneData::DBType == QLatin1String("mysql")) {
        KorvaneData::Execute(QStringLiteral("FLUSH TABLES"));
        QList<std::pair<qint64, QVariant>> threads;
        qv::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SHOW PROCESSLIST"));
        for (; rs.IsOpen() && !rs.Eof(); rs.MoveNext()) threads.append({rs.Field(QStringLiteral("Id")).toLongLong(), rs.Field(QStringLiteral("Info"))});
        KorvaneData::CloseRs(rs);
        for (qint64 id : ConnectionsToEnd(threads)) KorvaneData::Execute(QStringLiteral("KILL ") + QString::number(id));
    }
    qv::DataServices* data = qv::services::data.get();
    if (data) data->Disconnect();
    // The connection comes back whatever the extraction gave.
    const auto reconnect = qScopeGuard([data] {
        if (data) data->Connect();
    });
    QString folder = databaseFolder;
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1) folder.chop(1);
    return unzip.ExtractAllFiles(folder, false, true);
}

}  // namespace KorvaneBackup
