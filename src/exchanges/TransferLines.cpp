#include "exchanges/TransferLines.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "data/AppData.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace Exchanges {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kUnit = QStringLiteral("T ");

QString signChar(bool reversal) { return reversal ? QStringLiteral("-") : QStringLiteral("0"); }

// The records of the transfer file, told apart by their width in bytes (CR
// LF left out): where the quantity's sign stands, and whose layout it is. The
// note's number is at 2 in all of them.
enum class Programme { Ceres, CeresDeduction, Projection };
struct Layout {
    int width;
    int sign;  // the quantity's first character: "-" for a reversal
    Programme programme;
};
// Ceres: depot 2, note 7, date 8, client 7, article 15, price 7, quantity 10,
// unit 2, 80 blanks. Its deduction layout adds the line (7) after the note and
// the kind (1) after the client, and ends with the representative (2).
// Projection: as the deduction layout, the order (7) after the note when it is
// sent, then the payment mode (1) and term (2).
constexpr Layout kLayouts[] = {
    {138, 46, Programme::Ceres},
    {68, 54, Programme::CeresDeduction},
    {71, 54, Programme::Projection},
    {78, 61, Programme::Projection},
};

// Which program's record, for which note, in which direction.
struct RecordKey {
    Programme programme;
    QByteArray note;
    bool reversal;
};

std::optional<RecordKey> keyOf(const QByteArray& record) {
    const QByteArray line = record.endsWith("\r\n") ? record.chopped(2) : record;
    for (const Layout& l : kLayouts) {
        if (line.size() != l.width || line.mid(l.sign + 10, 2) != "T ") continue;
        const char sign = line[l.sign];
        if (sign != '-' && sign != '0') continue;
        return RecordKey{l.programme, line.mid(2, 7), sign == '-'};
    }
    return std::nullopt;
}

QString programmeName(Programme p) {
    switch (p) {
    case Programme::Ceres: return QStringLiteral("Ceres");
    case Programme::CeresDeduction: return QStringLiteral("CeresMP");
    case Programme::Projection: break;
    }
    return QStringLiteral("Projection");
}

std::optional<RecordKey> keyOfText(const QByteArray& bytes) { return keyOf(bytes.left(bytes.indexOf('\n') + 1)); }

// Whether the last record the file holds for the note of `key`, from the same
// program, goes in the same direction: the same send, cut before its note was
// marked. Sends of one note alternate (sent, reversed, sent again), and what
// the accounting program took away is no longer there.
bool fileHolds(const QString& path, const RecordKey& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    std::optional<bool> last;
    while (!file.atEnd()) {
        const std::optional<RecordKey> k = keyOf(file.readLine());
        if (k && k->programme == key.programme && k->note == key.note) last = k->reversal;
    }
    return last == key.reversal;
}

// a / b rounded half to even, for b > 0.
qint64 divideHalfEven(qint64 a, qint64 b) {
    qint64 q = a / b;
    qint64 r = a % b;
    if (r < 0) r = -r;
    const qint64 twice = 2 * r;
    if (twice > b || (twice == b && (q % 2 != 0))) q += a < 0 ? -1 : 1;
    return q;
}

}  // namespace

PrixTonne PrixFromValue(const QVariant& value) {
    if (value.isNull()) return 0;
    QString text;
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float)
        text = QString::number(value.toDouble(), 'f', 6);
    else
        text = value.toString();
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty()) return 0;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') negative = text[i++] == u'-';
    qint64 units = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i) {
        if (++digits > 12) KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
        units = units * 10 + text[i].digitValue();
    }
    qint64 fraction = 0;
    int places = 0;
    bool tail = false;  // digits past the fourth place, for the rounding
    int fifth = -1;
    if (i < text.size() && text[i] == u'.') {
        for (++i; i < text.size() && text[i].isDigit(); ++i, ++digits) {
            if (places < 4) {
                fraction = fraction * 10 + text[i].digitValue();
                ++places;
            } else if (fifth < 0) {
                fifth = text[i].digitValue();
            } else if (text[i] != u'0') {
                tail = true;
            }
        }
    }
    if (i != text.size() || digits == 0) KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Type incompatible"));
    while (places < 4) fraction *= 10, ++places;
    qint64 prix = units * PrixUnite + fraction;
    if (fifth > 5 || (fifth == 5 && (tail || prix % 2 != 0))) ++prix;
    return negative ? -prix : prix;
}

