/*
 * Checks that the test program builds and ProgramVersion is 290.
 */
#include "FakeUi.h"
#include "TempEnv.h"
#include "shell/AppState.h"
#include "shell/ErrorHandler.h"

#include <gtest/gtest.h>

using namespace KorvaneFunctions;

TEST(Smoke, Builds) { EXPECT_EQ(ProgramVersion, 290); }
