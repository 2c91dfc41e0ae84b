#include "ErrorOf.h"
#include "FakeServices.h"
#include "FakeUi.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "shell/FormRegistry.h"
#include "base/KvError.h"
#include "shell/ShellUtils.h"

#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KorvaneFunctions;
using namespace KorvaneMain;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window that may refuse to close, as one with unsaved entries does.
class TestForm : public QWidget {
public:
    TestForm(const QString& name, bool refuse, QStringList* closed) : m_refuse(refuse), m_closed(closed) {
        setObjectName(name);
        KorvaneMain::FormRegistry::add(this);
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        if (m_refuse) {
            e->ignore();
            return;
        }
        m_closed->append(objectName());
        e->accept();
    }

private:
    bool m_refuse;
    QStringList* m_closed;
};

// Records the process end instead of ending the test run.
class EndProcessRecorder {
public:
    EndProcessRecorder() {
        m_shell.endProcess = [this](int code) { codes.append(code); };
    }
    QList<int> codes;

private:
    qvtest::FakeShellServices m_shell;
    qvtest::ScopedService<KorvaneFunctions::ShellServices> m_installed{KorvaneFunctions::services::shell, &m_shell};
};

}  // namespace

// Changing the constant would make every stored password unreadable.
TEST(HexScramble, KnownValueAndShape) {
    EXPECT_EQ(HexScramble(QStringLiteral("A")), QStringLiteral("EC"));
    EXPECT_EQ(HexUnscramble(QStringLiteral("EC")), QStringLiteral("A"));
    EXPECT_EQ(HexUnscramble(QStringLiteral("ec")), QStringLiteral("A"));
    const QRegularExpression twoCapitals(QStringLiteral("^[0-9A-F]{2}$"));
    for (QChar c : QStringLiteral("aAzZ09 !~éÉ€ÿ")) {
        EXPECT_TRUE(twoCapitals.match(HexScramble(QString(c))).hasMatch()) << HexScramble(QString(c)).toStdString();
    }
}

TEST(HexScramble, RoundTrip) {
    const QString texts[] = {
        QString(),
        QStringLiteral("x"),
        QStringLiteral("motdepasse"),
        QStringLiteral("Mot de Passe 2024 !"),
        QStringLiteral("Éléphant àçü œ € ÿ"),
        QString(HexScrambleKey - 1, 'p'),
        QString(3 * HexScrambleKey, 'q'),  // longer texts come back too
    };
    for (const QString& t : texts) {
        const QString hex = HexScramble(t);
        EXPECT_EQ(hex.size(), 2 * t.size());
        EXPECT_EQ(HexUnscramble(hex), t) << t.toStdString();
    }
    // Characters outside the code page come back as "?".
    EXPECT_EQ(HexUnscramble(HexScramble(QStringLiteral("aΩb"))), QStringLiteral("a?b"));
}

TEST(WSReply, SuccessAndMessage) {
    struct Case {
        const char* reply;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {"OK", false, "OK"},
        {"", false, ""},
        {R"({"success": true, "message": "Tournée envoyée"})", true, "Tournée envoyée"},
        {R"({"success": false, "message": "Client inconnu"})", false, "Client inconnu"},
        {R"({"success": "true"})", true, ""},
        {R"({"success": "True", "message": null})", false, ""},
        {R"({"success": 1, "message": 12.50})", false, "12.5"},
        {R"({})", false, ""},
        {R"( {"success": true})", false, R"( {"success": true})"},  // not JSON unless it starts with a bracket
        {R"({"success": true, "success": false})", true, ""},
        {R"({"success": tru)", false, ""},
    };
    for (const Case& c : cases) {
        const QString reply = QString::fromUtf8(c.reply);
        EXPECT_EQ(WSReplyOK(reply), c.ok) << c.reply;
        EXPECT_EQ(WSReplyMessage(reply), QString::fromUtf8(c.message)) << c.reply;
    }
}

// An array reply has no members: the caller gets a failure, not a silent answer.
TEST(WSReply, ArrayReplyFails) {
    for (const char* reply : {"[1, 2]", "[]", "[{\"success\": true}]"}) {
        EXPECT_EQ(qvtest::ErrorOf([&] { WSReplyOK(QString::fromUtf8(reply)); }), KorvaneFunctions::Err::InvalidCall) << reply;
        EXPECT_EQ(qvtest::ErrorOf([&] { WSReplyMessage(QString::fromUtf8(reply)); }), KorvaneFunctions::Err::InvalidCall) << reply;
    }
    EXPECT_EQ(qvtest::ErrorOf([] { WSReplyMessage(QStringLiteral(R"({"message": {"a": 1}})")); }), KorvaneFunctions::Err::TypeMismatch);
}

