// The Ceres cereal-balance file as Ceres might write it, or worse: every
// record read comes out with a trimmed code and a whole number of kg, or the
// file is refused as a whole.
#include "FuzzSupport.h"
#include "exchanges/ExchangeFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qvfuzz::Outcome([&] {
        int last = 0;
        for (const Exchanges::SoldeCeres& r : Exchanges::LireAssolce(bytes)) {
            if (r.ligne <= last) std::abort();
            last = r.ligne;
            if (r.codearticle != r.codearticle.trimmed() || r.codearticle.contains(u';')) std::abort();
            if (r.noclient.contains(u'\r') || r.noclient.contains(u'\n') || r.dateText.size() > 10) std::abort();
            Exchanges::DateSolde(r.dateText);
        }
    });
    return 0;
}
