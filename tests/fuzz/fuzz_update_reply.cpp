// The replies of the maker's web service: the update reply, the change log,
// the installer's address and file name, the remote-control address and command.
#include "FuzzSupport.h"
#include "base/UpdateReply.h"

using namespace KorvaneFunctions;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = qvfuzz::Text(data, size);
    qvfuzz::Outcome([&] {
        QString installer;
        if (ParseUpdateReply(reply, installer) > 0) {
            QString why;
            (void)TrustedServiceAddress(installer, QStringLiteral("https://maj.korvane.example/ws/"), &why);
            (void)UpdateFileName(installer);
        }
    });
    qvfuzz::Outcome([&] { (void)ChangesText(reply); });
    qvfuzz::Outcome([&] { (void)TrustedServiceAddress(reply, QStringLiteral("http://127.0.0.1:8080/ws/")); });
    qvfuzz::Outcome([&] { (void)UpdateFileName(reply); });
    qvfuzz::Outcome([&] {
        const QString address = VncAddress(reply);
        QString program;
        QStringList arguments;
        (void)VncCommand(DefaultVncCommand, address, program, arguments);
        (void)VncCommand(reply, QStringLiteral("10.0.0.1:5500"), program, arguments);
    });
    return 0;
}
