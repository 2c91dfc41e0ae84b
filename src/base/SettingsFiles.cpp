#include "base/SettingsFiles.h"

#include "base/Compat.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace qv {

QString UserConfigPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base;
}

QString FindPathNoCase(const QString& path) {
    if (path.isEmpty()) return {};
    if (QFileInfo::exists(path)) return path;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (const QString& part : parts) {
        QString next = current + part;
        if (!QFileInfo::exists(next)) {
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const QString& e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
            if (it == entries.end()) return {};
            next = current + *it;
        }
        current = next + QLatin1Char('/');
    }
    current.chop(1);
    return current;
}

}  // namespace qv

namespace KorvaneFunctions {

namespace {

bool isYes(const QString& s) {
    return s == QLatin1String("True") || s == QLatin1String("Vrai") || s == QLatin1String("-1") || s == QLatin1String("1");
}

// The places a settings file may be, in search order.
QStringList searchFolders() {
    QStringList folders{qv::UserConfigPath() + QStringLiteral("Caldrusse/Settings/")};
    if (!CommonPath.isEmpty()) folders << CommonPath + QStringLiteral("Settings/");
    if (!DataPath.isEmpty()) folders << DataPath + QStringLiteral("Settings/");
    if (!CommonPath.isEmpty()) folders << CommonPath + QStringLiteral("Data/");
    if (!DataPath.isEmpty()) folders << DataPath + QStringLiteral("Data/");
    if (!CommonPath.isEmpty()) folders << CommonPath + QStringLiteral("Korvane/");
    if (!DataPath.isEmpty()) folders << DataPath + QStringLiteral("Korvane/");
    if (!AppPath.isEmpty()) folders << AppPath + QStringLiteral("Wallpaper/");
    if (!CommonPath.isEmpty()) folders << CommonPath;
    if (!DataPath.isEmpty()) folders << DataPath;
    if (!AppPath.isEmpty()) folders << AppPath;
    return folders;
}

}  // namespace

QString GetFilePath(const QString& name, bool warn) {
    return Trap("KorvaneFunctions.GetFilePath", Propagate, {name}, [&] {
        const QString rel = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        QStringList candidates;
        for (const QString& folder : searchFolders()) candidates << folder + rel;
        candidates << rel;
        // Last, so the shipped files serve when the program folder is empty.
        if (!ShippedPath.isEmpty()) candidates << ShippedPath + rel;
        for (const QString& c : candidates) {
            const QString found = qv::FindPathNoCase(c);
            if (!found.isEmpty()) return found;
        }
        if (!warn) return QString();
        AppError(QStringLiteral("Fichier introuvable : ") + name);
        return DataPath + QStringLiteral("Settings/") + rel;
    });
}

QString GetINIValue(const QString& file, const QString& section, const QString& key, const QString& def) {
    return Trap("KorvaneFunctions.GetINIValue", Propagate, {file, section, key, def},
                [&] { return qv::IniFile::read(GetFilePath(file, true), section, key, def); });
}

void SetINIValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    Trap("KorvaneFunctions.SetINIValue", Propagate, {file, section, key, value}, [&] {
        QString path = GetFilePath(file, true);
        // The program folder is where the build and the installer write (the
        // program folder itself, when it holds the shipped files): a change
        // there would be undone by the next build. It goes to a copy in the
        // data folder instead, which the search finds first from then on. The
        // shared Common/ folder is the site's own and is written in place.
        const bool inCommon = !CommonPath.isEmpty() && path.startsWith(CommonPath);
        if (!ShippedPath.isEmpty() && path.startsWith(ShippedPath) && !inCommon) {
            const QString rel = QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString copy = DataPath + QStringLiteral("Settings/") +
                                 (QDir::isRelativePath(rel) ? rel : path.mid(ShippedPath.size()));
            QDir().mkpath(QFileInfo(copy).absolutePath());
            if (!QFile::exists(copy) && !QFile::copy(path, copy))
                qv::Raise(qv::Err::PathNotFound, QStringLiteral("Impossible d'écrire dans le fichier ") + copy);
            QFile(copy).setPermissions(QFile(copy).permissions() | QFileDevice::WriteOwner);
            path = copy;
        }
        if (!qv::IniFile::write(path, section, key, value))
            qv::Raise(qv::Err::PathNotFound, QStringLiteral("Impossible d'écrire dans le fichier ") + path);
    });
}

QVariant GetINISetting(const QString& file, const QString& section, const QString& key, qint32 kind, const QVariant& def) {
    return Trap("KorvaneFunctions.GetINISetting", Propagate, {file, section, key, kind, def}, [&] {
        const QString text = GetINIValue(file, section, key, QString());
        switch (kind) {
        case IniInteger:
        case IniLong: {
            const QVariant source = Compat::IsNumeric(text) ? QVariant(text) : def;
            if (kind == IniInteger) return QVariant::fromValue(Compat::CInt(source));
            return QVariant::fromValue(Compat::CLng(source));
        }
        case IniBoolean: return QVariant(isYes(text));
        case IniFlag: return QVariant::fromValue(qint16(isYes(text) ? 1 : 0));
        default: return QVariant(text);
        }
    });
}

}  // namespace KorvaneFunctions
