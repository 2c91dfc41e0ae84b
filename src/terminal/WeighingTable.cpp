/*
 * Lists the weighings stored in pesee_melangeuse, deletes or renumbers them, and puts them back to
 * waiting for another analysis. It also rewrites the settings the terminal exchange works from
 * (DateFichierMP, NoDerniereFormule, NoDernierePesee), so that a list goes out again or a record
 * is passed over. The import brings a file into the journal's form, has PiecesVerifiees check it,
 * sets the counter just below its first record, then runs TraitementPesees to store and
 * AnalysePesees to compare, in that order.
 */
#include "terminal/WeighingTable.h"

#include "terminal/JournalRecords.h"
#include "terminal/WeighingJournal.h"

#include "base/Status.h"

#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/IncomingFile.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Services.h"
#include "base/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace Terminal {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneData::ValueWhole;

// Same code as PeseeEnregistree: analyseBatch sets it once the weighed quantity is written into
// fab_mp.
const QString Enregistree = QStringLiteral("2");

void tablePlugin(const QString& text) {
    KorvaneFunctions::StatusPlugin(text);
    // Lets the window repaint before the blocking step that follows.
    QCoreApplication::processEvents();
}

void tableProgress(double percent) {
    KorvaneFunctions::StatusProgress(percent);
}

void tableNotify() {
    // Without a command interpreter there is simply no sound.
    if (KorvaneFunctions::CommandInterpreter* commands = KorvaneFunctions::services::commands.get()) commands->Exec(QStringLiteral("son notify"));
}

// The file as the terminal's software writes it (Windows-1252, a line ended
// by CR LF, CR or LF), as the journal the terminal sends: every line, the
// last one too, followed by CR LF.
QString readWholeFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, file + QStringLiteral(" : ") + f.errorString());
    KorvaneData::IncomingFormat format;
    format.file = QFileInfo(file).fileName();
    format.ends = KorvaneData::LineEnds::CrOrLf;
    format.needsLineEnd = false;
    KorvaneData::IncomingFile reader(format);
    QString text;
    // The CR LF put after the last line matters: PiecesVerifiees drops a piece without its end,
    // and TraitementPesees would report the journal as cut.
    reader.ForEachLine(f, [&](QByteArrayView line) { text += reader.Text(line) + QStringLiteral("\r\n"); });
    return text;
}

}  // namespace

QList<LignePesee> ListePesees(bool masquerEnregistrees) {
    QString sql = QStringLiteral("SELECT intpesee, intformule, dateheure, noformule, nomp, nolot, quantite, quantitepesee, statut "
                                 "FROM pesee_melangeuse");
    QVariantList params;
    if (masquerEnregistrees) {
        sql += QStringLiteral(" WHERE statut <> ?");
        params << Enregistree;
    }
    sql += QStringLiteral(" ORDER BY intpesee;");
    QList<LignePesee> rows;
    RecordSet rs = OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext()) {
        LignePesee l;
        l.intpesee = ValueWhole(rs.Field(QStringLiteral("intpesee")));
        l.intformule = ValueWhole(rs.Field(QStringLiteral("intformule")));
        l.noformule = ValueWhole(rs.Field(QStringLiteral("noformule")));
        l.nolot = ValueWhole(rs.Field(QStringLiteral("nolot")));
        l.nommp = KorvaneData::GetMPName(ValueWhole(rs.Field(QStringLiteral("nomp"))));
        l.quantite = ValueWhole(rs.Field(QStringLiteral("quantite")));
        l.quantitepesee = ValueWhole(rs.Field(QStringLiteral("quantitepesee")));
        // The column holds year, month, day, hours and minutes run together: 05/03/2024 at 14:07
        // is stored as 202403051407.
        l.dateheure = KorvaneFunctions::TimeDate(KorvaneData::StrToDate(rs.Field(QStringLiteral("dateheure"))));
        l.statut = rs.Field(QStringLiteral("statut")).toString();
        rows.append(l);
    }
    CloseRs(rs);
    return rows;
}

// The three mismatches (7, 8, 9) share one icon, an unknown lot (6) has its own, and a status
// outside the list, empty included, gives 1.
int IconeStatut(const QString& statut) {
    if (statut == QLatin1String("0")) return 4;
    if (statut == QLatin1String("1")) return 10;
    if (statut == QLatin1String("2")) return 2;
    if (statut == QLatin1String("6")) return 8;
    if (statut == QLatin1String("7") || statut == QLatin1String("8") || statut == QLatin1String("9")) return 7;
    return 1;
}

QString TexteStatut(const QString& statut) {
    const QString text = StatutPeseeTexte(statut);
    return text.isEmpty() ? QStringLiteral("?") : text;
}

void EffacerPeseesEnregistrees() {
    Execute(QStringLiteral("DELETE FROM pesee_melangeuse WHERE statut = ?;"), {Enregistree});
}

// The counter stays where it is, so a transfer does not bring back a deleted record whose number
// is not above it.
void EffacerPesee(qint32 intpesee) {
    Execute(QStringLiteral("DELETE FROM pesee_melangeuse WHERE intpesee = ?;"), {intpesee});
}

void EffacerFormule(qint32 intformule) {
    Execute(QStringLiteral("DELETE FROM pesee_melangeuse WHERE intformule = ?;"), {intformule});
}

void EffacerToutesPesees() {
    Execute(QStringLiteral("DELETE FROM pesee_melangeuse;"));
}

