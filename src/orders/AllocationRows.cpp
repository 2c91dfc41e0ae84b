#include "orders/AllocationRows.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "clients/AccountLedger.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/ManufacturingData.h"
#include "orders/OrderLineSave.h"

#include <QStringList>
#include <limits>

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneData::ValueWhole;

namespace Orders {

namespace {

constexpr qint32 Rouge = 255;

struct Kind {
    const char* prefix;  // account ledger prefix: contrat_client, contrat_op, idcontrat
    const char* type;    // the row text of the list
};
const Kind Genres[] = {{"contrat", "Contrat"}, {"echange", "Echange"}, {"boni", "Boni"}};


QString shortDateText(const QVariant& v) { return KorvaneData::StrToFormat(v, QStringLiteral("dd/mm/yy")); }

// The line's operations of one kind, read by the line's key (a plain read:
// the saves that add or remove them hold the line): their keys and accounts.
struct LineOps {
    QList<qint32> ops;
    QList<qint32> comptes;
};
LineOps readLineOps(const QString& prefix, qint32 idproduit) {
    LineOps l;
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idop%1, id%1 FROM %1_op WHERE idproduit = ?;").arg(prefix), {idproduit});
    for (; !rs.Eof(); rs.MoveNext()) {
        l.ops << ValueWhole(rs.Field(0));
        if (!l.comptes.contains(ValueWhole(rs.Field(1)))) l.comptes << ValueWhole(rs.Field(1));
    }
    CloseRs(rs);
    return l;
}

// Deleted by their keys, their accounts locked before: a DELETE by the line
// may scan the table and wait for other lines' operations, and an operation
// taken before its account inverts the lock order.
void deleteLineOps(const QString& prefix, const LineOps& l) {
    for (qint32 idop : l.ops) Execute(QStringLiteral("DELETE FROM %1_op WHERE idop%1 = ?;").arg(prefix), {idop});
}

// Removes the line's operations of one kind and gives their quantities back.
void removeOperations(const QString& prefix, qint32 idproduit) {
    const LineOps l = readLineOps(prefix, idproduit);
    if (l.ops.isEmpty()) return;
    Clients::LockAccounts(prefix, l.comptes);
    deleteLineOps(prefix, l);
    for (qint32 id : l.comptes) Clients::RecalcQuantiteRestante(prefix, id);
}

LigneOp accountLine(const char* type, const KorvaneData::RecordSet& rs, const QString& prefix, const QString& nom,
                    const QString& deduire, const QString& colonneDate) {
    LigneOp l;
    l.type = QString::fromLatin1(type);
    l.id = ValueWhole(rs.Field(QStringLiteral("id") + prefix));
    l.nom = nom;
    l.quantite = KorvaneData::ValueText(rs.Field(QStringLiteral("quantite") + prefix));
    l.reste = KorvaneData::ValueText(rs.Field(QStringLiteral("quantiterestante")));
    l.deduire = deduire;
    l.debut = shortDateText(rs.Field(colonneDate));
    l.gras = true;
    l.coche = true;
    return l;
}

void addContracts(QList<LigneOp>& out, qint32 idproduit, qint32 idclient, qint32 q, const QDate& today) {
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral(
        "SELECT contrat_client.*, formule.nomformule, commande_formule.pourcentformule "
        "FROM commande_formule JOIN formule_compo ON formule_compo.idformulecompo = commande_formule.idformulecompo "
        "JOIN formule ON formule.idformule = formule_compo.idformule "
        "JOIN contrat_client ON contrat_client.idformule = formule.idformule "
        "WHERE commande_formule.idproduit = ? AND contrat_client.idclient = ? AND contrat_client.quantiterestante > 0 "
        "ORDER BY commande_formule.idcommandeformule, contrat_client.idcontrat;"),
        {idproduit, idclient});
    for (; !rs.Eof(); rs.MoveNext()) {
        // Unrounded: the share of the ordered kilograms as the user reads it.
        const double deduire = double(q) * (rs.Field(QStringLiteral("pourcentformule")).toDouble() / 100);
        LigneOp l = accountLine("Contrat", rs, QStringLiteral("contrat"),
                                Manufacturing::FormatFormule(rs.Field(QStringLiteral("nomformule")).toString()), KorvaneFunctions::CStr(deduire),
                                QStringLiteral("datedebut"));
        l.fin = shortDateText(rs.Field(QStringLiteral("datefin")));
        // A missing or invalid date reads as 1 January 2000.
        const QDate debut = KorvaneData::StrToDate(rs.Field(QStringLiteral("datedebut"))).date();
        const QDate fin = KorvaneData::StrToDate(rs.Field(QStringLiteral("datefin"))).date();
        if (today > fin) {
            l.couleur = Rouge, l.gras = false, l.coche = true;
        } else if (today < debut) {
            l.gras = false, l.coche = false;
        }
        out << l;
    }
    CloseRs(rs);
}

void addExchanges(QList<LigneOp>& out, qint32 idproduit, qint32 idclient) {
    const qint32 formulesEchange = KorvaneData::GetCount(QStringLiteral(
        "SELECT COUNT(*) FROM commande_formule JOIN formule_compo ON formule_compo.idformulecompo = commande_formule.idformulecompo "
        "JOIN formule ON formule.idformule = formule_compo.idformule "
        "WHERE commande_formule.idproduit = ? AND formule.echangeformule = '1';"),
        {idproduit});
    if (formulesEchange <= 0) return;
    KorvaneData::RecordSet cereales = OpenReq(QStringLiteral("SELECT idechangemp, nomechangemp FROM echange_mp ORDER BY idechangemp;"));
    for (; !cereales.Eof(); cereales.MoveNext()) {
        const qint32 idechangemp = ValueWhole(cereales.Field(0));
        const QString nom = cereales.Field(1).toString();
        const qint32 kg = KorvaneFunctions::CLng(KorvaneData::GetSum(QStringLiteral(
            "SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idproduit = ? "
            "AND idmp IN (SELECT idmp FROM echange_compo WHERE idechangemp = ?);"),
            {idproduit, idechangemp}));
        if (kg <= 0) continue;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral(
            "SELECT * FROM echange_client WHERE idclient = ? "
            "AND idmp IN (SELECT idmp FROM echange_compo WHERE idechangemp = ?) "
            "AND (quantiterestante > 0 OR decouvert = '1') ORDER BY idechange;"),
            {idclient, idechangemp});
        for (; !rs.Eof(); rs.MoveNext())
            out << accountLine("Echange", rs, QStringLiteral("echange"), nom, QString::number(kg), QStringLiteral("dateechange"));
        CloseRs(rs);
    }
    CloseRs(cereales);
}

