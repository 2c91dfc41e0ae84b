/*
 * Lets the user pick a folder and builds folders level by level. The dialog is shown again until
 * an existing folder is chosen or the user cancels, and a typed folder that is missing goes
 * through the creation routine first. Failures there are shown in a box before false comes back,
 * so callers need not report them again.
 */
#include "base/BrowseFolder.h"

#include "base/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace KorvaneFunctions {

namespace {

bool isDirectory(const QString& path) { return QFileInfo(path).isDir(); }

}  // namespace

bool CreateFolderPath(const QString& path) {
    QString target = QDir::fromNativeSeparators(path);
    if (!target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');

    // The longest part of the path that exists, found one character at a time.
    QString existing = target;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        QCoreApplication::processEvents();
        existing.chop(1);
    }
    bool ok = !existing.isEmpty();
    if (ok) {
        if (!existing.endsWith(QLatin1Char('/'))) existing += QLatin1Char('/');
        // mkdir makes one level only, so the path grows character by character and a folder is
        // made at each slash, parents first. The first failure ends the loop.
        for (qsizetype i = existing.size(); ok && i < target.size(); ++i) {
            existing += target.at(i);
            if (existing.endsWith(QLatin1Char('/')) && !isDirectory(existing)) ok = QDir().mkdir(existing);
        }
        // When the whole path was there already the loop does not run; this test then refuses a
        // plain file of that name.
        ok = ok && isDirectory(target);
    }
    if (!ok) KorvaneFunctions::MsgBox(QStringLiteral("Impossible de créer le répertoire de destination."), KorvaneFunctions::MsgIcon::Critical);
    return ok;
}

QString BrowseFolder(QWidget*, const QString& startFolder, const QString& title, qint32, bool, bool, bool, bool, bool,
                     QString& displayName) {
    displayName.clear();
    QString start = startFolder;
    for (;;) {
        const QString chosen = KorvaneFunctions::Ui().folderName(title, start);
        if (chosen.isEmpty()) return {};
        if (isDirectory(chosen)) {
            displayName = QFileInfo(QDir::cleanPath(chosen)).fileName();
            // A root such as "/" has no last name, so its path is shown instead.
            if (displayName.isEmpty()) displayName = QDir::cleanPath(chosen);
            return QDir::cleanPath(chosen);
        }
        // A typed folder that does not exist: create it, or let the user choose again.
        const auto answer = KorvaneFunctions::MsgBox(QStringLiteral("Le répertoire spécifié n'existe pas !\nVoulez-vous le créer ?"),
                                       KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo);
        if (answer == KorvaneFunctions::MsgAnswer::Yes && CreateFolderPath(chosen)) {
            start = chosen;
            continue;  // the new folder is selected; the user confirms it
        }
    }
}

}  // namespace KorvaneFunctions
