#include "terminal/WeighingJournal.h"

#include "terminal/JournalRecords.h"

#include "manufacturing/Conformity.h"
#include "stock/StockConsumption.h"

#include "base/Status.h"

#include "data/DateTexts.h"
#include "data/IncomingFile.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Services.h"
#include "base/UiServices.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QStringList>

#include <optional>

namespace Terminal {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneData::ValueWhole;

const QString ErreurTransfert = QStringLiteral(
    "Erreur IDe 200 : problème de transfert du journal des pesées, veuillez réessayer l'opération. Si le problème "
    "persiste, contactez le fournisseur du logiciel.");


void journalProgress(double percent) {
    KorvaneFunctions::StatusProgress(percent);
}

void storeRecord(const EnregistrementPesee& r) {
    // Another workstation storing the same journal may insert the record
    // first: the save then runs again and finds it there.
    KorvaneData::RetryOnConflict(
        [&](int) {
            KorvaneData::Transaction t;
            // The manual import can offer a record again: the first copy stays.
            if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM pesee_melangeuse WHERE intpesee = ?;"), {r.intpesee}) == 0)
                Execute(QStringLiteral("INSERT INTO pesee_melangeuse (intpesee, intformule, dateheure, noformule, nomp, nolot, quantite, "
                                       "quantitepesee, statut) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);"),
                        {r.intpesee, r.intformule, r.dateheure, r.noformule, r.nomp, r.nolot, r.quantite, r.quantitepesee,
                         QString(QLatin1Char(PeseeEnAttente))});
            KorvaneData::SetBaseOption(QStringLiteral("NoDernierePesee"), QString::number(r.intpesee));
            t.Commit();
        },
        KorvaneData::OnDuplicate::Retry);
}

struct StoredRecord {
    qint32 intpesee = 0;
    qint32 nomp = 0;
    qint32 quantite = 0;
    qint32 quantitepesee = 0;
    QString dateheure;
};

struct BatchLine {
    qint32 idfabmp = 0;
    qint32 idmp = 0;
    double quantitefabmp = 0;
};

QString statutText(StatutPesee s) {
    return QString(QLatin1Char(s));
}

void setStatus(qint32 intpesee, StatutPesee s) {
    Execute(QStringLiteral("UPDATE pesee_melangeuse SET statut = ? WHERE intpesee = ?;"), {statutText(s), intpesee});
}

void setLotStatus(qint32 nolot, StatutPesee s) {
    Execute(QStringLiteral("UPDATE pesee_melangeuse SET statut = ? WHERE nolot = ?;"), {statutText(s), nolot});
}

// Analyses one lot in one transaction; ok becomes no when the lot ends in an
// error status. A recorded lot gets its conformity and, with autoStock, its
// stock debit in the same transaction: a later analysis never takes a recorded
// lot again, so a lot recorded without its debit would stay in stock for good.
void analyseBatch(qint32 lot, bool autoStock, bool& ok) {
    KorvaneData::RetryOnConflict([&](int) {
        bool lotOk = true;
        KorvaneData::Transaction t;
        // The batch's row first: a workstation analysing the same lot waits, then
        // finds it done and leaves it (its stock is posted once).
        KorvaneData::LockRow(QStringLiteral("fab"), QStringLiteral("idfab"), lot);
        if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM pesee_melangeuse WHERE nolot = ? AND statut = ?;"),
                                  {lot, statutText(PeseeEnAttente)}) == 0) {
            t.Commit();
            return;
        }
        QList<StoredRecord> records;
        RecordSet rs = OpenReq(QStringLiteral("SELECT intpesee, nomp, quantite, quantitepesee, dateheure FROM pesee_melangeuse "
                                              "WHERE nolot = ? AND noformule = ? ORDER BY intpesee;"),
                               {lot, lot % 50});
        for (; !rs.Eof(); rs.MoveNext())
            records.append({ValueWhole(rs.Field(QStringLiteral("intpesee"))), ValueWhole(rs.Field(QStringLiteral("nomp"))),
                            ValueWhole(rs.Field(QStringLiteral("quantite"))), ValueWhole(rs.Field(QStringLiteral("quantitepesee"))),
                            rs.Field(QStringLiteral("dateheure")).toString()});
        CloseRs(rs);
        QList<BatchLine> lines;
        rs = OpenReq(QStringLiteral("SELECT idfabmp, idmp, quantitefabmp FROM fab_mp WHERE idfab = ? AND quantitefabmp > 0 "
                                    "ORDER BY idfabmp;"),
                     {lot});
        for (; !rs.Eof(); rs.MoveNext())
            lines.append({ValueWhole(rs.Field(QStringLiteral("idfabmp"))), ValueWhole(rs.Field(QStringLiteral("idmp"))),
                          KorvaneFunctions::CDbl(rs.Field(QStringLiteral("quantitefabmp")))});
        CloseRs(rs);

        if (lines.isEmpty()) {
            setLotStatus(lot, PeseeLotIntrouvable);
            lotOk = false;
        } else if (records.size() == lines.size()) {
            bool correct = true;
            for (int i = 0; i < records.size(); ++i) {
                StatutPesee s = PeseeValidee;
                if (records[i].nomp != lines[i].idmp) s = PeseeMPDifferente;
                else if (double(records[i].quantite) != lines[i].quantitefabmp) s = PeseeQuantiteDifferente;
                if (s != PeseeValidee) correct = false;
                setStatus(records[i].intpesee, s);
            }
            if (correct) {
                for (int i = 0; i < records.size(); ++i) {
                    Execute(QStringLiteral("UPDATE fab_mp SET quantitepesee = ?, dateheure = ?, typepesee = ? WHERE idfabmp = ?;"),
                            {records[i].quantitepesee, records[i].dateheure, QStringLiteral("2"), lines[i].idfabmp});
                    setStatus(records[i].intpesee, PeseeEnregistree);
                }
                const QString last = records.last().dateheure;
                if (KorvaneData::IsStrDate(last))
                    Execute(QStringLiteral("UPDATE fab SET dateheurefab = ? WHERE idfab = ?;"), {last, lot});
                Manufacturing::CalcFabConforme(lot);
                if (autoStock) {
                    KorvaneFunctions::StatusText(QStringLiteral("Calcul des stocks en cours..."), KorvaneFunctions::IconWait1, 0);
                    Stock::StocksFabrication(lot);
                }
            } else {
                lotOk = false;
            }
        } else {
            setLotStatus(lot, PeseeNbComposantsDifferent);
            lotOk = false;
        }
        t.Commit();
        if (!lotOk) ok = false;
    });
}

}  // namespace

