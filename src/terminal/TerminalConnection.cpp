/*
 * Serves a call of the terminal from the polling tick to the final disconnection and the storing
 * of the weighings. Each step is an exchange through MscTexte, which writes, waits for silence and
 * logs the reply; the long lists go through blocks, which cuts them into several such exchanges.
 * The waits and status updates can let window events run in the middle of a connection, so a flag
 * keeps a second tick from entering. The markers kept in the database decide what is sent and from
 * which day the journal is asked, and they move only after the matching step has succeeded.
 */
#include "terminal/TerminalConnection.h"

#include "terminal/TerminalLists.h"
#include "terminal/WeighingJournal.h"

#include "base/Status.h"

#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/Services.h"
#include "base/SettingsFiles.h"
#include "base/TempFiles.h"
#include "base/TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace Terminal {

namespace {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

// Character 26 closes a list sent to the terminal, either at the end of its last block or alone in
// a block of its own.
const QChar FinTexte(26);
using KorvaneFunctions::CrLf;

QString setting(const QString& key, const QString& def) {
    return KorvaneFunctions::GetINIValue(QStringLiteral("plugins.dat"), QStringLiteral("VIv200"), key, def);
}

// A key whose text is not a number counts as a missing one: both give the default.
double number(const QString& text, double def) {
    return KorvaneFunctions::IsNumeric(text) ? KorvaneFunctions::CDbl(text) : def;
}

// Lets the window repaint during a long transfer. Timers can fire here too, which is why Poll
// stops listening before it starts a connection.
void events() {
    QCoreApplication::processEvents();
}

void plugin(const QString& text) {
    KorvaneFunctions::StatusPlugin(text);
    events();
}

// Unlike plugin, this does not run the events itself; a caller that wants the bar redrawn at once
// calls events() after it.
void progress(double percent) {
    KorvaneFunctions::StatusProgress(percent);
}

void notify() {
    if (KorvaneFunctions::CommandInterpreter* commands = KorvaneFunctions::services::commands.get()) commands->Exec(QStringLiteral("son notify"));
}

}  // namespace

TerminalSettings ReadTerminalSettings() {
    TerminalSettings s;
    s.commPort = KorvaneFunctions::CLng(number(setting(QStringLiteral("CommPort"), QStringLiteral("1")), 1));
    s.device = setting(QStringLiteral("Device"), QString());
    s.settings = setting(QStringLiteral("Settings"), QStringLiteral("9600,n,8,1"));
    s.interval = KorvaneFunctions::CLng(number(setting(QStringLiteral("Interval"), QStringLiteral("1000")), 1000));
    s.sleepTime = number(setting(QStringLiteral("SleepTime"), QStringLiteral("1000")), 1000);
    s.sleepTime2 = number(setting(QStringLiteral("SleepTime2"), QStringLiteral("100")), 100);
    s.bufferSize = KorvaneFunctions::CLng(number(setting(QStringLiteral("BufferSize"), QStringLiteral("512")), 512));
    // The "0" put in front gives Val a digit to read even when the key is empty, so an empty key
    // means 0, one single transfer.
    s.nbFabEnvoi = KorvaneFunctions::CLng(KorvaneFunctions::Val(QStringLiteral("0") + setting(QStringLiteral("NbFabEnvoi"), QStringLiteral("0"))));
    return s;
}

// The line is held by reference and must outlive the connection; the settings are copied.
TerminalConnection::TerminalConnection(TerminalLine& line, const TerminalSettings& settings)
    : m_line(line), m_settings(settings) {}

// The file is opened and closed at each call, so a connection that runs past midnight goes on in
// the next day's log. A log that does not open raises, and this stops the exchange under way.
void TerminalConnection::log(const QString& text) {
    const QString folder = KorvaneFunctions::AppPath + QStringLiteral("Logs/");
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("VIv200_") + KorvaneFunctions::SysClock().today().toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".log"));
    if (!KorvaneFunctions::OpenPrivateAppend(f)) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, f.fileName() + QStringLiteral(" : ") + f.errorString());
    QStringEncoder encode("windows-1252");
    f.write(encode(text));
}

