#pragma once
// Reading the weighing terminal's journal, a text that comes off the serial
// line or out of a ".pes" file: records separated by CR LF, ten tab-separated
// fields each. Nothing here touches the database, so the reader can be fed
// any bytes on its own.
#include <QString>
#include <QStringList>

#include <optional>

namespace Terminal {

// One record as pesee_melangeuse stores it.
struct EnregistrementPesee {
    qint32 intpesee = 0;
    qint32 intformule = 0;
    QString dateheure;  // "yyyymmddHhNn"
    qint32 noformule = 0;
    qint32 nomp = 0;
    qint32 nolot = 0;
    qint32 quantite = 0;
    qint32 quantitepesee = 0;
};

// The journal cut at each CR LF, without the piece after the last one.
QStringList PiecesJournal(const QString& journal);
// A whole number written with digits only (no sign, blank or decimals, at
// most nine digits); the terminal writes nothing else.
std::optional<qint32> Chiffres(const QString& text);
// The record of one piece; nullopt when it does not have exactly ten fields
// or one of them does not read (numbers, a real date, hours and minutes,
// weights of five to nine digits before the point). The journal's storing
// reads its records through their columns' domains (WeighingJournal.h).
std::optional<EnregistrementPesee> LireEnregistrementPesee(const QString& piece);

}  // namespace Terminal
