#pragma once
// The weighing terminal's serial line as the connection uses it: bytes out,
// everything received so far in (never blocking), software flow control on
// or off. Texts cross it in Windows-1252.
#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

namespace Terminal {

class TerminalLine {
public:
    virtual ~TerminalLine() = default;
    virtual void write(const QByteArray& bytes) = 0;
    virtual QByteArray readAll() = 0;
    virtual void setXonXoff(bool on) = 0;
};

// The device of a port number: 1 to 4 are /dev/ttyS0 to /dev/ttyS3; a
// "Device" key in the terminal's section names any other device.
QString TerminalDevice(qint32 commPort, const QString& device);

// A serial port opened with settings such as "9600,n,8,1" (baud, parity n/e/o/m/s,
// data bits, stop bits 1, 1.5 or 2). Raises when the settings do not read or
// the port does not open.
class SerialTerminalLine : public TerminalLine {
public:
    SerialTerminalLine(const QString& device, const QString& settings);
    ~SerialTerminalLine() override;
    void write(const QByteArray& bytes) override;
    QByteArray readAll() override;
    void setXonXoff(bool on) override;

private:
    std::unique_ptr<QSerialPort> m_port;
};

}  // namespace Terminal
