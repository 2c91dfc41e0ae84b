// The compatibility number functions on any text and any number: IsNumeric,
// Val, the conversions (overflow is the program's own error), and Format with
// the codes the program uses, with either decimal separator.
#include "FuzzSupport.h"
#include "base/AppState.h"
#include "base/Compat.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <fuzzer/FuzzedDataProvider.h>

using namespace KorvaneFunctions;

namespace {

struct Code {
    const char* text;
    bool date;
};
const Code kCodes[] = {
    {"##,##0", false},       {"0.00", false},          {"0", false},           {"#,##0.00", false},
    {"0.000", false},        {"0%", false},            {"0.00E+00", false},    {"#,##0 \"kg\"", false},
    {"General Number", false}, {"Fixed", false},       {"Standard", false},    {"Percent", false},
    {"Scientific", false},   {"Currency", false},      {"0;-0;\"zéro\"", false},
    {"dd/mm/yyyy", true},    {"dd/mm/yyyy hh:nn", true}, {"dd/mm/yy Hh:Nn", true}, {"dddd dd mmmm yyyy", true},
    {"dd mmmm yyyy", true},  {"mmm yyyy", true},       {"yyyymm", true},       {"yyyymmdd", true},
    {"hh:nn", true},         {"ww", true},             {"\"S\"ww yyyy", true}, {"c", true},
    {"Short Date", true},    {"Long Date", true},
};

// Serial dates beyond the calendar (years 100 to 9999) are kept away from the
// date codes until their conversion raises overflow for them.
bool inCalendar(double v) { return std::isfinite(v) && v > -657435.0 && v < 2958466.0; }

QString utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qvfuzz::Outcome;
    FuzzedDataProvider in(data, size);
    KorvaneFunctions::DecimalSeparator = in.ConsumeBool() ? QStringLiteral(",") : QStringLiteral(".");
    const Code& code = kCodes[in.ConsumeIntegralInRange<size_t>(0, std::size(kCodes) - 1)];
    const QString codeText = QString::fromUtf8(code.text);
    double number = 0;
    const std::string raw = in.ConsumeBytesAsString(sizeof number);
    std::memcpy(&number, raw.data(), raw.size());
    const QString freeCode = utf8(in.ConsumeRandomLengthString(24));
    const QString text = utf8(in.ConsumeRemainingBytesAsString());

    // The text as the program reads typed and imported numbers.
    bool numeric = false;
    Outcome([&] { numeric = IsNumeric(text); });
    double read = 0;
    Outcome([&] { read = Val(text); });
    Outcome([&] { (void)CInt(text); });
    Outcome([&] { (void)CLng(text); });
    Outcome([&] { read = numeric ? CDbl(text) : read; });
    Outcome([&] { (void)CSng(text); });
    Outcome([&] { (void)CBool(text); });
    if (!code.date || !numeric || inCalendar(read)) Outcome([&] { (void)Format(text, codeText); });

    // Any number, NaN and infinities included.
    Outcome([&] { (void)CInt(number); });
    Outcome([&] { (void)CLng(number); });
    Outcome([&] { (void)CStr(number); });
    Outcome([&] { (void)Round(number, 2); });
    if (!code.date || inCalendar(number)) {
        Outcome([&] { (void)Format(number, codeText); });
        if (!std::isfinite(number) || std::fabs(number) <= std::numeric_limits<Single>::max())
            Outcome([&] { (void)Format(Single(number), codeText); });
    }
    // A code of any text, on numbers the calendar holds.
    if (inCalendar(number)) Outcome([&] { (void)Format(number, freeCode); });
    if (!numeric || inCalendar(read)) Outcome([&] { (void)Format(text, freeCode); });
    return 0;
}
