/*
 * Prints through real CUPS queues and reads back what the printers received. The process's own
 * CUPS user name ties everything together: it picks this process's jobs out of lpstat's lists and
 * out of the attribute files beside the received documents, and it ends the names of added queues.
 * Both methods that give results first wait until lpstat lists no pending job of that user.
 */
#include "CupsPrinters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace qvtest {

namespace {

// Gives both output streams in one text even when the command fails, so a failure message can show
// what it said. `ok` is true just for a normal end with code 0 within 30 seconds.
QString output(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

// The jobs listed by lpstat as "Queue-Id user size date", of one user.
QStringList jobIds(const QStringList& args, const QString& user) {
    QStringList ids;
    for (const QString& line : output("lpstat", args).split('\n')) {
        const QStringList words = line.simplified().split(' ');
        // The size check passes over blank lines, such as the one after the last line break.
        if (words.size() >= 2 && words[1] == user) ids << words[0];
    }
    return ids;
}

}  // namespace

ScopedCupsPrinters::ScopedCupsPrinters() {
    m_jobsRoot = qEnvironmentVariable("QUIVERTON_TEST_CUPS");
    if (qEnvironmentVariable("CUPS_SERVER").isEmpty() || m_jobsRoot.isEmpty()) {
        m_missing = "CUPS_SERVER or QUIVERTON_TEST_CUPS not set: no private print server (test.sh starts one)";
        return;
    }
    // Read by the CUPS library at its first call: set before anything prints.
    m_user = QString("qvtest%1").arg(QCoreApplication::applicationPid());
    qputenv("CUPS_USER", m_user.toLocal8Bit());
    m_previous = Print::SetPrinters(Print::MakeQtPrinters());
}

ScopedCupsPrinters::~ScopedCupsPrinters() {
    // Without a server the constructor installed nothing and m_previous is null, so there is
    // nothing to put back.
    if (!m_missing.isEmpty()) return;
    // A test may have taken its queue away already.
    for (const QString& queue : m_added) output("lpadmin", {"-x", queue});
    Print::SetPrinters(std::move(m_previous));
}

bool ScopedCupsPrinters::run(const QString& program, const QStringList& args) {
    bool ok = false;
    const QString said = output(program, args, &ok);
    EXPECT_TRUE(ok) << program.toStdString() << " " << args.join(' ').toStdString() << ": " << said.toStdString();
    return ok;
}

QString ScopedCupsPrinters::addQueue(const QString& name) {
    // The user name holds the process id, so tests running at once can ask for the same name
    // without sharing a queue.
    const QString queue = name + m_user;
    // lpstat answers "device for Bureau: URI"; the part after the first ": " is the URI, kept
    // whole.
    const QString device = output("lpstat", {"-v", "Bureau"}).section(": ", 1).trimmed();
    if (run("lpadmin", {"-p", queue, "-E", "-v", device, "-P", QV_SOURCE_DIR "/scripts/cups-test-printer.ppd"})) m_added << queue;
    return queue;
}

bool ScopedCupsPrinters::waitUntilSent() {
    // The IPP printer keeps a job before it tells CUPS the job is complete.
    const QDeadlineTimer deadline(60000);
    while (!jobIds({"-o"}, m_user).isEmpty()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "CUPS still holds jobs:\n" << output("lpstat", {"-t"}).toStdString();
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

QStringList ScopedCupsPrinters::queuesInOrder() {
    if (!waitUntilSent()) return {};
    QStringList ids = jobIds({"-W", "completed", "-o"}, m_user);
    // Compared as numbers, since as text 10 would come before 9. The id is cut at its last hyphen,
    // so a queue name may hold hyphens: "Lot-A-12" is job 12 of queue "Lot-A".
    const auto number = [](const QString& id) { return id.section('-', -1).toInt(); };
    std::sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) { return number(a) < number(b); });
    QStringList queues;
    for (const QString& id : ids) queues << id.section('-', 0, -2);
    return queues;
}

QList<CupsJob> ScopedCupsPrinters::jobs() {
    QList<CupsJob> jobs;
    if (!waitUntilSent()) return jobs;
    for (const QString& printer : {QStringLiteral("Atelier"), QStringLiteral("Bureau")}) {
        const QDir dir(m_jobsRoot + "/" + printer);
        // Named after the printer's job number, zero-padded: in the order received.
        for (const QString& pdf : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name)) {
            // m_seen makes each call give just the jobs that are new since the last one.
            if (m_seen.contains(dir.filePath(pdf))) continue;
            QFile attrs(dir.filePath(QString(pdf).replace(".pdf", ".attrs")));
            // Not marked as seen, so a job whose attributes cannot be read yet is tried again at
            // the next call.
            if (!attrs.open(QIODevice::ReadOnly)) continue;
            // One "NAME=value" per line, cut at the first '=': a job name holding '=' stays whole.
            QMap<QString, QString> values;
            for (const QString& line : QString::fromUtf8(attrs.readAll()).split('\n'))
                values.insert(line.section('=', 0, 0), line.section('=', 1));
            if (values.value("IPP_JOB_ORIGINATING_USER_NAME") != m_user) continue;
            m_seen << dir.filePath(pdf);
            jobs << CupsJob{printer, values.value("IPP_JOB_NAME"), values.value("IPP_COPIES", "1").toInt(), dir.filePath(pdf)};
        }
    }
    return jobs;
}

}  // namespace qvtest
