#include "WorkstationWork.h"

#include "clients/AccountLedger.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "planning/TripActions.h"
#include "rawmaterials/MPCard.h"
#include "stock/StockConsumption.h"
#include "stock/StockLedger.h"
#include "terminal/WeighingJournal.h"
#include "base/Platform.h"

#include <QDateTime>

namespace qvws {

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

QString dateText() { return KorvaneData::DateToStr(qv::SysClock().now(), 12); }

}  // namespace

const QStringList Kinds{"mp_nouvelle", "stock_premiere_op", "stock_meme_serie", "compte_client",
                        "bl",          "journal_pesees",    "suppression_mp"};

void Prepare(int rounds) {
    Execute("INSERT INTO depot (iddepot, nomdepot, cellules) VALUES (20, 'Soak', 'C1,C2')");
    for (int id : {SharedMp, BatchMps[0], BatchMps[1], BatchMps[2]}) {
        Execute("INSERT INTO mp (idmp, nommp) VALUES (?, ?)", {id, QStringLiteral("Soak MP %1").arg(id)});
        Execute("INSERT INTO stock_depot (idmp, iddepot, quantitemp) VALUES (?, 20, 0)", {id});
    }
    for (int i = 0; i < rounds; ++i) {
        Execute("INSERT INTO mp (idmp, nommp) VALUES (?, ?)", {FirstVirginMp + i, QStringLiteral("Vierge %1").arg(i)});
        Execute("INSERT INTO stock_depot (idmp, iddepot, quantitemp) VALUES (?, 20, 0)", {FirstVirginMp + i});
        Execute("INSERT INTO mp (idmp, nommp) VALUES (?, ?)", {FirstDeletedMp + i, QStringLiteral("A supprimer %1").arg(i)});
    }
    for (int c = 2; c < 2 + Clients; ++c) {
        Execute("INSERT INTO client (idclient, noclient, nomclient, idcommercial) VALUES (?, ?, ?, 1)",
                {c, QStringLiteral("S%1").arg(c), QStringLiteral("Client soak %1").arg(c)});
    }
    Execute("INSERT INTO contrat_client (idcontrat, idclient, quantitecontrat, quantiterestante) VALUES (1, 2, 10000000, 10000000)");
    Execute("INSERT INTO echange_client (idechange, idclient, idmp, quantiteechange, quantiterestante) VALUES (1, 2, 3, 10000000, 10000000)");
    Execute("INSERT INTO boni_client (idboni, idclient, idmp, quantiteboni, quantiterestante) VALUES (1, 2, 3, 10000000, 10000000)");
    for (int t = 1; t <= rounds; ++t) {
        Execute("INSERT INTO planning (idplanning, nomchauffeur, dateheureplanning) VALUES (?, 'Soak', ?)", {t, dateText()});
        // One batch per slice of the journal's kind, three weighed lines each.
        Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab) VALUES (?, 'Soak', ?, 300)", {t, dateText()});
        for (int mp : BatchMps)
            Execute("INSERT INTO fab_mp (idfab, idmp, nocellule, quantitefabmp, dateheure) VALUES (?, ?, 'C1', 100, ?)",
                    {t, mp, dateText()});
    }
    KorvaneData::SetBaseOption(QStringLiteral("AutoStock"), QStringLiteral("1"));
}

QString JournalOf(int lot) {
    QString text;
    int j = 0;
    for (int mp : BatchMps) {
        const int intpesee = lot * 10 + j++;
        text += QStringLiteral("%1\t1\t15/12/2026\t10:30\t%2\t%3\t%4\t00100,0\t00101,0\t0\r\n")
                    .arg(intpesee, 6, 10, QLatin1Char('0'))
                    .arg(lot % 50)
                    .arg(mp)
                    .arg(lot);
    }
    return text;
}

Outcome RunOne(const QString& kind, int round, int ws) {
    Outcome o;
    const QDateTime now = qv::SysClock().now();
    if (kind == "mp_nouvelle") {
        const QString name = QStringLiteral("Nouvelle %1 poste %2").arg(round).arg(ws);
        const qint32 idmp = RawMaterials::ProchainIDMP();
        o.done = RawMaterials::AjouterMP(idmp, name);
        o.key = name;
    } else if (kind == "stock_premiere_op") {
        const qint32 id = KorvaneAppData::StocksChange(FirstVirginMp + round, QStringLiteral("C1"), 0, 100 + ws, "E", now);
        o.done = true;
        o.key = QString::number(id);
    } else if (kind == "stock_meme_serie") {
        const bool in = (round + ws) % 2 == 0;
        const qint32 id = KorvaneAppData::StocksChange(SharedMp, ws % 2 ? QStringLiteral("C2") : QStringLiteral("C1"), 0,
                                                       in ? 50 + ws : -(10 + ws), in ? "E" : "A", now);
        o.done = true;
        o.key = QString::number(id);
    } else if (kind == "compte_client") {
        static const QStringList prefixes{"contrat", "echange", "boni"};
        const QString& p = prefixes.at(round % 3);
        o.done = KorvaneAppData::AjouterOperation(p, 1, QString::number(100 + ws), now);
        o.key = p;
    } else if (kind == "bl") {
        const qint32 idclient = 2 + round % Clients;
        const Planning::BLCree made = Planning::CreerBL(idclient, 1 + round, now);
        o.done = true;
        if (made.outcome == Planning::BLCree::Outcome::Created) o.key = QString::number(made.idbl);
    } else if (kind == "journal_pesees") {
        Terminal::TraitementPesees(JournalOf(1 + round));
        Terminal::AnalysePesees();
        o.done = true;
    } else if (kind == "suppression_mp") {
        RawMaterials::SupprimerMP(FirstDeletedMp + round);
        o.done = true;
    } else if (kind == "journal_stockage") {  // the two halves of journal_pesees, for the race tests
        Terminal::TraitementPesees(JournalOf(1 + round));
        o.done = GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE nolot = ?", {1 + round}) == 3;
    } else if (kind == "debit_fab") {
        KorvaneAppData::StocksFabrication(1 + round);
        o.done = true;
    }
    return o;
}

}  // namespace qvws
