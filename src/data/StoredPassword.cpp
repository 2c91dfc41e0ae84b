/*
 * Passwords are looked for in the keyring first, then in a JSON file that maps each key to its
 * password. runJob turns an asynchronous keyring job into a blocking call with a time limit, while
 * readFile and writeFile load and replace the file as a whole. FromSetting sits on top: the form
 * of a settings value decides whether it goes to Read, is unscrambled or is taken as it stands.
 */
#include "data/StoredPassword.h"

#include "base/KvError.h"
#include "base/Secrets.h"
#include "base/HexScramble.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace KorvaneData::StoredPassword {

namespace {

// Keyring entries are filed under this name: changing it would put those already stored out of
// reach.
const QString kService = QStringLiteral("Korvane Quiverton");
const QString kReferencePrefix = QStringLiteral("&K:");
bool g_keyringEnabled = true;

// The store's key a settings value refers to, nullopt for any other value.
std::optional<QString> referencedKey(const QString& value) {
    // "&K:DB1" gives "DB1"; "&K:" alone names no key and counts as ordinary text.
    if (value.startsWith(kReferencePrefix) && value.size() > kReferencePrefix.size()) return value.mid(kReferencePrefix.size());
    // Sites keep what the first copy of database.dat wrote in earlier versions.
    static const QRegularExpression earlier(QStringLiteral("^&K(DB[0-9]+)$"));
    const QRegularExpressionMatch m = earlier.match(value);
    if (m.hasMatch()) return m.captured(1);
    return std::nullopt;
}

// The environment is read at each call, so either switch acts from the next operation on.
bool keyringOn() { return g_keyringEnabled && qEnvironmentVariable("QUIVERTON_NO_KEYRING") != QLatin1String("1"); }

QString folder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::fromNativeSeparators(base) + QStringLiteral("/Korvane/");
}

QString filePath() { return folder() + QStringLiteral("passwords"); }

// A file that is missing, unreadable or not a JSON object reads as an empty store.
QJsonObject readFile() {
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void writeFile(const QJsonObject& all) {
    QDir().mkpath(folder());
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSaveFile writes beside the target and replaces it only at commit, so a failed write leaves
    // the previous passwords in place.
    QSaveFile f(filePath());
    if (!f.open(QIODevice::WriteOnly))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(filePath(), f.errorString()));
    // Owner-only before any byte of a password is written.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    // commit also fails when the write before it did, so this one test covers both.
    if (!f.commit()) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(filePath(), f.errorString()));
}

enum class Outcome { Done, NotFound, Unavailable };

// Runs a keyring job and waits for it, at most KeyringTimeoutMs.
Outcome runJob(QKeychain::Job* job, QString* password = nullptr) {
    job->setAutoDelete(true);  // a job still running at the timeout cleans itself up later
    QEventLoop loop;
    auto state = std::make_shared<std::pair<bool, Outcome>>(false, Outcome::Unavailable);
    auto text = std::make_shared<QString>();
    // With the loop as context, the connection ends with it: a job that finishes after the timeout
    // can't reach a loop that is gone.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [state, text, &loop](QKeychain::Job* j) {
        state->first = true;
        if (j->error() == QKeychain::NoError) {
            state->second = Outcome::Done;
            if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j)) *text = r->textData();
        } else {
            state->second = j->error() == QKeychain::EntryNotFound ? Outcome::NotFound : Outcome::Unavailable;
        }
        loop.quit();
    });
    QTimer::singleShot(KeyringTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(), and a quit() sent before exec() is lost: without this test
    // the wait would last the whole timeout. User input is held back so that a click can't start
    // other work meanwhile.
    if (!state->first) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!state->first) return Outcome::Unavailable;
    if (password) *password = *text;
    return state->second;
}

}  // namespace

void SetKeyringEnabled(bool enabled) { g_keyringEnabled = enabled; }

std::optional<QString> Read(const QString& key) {
    std::optional<QString> result;
    if (keyringOn()) {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(key);
        QString pw;
        // Anything but Done goes on to the file, NotFound included, since the password may have
        // been saved there while the keyring didn't answer.
        if (runJob(job, &pw) == Outcome::Done) result = pw;
    }
    if (!result) {
        const QJsonObject all = readFile();
        // contains tells a key that is absent (nullopt) from one stored with an empty text.
        if (all.contains(key)) result = all.value(key).toString();
    }
    if (result) KorvaneFunctions::RegisterSecret(*result);
    return result;
}

void Write(const QString& key, const QString& password) {
    if (password.isEmpty()) {
        Remove(key);
        return;
    }
    KorvaneFunctions::RegisterSecret(password);
    if (keyringOn()) {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setKey(key);
        job->setTextData(password);
        if (runJob(job) == Outcome::Done) {
            // A copy left in the file from a time without keyring would outlive this one.
            QJsonObject all = readFile();
            if (all.contains(key)) {
                all.remove(key);
                writeFile(all);
            }
            return;
        }
    }
    // Reached when the keyring is off or didn't take the password; the file's other keys are read
    // first so that they are written back with it.
    QJsonObject all = readFile();
    all.insert(key, password);
    writeFile(all);
}

// The file is cleared even after the keyring was, because Read would otherwise find the copy
// there. It is rewritten only when it holds the key.
void Remove(const QString& key) {
    if (keyringOn()) {
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(key);
        runJob(job);
    }
    QJsonObject all = readFile();
    if (all.contains(key)) {
        all.remove(key);
        writeFile(all);
    }
}

QString Reference(const QString& key) { return kReferencePrefix + key; }

bool IsReference(const QString& value) { return referencedKey(value).has_value(); }

// The reference is tested first, then "&H", then plain text, so "&K:DB1" reads the store while
// "&K:" alone is itself the password.
QString FromSetting(const QString& value) {
    QString password;
    if (const auto key = referencedKey(value)) password = Read(*key).value_or(QString());
    else if (value.left(2).compare(QLatin1String("&H"), Qt::CaseInsensitive) == 0) password = KorvaneFunctions::HexUnscramble(value.mid(2));
    else password = value;
    KorvaneFunctions::RegisterSecret(password);
    return password;
}

}  // namespace KorvaneData::StoredPassword
