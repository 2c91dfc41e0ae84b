/*
 * Turns the raw journal text into typed records, or refuses a piece without raising an error. The
 * text is cut at each CR LF, a piece is then cut at its tabs, and its numeric fields go through
 * one digits-only reader. The record is filled only after the last check has passed, so a caller
 * gets a complete record or nullopt.
 */
#include "terminal/JournalRecords.h"

#include <QDate>

namespace Terminal {

QStringList PiecesJournal(const QString& journal) {
    QStringList pieces = journal.split(QStringLiteral("\r\n"));
    // split gives at least one piece, even for an empty text, so there is always one to remove.
    // "A\r\nB\r\nC" gives A and B: a record without its CR LF is dropped.
    pieces.removeLast();
    return pieces;
}

std::optional<qint32> Chiffres(const QString& text) {
    // Nine digits stop at 999999999, below the qint32 limit of 2147483647, so toInt cannot
    // overflow.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    return text.toInt();
}

std::optional<EnregistrementPesee> LireEnregistrementPesee(const QString& piece) {
    const QStringList f = piece.split(QLatin1Char('\t'));
    if (f.size() != 10) return std::nullopt;
    // Quantities: the whole kilograms are what comes before the point, five digits at least.
    const QString kg = f[7].section(QLatin1Char('.'), 0, 0), kgPese = f[8].section(QLatin1Char('.'), 0, 0);
    // "00025.500" is kept as "00025" and read as 25: the decimals are cut off, not rounded.
    if (kg.size() < 5 || kgPese.size() < 5) return std::nullopt;
    const auto intpesee = Chiffres(f[0]), intformule = Chiffres(f[1]), noformule = Chiffres(f[4]), nomp = Chiffres(f[5]),
               nolot = Chiffres(f[6]), quantite = Chiffres(kg), pesee = Chiffres(kgPese);
    if (!intpesee || !intformule || !noformule || !nomp || !nolot || !quantite || !pesee) return std::nullopt;
    // Date "dd/mm/yyyy"; time: hours in its first two characters, minutes in its last two.
    const QString& d = f[2];
    const QString& h = f[3];
    // The length comes first, so that d[2] and d[5] exist when they are read.
    if (d.size() != 10 || d[2] != QLatin1Char('/') || d[5] != QLatin1Char('/')) return std::nullopt;
    const auto day = Chiffres(d.left(2)), month = Chiffres(d.mid(3, 2)), year = Chiffres(d.mid(6, 4));
    if (!day || !month || !year || !QDate(*year, *month, *day).isValid()) return std::nullopt;
    // Both "0830" and "08:30" give 08 and 30; the character between them is not looked at.
    if (h.size() < 4 || h.size() > 5) return std::nullopt;
    const auto hours = Chiffres(h.left(2)), minutes = Chiffres(h.right(2));
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    EnregistrementPesee r;
    r.intpesee = *intpesee;
    r.intformule = *intformule;
    // "05/03/2024" and "08:30" become "202403050830", a text that sorts in time order.
    r.dateheure = d.mid(6, 4) + d.mid(3, 2) + d.left(2) + h.left(2) + h.right(2);
    r.noformule = *noformule;
    r.nomp = *nomp;
    r.nolot = *nolot;
    r.quantite = *quantite;
    r.quantitepesee = *pesee;
    return r;
}

}  // namespace Terminal
