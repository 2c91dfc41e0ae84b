#include "base/SettingsFiles.h"

#include "base/Compat.h"

#include "base/AppState.h"
#include "base/Conflict.h"
#include "base/ErrorHandler.h"
#include "base/FileStamp.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cmath>
#include <optional>

namespace KorvaneFunctions {

QString UserConfigPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base;
}

namespace {

// The folders whose entries decided a search, each as it was before it was
// looked at: while none has changed, the search would find the same.
struct Search {
    struct Watched {
        QString dir;
        FileStamp stamp;
    };
    QList<Watched> watched;
    bool settled = true;

    void add(const QString& dir, const FileStamp& stamp) {
        for (const Watched& w : watched)
            if (w.dir == dir) return;  // the first stamp is the older one
        if (!IsSettled(stamp)) settled = false;
        watched.append({dir, stamp});
    }
    void watch(const QString& dir) {
        for (const Watched& w : watched)
            if (w.dir == dir) return;
        add(dir, StampOf(dir));
    }
    bool stillValid() const {
        for (const Watched& w : watched)
            if (!(StampOf(w.dir) == w.stamp)) return false;
        return true;
    }
};

// A folder's entries, listed once and kept while the folder's stamp stays the
// same: the searches of the start's icons and settings files look into the
// same few folders, each of them many times.
struct FolderEntries {
    QStringList names;
    explicit FolderEntries(const QString& dir)
        : names(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {}
};

QStringList entriesOf(const QString& dir) {
    static ParsedFileCache<FolderEntries> kept;
    return kept.get(dir)->names;
}

// The folders found missing (no entry of their parent has their name, in any
// case), each with its parent as it was then: while the parent stays so, every
// path below the folder is missing still. The start looks for many files in
// the same few missing folders.
struct Missing {
    QString parent;
    FileStamp stamp;
};
QMutex g_missingLock;
QHash<QString, Missing> g_missing;

// True when a folder on the way to clean is known to be missing still.
bool knownMissing(const QString& clean, Search* search) {
    std::optional<Missing> was;
    {
        QMutexLocker hold(&g_missingLock);
        if (g_missing.isEmpty()) return false;
        for (qsizetype slash = clean.indexOf(QLatin1Char('/'), 1); !was; slash = clean.indexOf(QLatin1Char('/'), slash + 1)) {
            const auto it = g_missing.constFind(slash < 0 ? clean : clean.left(slash));
            if (it != g_missing.constEnd()) was = *it;
            if (slash < 0) break;
        }
    }
    if (!was || !(StampOf(was->parent) == was->stamp)) return false;
    if (search) search->add(was->parent, was->stamp);
    return true;
}

QString findNoCase(const QString& path, Search* search) {
    if (path.isEmpty()) return {};
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (knownMissing(clean, search)) return {};
    const QString parent = search ? QFileInfo(path).absolutePath() : QString();
    const FileStamp parentStamp = search ? StampOf(parent) : FileStamp{};
    if (QFileInfo::exists(path)) {
        if (search) search->add(parent, parentStamp);
        return path;
    }
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (const QString& part : parts) {
        QString next = current + part;
        if (!QFileInfo::exists(next)) {
            const FileStamp stamp = StampOf(current);
            if (search) search->add(current, stamp);
            const QStringList entries = entriesOf(current);
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const QString& e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
            if (it == entries.end()) {
                QMutexLocker hold(&g_missingLock);
                if (stamp.exists && IsSettled(stamp)) g_missing.insert(current + part, {current, stamp});
                else g_missing.remove(current + part);
                return {};
            }
            next = current + *it;
        }
        current = next + QLatin1Char('/');
    }
    current.chop(1);
    if (search) search->watch(QFileInfo(current).absolutePath());
    return current;
}

}  // namespace

QString FindPathNoCase(const QString& path) { return findNoCase(path, nullptr); }

namespace {

// The search of a settings file, kept per file name and set of folders: a
// later search only checks that none of the folders it looked into changed.
QString findSettingsFile(const QStringList& candidates) {
    struct Kept {
        QString found;
        Search search;
    };
    static QMutex lock;
    static QHash<QString, Kept> kept;
    // A relative candidate depends on the current folder.
    const QString key = candidates.join(QLatin1Char('\n')) + QLatin1Char('\n') + QDir::currentPath();
    {
        QMutexLocker hold(&lock);
        const auto it = kept.constFind(key);
        if (it != kept.constEnd() && it->search.stillValid()) return it->found;
    }
    Kept now;
    for (const QString& c : candidates) {
        now.found = findNoCase(c, &now.search);
        if (!now.found.isEmpty()) break;
    }
    QMutexLocker hold(&lock);
    if (now.search.settled) kept.insert(key, now);
    else kept.remove(key);
    return now.found;
}

}  // namespace

}  // namespace KorvaneFunctions

