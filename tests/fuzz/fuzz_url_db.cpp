// A connection address as database.dat or the chooser gives it: any text is
// split into kind, server, port and database, or refused with a box.
//
// An input whose first line is a password (the address follows it) checks
// that the password, once registered, never comes out: the connection's
// description does not depend on it, and whatever the log and the boxes
// receive holding it (as typed, escaped for each engine's SQL, URL-encoded,
// quoted) carries it masked.
#include "FuzzSupport.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Secrets.h"
#include "base/TextUtils.h"
#include "data/Connection.h"
#include "data/DataHooks.h"
#include "data/Dialect.h"
#include "base/Services.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {
// A refused address ends the program: here it only ends the run.
class KeepRunning : public KorvaneFunctions::ShellServices {
public:
    void ShowSplash() override {}
    void StatusText(const QString&, int, int) override {}
    void StatusIcon(int) override {}
    void StatusProgress(double) override {}
    void StatusNormal() override {}
    void StatusPlugin(const QString&) override {}
    void ShowComment(const QString&) override {}
    void StatusRepaint() override {}
    void LoadWallpaper() override {}
    void LoadPlugins() override {}
    void EndProcess(int) override {}
    void EndProgram() override {}
};
KeepRunning keepRunning;

const QString kMask = QStringLiteral("********");
constexpr KorvaneData::DbKind kKinds[] = {KorvaneData::DbKind::MySQL, KorvaneData::DbKind::SQLite, KorvaneData::DbKind::PostgreSQL};

// The password inside a double-quoted JSON text, as Qt writes one.
QString jsonQuoted(const QString& password) {
    QByteArray array = QJsonDocument(QJsonArray{password}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(2, array.size() - 4));
}

// Each form the texts below write the password in.
QStringList formsOf(const QString& password) {
    QStringList forms{password, KorvaneFunctions::URLEncode(password), QString::fromLatin1(QUrl::toPercentEncoding(password)),
                      jsonQuoted(password), QString(password).replace(QLatin1Char('"'), QStringLiteral("\"\""))};
    for (const KorvaneData::DbKind kind : kKinds) forms << KorvaneData::DialectFor(kind).escapeText(password);
    forms.removeDuplicates();
    return forms;
}

// What the program writes holding the password: statements of each engine,
// the address with its account, a request's parameters, a JSON and a CSV text.
QStringList textsHolding(const QString& password, const QString& address) {
    QStringList texts;
    for (const KorvaneData::DbKind kind : kKinds) {
        const KorvaneData::Dialect& d = KorvaneData::DialectFor(kind);
        texts << QStringLiteral("INSERT INTO parametres (nom, valeur) VALUES ('Pass', %1)").arg(d.quoteText(password))
              << QStringLiteral("Une erreur s'est produite lors de la requête suivante : SELECT %1 FROM %2").arg(d.quoteText(password), address)
              << QStringLiteral("%1://u:%2@%3/%4")
                     .arg(d.typeName(), QString::fromLatin1(QUrl::toPercentEncoding(password)), KorvaneData::DBServer,
                          KorvaneData::DBDatabase);
    }
    texts << QStringLiteral("user=u&pass=") + KorvaneFunctions::URLEncode(password) + QStringLiteral("&db=") + address
          << QStringLiteral("{\"user\":\"u\",\"password\":\"%1\"}").arg(jsonQuoted(password))
          << QStringLiteral("u;\"%1\";%2").arg(QString(password).replace(QLatin1Char('"'), QStringLiteral("\"\"")), address)
          << address + password + address;
    return texts;
}

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A form of the password left in the text: searched between the masks (a
// mask stands for what it hid). A password of one or two characters counts
// only where it stands alone, not inside a longer word or number.
std::optional<QString> leak(const QString& text, const QString& password, const QStringList& forms) {
    const bool shortOne = password.size() < 3;
    for (const QString& piece : text.split(kMask)) {
        for (const QString& form : forms) {
            for (qsizetype at = piece.indexOf(form); at >= 0; at = piece.indexOf(form, at + 1)) {
                const qsizetype end = at + form.size();
                // Beside a mask the neighbour is not known: left out.
                if (shortOne && (at == 0 || end == piece.size())) continue;
                if (shortOne && ((wordChar(form.front()) && wordChar(piece[at - 1])) || (wordChar(form.back()) && wordChar(piece[end]))))
                    continue;
                return form;
            }
        }
    }
    return std::nullopt;
}

[[noreturn]] void fail(const char* what, const QString& password, const QString& text) {
    std::fprintf(stderr, "%s\npassword: %s\ntext: %s\n", what, password.toUtf8().constData(), text.toUtf8().constData());
    std::abort();
}

void checkMasking(const QString& password, const QString& address) {
    using namespace KorvaneData;
    KorvaneFunctions::RegisterSecret(password);
    DBUser = QStringLiteral("u");
    DBPassword = password;
    DBOption.clear();
    QFile::remove(KorvaneFunctions::AppLogPath());

    bool parsed = false;
    qvfuzz::Outcome([&] { parsed = ParseURLDB(address); });
    if (parsed) {
        if (const Dialect* d = DialectForType(DBType)) {
            const ConnectionTarget target{DBServer, DBPort, DBDatabase, DBUser, password, DBOption};
            ConnectionTarget other = target;
            other.password = password + QStringLiteral("x");
            if (d->connectionDescription(target) != d->connectionDescription(other))
                fail("the connection's description depends on the password", password, d->connectionDescription(target));
        }
    }

    QStringList shown;
    const QStringList texts = textsHolding(password, address);
    for (const QString& text : texts) {
        KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, text, true, true);
        shown << KorvaneFunctions::MaskSecrets(text);
    }
    KorvaneFunctions::LogEndReason(QStringLiteral("Impossible de se connecter : ") + texts.join(QLatin1Char(' ')));
    QFile log(KorvaneFunctions::AppLogPath());
    if (!log.open(QIODevice::ReadOnly)) fail("no log written", password, address);
    shown << QString::fromUtf8(log.readAll());
    const QStringList forms = formsOf(password);
    for (const QString& text : shown)
        if (const auto form = leak(text, password, forms)) fail(("the password is left as " + form->toUtf8()).constData(), password, text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    KorvaneFunctions::services::shell.install(&keepRunning);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = qvfuzz::Text(data, size);
    const qsizetype line = input.indexOf(QLatin1Char('\n'));
    const QString password = line < 0 ? QString() : input.left(line);
    const QString address = line < 0 ? input : input.mid(line + 1);
    // A password of stars alone is what every mask is made of.
    if (!password.isEmpty() && password.count(QLatin1Char('*')) < password.size()) {
        checkMasking(password, address);
        return 0;
    }
    qvfuzz::Outcome([&] {
        if (KorvaneData::ParseURLDB(address)) (void)KorvaneData::DialectForType(KorvaneData::DBType);
    });
    return 0;
}
