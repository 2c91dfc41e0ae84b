// The SMS web service's replies: the acceptance of a sending, read as the
// service's code page sends it and as UTF-8, and the delivery reports' bytes.
#include "FuzzSupport.h"
#include "exchanges/SmsReplies.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringDecoder ansi("windows-1252");
    const QString replies[] = {ansi.decode(QByteArrayView(data, qsizetype(size))), qvfuzz::Text(data, size)};
    qvfuzz::Outcome([&] {
        for (const Exchanges::StatutSMS& s : Exchanges::LireReponseSuivi(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
            if (s.suivi.unicode() < 0x20 || s.suivi.isSurrogate() || s.serial < 0 || s.serial > 4294967295LL) __builtin_trap();
    });
    for (const QString& reply : replies) {
        qvfuzz::Outcome([&] {
            if (const auto serial = Exchanges::LireReponseEnvoi(reply); serial && (*serial < 0 || *serial > 4294967295LL))
                __builtin_trap();
        });
        qvfuzz::Outcome([&] { (void)Exchanges::CompterSMS(reply); });
        qvfuzz::Outcome([&] { (void)Exchanges::NumeroNational(reply); });
    }
    return 0;
}
