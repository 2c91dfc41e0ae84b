// The product's web application answering the sending of a trip, a batch or
// an order line (and of every raw material): read as UTF-8, as the sending
// reads it, then accepted or turned into the message shown. A reply that is
// not JSON is shown as it came and is never taken for an acceptance.
#include "FuzzSupport.h"
#include "shell/ShellUtils.h"

#include <QStringDecoder>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringDecoder utf8("UTF-8");
    const QString reply = utf8.decode(QByteArrayView(data, qsizetype(size)));
    const bool json = reply.startsWith(QLatin1Char('{')) || reply.startsWith(QLatin1Char('['));
    qvfuzz::Outcome([&] {
        const bool ok = KorvaneMain::WSReplyOK(reply);
        if (ok && !json) std::abort();
        if (ok) return;
        const QString message = KorvaneMain::WSReplyMessage(reply);
        if (!json && message != reply) std::abort();
    });
    return 0;
}
