#pragma once
// The weighing terminal's journal: its records stored in pesee_melangeuse,
// then compared lot by lot with the batch lines; a lot that matches its batch
// line for line is written into the batch (weighed quantities and times),
// its conformity recomputed and, with AutoStock, its consumption posted.
#include "terminal/JournalRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Terminal {

// Record statuses (pesee_melangeuse.statut).
enum StatutPesee : char {
    PeseeEnAttente = '0',
    PeseeValidee = '1',
    PeseeEnregistree = '2',
    PeseeLotIntrouvable = '6',
    PeseeMPDifferente = '7',
    PeseeQuantiteDifferente = '8',
    PeseeNbComposantsDifferent = '9',
};
// The text the window shows for a status; empty for an unknown one.
QString StatutPeseeTexte(const QString& statut);

// The records of a journal (each ended by CR LF; a last piece with no end is
// not one yet), every record's number checked to be the terminal's six
// digits: a journal holding another is refused (KorvaneData::FileRefused)
// naming its line, file being how the refusal names the journal.
// With records, each piece's record when its number is above the counter
// (which follows the records read): read whole, each field through its
// column's domain (an existing date and time, weights the columns keep), a
// value refused naming its line and field; nullopt for the pieces skipped,
// and from a record of the wrong number of fields on (garbled on the line).
QStringList PiecesVerifiees(const QString& journal, const QString& file = QStringLiteral("journal des pesées"),
                            std::optional<qint32> compteur = std::nullopt, QList<std::optional<EnregistrementPesee>>* records = nullptr);

// Stores the records of the journal whose number is above NoDernierePesee,
// one by one, the counter following each. A record of the wrong number of
// fields stops the storing with the transfer-error box; the records before
// it stay. A journal PiecesVerifiees refuses (a record number, or a value
// its column cannot keep) stores nothing.
// A record whose number is already stored is skipped. Yes when the storing
// went through the whole journal and its last record came with its line end.
// file: how a refusal names the journal.
bool TraitementPesees(const QString& journal, const QString& file = QStringLiteral("journal des pesées"));

// Analyses every lot holding a record of status 0, each in one transaction
// with its conformity and, with AutoStock, its stock debit; yes when no lot
// ended in an error status.
bool AnalysePesees();

}  // namespace Terminal
