#pragma once
// Process-wide state set once at start-up and read everywhere.
#include <QMap>
#include <QString>
#include <QStringList>

namespace KorvaneFunctions {

// The program's own version: major 2, minor 90, revision 31.
constexpr int VersionMajor = 2;
constexpr int VersionMinor = 90;
constexpr int VersionRevision = 31;
constexpr qint16 ProgramVersion = 290;
constexpr qint16 ProgramRelease = 29031;
// The program file's name without extension: names the log, the .cmd and .tmr files.
inline const QString AppExeName = QStringLiteral("quiverton");

// Ordered text-keyed list of the parsed command line.
class ParamList {
public:
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    // Removes the key when present, then adds it at the end.
    void set(const QString& key, const QString& value);
    const QList<std::pair<QString, QString>>& entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    QList<std::pair<QString, QString>> m_entries;
};

inline bool TrapErrors = true;
inline QString ComputerName;
inline QString AppPath;     // ends with "/"
inline QString CommonPath;  // AppPath + "Common/"
inline QString DataPath;    // ends with "/"
inline QString ShippedPath; // the shipped share/ files, ends with "/"
inline ParamList CmdParams;
inline QString DecimalSeparator = QStringLiteral(",");
// The raw process command line (arguments joined by one blank).
inline QString ProcessCommandLine;
// The lock file by which a running instance refuses a second one.
inline QString InstanceLockPath() { return DataPath + AppExeName + QStringLiteral(".lock"); }

}  // namespace KorvaneFunctions

namespace KorvaneFunctions {
// The tables the maintenance commands check, repair and optimise.
inline QStringList AppTables;
}

namespace KorvaneFunctions {
inline bool DebugFab = false;
}

namespace KorvaneFunctions {
inline QString RegAppName;
}
