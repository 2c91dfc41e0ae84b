/*
 * Gathers file moves, window set-up and closing, keyed-list helpers, web reply reading and font
 * copying behind free functions. Most stand alone. ShellMoveFile tries a rename and falls back on
 * copyAcross, the two reply readers share one test for JSON, and CollectionSet relies on
 * KeyExists. UnloadAllForms drives the form registry and then ends the process, so it belongs last
 * in a run.
 */
#include "shell/ShellUtils.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "shell/FormRegistry.h"
#include "base/Json.h"
#include "base/KvError.h"
#include "base/Services.h"
#include "shell/ListUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QWidget>

#include <array>
#include <cmath>
#include <filesystem>

namespace KorvaneMain {

namespace {

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

// Copies into a new file beside the target, then puts it in the target's place,
// so a failed copy never leaves half a file under the target's name.
bool copyAcross(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    // Made in the target's own folder so that the rename below stays within one file system.
    QTemporaryFile out(target + QStringLiteral(".XXXXXX"));
    if (!out.open()) return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        // An empty block is a failure only when the file reports an error; otherwise it is just
        // the end of the data.
        if (block.isEmpty() && in.error() != QFile::NoError) return false;
        if (out.write(block) != block.size()) return false;
    }
    // Buffered bytes may fail to reach the disk only now, so this is tested before the target is
    // replaced.
    if (!out.flush()) return false;
    // A temporary file is readable by its owner alone; this gives the copy the source's
    // permissions.
    out.setPermissions(in.permissions());
    out.close();
    std::error_code ec;
    std::filesystem::rename(fsPath(out.fileName()), fsPath(target), ec);
    if (ec) return false;
    // Until this point each early return lets the destructor delete the temporary file. After the
    // rename its old name is no longer ours to delete.
    out.setAutoRemove(false);
    return true;
}

}  // namespace

void SetParam(const QString& key, const QString& value) { KorvaneFunctions::CmdParams.set(key, value); }

// Call it once the controls exist: only children present now get the cursor. Names are compared in
// lower case, so "BtnOK" matches "btn".
void InitFormControls(QWidget* window) {
    if (!window) return;
    ShowFullTexts(window);
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const QString name = control->objectName().toLower();
        if (name.startsWith(QLatin1String("btn")) || name.startsWith(QLatin1String("chk")) ||
            name.startsWith(QLatin1String("opt")))
            control->setCursor(Qt::PointingHandCursor);
    }
}

bool ShellMoveFile(const QString& source, const QString& target) {
    const QFileInfo from(source);
    if (!from.isFile() || target.isEmpty()) return false;
    QString destination = target;
    // With a folder /archive as target, /tmp/a.pdf goes to /archive/a.pdf.
    if (QFileInfo(target).isDir()) destination = QDir(target).filePath(from.fileName());
    const QFileInfo to(destination);
    // Refuses a folder standing under the final name, and a destination that resolves to the
    // source itself, for example through a link.
    if (to.exists() && (to.isDir() || to.canonicalFilePath() == from.canonicalFilePath())) return false;

    std::error_code ec;
    std::filesystem::rename(fsPath(source), fsPath(destination), ec);
    if (!ec) return true;
    // Only a move between file systems is worth copying; any other rename error ends the move with
    // the source untouched.
    if (ec != std::errc::cross_device_link) return false;
    if (!copyAcross(source, destination)) return false;
    // False here means the copy is in place but the source could not be removed.
    return QFile::remove(source);
}

void UnloadAllForms() {
    while (KorvaneMain::FormRegistry::count() > 0) {
        const qint32 before = KorvaneMain::FormRegistry::count();
        // Guarded because closing may destroy the window; the pointer then reads null and the
        // registry is not asked to remove it.
        QPointer<QWidget> form = KorvaneMain::FormRegistry::forms().last();
        if (form->close() && form) KorvaneMain::FormRegistry::remove(form);
        // Without this test a window that stays open would keep the loop running for ever.
        if (KorvaneMain::FormRegistry::count() == before) break;  // the window refused to close
    }
    const int code = KorvaneFunctions::BatchExitCode();
    if (KorvaneFunctions::ShellServices* shell = KorvaneFunctions::services::shell.get())
        shell->EndProcess(code);
    else
        KorvaneMain::EndProcess(code);
}

bool CollectionHasKey(const KorvaneFunctions::KeyedList& list, const QVariant& key) {
    try {
        // The read itself is the test: a KvError means no such entry, while any other exception
        // goes through to the caller.
        list.item(key);
        return true;
    } catch (const KorvaneFunctions::KvError&) {
        return false;
    }
}

bool KeyExists(const KorvaneFunctions::KeyedList& list, const QString& key) {
    try {
        list.item(key);
        return true;
    } catch (const KorvaneFunctions::KvError&) {
        return false;
    }
}

void CollectionSet(KorvaneFunctions::KeyedList& list, const QString& key, const QVariant& value) {
    if (KeyExists(list, key)) list.remove(key);
    // The key is stored beside the value, so readers find the value at index 1 of the entry.
    list.add(QVariantList{key, value}, key);
}

void CollectionClear(KorvaneFunctions::KeyedList& list) {
    while (list.count() > 0) list.remove(1);
}

namespace {
bool looksLikeJson(const QString& reply) {
    // Only the first character counts: a reply starting with a blank is taken as plain text.
    return reply.startsWith(QLatin1Char('{')) || reply.startsWith(QLatin1Char('['));
}
}  // namespace

bool WSReplyOK(const QString& reply) {
    if (!looksLikeJson(reply)) return false;
    const KorvaneFunctions::JsonValue success = KorvaneFunctions::ParseJSON(reply).member(QStringLiteral("success"));
    // Accepts the boolean true or the exact text "true"; a number 1 or the text "True" is a
    // failure.
    return (success.isBool() && success.toBool()) || (success.isText() && success.text() == QLatin1String("true"));
}

QString WSReplyMessage(const QString& reply) {
    // A reply that is not JSON is itself the message, such as a plain error text.
    if (!looksLikeJson(reply)) return reply;
    return KorvaneFunctions::ParseJSON(reply).member(QStringLiteral("message")).toText();
}

QFont CloneFont(const QFont& font) {
    QFont copy;
    copy.setFamily(font.family());
    // A font sized in pixels reports a point size of -1, so the unit in use is the one copied.
    if (font.pointSizeF() > 0)
        copy.setPointSizeF(font.pointSizeF());
    else if (font.pixelSize() > 0)
        copy.setPixelSize(font.pixelSize());
    // Weight is reduced to bold or not: a demi-bold font comes out bold.
    copy.setBold(font.bold());
    copy.setItalic(font.italic());
    copy.setUnderline(font.underline());
    copy.setStrikeOut(font.strikeOut());
    return copy;
}

void ShowConnectionManager() {
    KorvaneFunctions::ConnectionWindows* windows = KorvaneFunctions::services::connectionWindows.get();
    if (!windows) KorvaneFunctions::Raise(KorvaneFunctions::Err::ObjectNotSet, QStringLiteral("Le gestionnaire de connexions n'est pas disponible"));
    windows->ShowConnectionManager();
}

}  // namespace KorvaneMain
