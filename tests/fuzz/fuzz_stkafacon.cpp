// The Projection balance file: the header is skipped, each summed balance
// comes once per client, cereal and year (folded as the database compares
// them), within the accounting program's column widths.
#include "FuzzSupport.h"
#include "exchanges/ExchangeFiles.h"

#include <QSet>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qvfuzz::Outcome([&] {
        QSet<QString> keys;
        for (const Exchanges::SoldeProjection& s : Exchanges::LireStkafacon(bytes)) {
            if (s.millesime.size() > 4 || s.noclient.size() > 20 || s.codecereale.size() > 20) std::abort();
            if (s.noclient.contains(u'\t') || s.codecereale.contains(u'\r')) std::abort();
            const QString key = s.noclient + u'\t' + s.codecereale + u'\t' + s.millesime;
            if (keys.contains(key)) std::abort();
            keys.insert(key);
        }
    });
    return 0;
}
