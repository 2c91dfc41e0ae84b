/*
 * Turns one line of console input into an action and a piece of transcript. Run handles closing
 * and repeating, then sends the command either straight to execute or, for a load, through
 * runFile, which calls execute once per line. The last command and the transcript outlive each
 * call: the first feeds the repeat, the second grows until a file run trims it.
 */
#include "data/SqlConsole.h"
#include "data/LockCheck.h"

#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "base/Secrets.h"
#include "base/SettingsFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace KorvaneData {

namespace {

const QString kLoad = QStringLiteral("load ");
const QString kLineBreak = QStringLiteral("\n");

// Script files are written by hand: UTF-8 when they read as such, else the
// Windows code page of older files.
QString decodeScript(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = KorvaneFunctions::Codec::FromAnsi(bytes);
    return text;
}

}  // namespace

// Zero and the -1 of a query both give the empty text.
QString SqlConsole::CountMessage(qint64 count) {
    if (count == 1) return QStringLiteral("1 enregistrement affecté");
    if (count > 1) return QString::number(count) + QStringLiteral(" enregistrements affectés");
    return QString();
}

qint64 SqlConsole::execute(const QString& sql) {
    const KorvaneData::lockcheck::Pause typed;  // the user's own statements
    QSqlQuery q = KorvaneData::ExecOn(DBConnection(), sql);
    // A query changes nothing (drivers would report its row count, or a stale one).
    if (q.isSelect()) return -1;
    return q.numRowsAffected();
}

qint64 SqlConsole::runFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible de lire le fichier %1 : %2").arg(path, f.errorString()));
    // "\r\n" comes first in the pattern so that a Windows line end counts as one break, not two
    // with an empty statement between.
    QStringList lines = decodeScript(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    f.close();
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the last line's end
    qint64 count = 0;
    for (const QString& line : lines) {
        // One cut at most per line, made before the line is added: 64001 characters become 62002,
        // so the limit can be passed for a while.
        if (m_transcript.size() > TranscriptLimit) m_transcript.remove(0, TranscriptDrop);
        // A script may hold what is not to be shown (a password typed elsewhere).
        m_transcript += QStringLiteral("FILE > ") + KorvaneFunctions::MaskSecrets(line) + kLineBreak;
        // The -1 of a query counts as 0: results 3, -1 and 2 add up to 5. A failing line leaves
        // the loop by exception; the lines before it have already run and their count is lost.
        count += qMax<qint64>(0, execute(line));
    }
    return count;
}

SqlConsole::Outcome SqlConsole::Run(const QString& typed) {
    Outcome out;
    if (typed.isEmpty()) return out;
    if (typed.toLower() == QLatin1String("exit")) {
        out.close = true;
        return out;
    }
    // Stored before it runs, so a command that fails can be repeated too.
    if (typed != QLatin1String("!") && typed != QLatin1String(".")) m_last = typed;
    if (m_last.isEmpty()) return out;

    // The transcript already ends with the prompt, so the command lands right after it.
    m_transcript += m_last + kLineBreak;
    QString message;
    try {
        qint64 count = 0;
        bool ran = true;
        if (m_last.toLower().startsWith(kLoad)) {
            // Cut from the text as typed, since only the test is in lower case: the file name
            // keeps its capitals.
            const QString name = m_last.mid(kLoad.size());
            const QString path = name.trimmed().isEmpty() ? QString() : KorvaneFunctions::GetFilePath(name, false);
            if (path.isEmpty() || !QFileInfo(path).isFile()) {
                m_transcript += QStringLiteral("Erreur : fichier introuvable") + kLineBreak;
                // The command stays in the box for correction, and failed stays false.
                ran = false;
            } else {
                count = runFile(path);
            }
        } else {
            count = execute(m_last);
        }
        if (ran) {
            message = CountMessage(count);
            out.clearCommand = true;
        }
    } catch (const KorvaneFunctions::KvError& e) {
        if (!KorvaneFunctions::TrapErrors) throw;
        out.failed = true;
        message = QStringLiteral("Erreur : ") + KorvaneFunctions::MaskSecrets(e.description());
    }
    m_transcript += message + kLineBreak + kLineBreak + Prompt;
    return out;
}

}  // namespace KorvaneData
