// A JSON script on any text: boxes are answered, input boxes take their
// default, and the evaluation ends with a text or one of the program's errors.
#include "FuzzSupport.h"
#include "base/JsonScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = qvfuzz::Text(data, size);
    qvfuzz::Outcome([&] {
        ClsJSONScript script;
        (void)script.Eval(text);
    });
    return 0;
}