QString StatutPeseeTexte(const QString& statut) {
    static const QHash<QString, QString> texts{
        {QStringLiteral("0"), QStringLiteral("En attente d'analyse")},
        {QStringLiteral("1"), QStringLiteral("Validée")},
        {QStringLiteral("2"), QStringLiteral("Enregistrée")},
        {QStringLiteral("6"), QStringLiteral("Lot introuvable")},
        {QStringLiteral("7"), QStringLiteral("Matière première différente")},
        {QStringLiteral("8"), QStringLiteral("Quantité différente")},
        {QStringLiteral("9"), QStringLiteral("Nb de composants différent")},
    };
    return texts.value(statut);
}

namespace {

// A field of digits only (the terminal writes nothing else), its value
// checked against its column's domain.
qint32 entier(const KorvaneData::IncomingFile& reader, const QString& text, const QString& label, const char* column) {
    const QString accepts = QStringLiteral("un nombre entier écrit en chiffres");
    if (text.isEmpty() || text.size() > 18) reader.RefuseValue(label, accepts, text);
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) reader.RefuseValue(label, accepts, text);
    const qint64 v = text.toLongLong();
    reader.Check(QVariant(v), label, "pesee_melangeuse", column);
    return qint32(v);
}

// A record of ten fields read whole, each value through its column's domain.
EnregistrementPesee lireEnregistrement(const KorvaneData::IncomingFile& reader, const QStringList& f) {
    EnregistrementPesee r;
    r.intpesee = entier(reader, f[0], QStringLiteral("N° d'enregistrement (champ 1)"), "intpesee");
    r.intformule = entier(reader, f[1], QStringLiteral("N° de formule du terminal (champ 2)"), "intformule");
    // Date "dd/mm/yyyy"; time: hours in its first two characters, minutes in its last two.
    const QString& d = f[2];
    const QString& h = f[3];
    const QString dateLabel = QStringLiteral("Date (champ 3)");
    const auto day = Chiffres(d.left(2)), month = Chiffres(d.mid(3, 2)), year = Chiffres(d.mid(6, 4));
    if (d.size() != 10 || d[2] != QLatin1Char('/') || d[5] != QLatin1Char('/') || !day || !month || !year ||
        !QDate(*year, *month, *day).isValid())
        reader.RefuseValue(dateLabel, QStringLiteral("une date jj/mm/aaaa qui existe"), d);
    const auto hours = Chiffres(h.left(2)), minutes = Chiffres(h.right(2));
    if (h.size() < 4 || h.size() > 5 || !hours || !minutes || *hours > 23 || *minutes > 59)
        reader.RefuseValue(QStringLiteral("Heure (champ 4)"), QStringLiteral("une heure hh:mm de 00:00 à 23:59"), h);
    r.dateheure = d.mid(6, 4) + d.mid(3, 2) + d.left(2) + h.left(2) + h.right(2);
    reader.Check(r.dateheure, dateLabel, "pesee_melangeuse", "dateheure");
    r.noformule = entier(reader, f[4], QStringLiteral("N° de formule (champ 5)"), "noformule");
    r.nomp = entier(reader, f[5], QStringLiteral("N° de matière première (champ 6)"), "nomp");
    r.nolot = entier(reader, f[6], QStringLiteral("N° de lot (champ 7)"), "nolot");
    // Weights in kg: the field's first five characters are the whole
    // kilograms, whatever follows them (the decimals, after a point or a
    // comma, are dropped, not rounded).
    const auto poids = [&](const QString& text, const QString& label, const char* column) {
        if (text.size() < 5) reader.RefuseValue(label, QStringLiteral("un poids en kg écrit en cinq chiffres au moins"), text);
        return entier(reader, text.left(5), label, column);
    };
    r.quantite = poids(f[7], QStringLiteral("Quantité (champ 8)"), "quantite");
    r.quantitepesee = poids(f[8], QStringLiteral("Quantité pesée (champ 9)"), "quantitepesee");
    return r;
}

}  // namespace

