#pragma once
// Plug-ins: the program's own windows that load on demand and then work in
// the background (the weighing terminal "VIv200"). A plug-in window offers a
// slot `QString Init()` that returns an empty text when it started.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace KorvaneMain {

// Makes a plug-in window known under its name (case-sensitive); the factory
// creates the shared instance when it is first needed.
void RegisterPlugin(const QString& name, std::function<QWidget*()> factory);
void UnregisterPlugin(const QString& name);
QStringList RegisteredPlugins();

}  // namespace KorvaneMain

namespace KorvaneMain {

// The shared window of a plug-in name, created when first needed; null for a
// name the program does not know.
QWidget* GetFrmByName(const QString& name);

}  // namespace KorvaneMain

namespace KorvaneMain {

// Loads a plug-in ("plugin " / "module " commands): its window loads, its Init
// runs; an Init failure shows a box with plugins.dat's messages around it.
void LoadPlugin(const QString& name);
// Unloads a plug-in ("unplug " command).
void UnloadPlugin(const QString& name);
// Loads the plug-ins named in plugins.dat unless "Plugins"/"Disabled" is "1".
// Failures go to the caller.
void LoadPlugins();

}  // namespace KorvaneMain