QString StatutEnregistree() { return Enregistree; }

QString MessageLotDejaEnregistre() {
    return QStringLiteral("Un autre poste vient d'enregistrer des pesées de cette formule dans sa fabrication : "
                          "leur numéro de lot n'a pas été modifié.");
}

// Only nolot changes: a row in error keeps its status, and AnalysePesees passes over its lot until
// a row of it is waiting again (RemettreErreursEnAttente).
void ModifierNoLot(qint32 intformule, qint32 nolot, bool enregistreeMontree) {
    // The lots are read before the transaction, which reads them again once locked.
    QList<qint32> lots{nolot};
    for (const QVariant& v : KorvaneData::ListFromReq(QStringLiteral("SELECT DISTINCT nolot FROM pesee_melangeuse WHERE intformule = ?"),
                                                      {intformule}))
        if (!lots.contains(ValueWhole(v))) lots << ValueWhole(v);
    // One locking order for every workstation, so that two of them cannot each hold a row the
    // other wants: lots 812 and 805 moved to 809 are locked as 805, 809, 812.
    std::sort(lots.begin(), lots.end());
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // analyseBatch locks the same fab row first, so an analysis of one of these lots has
        // either committed before the count below or waits for this transaction to end.
        for (qint32 lot : lots) KorvaneData::LockRow(QStringLiteral("fab"), QStringLiteral("idfab"), lot);
        // Counted under the locks, since an analysis may have recorded rows after the caller read
        // them. With enregistreeMontree true the recorded rows are renumbered with the rest.
        if (!enregistreeMontree &&
            KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM pesee_melangeuse WHERE intformule = ? AND statut = ?"),
                                  {intformule, Enregistree}) > 0)
            KorvaneData::RefusAutrePoste(MessageLotDejaEnregistre());
        Execute(QStringLiteral("UPDATE pesee_melangeuse SET nolot = ? WHERE intformule = ?;"), {nolot, intformule});
        t.Commit();
        return 0;
    });
}

void RemettreErreursEnAttente() {
    // Validated rows (1) go back too, as their lot was held up by another row. Recorded rows stay
    // out, otherwise their lot would be analysed again and its stock debited twice.
    Execute(QStringLiteral("UPDATE pesee_melangeuse SET statut = ? WHERE statut <> ?;"), {QStringLiteral("0"), Enregistree});
}

void ForcerRenvoiListeMP() {
    // FichierMP gives an empty text only when the marker equals the day asked for, so a day long
    // past makes it build the list again.
    KorvaneData::SetBaseOption(QStringLiteral("DateFichierMP"), QStringLiteral("010105"));
}

void ForcerRenvoiFabrications(qint32 nombre) {
    const qint32 prochain = KorvaneData::GetAutoIncrement(QStringLiteral("fab"), QStringLiteral("idfab"));
    // The formula list takes the batches above the marker: with 1001 as the next number and nombre
    // 5, the marker becomes 995 and batches 996 to 1000 go out. Numbers of deleted batches count
    // among the five.
    KorvaneData::SetBaseOption(QStringLiteral("NoDerniereFormule"), QString::number(prochain - nombre - 1));
}

// Passes over one record: with the counter moved from 1204 to 1205, TraitementPesees skips record
// 1205 and takes 1206 next.
void NumeroPeseePlusUn() {
    const qint32 n = KorvaneFunctions::CLng(
        KorvaneFunctions::Val(QStringLiteral("0") + KorvaneData::GetBaseOption(QStringLiteral("NoDernierePesee"), QStringLiteral("0"))));
    // Added in 64 bits, so the largest 32-bit counter does not overflow.
    KorvaneData::SetBaseOption(QStringLiteral("NoDernierePesee"), QString::number(qint64(n) + 1));
}

void ImporterFichierPesees(const QString& file) {
    tablePlugin(QStringLiteral("Lecture du fichier..."));
    const QString text = readWholeFile(file);
    // A file that opens with a record is checked whole before the counter moves; another is no journal, and only analysed.
    const std::optional<qint32> first = text.left(6).size() == 6 ? Chiffres(text.left(6)) : std::nullopt;
    QList<std::optional<EnregistrementPesee>> records;
    // The counter passed is one below the first number, so that the first record is itself read
    // and checked.
    const QStringList pieces = first ? PiecesVerifiees(text, QFileInfo(file).fileName(), *first - 1, &records) : QStringList();
    if (!pieces.isEmpty()) {
        KorvaneFunctions::StatusPlugin(QStringLiteral("Traitement des pesées..."));
        // Every record of the file, from its first one on, is new.
        const qint32 premier = *Chiffres(pieces.first().left(6));
        // A file opening with 000120 sets the counter to 119. Records already in the table are not
        // doubled, as storeRecord inserts only a number it does not find.
        KorvaneData::SetBaseOption(QStringLiteral("NoDernierePesee"), QString::number(qint64(premier) - 1));
        QCoreApplication::processEvents();
        TraitementPesees(text, QFileInfo(file).fileName());
        tableProgress(100);
    }
    if (!text.isEmpty()) {
        tablePlugin(QStringLiteral("Analyse des pesées..."));
        // Takes every lot with a waiting row, not just those of this file.
        AnalysePesees();
        tableNotify();
        QCoreApplication::processEvents();
    }
    KorvaneFunctions::StatusPlugin(QStringLiteral("Fichier de pesées importé"));
    tableProgress(0);
}

}  // namespace Terminal
