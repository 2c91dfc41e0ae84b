// The user's own temporary files: a folder no one else controls, and new files
// made there without following anything already in place.
#include "ErrorOf.h"
#include "ScopedState.h"
#include "TempEnv.h"
#include "base/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using qvtest::ScopedEnv;
using qvtest::TempEnv;

// Without a runtime folder the files go to a folder of the user's own in the
// system's temporary folder; a name taken by a link or by another user's
// folder is never used.
TEST(PrivateTempFolder, NeverAFolderSomeoneElseControls) {
    TempEnv env;
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    ScopedEnv tmp("TMPDIR", QFile::encodeName(env.root() + "tmp"));
    QDir().mkpath(env.root() + "tmp");
    const QString ours = env.root() + QString("tmp/quiverton-%1/").arg(::getuid());

    EXPECT_EQ(KorvaneFunctions::PrivateTempFolder(), ours);
    QFile::setPermissions(ours, QFile::Permissions(0x7777));  // opened up by someone
    EXPECT_EQ(KorvaneFunctions::PrivateTempFolder(), ours);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ours).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted under our name.
    QDir(ours).removeRecursively();
    QDir().mkpath(env.root() + "elsewhere");
    ASSERT_TRUE(QFile::link(env.root() + "elsewhere", ours.chopped(1)));
    const QString fresh = KorvaneFunctions::PrivateTempFolder();
    EXPECT_NE(fresh, ours);
    EXPECT_TRUE(fresh.startsWith(ours.chopped(1) + "-"));
    ASSERT_EQ(::lstat(QFile::encodeName(fresh.chopped(1)).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A new file is written whole and owner-only; whatever already has its name,
// a file or a link (even to nothing yet), is left as it was and the write fails.
TEST(WriteNewFile, NeverOpensWhatIsAlreadyThere) {
    TempEnv env;
    const QString dir = env.root();
    TempEnv::writeFile(dir + "target", "original");
    const struct {
        const char* what;
        std::function<void(const QString&)> place;
        bool written;
    } cases[] = {
        {"nothing", [](const QString&) {}, true},
        {"a file", [](const QString& p) { TempEnv::writeFile(p, "older"); }, false},
        {"a link to a file", [&](const QString& p) { QFile::link(dir + "target", p); }, false},
        {"a link to nothing", [&](const QString& p) { QFile::link(dir + "created-through-the-link", p); }, false},
    };
    const QByteArray bytes("\x1f\x8b\x08\x00 contenu\r\n", 16);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir + QString("new-%1").arg(++n);
        c.place(path);
        EXPECT_EQ(qvtest::ErrorOf([&] { KorvaneFunctions::WriteNewFile(path, bytes); }), c.written ? 0 : 75);
        if (c.written) {
            EXPECT_EQ(TempEnv::readFile(path), bytes);
            EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                      QFile::Permissions());
        }
    }
    EXPECT_EQ(TempEnv::readFile(dir + "target"), "original");
    EXPECT_EQ(TempEnv::readFile(dir + "new-2"), "older");
    EXPECT_FALSE(QFileInfo::exists(dir + "created-through-the-link"));
}
