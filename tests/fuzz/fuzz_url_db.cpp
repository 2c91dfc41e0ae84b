// A connection address as database.dat or the chooser gives it: any text is
// split into kind, server, port and database, or refused with a box.
#include "FuzzSupport.h"
#include "data/Connection.h"
#include "data/DataHooks.h"
#include "data/Dialect.h"
#include "base/Services.h"

namespace {
// A refused address ends the program: here it only ends the run.
class KeepRunning : public KorvaneFunctions::ShellServices {
public:
    void ShowSplash() override {}
    void StatusText(const QString&, int, int) override {}
    void StatusIcon(int) override {}
    void StatusProgress(double) override {}
    void StatusNormal() override {}
    void StatusPlugin(const QString&) override {}
    void ShowComment(const QString&) override {}
    void StatusRepaint() override {}
    void LoadWallpaper() override {}
    void LoadPlugins() override {}
    void EndProcess(int) override {}
    void EndProgram() override {}
};
KeepRunning keepRunning;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    KorvaneFunctions::services::shell.install(&keepRunning);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString address = qvfuzz::Text(data, size);
    qvfuzz::Outcome([&] {
        if (KorvaneData::ParseURLDB(address)) (void)KorvaneData::DialectForType(KorvaneData::DBType);
    });
    return 0;
}
