// A connection address as database.dat or the chooser gives it: any text is
// split into kind, server, port and database, or refused with a box.
#include "FuzzSupport.h"
#include "data/Connection.h"
#include "data/DataHooks.h"
#include "data/Dialect.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    // A refused address ends the program: here it only ends the run.
    qv::hooks::endProgram = [] {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString address = qvfuzz::Text(data, size);
    qvfuzz::Outcome([&] {
        if (KorvaneData::ParseURLDB(address)) (void)qv::DialectForType(KorvaneData::DBType);
    });
    return 0;
}
