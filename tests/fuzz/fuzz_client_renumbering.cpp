// The client renumbering file ("new;current" a line, Windows-1252) applied to
// a few clients in an SQLite database: it is applied whole or not at all, and
// never adds or removes a client. The numbers are put back after each input.
#include "FuzzSupport.h"
#include "clients/ClientTransfer.h"
#include "data/SqlRunner.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

const QStringList kNumbers = {QStringLiteral("0001001"), QStringLiteral("0001002"), QStringLiteral("1001003"),
                              QStringLiteral("C-17"), QStringLiteral("")};

QStringList numbers() {
    QStringList out;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT noclient FROM client WHERE idclient > 100 ORDER BY idclient;"));
    for (; !rs.Eof(); rs.MoveNext()) out << rs.Field("noclient").toString();
    KorvaneData::CloseRs(rs);
    return out;
}

void putBack() {
    KorvaneData::Transaction t;
    for (qsizetype i = 0; i < kNumbers.size(); ++i)
        KorvaneData::Execute(QStringLiteral("UPDATE client SET noclient = ? WHERE idclient = ?;"), {kNumbers[i], qint32(101 + i)});
    t.Commit();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    qvfuzz::OpenDatabase();
    for (qsizetype i = 0; i < kNumbers.size(); ++i)
        KorvaneData::Execute(QStringLiteral("INSERT INTO client (idclient, noclient, nomclient) VALUES (?, ?, ?);"),
                             {qint32(101 + i), kNumbers[i], QStringLiteral("Client %1").arg(i + 1)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = qvfuzz::InputFile(QStringLiteral("renumerotation.txt"), data, size);
    const qint32 clients = KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM client;"));
    bool applied = false;
    qvfuzz::Outcome([&] {
        Clients::ChangeNumerosClientsFichier(path);
        applied = true;
    });
    if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM client;")) != clients) std::abort();
    if (const QStringList now = numbers(); now != kNumbers) {
        if (!applied) {
            std::fprintf(stderr, "a refused file changed numbers: %s\n", qPrintable(now.join(u'|')));
            std::abort();
        }
        putBack();
    }
    return 0;
}
