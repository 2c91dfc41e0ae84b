#include "exchanges/ExchangeFiles.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "base/TextUtils.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <map>
#include <tuple>

namespace Exchanges {

namespace {

QString decode(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

[[noreturn]] void badRecord(const QString& file, int line, const QString& why) {
    KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("%1, ligne %2 : %3").arg(file).arg(line).arg(why));
}

// Grouping and order as the database compares names: case and accents aside.
QString foldKey(const QString& s) { return KorvaneFunctions::CleanAccents(s.toLower()); }

qint32 kgOf(const QString& file, int line, const QString& field) {
    try {
        return SoldeKg(field);
    } catch (const KorvaneFunctions::KvError& e) {
        KorvaneFunctions::Raise(e.number(), QStringLiteral("%1, ligne %2 : solde « %3 » illisible").arg(file).arg(line).arg(field));
    }
}

}  // namespace

qint32 SoldeKg(const QString& tonnes) {
    const QString t = KorvaneFunctions::Decimales(tonnes);
    if (!KorvaneFunctions::IsNumeric(t)) KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Type incompatible"));
    return KorvaneFunctions::CLng(KorvaneFunctions::CDbl(t) * 1000.0);
}

QStringList ExchangeLines(const QByteArray& bytes, bool splitLF) {
    const QString text = decode(bytes);
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            lines.append(current);
            current.clear();
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n' && splitLF) {
            lines.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) lines.append(current);
    return lines;
}

QList<SoldeCeres> LireAssolce(const QByteArray& bytes) {
    const QString file = QStringLiteral("assolce.csv");
    QList<SoldeCeres> out;
    int n = 0;
    for (const QString& record : ExchangeLines(bytes, true)) {
        ++n;
        if (record.isEmpty()) continue;
        const QStringList f = record.split(QLatin1Char(';'));
        if (f.size() < 4) badRecord(file, n, QStringLiteral("il manque des champs"));
        out.append({n, f[0], f[1].trimmed(), kgOf(file, n, f[2]), f[3].left(10)});
    }
    return out;
}

std::optional<QDate> DateSolde(const QString& text) {
    const QString t = text.trimmed();
    for (const char* form : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd-MM-yyyy", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(form));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

QList<SoldeProjection> LireStkafacon(const QByteArray& bytes) {
    const QString file = QStringLiteral("STKAFACON.TXT");
    // Key folded → the sum, with the key as first written.
    std::map<std::tuple<QString, QString, QString>, SoldeProjection> sums;
    const QStringList lines = ExchangeLines(bytes, false);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int n = int(i) + 1;
        if (lines[i].isEmpty()) continue;
        const QStringList f = lines[i].split(QLatin1Char('\t'));
        if (f.size() < 7) badRecord(file, n, QStringLiteral("il manque des champs"));
        // The widths of the accounting program's columns.
        const QString millesime = f[0].trimmed().left(4);
        const QString noclient = f[1].trimmed().left(20);
        const QString cereale = f[4].trimmed().left(20);
        const qint32 kg = kgOf(file, n, f[6]);
        SoldeProjection& s = sums.try_emplace({foldKey(noclient), foldKey(cereale), foldKey(millesime)},
                                              SoldeProjection{noclient, cereale, millesime, 0})
                                 .first->second;
        const qint64 total = qint64(s.solde) + kg;
        if (total > INT32_MAX || total < INT32_MIN)
            KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("%1, ligne %2 : dépassement de capacité").arg(file).arg(n));
        s.solde = qint32(total);
    }
    QList<SoldeProjection> out;
    for (const auto& [key, s] : sums) out.append(s);
    return out;
}

QByteArray CopieAsclient(const QByteArray& bytes) {
    QByteArray out;
    QStringEncoder encoder("windows-1252");
    for (const QString& record : ExchangeLines(bytes, true))
        if (!record.isEmpty()) out += encoder.encode(record) + QByteArrayLiteral("\r\n");
    return out;
}

std::optional<FicheClientCeres> LireFicheClient(const QByteArray& local, const QString& noclient) {
    const QString file = QStringLiteral("asclient.csv");
    const QStringList lines = ExchangeLines(local, false);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].mid(3, 7) != noclient) continue;
        const int n = int(i) + 1;
        const QStringList f = lines[i].split(QLatin1Char(';'));
        if (f.size() < 81) badRecord(file, n, QStringLiteral("il manque des champs"));
        auto field = [&](int number) { return f[number - 1].trimmed(); };
        auto joined = [&](int a, int b) {
            return field(b).isEmpty() ? field(a) : field(a) + QStringLiteral("\r\n") + field(b);
        };
        const QString commercial = field(65);
        if (!KorvaneFunctions::IsNumeric(commercial)) badRecord(file, n, QStringLiteral("numéro de commercial « %1 » illisible").arg(commercial));
        FicheClientCeres c;
        c.noclient = f[1];
        c.nomclient = field(4) + QLatin1Char(' ') + field(5);
        c.adresse = joined(6, 7);
        c.codepostal = field(8);
        c.commune = field(9);
        c.commentaire = joined(28, 29);
        c.idcommercial = KorvaneFunctions::CLng(commercial);
        const std::pair<int, const char*> tels[] = {{69, "Fixe 1"},     {71, "Fixe 2"},     {74, "Portable 1"},
                                                    {76, "Portable 2"}, {78, "Portable 3"}, {80, "Portable 4"}};
        for (const auto& [number, label] : tels) c.tels.append({f[number - 1], f[number], QString::fromUtf8(label)});
        c.tels.append({f[65], QStringLiteral("Fax"), QString()});
        return c;
    }
    return std::nullopt;
}

}  // namespace Exchanges
