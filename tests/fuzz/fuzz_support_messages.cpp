// The support service's message list: fields cut on "§", dates, line breaks.
#include "FuzzSupport.h"
#include "maintenance/SupportMessages.h"

// Feeds one decoded text to both the message-list reader and the hex encoder, each in its own
// Outcome call.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = qvfuzz::Text(data, size);
    qvfuzz::Outcome([&] {
        QList<Maintenance::SupportMessage> messages;
        (void)Maintenance::ReadMessageList(reply, messages);
        // The reader's result is ignored, so whatever messages it left in the list are still
        // queried.
        for (const auto& m : messages) (void)m.bold();
    });
    qvfuzz::Outcome([&] { (void)Maintenance::HexEncode(reply); });
    return 0;
}
