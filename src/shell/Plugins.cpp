/*
 * Keeps a process-wide table from plug-in name to factory and window, and loads or unloads
 * plug-ins against it. LoadPlugins reads numbered names from plugins.dat and hands each to
 * LoadPlugin, which gets the window through GetFrmByName and PluginWindow and then invokes its
 * Init by name. UnloadPlugin clears the table's pointer but keeps the factory, so the same name
 * can be loaded again. A name has to be registered before it is loaded; LoadPlugin passes over an
 * unknown one without a message.
 */
#include "shell/Plugins.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "shell/FrmKorvaneMain.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"
#include "shell/StatusBar.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QWidget>

namespace KorvaneMain {

namespace {

// The QPointer turns null by itself when the window is destroyed, so PluginWindow then runs the
// factory again instead of returning a dangling pointer.
struct PluginEntry {
    std::function<QWidget*()> factory;
    QPointer<QWidget> window;
};

// The map is built on the first call, so a registration made during static initialisation already
// finds it ready.
QMap<QString, PluginEntry>& plugins() {
    static QMap<QString, PluginEntry> map;
    return map;
}

}  // namespace

// Registering a known name again replaces the factory only: a window already created stays in the
// entry and is still the one returned.
void RegisterPlugin(const QString& name, std::function<QWidget*()> factory) {
    plugins()[name].factory = std::move(factory);
}

// Drops the entry without closing its window, which lives on but can no longer be reached by name.
void UnregisterPlugin(const QString& name) { plugins().remove(name); }

QStringList RegisteredPlugins() { return plugins().keys(); }

// The loaded instance, without creating one.
QWidget* LoadedPlugin(const QString& name) {
    // Looked up with find, because operator[] would insert an empty entry for an unknown name and
    // RegisteredPlugins would then list it.
    auto it = plugins().find(name);
    return it == plugins().end() ? nullptr : it->window.data();
}

void ForgetPluginWindow(const QString& name) {
    auto it = plugins().find(name);
    if (it != plugins().end()) it->window = nullptr;
}

QWidget* PluginWindow(const QString& name) {
    auto it = plugins().find(name);  // QMap compares exactly: "viv200" is no plug-in
    if (it == plugins().end() || !it->factory) return nullptr;
    // A factory that returns null leaves the entry empty, so the next request tries it again.
    if (!it->window) it->window = it->factory();
    return it->window;
}

}  // namespace KorvaneMain

namespace KorvaneMain {

QWidget* GetFrmByName(const QString& name) {
    return KorvaneFunctions::Trap("AppFunctions.GetFrmByName", KorvaneFunctions::Propagate, {name},
                                  [&] { return KorvaneMain::PluginWindow(name); });
}

}  // namespace KorvaneMain

namespace KorvaneMain {

using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

const QString kPluginsFile = QStringLiteral("plugins.dat");

// Turns the two characters backslash and n, as typed in plugins.dat, into a real line break.
QString lineBreaks(QString text) { return text.replace(QLatin1String("\\n"), QLatin1String("\n")); }

}  // namespace

void LoadPlugin(const QString& name) {
    Trap("KorvaneMain.LoadPlugin", Propagate, {name}, [&] {
        QWidget* window = KorvaneMain::GetFrmByName(name);
        if (!window) return;
        StatusText(GetINIValue(kPluginsFile, name, QStringLiteral("LoadingMessage"), QString()), IconWait1, 5000);
        KorvaneFunctions::Pause(500, true);
        QString result;
        // The direct connection runs Init before invokeMethod returns, so result is filled when it
        // is tested below. The call answers false when the window has no invokable Init, which
        // becomes error 438.
        if (!QMetaObject::invokeMethod(window, "Init", Qt::DirectConnection, Q_RETURN_ARG(QString, result)))
            KorvaneFunctions::Raise(438, QStringLiteral("Cet objet ne gère pas cette propriété ou cette méthode"));
        if (!result.isEmpty()) {
            const QString text = lineBreaks(GetINIValue(kPluginsFile, name, QStringLiteral("ErrorMessage"), QString()) +
                                            result +
                                            GetINIValue(kPluginsFile, QStringLiteral("Plugins"), QStringLiteral("ErrorMessage"), QString()));
            KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Erreur de chargement"));
        }
        // Clears only the minimised and maximised bits and keeps the others; this does not show a
        // hidden window.
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        StatusText(QStringLiteral("Chargement du module ") + name + QStringLiteral(" terminé !"), IconOK, 5000);
    });
}

void UnloadPlugin(const QString& name) {
    Trap("KorvaneMain.UnloadPlugin", Propagate, {name}, [&] {
        QWidget* window = KorvaneMain::GetFrmByName(name);
        if (!window) return;
        StatusText(GetINIValue(kPluginsFile, name, QStringLiteral("UnloadMessage"), QString()), IconWait1, 5000);
        // The next load makes a fresh window, even while this one is still going.
        KorvaneMain::ForgetPluginWindow(name);
        window->close();
        // Destruction waits for the event loop, so code of the window that is still running can
        // return first.
        window->deleteLater();
        StatusText(QStringLiteral("Déchargement du module ") + name + QStringLiteral(" terminé !"), IconOK, 5000);
    });
}

void LoadPlugins() {
    Trap("FrmKorvaneMain.LoadPlugins", Propagate, {}, [&] {
        QCoreApplication::processEvents();
        std::exception_ptr failure;
        try {
            if (KorvaneFunctions::GetSetting(QStringLiteral("Plugins"), QStringLiteral("Disabled"), QString()) != QLatin1String("1")) {
                // With Count = 2 the keys Plugin1 and Plugin2 are read; the numbering starts at 1,
                // and a missing Count loads nothing.
                const qint16 count = KorvaneFunctions::CInt(GetINIValue(kPluginsFile, QStringLiteral("Plugins"), QStringLiteral("Count"), QStringLiteral("0")));
                for (int i = 1; i <= count; ++i) {
                    LoadPlugin(GetINIValue(kPluginsFile, QStringLiteral("Plugins"), QStringLiteral("Plugin") + QString::number(i), QString()));
                    KorvaneFunctions::Pause(500, true);
                }
                if (count > 0) StatusText(QStringLiteral("Chargement des modules additionnels terminé !"), IconOK, 2000);
            }
        } catch (...) {
            // One failing plug-in ends the loop, so those listed after it are not loaded.
            failure = std::current_exception();
        }
        // The focus moves even after a failure, which is reported afterwards.
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) main->PctStatus->setFocus();
        if (failure) std::rethrow_exception(failure);
    });
}

}  // namespace KorvaneMain
