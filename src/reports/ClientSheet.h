#pragma once
// The client account sheet ("FicheClient", template "Printer\ficheclient.dat"):
// the client's head, then each account (contracts, exchanges, bonuses) as a
// text block followed by the table of what was drawn from it. Blocks follow
// one another down the page through the variable "BOTTOM".
#include <QString>

class ClsKorvanePrint;

namespace Reports {

// Lays the sheet out on a new job (started and filled, not ended); false when
// there is no such client (nothing is started). Kind empty: the three kinds;
// an unknown kind: the head only. Account 0: the accounts with a remaining
// quantity; else that account whatever it holds.
bool LayOutFicheClient(ClsKorvanePrint& job, qint32 idclient, const QString& mode, const QString& kind, qint32 account);
// No such client: one beep. A failure drops the job unprinted and is passed up.
void ImprimerFicheClient(qint32 idclient, const QString& mode, const QString& kind, qint32 account);

}  // namespace Reports
