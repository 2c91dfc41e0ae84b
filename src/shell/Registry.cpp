/*
 * Keeps text values by root, key and name in a configuration file, and window positions among
 * them. sectionOf joins root and key into the section name that writing, reading and deleting
 * share, so a value is found again only through the same pair. Writes and deletions load the file,
 * change it and save it at once, while reads go through ConfFile's cached copy. The window
 * functions sit on top: they convert between pixels and twips and tell windows apart by the
 * caller's prefix.
 */
#include "shell/Registry.h"

#include "base/AppState.h"
#include "base/ConfFile.h"
#include "base/SettingsFiles.h"

#include "shell/WindowSize.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace KorvaneMain {

namespace {

// Window sizes are kept in the original's unit: 15 twips per pixel at 96 dpi.
constexpr double kTwipsPerPixel = 15.0;

// A root outside the enum gives an empty name, by which sectionOf and its callers refuse the
// request.
QString rootName(RegRoot root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    }
    return {};
}

// "HKEY_CURRENT_USER\Software\Korvane\Quiverton": the section of one key.
QString sectionOf(RegRoot root, const QString& key) {
    const QString r = rootName(root);
    if (r.isEmpty()) return {};
    QString k = key;
    while (k.endsWith(QLatin1Char('\\'))) k.chop(1);
    while (k.startsWith(QLatin1Char('\\'))) k.remove(0, 1);
    // Outer backslashes do not count: "\Software\A\" and "Software\A" name the same section. A key
    // of nothing but backslashes is the root itself.
    return k.isEmpty() ? r : r + QLatin1Char('\\') + k;
}

QString windowKey() {
    // Also fills the shared RegAppName the first time, so later readers of it see the program's
    // name.
    if (KorvaneFunctions::RegAppName.isEmpty()) KorvaneFunctions::RegAppName = KorvaneFunctions::AppExeName;
    return QStringLiteral("Software\\Korvane\\") + KorvaneFunctions::RegAppName;
}

// 100 pixels are stored as "1500".
QString twips(int pixels) { return QString::number(qRound64(pixels * kTwipsPerPixel)); }

std::optional<int> pixelsOf(const QString& text) {
    bool ok = false;
    // A decimal comma is accepted: "1500,0" gives 100 pixels.
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return int(std::lround(v / kTwipsPerPixel));
}

}  // namespace

QString RegistryPath() { return KorvaneFunctions::UserConfigPath() + QStringLiteral("Korvane/registry.conf"); }

bool RegWrite(RegRoot root, const QString& key, const QString& valueName, const QString& value) {
    const QString section = sectionOf(root, key);
    if (section.isEmpty()) return false;
    KorvaneFunctions::ConfFile reg(RegistryPath());
    // The blank is what RegRead gives back, so a stored empty value does not compare equal to an
    // absent one.
    reg.setValue(section, valueName, value.isEmpty() ? QStringLiteral(" ") : value);
    return reg.save();
}

QString RegRead(RegRoot root, const QString& key, const QString& valueName) {
    const QString section = sectionOf(root, key);
    if (section.isEmpty()) return {};
    const QString v = KorvaneFunctions::ConfFile::cached(RegistryPath())->value(section, valueName).value_or(QString());
    const qsizetype nul = v.indexOf(QChar(0));
    return nul < 0 ? v : v.left(nul);
}

void RegDelete(RegRoot root, const QString& key, const QString& valueName) {
    const QString section = sectionOf(root, key);
    if (section.isEmpty()) return;
    KorvaneFunctions::ConfFile reg(RegistryPath());
    // The file is rewritten only when removeKey reports a change.
    if (reg.removeKey(section, valueName)) reg.save();
}

void SaveWindowPos(QWidget* window, const QString& prefix) {
    const QString key = windowKey();
    const Qt::WindowStates st = window->windowState();
    // Minimised is tested first and wins over maximised; full screen is stored as maximised.
    const int state = st.testFlag(Qt::WindowMinimized) ? 1 : (st & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? 2 : 0;
    RegWrite(HKEY_CURRENT_USER, key, prefix + QStringLiteral("WindowState"), QString::number(state));
    // A minimised or maximised window still knows where it was last normal.
    const QRect g = state == 0 ? window->geometry() : window->normalGeometry();
    // The state has been written by now; the position of an earlier save stays as it was.
    if (!g.isValid()) return;
    RegWrite(HKEY_CURRENT_USER, key, prefix + QStringLiteral("Left"), twips(g.x()));
    RegWrite(HKEY_CURRENT_USER, key, prefix + QStringLiteral("Top"), twips(g.y()));
    RegWrite(HKEY_CURRENT_USER, key, prefix + QStringLiteral("Width"), twips(g.width()));
    RegWrite(HKEY_CURRENT_USER, key, prefix + QStringLiteral("Height"), twips(g.height()));
}

void LoadWindowPos(QWidget* window, const QString& prefix) {
    const QString key = windowKey();
    auto read = [&](const char* name) { return RegRead(HKEY_CURRENT_USER, key, prefix + QLatin1String(name)); };
    const auto left = pixelsOf(read("Left"));
    const auto top = pixelsOf(read("Top"));
    const auto width = pixelsOf(read("Width"));
    const auto height = pixelsOf(read("Height"));
    bool ok = false;
    const int state = read("WindowState").trimmed().toInt(&ok);
    // A number that cannot be read counts as missing. The window has not been touched yet, so it
    // keeps its own geometry.
    if (!left || !top || !width || !height || !ok) return;
    // Saved on a larger screen, or on one no longer there: never beyond this
    // screen's available area, and a size that had to be cut takes the whole
    // of it (the window manager's frame with it).
    const QRect saved(*left, *top, *width, *height);
    QScreen* screen = QGuiApplication::screenAt(saved.center());
    // The centre of the saved rectangle lies on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect fitted = screen ? FitInside(saved, screen->availableGeometry()) : saved;
    // The geometry goes in before the state, so that a maximised window has the saved place to
    // return to.
    window->setGeometry(fitted);
    // Lets the new geometry take effect before the state changes; other pending events are handled
    // here as well.
    QCoreApplication::processEvents();
    // Clears just the three states decided below and keeps the rest, such as the active flag.
    Qt::WindowStates st = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    // Minimised wins even when the size had to be cut.
    if (state == 1) st |= Qt::WindowMinimized;
    else if (state == 2 || fitted.size() != saved.size()) st |= Qt::WindowMaximized;
    window->setWindowState(st);
}

}  // namespace KorvaneMain
