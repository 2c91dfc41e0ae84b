// The Ceres client file: its local copy holds one CR LF line per non-empty
// record and copying it again changes nothing; the record looked up by the
// first seven bytes of the input is read or refused, never half read.
#include "FuzzSupport.h"
#include "exchanges/ExchangeFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray copy;
    try {
        copy = Exchanges::CopieAsclient(bytes);
    } catch (const KorvaneFunctions::KvError&) {
        return 0;  // refused whole (a UTF-16 file)
    }
    if (Exchanges::CopieAsclient(copy) != copy) std::abort();
    if (!copy.isEmpty() && !copy.endsWith("\r\n")) std::abort();
    if (copy.contains("\r\n\r\n") || copy.startsWith("\r\n")) std::abort();
    for (qsizetype i = 0; i < copy.size(); ++i)
        if ((copy[i] == '\r') != (i + 1 < copy.size() && copy[i + 1] == '\n')) std::abort();

    const QString noclient = QString::fromLatin1(bytes.left(7));
    qvfuzz::Outcome([&] {
        if (const auto fiche = Exchanges::LireFicheClient(copy, noclient)) {
            if (fiche->tels.size() != 7 || fiche->adresse.contains(u';')) std::abort();
        }
    });
    return 0;
}
