#pragma once
// Text messages through the maker's web service: the number forms, the two
// requests and their replies, the sending with the rows it writes, the
// character counter of the compose windows, the delivery announcement of a
// trip, the delivery follow-up and the SMS log's search. No widgets.
#include "exchanges/SmsReplies.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Exchanges {

QString SmsEnvoiURL(const QString& expediteur, const QString& dest, const QString& message);
QString SmsSuiviURL(const QString& expediteur, const QList<qint64>& serials);

struct EnvoiSMS {
    QString expediteur;
    QString dest;      // international form
    QString message;
    qint32 idplanning = 0;
    QList<qint32> idproduits;  // planning_sms rows of a delivery announcement
};
// Sends one SMS. Its sms row (and planning_sms rows) are written first, in
// one transaction, not yet confirmed (suivi '0', no serial: shown without a
// state, never followed up); the service's acceptance then gives them their
// serial and state, '1' or '2'. A refusal, or a service never reached,
// removes them the same way; a request left without an answer keeps them
// pending. The new idsms; 0 otherwise, after the box.
qint32 EnvoyerSMS(const EnvoiSMS& envoi);

// Entries of a recipient list and the one to select (-1: none).
struct Destinataires {
    QStringList entrees;
    int selection = -1;
};
// The client's mobile numbers in international form, with their description.
Destinataires NumerosPortables(qint32 idclient);
// "Name (0612345678)" for each representative with a usable number.
QStringList DestinatairesCommerciaux();
// The number a client or trip entry stands for: its text before " (".
QString NumeroEntree(const QString& entree);
// The number of a representative's entry, in international form.
QString NumeroEntreeCommercial(const QString& entree);

struct LigneAnnonce {
    qint32 idproduit = 0;
    QString texte;  // "ALIMENT VL (1 500 kg)"
};
// The client's order lines loaded on the trip.
QList<LigneAnnonce> LignesPlanningClient(qint32 idclient, qint32 idplanning);
// The day words of a planned date-time text ("demain", "le 3/1/20"...).
QString DateSMS(const QString& dateHeure);
// The announcement built from SMSModele for the chosen order lines; empty
// when none is chosen or found.
QString AnnonceLivraison(const QList<qint32>& idproduits, const QDateTime& prevue);

// The delivery follow-up: on tick 0 of the main timer, asks the service about
// every SMS waiting for its report and stores the statuses it gives.
void SuiviSMS();

struct LigneJournal {
    qint32 idsms = 0;
    QString suivi;
    QString nom;
    QString numero;
    QString texte;
    QString date;
};
// The 200 latest SMS, or those whose text contains the search or that went to
// a client whose name contains it; nullopt when that name matches more than
// 100 mobile numbers (the box has been shown).
std::optional<QList<LigneJournal>> ListeSMS(const QString& recherche);
// "Name, town" of the client who owns the number; empty when none does.
QString GetNom(const QString& dest);

// The "suivisms" command word.
void InstallSmsCommands();

}  // namespace Exchanges