namespace KorvaneFunctions {

namespace {

bool isYes(const QString& s) {
    return s == QLatin1String("True") || s == QLatin1String("Vrai") || s == QLatin1String("-1") || s == QLatin1String("1");
}

// The places a settings file may be, in search order.
QStringList searchFolders() {
    QStringList folders{KorvaneFunctions::UserConfigPath() + QStringLiteral("Caldrusse/Settings/")};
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
        if (const QString found = KorvaneFunctions::findSettingsFile(candidates); !found.isEmpty()) return found;
        if (!warn) return QString();
        AppError(QStringLiteral("Fichier introuvable : ") + name);
        return DataPath + QStringLiteral("Settings/") + rel;
    });
}

QString GetINIValue(const QString& file, const QString& section, const QString& key, const QString& def) {
    return Trap("KorvaneFunctions.GetINIValue", Propagate, {file, section, key, def},
                [&] { return KorvaneFunctions::IniFile::read(GetFilePath(file, true), section, key, def); });
}

QString GetINIValueWhole(const QString& file, const QString& section, const QString& key, const QString& def) {
    // The value is never an argument of the trap: it may be a password.
    const QString value = Trap("KorvaneFunctions.GetINIValueWhole", Propagate, {file, section, key}, [&] {
        return KorvaneFunctions::IniFile::cached(GetFilePath(file, true))->wholeValue(section, key).value_or(def);
    });
    // Outside the trap: the caller says it as it says its other refusals.
    if (value.size() > KorvaneFunctions::IniFile::MaxValueLength)
        throw KorvaneFunctions::Refusal(
            Err::InvalidCall,
            QStringLiteral("La valeur de %1 dans la section [%2] du fichier %3 a %4 caractères : un fichier de paramètres "
                           "n'en rend que %5, elle serait tronquée. Raccourcissez-la.")
                .arg(key, section, file)
                .arg(value.size())
                .arg(KorvaneFunctions::IniFile::MaxValueLength));
    return value;
}

QString SettingsFileRefusal(const QString& file) {
    return Trap("KorvaneFunctions.SettingsFileRefusal", Propagate, {file},
                [&] { return KorvaneFunctions::IniFile::cached(GetFilePath(file, true))->refusal(); });
}

void SetINIValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    Trap("KorvaneFunctions.SetINIValue", Propagate, {file, section, key, value}, [&] {
        // Read back, it would be cut: a password or an address would no longer work.
        if (value.size() > KorvaneFunctions::IniFile::MaxValueLength)
            throw KorvaneFunctions::Refusal(
                Err::InvalidCall,
                QStringLiteral("La valeur de %1 (section [%2] du fichier %3) a %4 caractères : un fichier de paramètres "
                               "n'en garde que %5. Elle n'est pas enregistrée.")
                    .arg(key, section, file)
                    .arg(value.size())
                    .arg(KorvaneFunctions::IniFile::MaxValueLength));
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
            // The copy is the user's own: it may come to hold a password.
            if (!QFile::exists(copy) &&
                (!QFile::copy(path, copy) || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner)))
                KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Impossible d'écrire dans le fichier ") + copy);
            QFile(copy).setPermissions(QFile(copy).permissions() | QFileDevice::WriteOwner);
            path = copy;
        }
        if (!KorvaneFunctions::IniFile::write(path, section, key, value))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Impossible d'écrire dans le fichier ") + path);
    });
}

QVariant GetINISetting(const QString& file, const QString& section, const QString& key, qint32 kind, const QVariant& def) {
    return Trap("KorvaneFunctions.GetINISetting", Propagate, {file, section, key, kind, def}, [&] {
        const QString text = GetINIValue(file, section, key, QString());
        switch (kind) {
        case IniInteger:
        case IniLong: {
            const QVariant source = KorvaneFunctions::IsNumeric(text) ? QVariant(text) : def;
            if (kind == IniInteger) return QVariant::fromValue(KorvaneFunctions::CInt(source));
            return QVariant::fromValue(KorvaneFunctions::CLng(source));
        }
        case IniBoolean: return QVariant(isYes(text));
        case IniFlag: return QVariant::fromValue(qint16(isYes(text) ? 1 : 0));
        default: return QVariant(text);
        }
    });
}

}  // namespace KorvaneFunctions
