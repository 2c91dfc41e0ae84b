#include "base/TextUtils.h"
#include <QCoreApplication>
#include "base/KvError.h"
#include <QRegularExpression>

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace KorvaneFunctions {

namespace {

// The base letter of a French accented small letter, or a null QChar.
QChar foldAccent(QChar c) {
    switch (c.unicode()) {
    case u'é':
    case u'è':
    case u'ê':
    case u'ë': return QLatin1Char('e');
    case u'î':
    case u'ï': return QLatin1Char('i');
    case u'à':
    case u'â':
    case u'ä': return QLatin1Char('a');
    case u'ç': return QLatin1Char('c');
    case u'ô':
    case u'ö': return QLatin1Char('o');
    case u'ù':
    case u'û':
    case u'ü': return QLatin1Char('u');
    default: return QChar();
    }
}

}  // namespace

QString Decimales(QString text) {
    // Its argument made only on a failure: imports call it for every figure
    // they read, and a figure made for it is changed in place.
    return Trap("KorvaneFunctions.Decimales", Propagate, [&] { return ArgList{text}; }, [&] {
        text.replace(QLatin1Char('.'), DecimalSeparator);
        text.replace(QLatin1Char(','), DecimalSeparator);
        return text;
    });
}

qint32 TypedWhole(const QString& text) { return KorvaneFunctions::CLng(Decimales(text)); }

qint32 TypedWholeOrZero(const QString& text) {
    const QString n = Decimales(text);
    return KorvaneFunctions::IsNumeric(n) ? KorvaneFunctions::CLng(n) : 0;
}

QString TimeDate(const QDateTime& value) {
    return Trap("KorvaneFunctions.TimeDate", Propagate, {value},
                [&] { return KorvaneFunctions::Format(value, QStringLiteral("dd/mm/yyyy hh:nn")); });
}

QString MidRev(const QString& text, int start, int length) {
    if (start < 1) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Argument ou appel de procédure incorrect"));
    QString s = text;
    std::reverse(s.begin(), s.end());
    s = s.mid(start - 1, length < 0 ? -1 : length);
    std::reverse(s.begin(), s.end());
    return s;
}

QDateTime ToTheMinute(const QDateTime& value) { return QDateTime(value.date(), QTime(value.time().hour(), value.time().minute())); }

bool IsTypedNumber(const QString& text) { return ReadNumber(text).has_value(); }

QString TrimCRLF(const QString& text) {
    QString s = text;
    while (s.startsWith(CrLf)) s.remove(0, 2);
    while (s.endsWith(CrLf)) s.chop(2);
    return s;
}

QString CSVField(const QString& text) {
    // A field holding the separator, a quote or a line break must be enclosed,
    // or it shifts the columns that follow when the file is read back.
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString s = text;
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString URLEncode(const QString& text) {
    return Trap("KorvaneFunctions.URLEncode", Report, {text}, [&] {
        QString out;
        out.reserve(text.size() * 3);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
                out += c;
                continue;
            }
            const int code = KorvaneFunctions::Codec::AnsiCode(c);
            if (code < 0) {
                out += c;  // not in the code page: left as it is
                continue;
            }
            out += QLatin1Char('%') + QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        }
        return out;
    });
}

QString UCleanNoSpace(const QString& text, const QString& allowed) {
    return Trap("KorvaneFunctions.UCleanNoSpace", Propagate, {text, allowed}, [&] {
        QString out;
        out.reserve(text.size());
        for (QChar c : text) {
            c = c.toLower();
            const QChar base = foldAccent(c);
            if (!base.isNull()) c = base.toUpper();
            else if (c == QLatin1Char('-')) c = QLatin1Char(' ');
            else c = c.toUpper();
            if (allowed.contains(c)) out += c;
        }
        return out;
    });
}

QString NormalizeText(const QString& text) {
    return UCleanNoSpace(text, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
}

QString CleanAccents(const QString& text) {
    return Trap("KorvaneFunctions.CleanAccents", Propagate, {text}, [&] {
        QString out = text;
        for (QChar& c : out) {
            const QChar base = foldAccent(c);
            if (!base.isNull()) c = base;
        }
        return out;
    });
}

void Pause(double milliseconds, bool processEvents) {
    // Any failure only ends the wait.
    ResumeNext("KorvaneFunctions.Pause", [&] {
        if (!(milliseconds <= 30000)) return;  // also a NaN
        const KorvaneFunctions::Clock& clock = KorvaneFunctions::SysClock();
        const qint64 start = clock.ticks();
        // Pending events get their turn even when the wait is over at once
        // (a busy machine can use up a short wait before the first look).
        if (processEvents) QCoreApplication::processEvents();
        for (;;) {
            const double left = milliseconds - double(clock.ticks() - start);
            if (left <= 0) return;
            clock.sleep(int(std::ceil(std::min(left, 10.0))), processEvents);
        }
    });
}

void DoBeep() {
    // A beep that cannot sound is not worth a failure.
    ResumeNext("KorvaneFunctions.DoBeep", [&] {
        qint16 frequency = 0;
        try {
            frequency = KorvaneFunctions::CInt(GetSetting(QStringLiteral("Main"), QStringLiteral("BeepFrequency"), QStringLiteral("0")));
        } catch (...) {
            frequency = 0;  // an unreadable value leaves the default, the system beep
        }
        if (frequency == 0) KorvaneFunctions::Ui().beep();
        else if (frequency > 0) KorvaneFunctions::Ui().tone(frequency, 300);
    });
}

QVariantList ArrayAppend(const QVariantList& list, const QVariant& value) {
    QVariantList out;
    out.reserve(list.size() + 1);
    out.append(value);
    out.append(list);
    return out;
}

QVariant ArrayAppend(const QVariant& list, const QVariant& value) {
    if (list.typeId() == QMetaType::QVariantList) return ArrayAppend(list.toList(), value);
    if (list.typeId() == QMetaType::QStringList) {
        QStringList out = list.toStringList();
        out.prepend(value.toString());
        return out;
    }
    return list;
}

bool FileCanOpen(const QString& path, const QString& text) {
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite)) return false;  // creates, never empties
        const QByteArray bytes = KorvaneFunctions::Codec::ToAnsi(text);
        if (f.write(bytes) != bytes.size()) return false;
        f.close();
        return f.error() == QFileDevice::NoError;
    } catch (...) {
        return false;
    }
}

}  // namespace KorvaneFunctions

namespace KorvaneFunctions {

QStringList ReadTextLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au fichier : ") + path);
    const QByteArray bytes = f.readAll();
    // A read that fails part-way is no shorter file.
    if (f.error() != QFileDevice::NoError)
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur de lecture du fichier : ") + path);
    const QString text = KorvaneFunctions::Codec::FromAnsi(bytes);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    // Written beside it, then put in its place: a write cut short leaves the old file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
}

}  // namespace KorvaneFunctions