// The reply is taken as complete when a read brings nothing, not at an end mark. With 1000 and 100
// ms, a reply that comes in two reads takes 1000 + 100 + 100 ms, the last read being the empty
// one. Raising sleepTime2 tolerates longer gaps but slows down each block that gets a reply.
QString TerminalConnection::MscTexte(const QString& text) {
    return Trap("FrmVIv200.MscTexte", Propagate, {text}, [&] {
        QStringEncoder encode("windows-1252");
        QStringDecoder decode("windows-1252");
        m_line.write(encode(text));
        KorvaneFunctions::Pause(m_settings.sleepTime, true);
        QByteArray read = m_line.readAll();
        QByteArray reply = read;
        while (!read.isEmpty()) {
            KorvaneFunctions::Pause(m_settings.sleepTime2, true);
            read = m_line.readAll();
            reply += read;
        }
        const QString answer = decode(reply);
        log(answer + CrLf);
        return answer;
    });
}

void TerminalConnection::blocks(QString text, bool withProgress, bool endMarkAlone) {
    const qint32 size = m_settings.bufferSize;
    // A size of 0 would divide by zero in the count below and would keep the loop on the same
    // position for good.
    if (size < 1) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Taille de bloc invalide : ") + QString::number(size));
    m_line.setXonXoff(true);
    // Rounded up for a last, shorter block: 1300 characters in blocks of 512 make 2 + 1 = 3.
    const qint64 count = text.size() / size + (text.size() % size ? 1 : 0);
    if (withProgress) {
        progress(0);
        events();
    }
    qint64 sent = 0;
    for (qint64 pos = 0; pos < text.size(); pos += size) {
        MscTexte(text.mid(pos, size));
        ++sent;
        if (withProgress) {
            progress(double(sent) / double(count) * 100.0);
            events();
        }
    }
    // For a text that does not carry the end mark itself; the other callers append it before the
    // call and pass false.
    if (endMarkAlone) MscTexte(QString(FinTexte));
    m_line.setXonXoff(false);
}

bool TerminalConnection::Poll() {
    if (!m_listening) return false;
    if (!QString::fromLatin1(m_line.readAll()).contains(QStringLiteral("[ENTREE]"))) return false;
    // The exchanges wait while events may run; a tick let in then would drain the line and take
    // the bytes of the reply awaited.
    m_listening = false;
    const bool done = Trap("FrmVIv200.TmrInput_Timer", Report, {}, [&] {
        connectTerminal();
        return true;
    });
    // Re-armed even after a failure: the operator calls again, no reload needed.
    m_listening = true;
    return done;
}

