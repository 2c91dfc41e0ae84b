#pragma once
// The weighing terminal's journal: its records stored in pesee_melangeuse,
// then compared lot by lot with the batch lines; a lot that matches its batch
// line for line is written into the batch (weighed quantities and times),
// its conformity recomputed and, with AutoStock, its consumption posted.
#include <QString>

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

// Stores the records of the journal whose number is above NoDernierePesee,
// one by one, the counter following each. A record of the wrong number of
// fields, or whose fields do not read (numbers, an existing date and time),
// stops the storing with the transfer-error box; the records before it stay.
// A record whose number is already stored is skipped. Yes when the storing
// went through the whole journal.
bool TraitementPesees(const QString& journal);

// Analyses every lot holding a record of status 0, each in one transaction
// with its conformity and, with AutoStock, its stock debit; yes when no lot
// ended in an error status.
bool AnalysePesees();

}  // namespace Terminal
