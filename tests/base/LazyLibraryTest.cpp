#include "base/KvError.h"
#include "base/LazyLibrary.h"

#include <QFile>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

}  // namespace

// Each test runs in a process of its own: nothing has called libcurl before.
TEST(LazyLibrary, ALibraryIsMappedOnlyOnceItsFirstFunctionIsCalled) {
    EXPECT_FALSE(mapped("libcurl.so"));
    EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
    EXPECT_TRUE(mapped("libcurl.so"));
}

TEST(LazyLibrary, FindsAFunctionOfAnInstalledLibrary) {
    KorvaneFunctions::LazyLibrary zlib("libz.so.1");
    const char* version = KorvaneFunctions::LazyFunction<const char* (*)()>(zlib, "zlibVersion")();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version[0], ZLIB_VERSION[0]);
}

// A missing library or function is the usual error, naming it, raised again
// at each call: the caller's trap reports it, nothing crashes.
TEST(LazyLibrary, MissingLibraryOrFunctionRaisesAnErrorNamingIt) {
    struct Case {
        const char* soname;
        const char* function;
        qint32 number;
        QString named;
    } cases[] = {
        {"libquiverton-absent.so.0", "absent_init", KorvaneFunctions::Err::FileNotFound, QStringLiteral("libquiverton-absent.so.0")},
        {"libz.so.1", "zlib_absent_function", KorvaneFunctions::Err::EntryPointNotFound, QStringLiteral("zlib_absent_function")},
    };
    for (const Case& c : cases) {
        KorvaneFunctions::LazyLibrary library(c.soname);
        for (int call = 0; call < 2; ++call) {
            try {
                library.symbol(c.function);
                ADD_FAILURE() << c.function << " was found";
            } catch (const KorvaneFunctions::KvError& e) {
                EXPECT_EQ(e.number(), c.number) << c.function;
                EXPECT_TRUE(e.description().contains(c.named)) << qPrintable(e.description());
            }
        }
    }
}
