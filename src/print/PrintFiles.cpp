/*
 * Finds the workstation's mail program, builds the arguments that open a new message with a PDF
 * attached, and picks a file name not yet in use.
 */
#include "print/PrintFiles.h"

#include "base/Platform.h"
#include "base/SettingsStore.h"

#include <QFileInfo>
#include <QUrl>

namespace Print {

QString MailProgramPath() {
    const QString program =
        KorvaneFunctions::GetSetting(QStringLiteral("Main"), QStringLiteral("MailProgram"), QStringLiteral("thunderbird")).trimmed();
    return KorvaneFunctions::FindProgram(program);
}

QStringList MailArguments(const QString& subject, const QString& pdfPath) {
    // Quoted values end at a straight quote; fields are separated by commas.
    QString safeSubject = subject;
    safeSubject.replace(QLatin1Char('\''), QChar(0x2019));
    QString url = QUrl::fromLocalFile(QFileInfo(pdfPath).absoluteFilePath()).toString(QUrl::FullyEncoded);
    url.replace(QLatin1Char('\''), QStringLiteral("%27")).replace(QLatin1Char(','), QStringLiteral("%2C"));
    // Both values go in with a single arg call, so a "%27" in the URL or a "%1" typed in the
    // subject is not mistaken for a placeholder.
    return {QStringLiteral("-compose"),
            QStringLiteral("subject='%1',attachment='%2'").arg(safeSubject, url)};
}

QString NumberedPath(const QString& folder, const QString& name, const QString& extension,
                     const std::function<bool(const QString&)>& isFree) {
    QString path = folder + name + extension;
    // The plain name is tried first: with "a.pdf" and "a_1.pdf" in use the result is "a_2.pdf". No
    // separator is added, so folder must end with its own.
    for (int n = 1; !isFree(path); ++n) path = folder + name + QLatin1Char('_') + QString::number(n) + extension;
    return path;
}

QString FreePdfPath(const QString& folder, const QString& name) {
    // Any name in use is taken, a dangling link included.
    return NumberedPath(folder, name, QStringLiteral(".pdf"),
                        [](const QString& path) { return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink(); });
}

}  // namespace Print
