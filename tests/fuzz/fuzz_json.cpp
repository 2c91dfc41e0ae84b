// The JSON reader on any text: it reads what it can, lists its faults, and
// every value it gives back can be walked and shown.
#include "FuzzSupport.h"
#include "base/Json.h"

using namespace KorvaneFunctions;

namespace {

void walk(const JsonValue& v, int depth) {
    if (depth > 200) return;
    switch (v.kind()) {
    case JsonValue::Kind::Dict:
        for (const QString& k : v.dict().keys()) {
            walk(v.member(k), depth + 1);
            (void)v.dict().item(k);
        }
        break;
    case JsonValue::Kind::List:
        for (qint32 i = 1; i <= v.list().count(); ++i) walk(v.list().item(i), depth + 1);
        break;
    case JsonValue::Kind::Number: (void)v.number().text; [[fallthrough]];
    default: (void)v.toText();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = qvfuzz::Text(data, size);
    qvfuzz::Outcome([&] {
        const JsonValue root = ParseJSON(text);
        (void)GetParserErrors();
        walk(root, 0);
    });
    // The number conversion on its own, as the reader calls it.
    qvfuzz::Outcome([&] { (void)ConvertNumber(text.left(64)); });
    return 0;
}
