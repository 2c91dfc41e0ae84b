// The production program's silo-stock reply, read as the raw-material window
// reads it, against a small mill in an SQLite database: each entry that names
// a raw material adjusts its ledger, and the stock totals the ledger keeps
// afterwards are the ones its operations sum to. Each input is rolled back.
#include "FuzzSupport.h"
#include "base/Json.h"
#include "data/SqlRunner.h"
#include "rawmaterials/PyxoldeExchange.h"
#include "data/AppData.h"
#include "stock/StockLedger.h"

#include <QDateTime>
#include <QSet>
#include <cstdio>
#include <cstdlib>

using Stock::StocksChange;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 0));

// Two raw materials with a few cells, one of them overdrawn, and a depot
// whose cells the production program does not manage.
void mill() {
    using KorvaneData::Execute;
    Execute(QStringLiteral("INSERT INTO mp (idmp, nommp, afficher) VALUES (2, 'Orge', '1'), (3, 'Soja', '1');"));
    Execute(QStringLiteral("INSERT INTO depot (iddepot, nomdepot, cellules) VALUES (1, 'Silo Nord', 'D1,D2');"));
    const QDateTime before(QDate(2026, 12, 1), QTime(8, 0));
    for (const char* cell : {"12", "13", "B5", "D1"}) StocksChange(2, QString::fromLatin1(cell), 0, 995, QStringLiteral("E"), before);
    StocksChange(2, QStringLiteral("A3"), 0, -40, QStringLiteral("S"), before);
    StocksChange(3, QStringLiteral("7"), 0, 12000, QStringLiteral("E"), before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    qvfuzz::OpenDatabase();
    mill();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = qvfuzz::Text(data, size);
    if (!reply.startsWith(QLatin1Char('[')) && !reply.startsWith(QLatin1Char('{'))) return 0;
    qvfuzz::RolledBack([&] {
        const KorvaneFunctions::JsonValue root = KorvaneFunctions::ParseJSON(reply);
        if (!root.isList()) return;
        // A raw material whose adjustment failed keeps what the failing step
        // wrote until the input's rollback (on a site, its own transaction
        // undoes it): its totals are not compared from then on.
        QSet<qint32> failed;
        for (qint32 i = 1; i <= root.list().count(); ++i) {
            const KorvaneFunctions::JsonValue& entry = root.list().item(i);
            qint32 idmp = 0;
            bool done = false;
            qvfuzz::Outcome([&] {
                idmp = RawMaterials::IdMPEntree(entry);
                if (KorvaneData::GetMPName(idmp).isEmpty()) return;
                RawMaterials::PyxoldeStocksMP(idmp, entry.member(QStringLiteral("stocks")), kNow);
                done = true;
            });
            if (!done) failed.insert(idmp);
            if ((idmp != 2 && idmp != 3) || failed.contains(idmp)) continue;
            const qint32 kept = KorvaneData::GetCount(QStringLiteral("SELECT quantitemp FROM mp WHERE idmp = ?;"), {idmp});
            const qint32 summed = Stock::ComputeLedgerTotals(idmp).total;
            if (kept != summed) {
                std::fprintf(stderr, "raw material %d: stock kept %d, operations sum to %d\n", idmp, kept, summed);
                std::abort();
            }
        }
    });
    return 0;
}