// The order matters: lists first, then the journal, then the disconnection, and the database work
// on the journal last. An error raised on the way leaves by Poll's Trap, and the markers already
// moved stay moved.
void TerminalConnection::connectTerminal() {
    plugin(QStringLiteral("Requête de connexion..."));
    notify();
    const QDateTime now = KorvaneFunctions::SysClock().now();
    log(CrLf + QStringLiteral("Fichier journal actualisé le ") + now.toString(QStringLiteral("dd/MM/yyyy")) +
        QStringLiteral(" à ") + now.toString(QStringLiteral("HH:mm:ss")) + CrLf + CrLf);
    MscTexte(QStringLiteral("\r"));

    // Each marker moves only once the terminal has taken its list (the "7"
    // that follows it went through): a cut transfer is sent again next time.
    const QString jour = KorvaneFunctions::SysClock().today().toString(QStringLiteral("ddMMyy"));
    const QString dateMP = KorvaneData::GetBaseOption(QStringLiteral("DateFichierMP"), QStringLiteral("010105"));
    if (dateMP != jour) {
        const QString liste = FichierMP(jour);
        const QString mp = liste + FinTexte;
        // A size of 1 is the end mark alone: with no raw material to list, nothing is sent, but
        // the day's marker is still put forward below.
        if (mp.size() > 1) {
            plugin(QStringLiteral("Envoi liste MP..."));
            MscTexte(QStringLiteral("16"));
            blocks(mp, true, false);
            MscTexte(QStringLiteral("7"));
        }
        AdvanceMPMarker(dateMP, jour, liste);
    }

    const FormulaList formules = FichierFormules();
    if (!formules.text.isEmpty()) {
        plugin(QStringLiteral("Envoi nouvelles formules..."));
        progress(0);
        events();
        // Holds the marker as last stored. AdvanceFormulaMarker gives the same value back when it
        // cannot move, so a batch changed since it was sent also holds back the groups after it.
        QString counter = formules.counter;
        const auto acknowledged = [&](qint64 length) { counter = AdvanceFormulaMarker(formules, length, counter); };
        const qint32 n = m_settings.nbFabEnvoi;
        if (n == 0) {
            MscTexte(QStringLiteral("26"));
            blocks(formules.text, true, true);
            MscTexte(QStringLiteral("7"));
            acknowledged(formules.text.size());
        } else {
            QStringList lines = formules.text.split(CrLf);
            // The text ends with CR LF, so the split leaves an empty last piece that is not a
            // formula.
            lines.removeLast();
            qint64 sent = 0;
            // With 7 lines and n = 3, g runs from 0 to 6 / 3 = 2 and the groups hold 3, 3 and 1
            // lines.
            for (qint32 g = 0; g <= (lines.size() - 1) / n; ++g) {
                QString group;
                for (qint32 i = n * g; i < qMin<qint32>(n * g + n, lines.size()); ++i) group += lines.at(i) + CrLf;
                // Counted before the end mark is added: the length is compared with positions in
                // formules.text, which has no such marks.
                sent += group.size();
                group += FinTexte;
                MscTexte(QStringLiteral("26"));
                events();
                blocks(group, false, false);
                MscTexte(QStringLiteral("7"));
                acknowledged(sent);
                progress(double((g + 1) * n) / double(lines.size()) * 100.0);
                events();
            }
        }
    }

    plugin(QStringLiteral("Récup. journal pesées..."));
    MscTexte(QStringLiteral("0"));
    const QDate derniere =
        QDate::fromString(KorvaneData::GetBaseOption(QStringLiteral("DateDernierePesee"), QString()), QStringLiteral("yyyyMMdd"));
    // Without a readable stored date, an empty text goes out in place of the start date.
    MscTexte(derniere.isValid() ? derniere.toString(QStringLiteral("ddMMyy")) : QString());
    MscTexte(QStringLiteral("\r"));
    const QDate today = KorvaneFunctions::SysClock().today();
    MscTexte(today.toString(QStringLiteral("ddMMyy")));
    MscTexte(QStringLiteral("\r"));
    KorvaneFunctions::Pause(1000, true);
    // The journal is the reply to this very write; the other replies here are only logged.
    const QString journal = MscTexte(QStringLiteral("\r"));
    MscTexte(QStringLiteral("\r"));
    plugin(QStringLiteral("Déconnexion..."));
    MscTexte(QStringLiteral("7NN"));
    KorvaneFunctions::Pause(1000, true);

    // An empty journal leaves the stored date alone, so the next connection asks from the same
    // day.
    if (!journal.isEmpty()) {
        plugin(QStringLiteral("Traitement des pesées..."));
        // The next request starts from this one's end only once every record
        // is stored: a storing cut part-way asks the same days again, and the
        // records already stored are skipped by their number.
        try {
            // The date stored is the one sent as the end of the request, even if midnight has
            // passed since. When TraitementPesees gives false the date stays, yet the analysis
            // below still runs.
            if (TraitementPesees(journal))
                KorvaneData::SetBaseOption(QStringLiteral("DateDernierePesee"), today.toString(QStringLiteral("yyyyMMdd")));
        } catch (const KorvaneFunctions::KvError& e) {
            // A journal refused (already shown): the panel says what became of
            // it, not the storing it stopped.
            if (e.number() == KorvaneFunctions::Err::RefusalShown) {
                plugin(QStringLiteral("Journal des pesées refusé : redemandé à la prochaine connexion"));
                progress(0);
            }
            // Thrown again whatever its number, so the analysis is skipped and Poll's Trap gets
            // the error.
            throw;
        }
        progress(100);
        plugin(QStringLiteral("Analyse des pesées..."));
        AnalysePesees();
        notify();
        events();
    }
    KorvaneFunctions::StatusPlugin(QStringLiteral("Dernière transmission ") + KorvaneFunctions::SysClock().now().toString(QStringLiteral("HH'h'mm")));
    progress(0);
}

}  // namespace Terminal
