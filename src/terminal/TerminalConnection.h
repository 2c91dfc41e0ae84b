#pragma once
// One connection of the weighing terminal, served when it calls with
// "[ENTREE]": the raw-material list of the day and the new formulas sent in
// blocks under XON/XOFF, the weighing journal asked for, the terminal
// disconnected, then the journal stored and analysed. Every reply of the
// terminal goes to the day log Logs/VIv200_yyyymmdd.log of the program folder.
#include "terminal/TerminalLine.h"

#include <QString>

namespace Terminal {

// The connection's values from the terminal's section of plugins.dat.
struct TerminalSettings {
    qint32 commPort = 1;
    QString device;                        // "Device": any device instead of the port number
    QString settings = QStringLiteral("9600,n,8,1");
    qint32 interval = 1000;                // ms between polls
    double sleepTime = 1000;               // ms after each write
    double sleepTime2 = 100;               // ms between further reads of one reply
    qint32 bufferSize = 512;               // characters per block
    qint32 nbFabEnvoi = 0;                 // formulas per transfer, 0: all at once
};
TerminalSettings ReadTerminalSettings();

class TerminalConnection {
public:
    TerminalConnection(TerminalLine& line, const TerminalSettings& settings);

    // One exchange: writes the text, gives the terminal's reply (logged).
    QString MscTexte(const QString& text);
    // The polling tick: drains the line and serves a connection when the
    // terminal called. Yes when a connection ran to its end.
    bool Poll();
    // Whether a call is listened for: not while a connection runs.
    bool listening() const { return m_listening; }

private:
    void connectTerminal();
    void blocks(QString text, bool progress, bool endMarkAlone);
    void log(const QString& text);

    TerminalLine& m_line;
    TerminalSettings m_settings;
    bool m_listening = true;
};

}  // namespace Terminal