QString ZeroFill(const QString& text, int n) { return (QString(n, QLatin1Char('0')) + KorvaneFunctions::Codec::AnsiText(text)).right(n); }

QString BlankFill(const QString& text, int n) { return (KorvaneFunctions::Codec::AnsiText(text) + QString(n, QLatin1Char(' '))).left(n); }

QString PrixField(PrixTonne prix) { return ZeroFill(QString::number(divideHalfEven(prix, 100)), 7); }

QString CeresExportBLLigne(bool deductionMode, const QString& depotCode, qint32 idbl, qint32 idproduit,
                           const QString& dateBL, qint32 idclient, const QString& salesRepCode, const QString& kind,
                           const QString& articleCode, qint32 quantity, PrixTonne price, bool reversal,
                           QStringList* logLines) {
    return Trap("AppData.CeresExportBLLigne", Propagate,
                {deductionMode, depotCode, idbl, idproduit, dateBL, idclient, salesRepCode, kind, articleCode, quantity,
                 double(price) / PrixUnite, reversal},
                [&] {
                    const QString depot = ZeroFill(depotCode, 2);
                    const QString bl = ZeroFill(QString::number(idbl), 7);
                    const QString ligne = ZeroFill(QString::number(idproduit), 7);
                    const QString date = dateBL.left(8);
                    const QString client = ZeroFill(KorvaneData::GetClientNo(idclient), 7);
                    const QString article = BlankFill(articleCode, 15);
                    const QString prix = PrixField(price);
                    const QString qte = signChar(reversal) + ZeroFill(QString::number(quantity), 9);
                    const QString rep = ZeroFill(salesRepCode, 2);

                    QString log = depot + u' ' + bl + u' ';
                    if (deductionMode) log += ligne + u' ';
                    log += date + u' ' + client + u' ';
                    if (deductionMode) log += kind + u' ';
                    log += article + u' ' + prix + u' ' + qte + kUnit;
                    if (deductionMode) log += rep;
                    if (logLines)
                        *logLines << log;
                    else
                        KorvaneFunctions::LogFile(QStringLiteral("Ceres"), log, true, true);

                    QString line = depot + bl;
                    if (deductionMode) line += ligne;
                    line += date + client;
                    if (deductionMode) line += kind;
                    line += article + prix + qte + kUnit;
                    line += deductionMode ? rep : QString(80, QLatin1Char(' '));
                    return line + kLineEnd;
                });
}

QString ProjectionExportBLLigne(qint32 depotId, qint32 idbl, qint32 idcommande, qint32 idproduit, const QString& dateBL,
                                qint32 idclient, const QString& salesRepCode, const QString& kind,
                                const QString& articleCode, qint32 quantity, PrixTonne price,
                                const QString& paymentMode, qint16 paymentTerm, bool reversal, QStringList* logLines) {
    return Trap("AppData.ProjectionExportBLLigne", Propagate,
                {depotId, idbl, idcommande, idproduit, dateBL, idclient, salesRepCode, kind, articleCode, quantity,
                 double(price) / PrixUnite, paymentMode, paymentTerm, reversal},
                [&] {
                    const QString depot = ZeroFill(QString::number(depotId), 2);
                    const QString bl = ZeroFill(QString::number(idbl), 7);
                    const QString commande = ZeroFill(QString::number(idcommande), 7);
                    const QString ligne = ZeroFill(QString::number(idproduit), 7);
                    const QString date = dateBL.left(8);
                    const QString client = ZeroFill(KorvaneData::GetClientNo(idclient), 7);
                    const QString article = BlankFill(articleCode, 15);
                    const QString prix = PrixField(price);
                    const QString qte = signChar(reversal) + ZeroFill(QString::number(quantity), 9);
                    const QString rep = ZeroFill(salesRepCode, 2);

                    // The log always shows the order field, "0000000" when unused.
                    const QString log = depot + u' ' + bl + u' ' + commande + u' ' + ligne + u' ' + date + u' ' +
                                        client + u' ' + kind + u' ' + article + u' ' + prix + u' ' + qte + kUnit + rep;
                    if (logLines)
                        *logLines << log;
                    else
                        KorvaneFunctions::LogFile(QStringLiteral("Projection"), log, true, true);

                    QString line = depot + bl;
                    if (idcommande != 0) line += commande;
                    line += ligne + date + client + kind + article + prix + qte + kUnit + rep;
                    line += BlankFill(paymentMode, 1) + ZeroFill(QString::number(paymentTerm), 2);
                    return line + kLineEnd;
                });
}

