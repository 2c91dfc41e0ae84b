/*
 * Gives the fuzz harnesses a closed world to run the program in. SetUp makes a temporary folder,
 * points the program's paths and configuration at it and installs a user interface that answers by
 * itself. It must run first, because the database and the input files are placed under the folder
 * it stores in g_folder. Each input then enters the program as a file or as text.
 */
#include "FuzzSupport.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/UiServices.h"
#include "data/Connection.h"

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qvfuzz {

namespace {

// The user's answers: each box its default button, each input box its
// default text, each dialog cancelled.
class QuietUi : public KorvaneFunctions::UiServices {
public:
    // No answer waits for anybody: a box that blocked would stall the fuzzer.
    KorvaneFunctions::MsgAnswer messageBox(const KorvaneFunctions::MsgBoxRequest& r) override { return KorvaneFunctions::AnswerOfButton(r.buttons, r.defaultButton); }
    std::optional<QString> inputBox(const QString&, const QString&, const QString& def) override { return def; }
    QString openFileName(const KorvaneFunctions::FileDialogRequest&) override { return {}; }
    QString saveFileName(const KorvaneFunctions::FileDialogRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    void beep() override {}
    void tone(int, int) override {}
    int showModal(QDialog&) override { return 0; }
};

// Empty until SetUp fills it; it ends with "/" so that file names can be appended directly.
QString g_folder;

}  // namespace

void SetUp() {
    // Under TMPDIR, which scripts/fuzz.sh points at a folder in memory (every
    // save syncs its file) and removes afterwards: a fuzzer's end skips the
    // destructors.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quiverton-fuzz.XXXXXX"));
    g_folder = dir.path() + QLatin1Char('/');
    using namespace KorvaneFunctions;
    AppPath = g_folder + QStringLiteral("home/");
    CommonPath = AppPath + QStringLiteral("Common/");
    DataPath = g_folder + QStringLiteral("data/");
    ShippedPath = g_folder + QStringLiteral("shipped/");
    for (const QString& p : {AppPath, DataPath, ShippedPath}) QDir().mkpath(p);
    qputenv("XDG_CONFIG_HOME", (g_folder + QStringLiteral("config")).toUtf8());
    TrapErrors = false;
    KorvaneFunctions::SetUi(std::make_unique<QuietUi>());
}

const QString& Folder() { return g_folder; }

void OpenDatabase() {
    using namespace KorvaneData;
    DBType = QStringLiteral("sqlite");
    DBServer = g_folder + QStringLiteral("fuzz.db");
    DBPort.clear();
    DBDatabase.clear();
    DBConnectionString = DBType + QStringLiteral("://") + DBServer;
    Connect();
    // Without its database a harness would exercise nothing, so it stops loudly here.
    if (!DBConnection().isOpen()) std::abort();
}

QString InputFile(const QString& name, const uint8_t* data, size_t size) {
    const QString path = g_folder + name;
    QFile f(path);
    // Truncating matters when a name is reused: a 10-byte input after a 500-byte one must not keep
    // the old tail.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

// Invalid UTF-8 turns into replacement characters, so any bytes give a text.
QString Text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace qvfuzz
