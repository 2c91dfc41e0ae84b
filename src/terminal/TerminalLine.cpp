/*
 * Carries the terminal's bytes over a serial port driven by polling. The port is opened and set up
 * in the constructor, which raises at the first setting it cannot use, so an object that exists
 * has a configured port. Writing waits until the bytes have left, while reading takes what has
 * arrived and returns at once. Flow control starts off and is switched by the caller around its
 * transfers.
 */
#include "terminal/TerminalLine.h"

#include "base/KvError.h"

#include <QHash>
#include <QSerialPort>
#include <QStringList>

namespace Terminal {

namespace {

// Marked noreturn, so the checks below can go on without an else once a value has been refused.
[[noreturn]] void refuse(const QString& why) {
    KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, why);
}

// Case and blanks around the values do not matter: " 9600, N,8,1 " reads as 9600 baud, no parity,
// 8 data bits, 1 stop bit.
void applySettings(QSerialPort& port, const QString& settings) {
    const QStringList p = settings.trimmed().toLower().split(QLatin1Char(','));
    if (p.size() != 4) refuse(QStringLiteral("Paramètres de port invalides : ") + settings);
    bool ok = false;
    const int baud = p[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0 || !port.setBaudRate(baud)) refuse(QStringLiteral("Vitesse invalide : ") + p[0]);
    const QString parity = p[1].trimmed();
    static const QHash<QString, QSerialPort::Parity> parities{
        {QStringLiteral("n"), QSerialPort::NoParity},   {QStringLiteral("e"), QSerialPort::EvenParity},
        {QStringLiteral("o"), QSerialPort::OddParity},  {QStringLiteral("m"), QSerialPort::MarkParity},
        {QStringLiteral("s"), QSerialPort::SpaceParity},
    };
    // contains is needed because value() gives NoParity for an unknown letter, which would then
    // pass unnoticed.
    if (!parities.contains(parity) || !port.setParity(parities.value(parity)))
        refuse(QStringLiteral("Parité invalide : ") + parity);
    const int bits = p[2].trimmed().toInt(&ok);
    // The DataBits values are the bit counts themselves, so the cast holds once the range 5 to 8
    // is checked.
    if (!ok || bits < 5 || bits > 8 || !port.setDataBits(QSerialPort::DataBits(bits)))
        refuse(QStringLiteral("Bits de données invalides : ") + p[2]);
    const QString stop = p[3].trimmed();
    static const QHash<QString, QSerialPort::StopBits> stops{
        {QStringLiteral("1"), QSerialPort::OneStop},
        {QStringLiteral("1.5"), QSerialPort::OneAndHalfStop},
        {QStringLiteral("2"), QSerialPort::TwoStop},
    };
    if (!stops.contains(stop) || !port.setStopBits(stops.value(stop))) refuse(QStringLiteral("Bits d'arrêt invalides : ") + stop);
}

}  // namespace

QString TerminalDevice(qint32 commPort, const QString& device) {
    // A named device wins before the port number is looked at, so that number may then be out of
    // range.
    if (!device.trimmed().isEmpty()) return device.trimmed();
    if (commPort < 1 || commPort > 4) refuse(QStringLiteral("Port série invalide : COM") + QString::number(commPort));
    return QStringLiteral("/dev/ttyS") + QString::number(commPort - 1);
}

// The port must be open before the settings, so that the driver's refusal shows here. If one
// raises, the destructor does not run, but m_port is already built and its release closes the
// port.
SerialTerminalLine::SerialTerminalLine(const QString& device, const QString& settings) : m_port(new QSerialPort) {
    m_port->setPortName(device);
    if (!m_port->open(QIODevice::ReadWrite)) refuse(device + QStringLiteral(" : ") + m_port->errorString());
    applySettings(*m_port, settings);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
}

SerialTerminalLine::~SerialTerminalLine() {
    if (m_port->isOpen()) m_port->close();
}

// The port may take fewer bytes than offered, so each pass goes on from done. A wait of 5 seconds
// in which nothing gets written raises.
void SerialTerminalLine::write(const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_port->write(bytes.constData() + done, bytes.size() - done);
        if (n < 0) refuse(m_port->errorString());
        done += n;
    }
    // Polled, without an event loop of its own: push the bytes out now.
    while (m_port->bytesToWrite() > 0)
        if (!m_port->waitForBytesWritten(5000)) refuse(QStringLiteral("Écriture impossible : ") + m_port->errorString());
}

QByteArray SerialTerminalLine::readAll() {
    // With no event loop running, this call moves the bytes already received into the port's
    // buffer; 0 means it does not wait for more.
    m_port->waitForReadyRead(0);
    return m_port->readAll();
}

void SerialTerminalLine::setXonXoff(bool on) {
    m_port->setFlowControl(on ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl);
}

}  // namespace Terminal