void LogTransferLines(const QString& logName, const QStringList& logLines, TransferOutcome outcome) {
    for (const QString& line : logLines)
        KorvaneFunctions::LogFile(logName, outcome == TransferOutcome::Written ? line : QStringLiteral("Non écrit (déjà envoyé) : ") + line,
                                  true, true);
}

namespace {

// A send's record as stored: what was sent last of a note, and whether its
// note was marked.
struct SendRecord {
    qint64 id = 0;
    QString sens;
    qint64 sizeBefore = -1;
    QString etat;
};

// SQLite's one writer is the caller's connection, so a send's record written
// inside the caller's save would go back with it after a cut, while the file
// keeps the records. There, each record is also written to a file of its own
// next to the database before the transfer file is touched, naming the id the
// record gets: a record file whose id the database does not hold is a send
// whose save never committed (a cut), one whose id it holds is done with.
QString journalPath(const QString& programme, qint32 numbl) {
    const QString db = KorvaneData::DBConnection().databaseName();
    return db + QStringLiteral(".envois/") + programme + u'-' + QString::number(numbl);
}

std::optional<SendRecord> readJournal(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> parts = f.readAll().trimmed().split(';');
    if (parts.size() != 3) return std::nullopt;
    bool idOk = false, sizeOk = false;
    SendRecord r{parts[0].toLongLong(&idOk), QString::fromLatin1(parts[1]), parts[2].toLongLong(&sizeOk), QStringLiteral("E")};
    if (!idOk || !sizeOk) return std::nullopt;
    return r;
}

void writeJournal(const QString& path, const SendRecord& r) {
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile f(path);
    const QByteArray bytes = QByteArray::number(r.id) + ';' + r.sens.toLatin1() + ';' + QByteArray::number(r.sizeBefore) + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess,
                                QStringLiteral("Erreur d'écriture du fichier « %1 » : %2").arg(path, f.errorString()));
}

void runApart(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    if (db.connectionName() == KorvaneData::DBConnection().connectionName()) KorvaneData::Execute(sql, params);
    else KorvaneData::ExecOn(db, sql, params);
}

}  // namespace

