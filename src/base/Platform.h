#pragma once
// Seams to the outside world: clock, shell, HTTP and FTP, network reach, machine identity.
// Each has one real implementation; tests install fakes through the setters.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace KorvaneFunctions {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    QDate today() const { return now().date(); }
    // Milliseconds since an arbitrary origin, never going back.
    virtual qint64 ticks() const;
    // Waits without a busy loop; processes window events when asked.
    virtual void sleep(int ms, bool processEvents) const;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a file or URL with the desktop's default program.
    virtual bool open(const QString& fileOrUrl);
    // Starts a program with an argument vector (never through a shell string).
    // When wait is true, waits for its end and gives its exit code.
    virtual bool start(const QString& program, const QStringList& arguments, bool wait = false,
                       int* exitCode = nullptr);
    // Starts a program in a working folder (empty: the current one) without waiting.
    virtual bool startIn(const QString& program, const QStringList& arguments, const QString& workingFolder);
};

struct HttpResult {
    bool ok = false;       // a reply was read (whatever its status)
    int status = 0;        // HTTP status, 0 when none
    QByteArray body;
    QString error;         // why nothing was read
    QString finalUrl;      // where the reply came from after redirects; empty = the address asked
    bool requestSent = false;  // the request was written to the server: it may have acted on it
};

class Http {
public:
    virtual ~Http() = default;
    // One GET, no cache, with a timeout in milliseconds; processEvents keeps
    // the interface alive while waiting.
    virtual HttpResult get(const QString& url, const QString& userAgent, int timeoutMs, bool processEvents);
};

// Told of a transfer's bytes as they come (received, expected; 0 when not
// known yet); false stops it. Set for the transfers made while it is, by the
// work that shows their progress; empty again afterwards.
using HttpProgress = std::function<bool(qint64 received, qint64 expected)>;
void SetHttpProgress(HttpProgress progress);

class Network {
public:
    virtual ~Network() = default;
    // Whether a TCP connection to host:port can be made within timeoutMs.
    virtual bool canConnect(const QString& host, const QString& port, int timeoutMs) const;
};

class Machine {
public:
    virtual ~Machine() = default;
    virtual QString computerName() const;
    // Contents of the file that identifies this installation (/etc/machine-id).
    virtual QString machineIdSource() const;
};

// Where a program is: a path (with a "/") must be an executable file, a bare
// name is looked up in PATH. The absolute path, or empty when not found.
QString FindProgram(const QString& program);

Clock& SysClock();
Shell& SysShell();
Http& SysHttp();
Network& SysNetwork();
Machine& SysMachine();
std::unique_ptr<Clock> SetClock(std::unique_ptr<Clock>);
std::unique_ptr<Shell> SetShell(std::unique_ptr<Shell>);
std::unique_ptr<Http> SetHttp(std::unique_ptr<Http>);
std::unique_ptr<Network> SetNetwork(std::unique_ptr<Network>);
std::unique_ptr<Machine> SetMachine(std::unique_ptr<Machine>);

}  // namespace KorvaneFunctions