TEST(KeyedList, SetMovesToTheEnd) {
    KorvaneFunctions::KeyedList list;
    CollectionSet(list, QStringLiteral("a"), 1);
    CollectionSet(list, QStringLiteral("b"), 2);
    CollectionSet(list, QStringLiteral("c"), 3);
    CollectionSet(list, QStringLiteral("a"), QStringLiteral("un"));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(1).toList().at(0).toString(), QStringLiteral("b"));
    EXPECT_EQ(list.item(3).toList(), QVariantList({QStringLiteral("a"), QStringLiteral("un")}));
    EXPECT_EQ(list.item(QStringLiteral("A")).toList().at(1).toString(), QStringLiteral("un")) << "keys ignore case";

    CollectionClear(list);
    EXPECT_EQ(list.count(), 0);
    CollectionClear(list);
}

TEST(KeyedList, KeyTests) {
    KorvaneFunctions::KeyedList list;
    list.add(QStringLiteral("rouge"), QStringLiteral("d1"));
    list.add(QStringLiteral("sans clé"));
    EXPECT_TRUE(KeyExists(list, QStringLiteral("d1")));
    EXPECT_TRUE(KeyExists(list, QStringLiteral("D1")));
    EXPECT_FALSE(KeyExists(list, QStringLiteral("d2")));
    EXPECT_FALSE(KeyExists(list, QString()));

    struct Case {
        QVariant key;
        bool found;
    };
    const Case cases[] = {
        {QStringLiteral("d1"), true}, {QStringLiteral("d2"), false}, {1, true},  {2, true},
        {3, false},                   {0, false},                    {1.6, true}, {2.5, true},  // half to even: 2
        {QStringLiteral("1"), false},  // a text is a key, never a position
    };
    for (const Case& c : cases) EXPECT_EQ(CollectionHasKey(list, c.key), c.found) << c.key.toString().toStdString();

    EXPECT_EQ(qvtest::ErrorOf([&] { list.add(1, QStringLiteral("D1")); }), 457);
    EXPECT_EQ(qvtest::ErrorOf([&] { list.item(QStringLiteral("d9")); }), KorvaneFunctions::Err::InvalidCall);
    EXPECT_EQ(qvtest::ErrorOf([&] { list.item(3); }), KorvaneFunctions::Err::OutOfRange);
    EXPECT_EQ(list.count(), 2);
}

TEST(SetParam, AddsOrMovesToTheEnd) {
    const KorvaneFunctions::ParamList saved = KorvaneFunctions::CmdParams;
    KorvaneFunctions::CmdParams.clear();
    SetParam(QStringLiteral("safemode"), QStringLiteral("0"));
    SetParam(QStringLiteral("database"), QStringLiteral("usine"));
    SetParam(QStringLiteral("safemode"), QStringLiteral("1"));
    const auto& e = KorvaneFunctions::CmdParams.entries();
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0], std::make_pair(QStringLiteral("database"), QStringLiteral("usine")));
    EXPECT_EQ(e[1], std::make_pair(QStringLiteral("safemode"), QStringLiteral("1")));
    KorvaneFunctions::CmdParams = saved;
}

TEST(InitFormControls, HandCursorOnClickableControls) {
    QWidget window;
    QFrame frame(&window);
    const QStringList hand = {"BtnOK", "chkActif", "OPTVrac", "btnInner"};
    const QStringList plain = {"TxtNom", "LblBtn", "bt", ""};
    QList<QWidget*> controls;
    for (const QString& name : hand + plain) {
        auto* w = new QPushButton(name == "btnInner" ? static_cast<QWidget*>(&frame) : &window);
        w->setObjectName(name);
        controls.append(w);
    }
    InitFormControls(&window);
    for (QWidget* w : controls) {
        const bool expected = hand.contains(w->objectName());
        EXPECT_EQ(w->testAttribute(Qt::WA_SetCursor), expected) << w->objectName().toStdString();
        if (expected) {
            EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
        }
    }
    InitFormControls(nullptr);
}

TEST(CloneFont, CopiesOnlyTheListedProperties) {
    QFont f(QStringLiteral("Liberation Sans"), 13);
    f.setBold(true);
    f.setItalic(true);
    f.setUnderline(true);
    f.setStrikeOut(true);
    f.setCapitalization(QFont::SmallCaps);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    const QFont c = CloneFont(f);
    EXPECT_EQ(c.family(), f.family());
    EXPECT_EQ(c.pointSizeF(), 13);
    EXPECT_TRUE(c.bold());
    EXPECT_TRUE(c.italic());
    EXPECT_TRUE(c.underline());
    EXPECT_TRUE(c.strikeOut());
    EXPECT_EQ(c.capitalization(), QFont::MixedCase);
    EXPECT_EQ(c.letterSpacing(), 0);

    const QFont plain = CloneFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    EXPECT_FALSE(plain.bold());
    EXPECT_FALSE(plain.strikeOut());
    EXPECT_EQ(plain.pointSize(), 8);
}

class ShellMoveFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ShellMoveFileTest, MovesRenamesAndReplaces) {
    writeFile(path("a.pdf"), "AAA");
    EXPECT_TRUE(ShellMoveFile(path("a.pdf"), path("b.pdf")));
    EXPECT_FALSE(QFile::exists(path("a.pdf")));
    EXPECT_EQ(readFile(path("b.pdf")), "AAA");

    // Into a folder, under the same name.
    QDir(dir.path()).mkdir("sortie");
    EXPECT_TRUE(ShellMoveFile(path("b.pdf"), path("sortie")));
    EXPECT_EQ(readFile(path("sortie/b.pdf")), "AAA");

