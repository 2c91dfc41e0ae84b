#pragma once
// What the terminal's window and its "ide …" commands do to the stored
// weighings and to the counters of the link: the rows of the list, the
// deletions and the lot change the operator uses to repair a lot, the
// counters moved back so that lists are sent again, and the manual import of
// a ".pes" journal file.
#include <QList>
#include <QString>

namespace Terminal {

// One row of the window's list.
struct LignePesee {
    qint32 intpesee = 0;
    qint32 intformule = 0;
    qint32 noformule = 0;
    qint32 nolot = 0;
    QString nommp;  // empty for a raw material that does not exist
    qint32 quantite = 0;
    qint32 quantitepesee = 0;
    QString dateheure;  // "dd/mm/yyyy hh:nn"
    QString statut;
};
// The stored weighings in intpesee order; without the recorded ones when asked.
QList<LignePesee> ListePesees(bool masquerEnregistrees);

// The position (from 1) of a status's image among the main window's status images.
int IconeStatut(const QString& statut);
// The text of a status; "?" for a code the analysis never gives.
QString TexteStatut(const QString& statut);

void EffacerPeseesEnregistrees();
void EffacerPesee(qint32 intpesee);
// Every weighing of one formula run.
void EffacerFormule(qint32 intformule);
void EffacerToutesPesees();
// Every weighing of one formula run gets the lot number, under the locks of
// the batches it names now and of the new one (the analysis stores a lot
// under its batch's lock). A run one of whose weighings another workstation
// has stored in its batch meanwhile keeps its lot (MessageLotDejaEnregistre):
// the journal would name a batch the weighings did not go into. A run the
// list showed stored already (enregistreeMontree) is changed as the operator asks.
void ModifierNoLot(qint32 intformule, qint32 nolot, bool enregistreeMontree = false);
QString MessageLotDejaEnregistre();
// The status of a weighing stored in its batch.
QString StatutEnregistree();
// Every weighing not recorded waits for the analysis again.
void RemettreErreursEnAttente();

// The raw-material list goes again at the next connection.
void ForcerRenvoiListeMP();
// The last `nombre` batches go again at the next connection.
void ForcerRenvoiFabrications(qint32 nombre);
// The next retrieval skips one more journal record.
void NumeroPeseePlusUn();

// Imports a journal file: its records from the first one on are stored as
// new, then analysed. DateDernierePesee is left as it is.
void ImporterFichierPesees(const QString& file);

}  // namespace Terminal