QStringList PiecesVerifiees(const QString& journal, const QString& file, std::optional<qint32> compteur,
                            QList<std::optional<EnregistrementPesee>>* records) {
    KorvaneData::IncomingFormat format;
    format.file = file;
    format.ends = KorvaneData::LineEnds::CrLf;
    format.needsLineEnd = false;
    format.dropUnended = true;  // the terminal is still writing it
    KorvaneData::IncomingFile reader(format);
    QStringList pieces;
    bool garbled = false;  // a record of the wrong number of fields: the storing stops there
    reader.ForEachLine(journal.toLatin1(), [&](QByteArrayView line) {
        const QString piece = reader.Text(line);
        // The terminal numbers its records on six digits.
        const QString head = piece.left(6);
        const std::optional<qint32> n = head.size() == 6 ? Chiffres(head) : std::nullopt;
        if (!n)
            reader.RefuseValue(QStringLiteral("N° d'enregistrement (champ 1)"), QStringLiteral("un nombre de six chiffres"),
                               piece.section(QLatin1Char('\t'), 0, 0));
        pieces << piece;
        if (!records) return;
        std::optional<EnregistrementPesee> r;
        if (compteur && *n > *compteur && !garbled) {
            const QStringList fields = piece.split(QLatin1Char('\t'));
            if (fields.size() != 10) {
                garbled = true;
            } else {
                r = lireEnregistrement(reader, fields);
                compteur = r->intpesee;
            }
        }
        records->append(r);
    });
    return pieces;
}

