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

QStringList PiecesVerifiees(const QString& journal, const QString& file) {
    KorvaneData::IncomingFormat format;
    format.file = file;
    format.ends = KorvaneData::LineEnds::CrLf;
    format.needsLineEnd = false;
    format.dropUnended = true;  // the terminal is still writing it
    KorvaneData::IncomingFile reader(format);
    QStringList pieces;
    reader.ForEachLine(journal.toLatin1(), [&](QByteArrayView line) {
        const QString piece = reader.Text(line);
        // The terminal numbers its records on six digits.
        const QString head = piece.left(6);
        if (head.size() != 6 || !Chiffres(head))
            reader.RefuseValue(QStringLiteral("N° d'enregistrement (champ 1)"), QStringLiteral("un nombre de six chiffres"),
                               piece.section(QLatin1Char('\t'), 0, 0));
        pieces << piece;
    });
    return pieces;
}

bool TraitementPesees(const QString& journal) {
    // The journal's length, not the journal: a failure's log line names the call, it does not hold thousands of records.
    return Trap("FrmVIv200.TraitementPesees", Propagate, {int(journal.size())}, [&] {
        if (journal.trimmed().isEmpty()) return true;
        qint32 compteur = KorvaneFunctions::CLng(
            KorvaneFunctions::Val(QStringLiteral("0") + KorvaneData::GetBaseOption(QStringLiteral("NoDernierePesee"), QStringLiteral("0"))));
        // Every record's number checked before the first is stored.
        const QStringList pieces = PiecesVerifiees(journal);
        QList<qint32> numbers;
        for (const QString& piece : pieces) numbers << *Chiffres(piece.left(6));
        bool stopped = false;
        for (qsizetype i = 0; i < pieces.size() && !stopped; ++i) {
            if (numbers[i] > compteur) {
                const std::optional<EnregistrementPesee> r = LireEnregistrementPesee(pieces[i]);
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
