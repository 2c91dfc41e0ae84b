/*
 * Lists the tables still held by a non-transactional engine, then alters them one by one, with
 * progress in the status bar. The server's own catalogue is the only record of what is done, so no
 * progress is saved between runs. The first failure ends the loop with an error that names the
 * table.
 */
#include "data/TableEngines.h"
#include "base/Status.h"

#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "base/KvError.h"
#include "base/Services.h"

namespace KorvaneData {

namespace {


// A backtick inside the name is doubled so that it can't end the quoting: a`b becomes `a``b`.
QString quoted(QString name) { return QLatin1Char('`') + name.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`'); }

}  // namespace

void ConvertTablesToInnoDB() {
    if (!KorvaneData::CurrentDialect().upgradesSchema()) return;
    // Asked again at each start: the tables converted by a broken run are left out.
    QStringList tables;
    // ListFromReq gives one empty text when no row matches; the isEmpty test drops it, so that
    // case ends at the return below.
    for (const QVariant& t : ListFromReq(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES "
                                                        "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE' "
                                                        "AND ENGINE IN ('MyISAM', 'Aria') ORDER BY DATA_LENGTH, TABLE_NAME")))
        if (!t.toString().isEmpty()) tables << t.toString();
    if (tables.isEmpty()) return;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        // The name is filled in last, so a "%1" inside it isn't taken for a placeholder.
        KorvaneFunctions::StatusText(QStringLiteral("Conversion des tables en InnoDB (%1/%2) : %3, merci de patienter...")
                   .arg(i + 1)
                   .arg(tables.size())
                   .arg(tables[i]),
               3, 0);
        try {
            Execute(QStringLiteral("ALTER TABLE %1 ENGINE = InnoDB").arg(quoted(tables[i])));
        } catch (const KorvaneFunctions::KvError& e) {
            KorvaneFunctions::StatusText(QStringLiteral("La conversion des tables en InnoDB a échoué."), 7, 5000);
            // The driver's number is kept, so the caller can still tell errors apart.
            KorvaneFunctions::Raise(e.number(), QStringLiteral("La table « %1 » n'a pas pu être convertie en InnoDB : %2\n"
                                                 "Elle reste utilisable telle quelle ; les tables déjà converties le restent. "
                                                 "La conversion reprendra au prochain démarrage.")
                                      .arg(tables[i], e.description()));
        }
    }
    KorvaneFunctions::StatusText(QStringLiteral("Conversion des tables en InnoDB terminée."), 9, 5000);
}

}  // namespace KorvaneData
