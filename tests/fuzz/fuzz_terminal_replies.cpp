// The weighing terminal's replies on the serial line, through a whole
// connection served as the program serves it, against a small mill in an
// SQLite database: the call, the replies to the lists sent, the journal
// stored, analysed and posted to stock. Each read of the line takes the next
// piece of the input; the stock the ledger keeps stays the sum of its
// operations. Waits take no time; each input is rolled back.
#include "FuzzSupport.h"
#include "base/AppState.h"
#include "base/Platform.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "stock/StockLedger.h"
#include "terminal/TerminalConnection.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 41, 27));

// 14/12/2026 09:41, whose waits end at once.
class InstantClock : public KorvaneFunctions::Clock {
public:
    QDateTime now() const override { return kNow; }
    qint64 ticks() const override { return m_ticks; }
    void sleep(int ms, bool) const override { m_ticks += qMax(ms, 1); }

private:
    mutable qint64 m_ticks = 0;
};

class Replies : public Terminal::TerminalLine {
public:
    explicit Replies(FuzzedDataProvider& in) : m_in(in) {}
    void write(const QByteArray&) override {}
    QByteArray readAll() override {
        const std::string piece = m_in.ConsumeRandomLengthString();
        return QByteArray(piece.data(), qsizetype(piece.size()));
    }
    void setXonXoff(bool) override {}

private:
    FuzzedDataProvider& m_in;
};

// Two raw materials in stock and a batch of both waiting for its weighing.
void mill() {
    using KorvaneData::Execute;
    Execute(QStringLiteral("DELETE FROM mp;"));
    Execute(QStringLiteral("INSERT INTO mp (idmp, nommp) VALUES (5, 'Blé'), (6, 'Orge');"));
    Execute(QStringLiteral("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab) VALUES (7, 'Vache', '202612140800', 0);"));
    Execute(QStringLiteral("INSERT INTO fab_mp (idfab, idmp, nocellule, quantitefabmp, typepesee, dateheure) "
                           "VALUES (7, 5, '1', 600, '0', ''), (7, 6, '1', 400, '0', '');"));
    const QDateTime before(QDate(2026, 12, 1), QTime(8, 0));
    for (qint32 idmp : {5, 6}) Stock::StocksChange(idmp, QStringLiteral("1"), 0, 5000, QStringLiteral("E"), before);
    KorvaneData::SetBaseOption(QStringLiteral("NoDernierePesee"), QStringLiteral("100"));
    KorvaneData::SetBaseOption(QStringLiteral("AutoStock"), QStringLiteral("1"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    KorvaneFunctions::SetClock(std::make_unique<InstantClock>());
    qvfuzz::OpenDatabase();
    mill();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Terminal::TerminalSettings settings;
    settings.sleepTime = 0;
    settings.sleepTime2 = 0;
    settings.bufferSize = 64;
    settings.nbFabEnvoi = in.ConsumeIntegralInRange<qint32>(0, 2);
    Replies line(in);
    qvfuzz::RolledBack([&] {
        Terminal::TerminalConnection connection(line, settings);
        qvfuzz::Outcome([&] { connection.Poll(); });
        for (qint32 idmp : {5, 6}) {
            const qint32 kept = KorvaneData::GetCount(QStringLiteral("SELECT quantitemp FROM mp WHERE idmp = ?;"), {idmp});
            const qint32 summed = Stock::ComputeLedgerTotals(idmp).total;
            if (kept != summed) {
                std::fprintf(stderr, "raw material %d: stock kept %d, operations sum to %d\n", idmp, kept, summed);
                std::abort();
            }
        }
    });
    // The day log grows with every connection.
    QDir(KorvaneFunctions::AppPath + QStringLiteral("Logs")).removeRecursively();
    return 0;
}