TransferOutcome AppendTransferText(const QString& path, const QString& text) {
    if (text.isEmpty()) return TransferOutcome::Nothing;
    const QByteArray bytes = KorvaneFunctions::Codec::ToAnsi(text);
    // The note is marked exported only after this write: a send cut in
    // between left the note to invoice, whatever other notes went since, and
    // its records in the file unless the accounting program took it. The
    // send is recorded first: sent again, it is marked without its records
    // going in twice.
    const std::optional<RecordKey> key = keyOfText(bytes);
    const QFileInfo info(path);
    const qint64 sizeBefore = info.exists() ? info.size() : -1;
    const bool journal = KorvaneData::CurrentDialect().isLocalFile();
    QString journalFile;
    if (key) {
        const QString programme = programmeName(key->programme);
        const QString sens = key->reversal ? QStringLiteral("-") : QStringLiteral("0");
        const qint32 numbl = key->note.toInt();
        std::optional<SendRecord> record;
        {
            KorvaneData::RecordSet rs = KorvaneData::OpenReq(
                QStringLiteral("SELECT idenvoi, sens, tailleavant, etat FROM envoi_facturation WHERE programme = ? AND numbl = ?"),
                {programme, numbl});
            if (!rs.Eof())
                record = SendRecord{rs.Field(0).toLongLong(), rs.Field(1).toString(), rs.Field(2).toLongLong(), rs.Field(3).toString()};
            KorvaneData::CloseRs(rs);
        }
        if (journal) {
            journalFile = journalPath(programme, numbl);
            const std::optional<SendRecord> last = readJournal(journalFile);
            if (last && (!record || record->id != last->id)) record = last;  // its save was cut
            else if (last) QFile::remove(journalFile);                      // its save committed
        }
        const bool cut = record && record->sens == sens && record->etat == QLatin1String("E");
        const qint64 recordedSize = record ? record->sizeBefore : -1;
        std::optional<TransferOutcome> sent;
        if (fileHolds(path, *key)) sent = TransferOutcome::AlreadySent;
        // Cut after the record: only a file left as it was then tells that
        // the lines never went; gone or changed, it went with them.
        else if (cut && !(sizeBefore >= 0 && sizeBefore == recordedSize))
            sent = TransferOutcome::AlreadySent;
        // A send the journal alone knows of is recorded in the database now,
        // so that the note's mark finds it.
        if (sent && !(journal && cut)) return *sent;
        // Committed before the file is written even inside the caller's save
        // (the board's): rolled back with it after a cut, it would let the
        // note go twice once the accounting program has taken the file.
        KorvaneData::CommitApart([&](const QSqlDatabase& db) {
            SendRecord next{0, sens, sent ? recordedSize : sizeBefore, QStringLiteral("E")};
            if (journal) {
                // A new id, above any the note's record had: the journal tells
                // this save's record from the one before it.
                KorvaneData::RecordSet top = KorvaneData::OpenReq(QStringLiteral("SELECT MAX(idenvoi) FROM envoi_facturation"));
                next.id = std::max<qint64>(top.Field(0).toLongLong(), record ? record->id : 0) + 1;
                KorvaneData::CloseRs(top);
                writeJournal(journalFile, next);
            }
            runApart(db, QStringLiteral("DELETE FROM envoi_facturation WHERE programme = ? AND numbl = ?"), {programme, numbl});
            if (journal)
                runApart(db,
                         QStringLiteral("INSERT INTO envoi_facturation (idenvoi, programme, numbl, sens, tailleavant, etat) "
                                        "VALUES (?, ?, ?, ?, ?, 'E')"),
                         {next.id, programme, numbl, sens, next.sizeBefore});
            else
                runApart(db,
                         QStringLiteral("INSERT INTO envoi_facturation (programme, numbl, sens, tailleavant, etat) VALUES (?, ?, ?, ?, 'E')"),
                         {programme, numbl, sens, next.sizeBefore});
        });
        if (journal) KorvaneData::AfterCommit([journalFile] { QFile::remove(journalFile); });
        if (sent) return *sent;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Nothing went: the send recorded for it is taken back, so that the next send writes it.
        if (key) {
            if (!journalFile.isEmpty()) QFile::remove(journalFile);
            KorvaneData::CommitApart([&](const QSqlDatabase& db) {
                runApart(db, QStringLiteral("DELETE FROM envoi_facturation WHERE programme = ? AND numbl = ?"),
                         {programmeName(key->programme), key->note.toInt()});
            });
        }
        KorvaneFunctions::Raise(QFileInfo(path).dir().exists() ? KorvaneFunctions::Err::FileAccess : KorvaneFunctions::Err::PathNotFound,
                  QStringLiteral("Erreur d'accès au fichier « %1 » : %2").arg(path, file.errorString()));
    }
    // One write of the whole note, so that its lines stay together in the file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'écriture du fichier « %1 » : %2").arg(path, file.errorString()));
    file.close();
    return TransferOutcome::Written;
}

void TransferMarked(const QString& text) {
    const std::optional<RecordKey> key = keyOfText(KorvaneFunctions::Codec::ToAnsi(text.left(200)));
    if (!key) return;
    KorvaneData::Execute(QStringLiteral("UPDATE envoi_facturation SET etat = 'M' WHERE programme = ? AND numbl = ? AND sens = ?"),
                         {programmeName(key->programme), key->note.toInt(), key->reversal ? QStringLiteral("-") : QStringLiteral("0")});
}

QString ExchangePath(const QString& folder, const QString& name) {
    QString path = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (!QFileInfo::exists(path + part)) {
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    part = e;
                    break;
                }
        }
        path += part;
        if (i + 1 < parts.size()) path += QLatin1Char('/');
    }
    return path;
}

}  // namespace Exchanges
