#pragma once
// The failure that travels up the trapped-error chain.
#include <QString>
#include <exception>

namespace KorvaneFunctions {

// Error numbers of the run-time failures the program raises itself.
namespace Err {
constexpr qint32 InvalidCall = 5;
constexpr qint32 Overflow = 6;
constexpr qint32 OutOfRange = 9;
constexpr qint32 TypeMismatch = 13;
constexpr qint32 FileNotFound = 53;
constexpr qint32 FileAccess = 75;
constexpr qint32 PathNotFound = 76;
constexpr qint32 ObjectNotSet = 91;
constexpr qint32 Internal = 51;
constexpr qint32 EntryPointNotFound = 453;
constexpr qint32 DuplicateKey = 457;
// A failure already reported further down the chain.
constexpr qint32 PassUpMarker = qint32(0x80040000u);
// A refusal already shown further down the chain (base/Conflict.h).
constexpr qint32 RefusalShown = qint32(0x80040001u);
}  // namespace Err

class KvError : public std::exception {
public:
    KvError(qint32 number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8()) {}
    qint32 number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    qint32 m_number;
    QString m_description;
    QByteArray m_what;
};

[[noreturn]] inline void Raise(qint32 number, const QString& description) { throw KvError(number, description); }

// The two failures raised most often, with the run-time's own texts.
[[noreturn]] inline void RaiseTypeMismatch() { Raise(Err::TypeMismatch, QStringLiteral("Incompatibilité de type")); }
[[noreturn]] inline void RaiseOutOfRange() { Raise(Err::OutOfRange, QStringLiteral("L'indice n'appartient pas à la sélection")); }

}  // namespace KorvaneFunctions