void addBonuses(QList<LigneOp>& out, qint32 idproduit, qint32 idclient, qint32 q) {
    QList<double> pourcents;
    QStringList noms;
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral(
        "SELECT commande_formule.pourcentformule, formule.nomformule "
        "FROM commande_formule JOIN formule_compo ON formule_compo.idformulecompo = commande_formule.idformulecompo "
        "JOIN formule ON formule.idformule = formule_compo.idformule "
        "WHERE commande_formule.idproduit = ? AND formule.boniformule = '1' ORDER BY commande_formule.idcommandeformule;"),
        {idproduit});
    for (; !rs.Eof(); rs.MoveNext()) {
        pourcents << rs.Field(0).toDouble();
        noms << Manufacturing::FormatFormule(rs.Field(1).toString());
    }
    CloseRs(rs);
    const qint32 boni = QuantiteBoni(q, pourcents);
    if (boni <= 0) return;
    const QString nom = noms.join(QStringLiteral(" / "));
    rs = OpenReq(QStringLiteral("SELECT * FROM boni_client WHERE idclient = ? AND quantiterestante > 0 ORDER BY idboni;"), {idclient});
    for (; !rs.Eof(); rs.MoveNext())
        out << accountLine("Boni", rs, QStringLiteral("boni"), nom, QString::number(boni), QStringLiteral("dateboni"));
    CloseRs(rs);
}

