#pragma once
// The SQL console's engine: runs what the user types on the shared connection
// and keeps the transcript. This is the one place where SQL text typed by the
// user is executed as it stands (the console exists for that).
//
//   SQL > UPDATE mp SET afficher = 1 WHERE idmp < 4
//   3 enregistrements affectés
//
//   SQL > load correctifs.sql
//   FILE > DELETE FROM ...
//   ...
//
// "!" and "." run the last command again; "load <file>" runs a file of
// statements (found like a settings file), one per line; "exit" closes.
#include <QString>

namespace KorvaneData {

class SqlConsole {
public:
    static constexpr int TranscriptLimit = 64000;  // beyond it, a file run drops the oldest part...
    static constexpr int TranscriptDrop = 1999;    // ...this many characters at a time
    inline static const QString Prompt = QStringLiteral("SQL > ");

    struct Outcome {
        bool close = false;         // "exit": the window closes
        bool clearCommand = false;  // the command ran: the command box is emptied
        bool failed = false;        // a statement failed (the caller beeps)
    };

    // Runs one typed command and extends the transcript. A failing statement
    // goes to the transcript only; with error trapping off (/debug) it is raised.
    Outcome Run(const QString& typed);

    const QString& Transcript() const { return m_transcript; }
    const QString& LastCommand() const { return m_last; }

    // The result message of a count: "", "1 enregistrement affecté", "n enregistrements affectés".
    static QString CountMessage(qint64 count);

private:
    // Runs one statement on the shared connection; the rows it changed, -1 for a query.
    static qint64 execute(const QString& sql);
    // Runs each line of the file; the running count.
    qint64 runFile(const QString& path);

    QString m_transcript = Prompt;
    QString m_last;
};

}  // namespace KorvaneData
