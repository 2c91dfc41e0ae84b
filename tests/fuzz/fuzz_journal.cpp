// The weighing terminal's journal, as it comes off the serial line or out of
// a ".pes" file (Windows-1252): every piece either gives a record that the
// table can hold as it is (a real date and time, kilograms of five digits) or
// none at all.
#include "FuzzSupport.h"
#include "terminal/JournalRecords.h"

#include <QDateTime>
#include <QStringDecoder>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qvfuzz::Outcome([&] {
        QStringDecoder decode("windows-1252");
        const QString journal = decode(bytes);
        for (const QString& piece : Terminal::PiecesJournal(journal)) {
            if (piece.contains(QStringLiteral("\r\n"))) std::abort();
            if (const auto n = Terminal::Chiffres(piece.left(6)); n && *n < 0) std::abort();
            const auto r = Terminal::LireEnregistrementPesee(piece);
            if (!r) continue;
            if (r->dateheure.size() != 12) std::abort();
            if (!QDateTime::fromString(r->dateheure, QStringLiteral("yyyyMMddHHmm")).isValid()) std::abort();
            if (r->quantite < 0 || r->quantite > 99999 || r->quantitepesee < 0 || r->quantitepesee > 99999) std::abort();
            if (r->intpesee < 0 || r->intformule < 0 || r->noformule < 0 || r->nomp < 0 || r->nolot < 0) std::abort();
        }
    });
    return 0;
}