bool TraitementPesees(const QString& journal, const QString& file) {
    // The journal's length, not the journal: a failure's log line names the call, it does not hold thousands of records.
    return Trap("FrmVIv200.TraitementPesees", Propagate, {int(journal.size())}, [&] {
        if (journal.trimmed().isEmpty()) return true;
        qint32 compteur = KorvaneFunctions::CLng(
            KorvaneFunctions::Val(QStringLiteral("0") + KorvaneData::GetBaseOption(QStringLiteral("NoDernierePesee"), QStringLiteral("0"))));
        // Every record to store read whole and checked before the first is stored.
        QList<std::optional<EnregistrementPesee>> records;
        const QStringList pieces = PiecesVerifiees(journal, file, compteur, &records);
        QList<qint32> numbers;
        for (const QString& piece : pieces) numbers << *Chiffres(piece.left(6));
        bool stopped = false;
        for (qsizetype i = 0; i < pieces.size() && !stopped; ++i) {
            if (numbers[i] > compteur) {
                const std::optional<EnregistrementPesee>& r = records[i];
                if (!r) {
                    KorvaneFunctions::MsgBox(ErreurTransfert, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Erreur"));
                    stopped = true;
                    break;
                }
                {
                    // Each record with the marker past it is whole by itself: a
                    // transfer cut short keeps the records taken, and the next asks the rest.
                    const KorvaneFunctions::OwnAction eachRecord;
                    storeRecord(*r);
                }
                compteur = r->intpesee;
            }
            journalProgress(double(i) / double(pieces.size()) * 100.0);
            KorvaneFunctions::SysClock().sleep(25, true);
        }
        // A last record that came without its line end was cut on the line:
        // not stored, so the journal is not done, and the next request must
        // ask its day again (the records stored are skipped by their number).
        const qsizetype end = journal.lastIndexOf(QStringLiteral("\r\n"));
        const bool cut = !journal.mid(end < 0 ? 0 : end + 2).trimmed().isEmpty();
        return !stopped && !cut;
    });
}

bool AnalysePesees() {
    return Trap("FrmVIv200.AnalysePesees", Propagate, {}, [&] {
        bool ok = true;
        journalProgress(0);
        QList<qint32> lots;
        RecordSet rs = OpenReq(QStringLiteral("SELECT nolot FROM pesee_melangeuse WHERE statut = ? GROUP BY nolot ORDER BY nolot;"),
                               {statutText(PeseeEnAttente)});
        for (; !rs.Eof(); rs.MoveNext()) lots.append(ValueWhole(rs.Field(QStringLiteral("nolot"))));
        CloseRs(rs);
        const bool autoStock = KorvaneData::GetBaseOption(QStringLiteral("AutoStock"), QStringLiteral("0")) == QStringLiteral("1");
        int count = 0;
        for (qint32 lot : lots) {
            // Each lot is whole by itself: a run cut short leaves the lots it
            // did not reach waiting, and the next run analyses them.
            {
                const KorvaneFunctions::OwnAction eachLot;
                analyseBatch(lot, autoStock, ok);
            }
            ++count;
            journalProgress(double(count) / double(lots.size()) * 100.0);
        }
        // The number shown is the number of lots analysed.
        QString text = count == 0   ? QStringLiteral("Aucune pesée importée")
                       : count == 1 ? QStringLiteral("1 pesée importée")
                                    : QString::number(count) + QStringLiteral(" pesées importées");
        if (!ok) text += QStringLiteral(", mais il y a des erreurs");
        KorvaneFunctions::StatusText(text, ok ? KorvaneFunctions::IconOK : KorvaneFunctions::IconError1, 5000);
        return ok;
    });
}

}  // namespace Terminal
