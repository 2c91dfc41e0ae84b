// The command line and the ".cmd" file that stands in for it: any text gives
// a parameter list with its switches and values, or one of the program's errors.
#include "FuzzSupport.h"
#include "base/AppState.h"
#include "shell/Startup.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace KorvaneFunctions;
    using namespace KorvaneMain;
    if (size == 0) return 0;
    // The first byte chooses the way in: the process's arguments, or the
    // ".cmd" file in the program folder (bytes as they are on disk).
    const bool fromFile = data[0] & 1;
    ++data;
    --size;
    QFile cmd(AppPath + AppExeName + QStringLiteral(".cmd"));
    if (fromFile) {
        ProcessCommandLine.clear();
        if (!cmd.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        cmd.write(reinterpret_cast<const char*>(data), qint64(size));
        cmd.close();
    } else {
        cmd.remove();
        ProcessCommandLine = qvfuzz::Text(data, size);
    }
    qvfuzz::Outcome([] { ParseCommandLine(); });
    for (const auto& [k, v] : CmdParams.entries()) (void)CmdParams.value(k);
    return 0;
}