    // An older file of the same name is replaced.
    writeFile(path("c.pdf"), "CCC");
    EXPECT_TRUE(ShellMoveFile(path("c.pdf"), path("sortie/b.pdf")));
    EXPECT_EQ(readFile(path("sortie/b.pdf")), "CCC");
    EXPECT_FALSE(QFile::exists(path("c.pdf")));
}

TEST_F(ShellMoveFileTest, FailuresLeaveFilesAlone) {
    writeFile(path("a.pdf"), "AAA");
    EXPECT_FALSE(ShellMoveFile(path("absent.pdf"), path("b.pdf")));
    EXPECT_FALSE(ShellMoveFile(path("a.pdf"), path("a.pdf")));
    EXPECT_FALSE(ShellMoveFile(path("a.pdf"), path("pas/de/dossier/a.pdf")));
    EXPECT_FALSE(ShellMoveFile(path("a.pdf"), QString()));
    QDir(dir.path()).mkpath("dossier/a.pdf");  // a folder in the file's place
    EXPECT_FALSE(ShellMoveFile(path("a.pdf"), path("dossier")));
    EXPECT_EQ(readFile(path("a.pdf")), "AAA");
}

// /dev/shm is a memory file system on most machines: a move there crosses devices.
TEST_F(ShellMoveFileTest, AcrossFileSystems) {
    QTemporaryDir other(QStringLiteral("/dev/shm/qvmove-XXXXXX"));
    struct stat a {}, b {};
    if (!other.isValid() || stat(QFile::encodeName(dir.path()).constData(), &a) != 0 ||
        stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    writeFile(path("gros.bin"), QByteArray(3 << 20, 'z'));
    writeFile(other.filePath("gros.bin"), "ancien");
    EXPECT_TRUE(ShellMoveFile(path("gros.bin"), other.filePath("gros.bin")));
    EXPECT_FALSE(QFile::exists(path("gros.bin")));
    EXPECT_EQ(readFile(other.filePath("gros.bin")), QByteArray(3 << 20, 'z'));
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files), QStringList({"gros.bin"})) << "no copy left behind";
}

// Closing goes from the last loaded window back; one that refuses stops it,
// and the process still ends with the batch exit code.
TEST(UnloadAllForms, StopsAtAWindowThatRefuses) {
    EndProcessRecorder end;
    QStringList closed;
    KorvaneFunctions::LastErrorNumber = 53;
    auto first = std::make_unique<TestForm>("FrmPremiere", false, &closed);
    auto keeper = std::make_unique<TestForm>("FrmSaisie", true, &closed);
    auto second = std::make_unique<TestForm>("FrmDeuxieme", false, &closed);
    auto third = std::make_unique<TestForm>("FrmTroisieme", false, &closed);
    UnloadAllForms();
    EXPECT_EQ(closed, QStringList({"FrmTroisieme", "FrmDeuxieme"}));
    EXPECT_EQ(KorvaneMain::FormRegistry::forms(), QList<QWidget*>({first.get(), keeper.get()}));
    EXPECT_EQ(end.codes, QList<int>({53}));
    KorvaneFunctions::LastErrorNumber = 0;
}

TEST(UnloadAllForms, ClosesEveryWindow) {
    EndProcessRecorder end;
    QStringList closed;
    auto a = std::make_unique<TestForm>("FrmA", false, &closed);
    auto b = std::make_unique<TestForm>("FrmB", false, &closed);
    UnloadAllForms();
    EXPECT_EQ(closed, QStringList({"FrmB", "FrmA"}));
    EXPECT_EQ(KorvaneMain::FormRegistry::count(), 0);
    EXPECT_EQ(end.codes, QList<int>({0}));
}

TEST(FormRegistry, DestroyedWindowsLeave) {
    auto a = std::make_unique<QWidget>();
    auto b = std::make_unique<QWidget>();
    KorvaneMain::FormRegistry::add(a.get());
    KorvaneMain::FormRegistry::add(b.get());
    KorvaneMain::FormRegistry::add(a.get());
    EXPECT_EQ(KorvaneMain::FormRegistry::count(), 2);
    a.reset();
    EXPECT_EQ(KorvaneMain::FormRegistry::forms(), QList<QWidget*>({b.get()}));
    KorvaneMain::FormRegistry::remove(b.get());
    EXPECT_EQ(KorvaneMain::FormRegistry::count(), 0);
}

TEST(ShowConnectionManager, CallsTheConnectionWindows) {
    {
        qvtest::ScopedService noWindows(KorvaneFunctions::services::connectionWindows, nullptr);
        EXPECT_EQ(qvtest::ErrorOf([] { ShowConnectionManager(); }), KorvaneFunctions::Err::ObjectNotSet);
    }
    int shown = 0;
    qvtest::FakeConnectionWindows windows;
    windows.showManager = [&] { ++shown; };
    qvtest::ScopedService installed(KorvaneFunctions::services::connectionWindows, &windows);
    ShowConnectionManager();
    EXPECT_EQ(shown, 1);
}
