/*
 * Keeps two maps for the whole process, window factories with their shared instance and procedures
 * held as std::any, and turns a name into a window or a call. sharedForm remembers the window it
 * builds, while newForm hands out a fresh one and keeps no trace of it. The templates of the class
 * cast a procedure back to its function type, which must be the very type it was stored with. The
 * CallByName functions use Qt's meta-object instead, so a caller needs no knowledge of the
 * window's class.
 */
#include "shell/CommandRegistry.h"

#include "base/KvError.h"

#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

namespace KorvaneMain {

namespace {

constexpr qint32 ErrNoSuchMethod = 438;
const QString kNoSuchMethod = QStringLiteral("Cet objet ne gère pas cette propriété ou cette méthode");

// The QPointer turns null by itself when the window is destroyed, whoever destroys it, so the next
// sharedForm builds another.
struct FormEntry {
    std::function<QWidget*()> factory;
    QPointer<QWidget> shared;
};

// Built on first use, so a registration made while the program's statics are being initialised
// finds the map ready.
QHash<QString, FormEntry>& forms() {
    static QHash<QString, FormEntry> map;
    return map;
}

QHash<QString, std::any>& procedures() {
    static QHash<QString, std::any> map;
    return map;
}

[[noreturn]] void noSuchMethod(const QString& what) { KorvaneFunctions::Raise(ErrNoSuchMethod, kNoSuchMethod + QStringLiteral(" (") + what + QLatin1Char(')')); }

QWidget* build(const QString& form) {
    auto it = forms().find(form);
    if (it == forms().end() || !it->factory) noSuchMethod(form);
    QWidget* w = it->factory();
    if (!w) noSuchMethod(form);
    return w;
}

// The method of that name and argument count; its return type must be the one asked.
QMetaMethod findMethod(QWidget* window, const char* method, int argc, QMetaType::Type result) {
    const QString what = (window ? window->metaObject()->className() : "?") + QStringLiteral(".") + QString::fromLatin1(method);
    if (!window) noSuchMethod(what);
    const QMetaObject* mo = window->metaObject();
    // Qt numbers inherited methods first, so going down from the end finds the window's own method
    // before one of its base class.
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() != method || m.parameterCount() != argc) continue;
        // UnknownType accepts whatever the method returns. Parameter types are not compared here:
        // a mismatch shows up when invoke returns false.
        if (result != QMetaType::UnknownType && m.returnType() != result) continue;
        return m;
    }
    noSuchMethod(what);
}

}  // namespace

void CommandRegistry::addForm(const QString& form, std::function<QWidget*()> factory) {
    // Replaces the factory alone: a shared instance already loaded stays in the entry.
    forms()[form].factory = std::move(factory);
}

void CommandRegistry::setProcedure(const QString& name, std::any procedure) { procedures()[name] = std::move(procedure); }

void CommandRegistry::remove(const QString& name) {
    forms().remove(name);
    procedures().remove(name);
}

bool CommandRegistry::has(const QString& name) {
    auto it = forms().constFind(name);
    return (it != forms().constEnd() && it->factory) || procedures().contains(name);
}

QStringList CommandRegistry::names() {
    QStringList out = forms().keys() + procedures().keys();
    out.sort();
    return out;
}

void CommandRegistry::clear() {
    forms().clear();
    procedures().clear();
}

// The reference points into the map and holds only until that map changes.
const std::any& CommandRegistry::procedure(const QString& name) {
    auto it = procedures().constFind(name);
    if (it == procedures().constEnd()) noSuchMethod(name);
    return *it;
}

void CommandRegistry::wrongShape(const QString& name) {
    KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Incompatibilité de type (") + name + QLatin1Char(')'));
}

QWidget* CommandRegistry::sharedForm(const QString& form) {
    auto it = forms().find(form);
    if (it != forms().end() && it->shared) return it->shared;
    QWidget* w = build(form);
    // Looks the entry up again instead of reusing the iterator, as the factory run by build may
    // itself have changed the map.
    forms()[form].shared = w;
    return w;
}

QWidget* CommandRegistry::loadedForm(const QString& form) {
    auto it = forms().constFind(form);
    return it == forms().constEnd() ? nullptr : it->shared.data();
}

QWidget* CommandRegistry::newForm(const QString& form) { return build(form); }

void CommandRegistry::unloadForm(QWidget* window) {
    if (!window) return;
    // Forgets the window before closing it: deleteLater destroys it only later, from the event
    // loop, and until then sharedForm would hand out the closing window.
    for (FormEntry& e : forms())
        if (e.shared == window) e.shared = nullptr;
    window->close();
    window->deleteLater();
}

void CallByName(QWidget* window, const char* method) {
    const QMetaMethod m = findMethod(window, method, 0, QMetaType::UnknownType);
    // A direct connection runs the method before invoke returns; the variants with a result depend
    // on that to read it.
    if (!m.invoke(window, Qt::DirectConnection)) noSuchMethod(QString::fromLatin1(method));
}

void CallByName(QWidget* window, const char* method, qint32 number) {
    const QMetaMethod m = findMethod(window, method, 1, QMetaType::UnknownType);
    if (!m.invoke(window, Qt::DirectConnection, Q_ARG(int, number))) noSuchMethod(QString::fromLatin1(method));
}

bool CallByNameBool(QWidget* window, const char* method, qint32 number) {
    const QMetaMethod m = findMethod(window, method, 1, QMetaType::Bool);
    bool result = false;
    if (!m.invoke(window, Qt::DirectConnection, Q_RETURN_ARG(bool, result), Q_ARG(int, number))) noSuchMethod(QString::fromLatin1(method));
    return result;
}

bool CallByNameBool(QWidget* window, const char* method, const QString& text) {
    const QMetaMethod m = findMethod(window, method, 1, QMetaType::Bool);
    bool result = false;
    if (!m.invoke(window, Qt::DirectConnection, Q_RETURN_ARG(bool, result), Q_ARG(QString, text))) noSuchMethod(QString::fromLatin1(method));
    return result;
}

bool CallByNameBool(QWidget* window, const char* method, const QString& text1, const QString& text2) {
    const QMetaMethod m = findMethod(window, method, 2, QMetaType::Bool);
    bool result = false;
    if (!m.invoke(window, Qt::DirectConnection, Q_RETURN_ARG(bool, result), Q_ARG(QString, text1), Q_ARG(QString, text2))) noSuchMethod(QString::fromLatin1(method));
    return result;
}

}  // namespace KorvaneMain
