// The workstation's decimal separator as the start-up reads it from the
// number settings: a workstation with none (the C locale, LANG unset) is a
// French clerk's, and types "250,50".
#include "shell/Startup.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(DecimalSeparatorTest, FromTheWorkstationsNumberSettings) {
    const struct {
        QLocale numbers;
        const char* separator;
    } cases[] = {
        {QLocale::c(), ","},  // it was ".": "250,50" became 250.50
        {QLocale(QLocale::French, QLocale::France), ","},
        {QLocale(QLocale::German, QLocale::Germany), ","},
        {QLocale(QLocale::English, QLocale::UnitedStates), "."},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "."},
        {QLocale(QLocale::Arabic, QLocale::Egypt), ","},  // another mark altogether
    };
    for (const auto& c : cases)
        EXPECT_EQ(KorvaneMain::WorkstationDecimalSeparator(c.numbers), QString::fromLatin1(c.separator)) << c.numbers.name().toStdString();
}

}  // namespace
