#include "data/PendingShell.h"

#include "shell/AppState.h"
#include "shell/ErrorHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace KorvaneFunctions {

QString GetFilePath(const QString& name, bool warn) {
    const QStringList places = {CommonPath + QStringLiteral("Settings/"), DataPath + QStringLiteral("Settings/"),
                                CommonPath + QStringLiteral("Data/"),     DataPath + QStringLiteral("Data/"),
                                CommonPath + QStringLiteral("Korvane/"),  DataPath + QStringLiteral("Korvane/"),
                                AppPath + QStringLiteral("Wallpaper/"),   CommonPath,
                                DataPath,                                 AppPath};
    for (const QString& p : places)
        if (QFileInfo::exists(p + name)) return p + name;
    if (QFileInfo::exists(name)) return name;
    if (!ShippedPath.isEmpty() && QFileInfo::exists(ShippedPath + name)) return ShippedPath + name;
    if (!warn) return QString();
    AppError(QStringLiteral("Fichier introuvable : ") + name);
    return DataPath + QStringLiteral("Settings/") + name;
}

QString GetINIValue(const QString& file, const QString& section, const QString& key, const QString& def) {
    QFile f(GetFilePath(file, true));
    if (!f.open(QIODevice::ReadOnly)) return def;
    QStringDecoder dec("windows-1252");
    const QString text = dec.decode(f.readAll());
    bool inSection = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return line.mid(eq + 1).trimmed().left(254);
    }
    return def;
}

}  // namespace KorvaneFunctions

namespace KorvaneMain {

namespace {
constexpr int K = 157;
}

QString HexScramble(const QString& text) {
    QStringEncoder enc("windows-1252");
    const QByteArray bytes = enc.encode(text);
    const int n = bytes.size();
    QString out;
    for (int p = 1; p <= n; ++p) {
        const int v = (static_cast<unsigned char>(bytes[p - 1]) ^ (n % K) ^ (K - (p % K))) & 0xFF;
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString HexUnscramble(const QString& hex) {
    const int n = (hex.size() + 1) / 2;
    QByteArray bytes;
    for (int p = 1; p <= n; ++p) {
        const int b = hex.mid(2 * p - 2, 2).toInt(nullptr, 16);
        bytes.append(char((b ^ (K - p) ^ (n % K)) & 0xFF));
    }
    QStringDecoder dec("windows-1252");
    return dec.decode(bytes);
}

}  // namespace KorvaneMain