// The chosen accounts' pending operations, in place of the line's.
void saveOperations(qint32 idproduit, const QList<CompteChoisi>& comptes, const QDateTime& now) {
    KorvaneData::Transaction t;
    // The line, then the accounts (each kind in key order): a deletion of
    // either waits for the operations, or is done and the save refused.
    if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit))
        KorvaneData::RefusAutrePoste(KorvaneData::MessageLigneDisparue(QStringLiteral(" : ses comptes n'ont pas été enregistrés.")));
    QList<QPair<QString, LineOps>> anciens;
    for (const Kind& g : Genres) {
        const QString p = QString::fromLatin1(g.prefix);
        // The accounts the line drew on get their kilograms back below: locked with the chosen ones.
        const LineOps lues = readLineOps(p, idproduit);
        const QList<qint32>& avant = lues.comptes;
        QList<qint32> choisis;
        for (const CompteChoisi& c : comptes)
            if (c.type == QLatin1String(g.type)) choisis << c.id;
        for (qint32 id : Clients::LockAccounts(p, avant + choisis))
            if (choisis.contains(id)) KorvaneData::RefusAutrePoste(MessageCompteSupprime(QString::fromLatin1(g.type), id));
        anciens.append({p, lues});
    }
    for (const auto& [p, lues] : anciens) {
        deleteLineOps(p, lues);
        for (qint32 id : lues.comptes) Clients::RecalcQuantiteRestante(p, id);
    }
    const QString dateheure = KorvaneData::DateToStr(now, 12);
    for (const CompteChoisi& c : comptes) {
        for (const Kind& g : Genres) {
            if (c.type != QLatin1String(g.type)) continue;
            // In list order: CalculerOp draws the accounts in the order of these keys.
            Execute(QStringLiteral("INSERT INTO %1_op (id%1, idproduit, quantiteop, dateheureop) VALUES (?, ?, 0, ?);")
                        .arg(QLatin1String(g.prefix)),
                    {c.id, idproduit, dateheure});
        }
    }
    t.Commit();
}

}  // namespace

QString MessageCompteSupprime(const QString& genre, qint32 id) {
    return QStringLiteral("Le compte (%1) n° %2 vient d'être supprimé par un autre poste : les comptes du produit n'ont pas été enregistrés.")
        .arg(genre.toLower())
        .arg(id);
}

qint32 QuantiteBoni(qint32 quantite, const QList<double>& pourcents) {
    return Trap("AppData.QuantiteBoni", Propagate, {quantite}, [&] {
        qint32 somme = 0;
        for (double p : pourcents) {
            const double arrondi = KorvaneFunctions::Round(p);
            // The share is held in one byte.
            if (arrondi < 0 || arrondi > 255) KorvaneFunctions::Raise(6, QStringLiteral("Dépassement de capacité"));
            somme += qint32(arrondi);
        }
        const qint64 produit = qint64(quantite) * somme;
        if (produit > std::numeric_limits<qint32>::max() || produit < std::numeric_limits<qint32>::min())
            KorvaneFunctions::Raise(6, QStringLiteral("Dépassement de capacité"));
        return KorvaneFunctions::CLng(double(produit) / 100 / 2);
    });
}

std::optional<QList<LigneOp>> ListerOperations(qint32 idproduit, const QDate& today) {
    return Trap("AppData.ListerOperations", Propagate, {idproduit}, [&]() -> std::optional<QList<LigneOp>> {
        // The accounts as the line's operations, given back, would leave them.
        // Giving them back is the save's: here it is undone (never committed),
        // so a window closed or a program killed before the save loses nothing.
        KorvaneData::Transaction essai;
        for (const Kind& g : Genres) removeOperations(QString::fromLatin1(g.prefix), idproduit);
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral(
            "SELECT commande.idclient, commande_produit.quantitecommandee FROM commande_produit "
            "LEFT JOIN commande ON commande.idcommande = commande_produit.idcommande WHERE commande_produit.idproduit = ?;"),
            {idproduit});
        if (rs.Eof()) {
            CloseRs(rs);
            return std::nullopt;
        }
        const qint32 idclient = ValueWhole(rs.Field(0));
        const qint32 q = ValueWhole(rs.Field(1));
        CloseRs(rs);
        QList<LigneOp> out;
        addContracts(out, idproduit, idclient, q, today);
        addExchanges(out, idproduit, idclient);
        addBonuses(out, idproduit, idclient, q);
        return out;
    });
}

std::optional<QList<LigneOp>> ComptesOfferts(const LigneEditee& ligne, const QDate& today) {
    return Trap("AppData.ComptesOfferts", Propagate, {ligne.idproduit}, [&] {
        // The line as the editor holds it decides what is offered: written, listed, undone.
        // (A new line would use up a key of the server's sequence: it is stored first.)
        return KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction essai;
            return ListerOperations(EcrireLigne(ligne), today);
        });
    });
}

void EnregistrerOperations(qint32 idproduit, const QList<CompteChoisi>& comptes, const QDateTime& now) {
    Trap("AppData.EnregistrerOperations", Propagate, {idproduit, comptes.size()}, [&] {
        KorvaneData::RetryOnConflict([&](int) { saveOperations(idproduit, comptes, now); });
    });
}

}  // namespace Orders
