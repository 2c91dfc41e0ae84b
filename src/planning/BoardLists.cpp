/*
 * Builds the rows shown on the planning board's tabs and pre-planning panels, reading the database
 * and writing nothing. A list function typically runs one main query, gathers the row numbers,
 * fetches related data for all of them into hashes, and then puts the rows together in a final
 * loop. Cells are appended in column order, so their sequence is part of the contract with the
 * display. A depot of 0 stands for all depots. Where a required value is null, need() throws
 * CommandeSupprimee and the whole list is abandoned. Dates go through DateIntelligente, which
 * keeps a per-thread cache of day texts.
 */
#include "planning/BoardLists.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "clients/ClientSummary.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/IdList.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <iterator>
#include <QSet>

using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneData::RecordSet;

namespace Planning {

namespace {

const QString kKg = QStringLiteral(" kg");

// A NULL where the list needs a value stops the whole refill.
QVariant need(const QVariant& v, qint32 idcommande) {
    // The exception carries the order number so that the message can name it. The batch lists pass
    // 0, having no order at hand.
    if (v.isNull()) throw CommandeSupprimee(idcommande);
    return v;
}

QString quantite(const QVariant& kg) { return Manufacturing::FormatQuantite(ValueWhole(kg)) + kKg; }

// A missing depot stays distinct from a depot number, so the row simply carries none.
std::optional<qint32> depotOf(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return ValueWhole(v);
}

// The depot condition, bound: the filter is the depot list's own identifier.
QString depotCondition(const QString& column, qint32 depot, QVariantList& params) {
    // For all depots both the condition and the parameter are left out, which keeps the number of
    // placeholders equal to the number of values. Otherwise the text holds one "?" and its value
    // is appended to params, so the condition must stand in the statement at the same rank as its
    // value in the list.
    if (depot == 0) return {};
    params << depot;
    return QStringLiteral(" AND ") + column + QStringLiteral(" = ? ");
}

// Raw materials added by weight, per order line or per batch, for every
// record of one list at once: " + name [q kg]" each, in entry order.
QHash<qint32, QString> supplements(const QString& sql, const QVariantList& params) {
    // The columns are expected as key, quantity, name. Pieces are appended in the order the query
    // returns them: 5 kg of A followed by 3 kg of B gives " + A [5 kg] + B [3 kg]", ready to be
    // put straight after a product name.
    QHash<qint32, QString> out;
    for (RecordSet rs = OpenReq(sql, params); !rs.Eof(); rs.MoveNext())
        out[ValueWhole(rs.Field(0))] += QStringLiteral(" + ") + ValueText(rs.Field(2)) + QStringLiteral(" [") + ValueText(rs.Field(1)) +
                                         QStringLiteral(" kg]");
    return out;
}
// The text given as lignes goes inside IN (...), so it may be a list of numbers or a subquery, and
// params supplies the values for its placeholders. A raw material added by weight is recognised by
// a percentage of 0 with a positive quantity. An empty list would make invalid SQL, so callers
// holding a list of numbers check that it has some first.
QHash<qint32, QString> productSupplements(const QString& lignes, const QVariantList& params) {
    return supplements(QStringLiteral("SELECT cm.idproduit, cm.quantitecommandemp, mp.nommp FROM commande_mp cm LEFT JOIN mp ON cm.idmp = mp.idmp "
                                      "WHERE cm.pourcentmp = 0 AND cm.quantitecommandemp > 0 AND cm.idproduit IN (") +
                           lignes + QStringLiteral(") ORDER BY cm.idproduit, cm.idcommandemp"),
                       params);
}
QHash<qint32, QString> batchSupplements(const QList<qint32>& fabs) {
    // IN () with nothing inside is a syntax error on the server, so an empty list is answered
    // without a query.
    if (fabs.isEmpty()) return {};
    return supplements(QStringLiteral("SELECT fm.idfab, fm.quantitefabmp, mp.nommp FROM fab_mp fm LEFT JOIN mp ON fm.idmp = mp.idmp "
                                      "WHERE fm.pourcentmp = 0 AND fm.quantitefabmp > 0 AND fm.idfab IN (") +
                           KorvaneData::IdList(fabs) + QStringLiteral(") ORDER BY fm.idfab, fm.idfabmp"),
                       {});
}

// The clients of each batch's order lines, a client once per line.
QHash<qint32, QString> batchClients(const QList<qint32>& fabs) {
    // A line can hold several shares of the same batch; the inner DISTINCT reduces them to one
    // pair of batch and line. A client with two lines in the batch is still named twice.
    QHash<qint32, QStringList> noms;
    if (!fabs.isEmpty())
        for (RecordSet rs = OpenReq(QStringLiteral("SELECT cf.idfab, client.nomclient FROM (SELECT DISTINCT idfab, idproduit FROM commande_fab "
                                                   "WHERE idfab IN (") +
                                    KorvaneData::IdList(fabs) +
                                    QStringLiteral(")) cf JOIN commande_produit cp ON cf.idproduit = cp.idproduit "
                                                   "JOIN commande ON cp.idcommande = commande.idcommande "
                                                   "LEFT JOIN client ON commande.idclient = client.idclient ORDER BY cf.idfab, cf.idproduit"));
             !rs.Eof(); rs.MoveNext())
            noms[ValueWhole(rs.Field(0))] << ValueText(rs.Field(1));
    QHash<qint32, QString> out;
    for (auto it = noms.cbegin(); it != noms.cend(); ++it) out.insert(it.key(), it.value().join(QStringLiteral(", ")));
    return out;
}

// Clients among those holding the "STNO" terms sheet.
QSet<qint32> stnoClients(const QString& clients, const QVariantList& params) {
    QSet<qint32> out;
    // Without a valid key for the terms sheet there is nothing to look for, and no client is
    // marked.
    if (KorvaneData::IDCDCSTNO <= 0) return out;
    // The sheet's key comes first because its placeholder stands before those that the clients
    // text may contain.
    QVariantList p{KorvaneData::IDCDCSTNO};
    p << params;
    for (RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT idclient FROM client_cdc WHERE idcdc = ? AND idclient IN (") + clients +
                                    QStringLiteral(")"),
                                p);
         !rs.Eof(); rs.MoveNext())
        out.insert(ValueWhole(rs.Field(0)));
    return out;
}

constexpr qint32 Vert = 128 * 256;  // red 0, green 128, blue 0

// The minutes are dropped, so 09:10 and 09:50 give the same text. The cache key in dayAndHourOnce
// relies on this.
QString hour(const QString& dateheure) { return KorvaneData::StrToFormat(dateheure, QStringLiteral("h\"h\"")); }

QString bagText(qint32 sac, qint32 limite, const QString& big, const QString& bags) {
    // A size equal to the limit still counts as ordinary bags; it has to exceed the limit to take
    // the big wording.
    return (sac > limite ? big : bags) + QString::number(sac) + kKg;
}

}  // namespace

QString MessageCommandeSupprimee(qint32 idcommande) {
    return QStringLiteral("Une commande (n° ") + QString::number(idcommande) +
           QStringLiteral(") a été supprimée alors qu'elle contenait des produits.\nVous pouvez résoudre le problème en exécutant la commande "
                          "Outils > Résoudre pb commandes.");
}

QString MessageProduitSupprime(qint32 idproduit) {
    return QStringLiteral("Attention ! Le produit commandé ") + QString::number(idproduit) +
           QStringLiteral(" est dans un préplanning mais a été supprimé.");
}

namespace {

// The day's words and the hour of a board date, before its limit.
QString dayAndHour(const QString& dateheure, bool court, const QDate& today) {
    // Board dates are texts of the form yyyyMMddHHmm: the first eight characters are the day and
    // the last four the time.
    const QString jour = dateheure.left(8);
    struct Word {
        int offset;
        const char* longue;
        const char* courte;
    };
    // The offset is in days from today, and each entry has a long and a short wording.
    static const Word mots[] = {{0, "aujourd'hui", "auj."},
                               {1, "demain", "dem."},
                               {2, "après-demain", "après-dem."},
                               {-1, "hier", "hier"},
                               {-2, "avant-hier", "avant-hier"}};
    // The five days' texts, made once a day rather than once a row.
    constexpr int nMots = std::size(mots);
    thread_local QDate joursDe;
    thread_local QString jours[nMots];
    // The comparison texts are rebuilt when today changes, so a program left running past midnight
    // moves on to the right words. Being thread_local, they need no lock.
    if (joursDe != today) {
        for (int i = 0; i < nMots; ++i) jours[i] = today.addDays(mots[i].offset).toString(QStringLiteral("yyyyMMdd"));
        joursDe = today;
    }
    QString out;
    bool trouve = false;
    for (int i = 0; i < nMots; ++i)
        if (const Word& m = mots[i]; jour == jours[i]) {
            out = QString::fromUtf8(court ? m.courte : m.longue);
            trouve = true;
            break;
        }
    if (!trouve) {
        // The year is written only when it differs from today's, in the short and the long form
        // alike.
        const bool autreAnnee = KorvaneData::StrToDate(dateheure).date().year() != today.year();
        const QString pattern = court ? (autreAnnee ? QStringLiteral("ddd d mmm yyyy") : QStringLiteral("ddd d mmm"))
                                      : (autreAnnee ? QStringLiteral("dddd dd mmm yyyy") : QStringLiteral("dddd dd mmm"));
        out = KorvaneData::StrToFormat(dateheure, pattern);
    }
    // A time of "0000" means that no time was given, so midnight itself can't be shown as an hour.
    if (dateheure.right(4) != QLatin1String("0000")) out += QLatin1Char(' ') + hour(dateheure);
    return out;
}

// A stored date and time (twelve figures, the time in range): its text then
// depends on its day, its hour and whether it has a time only.
bool storedDateTime(const QString& s) {
    // This guards the cache key, which cuts the text at fixed positions. The day and month aren't
    // checked; a text that fails here is formatted directly, without the cache.
    if (s.size() != 12) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return s.mid(8, 2).toInt() < 24 && s.mid(10, 2).toInt() < 60;
}

// A board lists thousands of rows over a few hundred days: each day's text is
// written once (the general date format is most of what listing them cost).
QString dayAndHourOnce(const QString& dateheure, bool court, const QDate& today) {
    if (!storedDateTime(dateheure)) return dayAndHour(dateheure, court, today);
    thread_local QDate cachedToday;
    thread_local QHash<QString, QString> cache;
    // The words are relative to today, so a new day empties the cache. The size limit keeps a long
    // session from growing it without end.
    if (cachedToday != today || cache.size() > 20000) {
        cache.clear();
        cachedToday = today;
    }
    // The key holds what the text depends on: the day, the short or long form, and the hour if
    // there is a time. "202405140930" in long form becomes "20240514l09", shared by the times
    // within that hour. With "0000" no hour is added, so a row without a time isn't confused with
    // one at 00:30, whose key ends in "00".
    QString key = dateheure.left(8);
    key += court ? QLatin1Char('c') : QLatin1Char('l');
    if (dateheure.right(4) != QLatin1String("0000")) key += dateheure.mid(8, 2);
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) it = cache.insert(key, dayAndHour(dateheure, court, today));
    return *it;
}

}  // namespace

QString DateIntelligente(const QString& dateheure, const QString& datelimite, bool court) {
    return Trap("FrmPlannings.DateIntelligente", Propagate, {dateheure, datelimite}, [&] {
        const QDate today = KorvaneFunctions::SysClock().today();
        QString out = dayAndHourOnce(dateheure, court, today);
        if (!datelimite.isEmpty()) {
            // Days are counted between the two dates with their times cut off. A wished date on
            // the 14th gives " J+2" for a limit on the 16th and " J-1" for one on the 13th, the
            // minus sign coming from the number itself. The same day adds nothing.
            const qint64 n =
                KorvaneData::StrToDate(dateheure.left(8)).date().daysTo(KorvaneData::StrToDate(datelimite.left(8)).date());
            if (n < 0)
                out += QStringLiteral(" J") + QString::number(n);
            else if (n >= 1)
                out += QStringLiteral(" J+") + QString::number(n);
            // The limit's hour is added whatever the day difference, so a limit later on the same
            // day shows as a second hour without any "J".
            if (datelimite.right(4) != QLatin1String("0000")) out += QLatin1Char(' ') + hour(datelimite);
        }
        return out;
    });
}

// ---- Open trips ---------------------------------------------------------------

QList<BoardRow> ListerPlannings(qint32 depot) {
    QVariantList params;
    const QString cond = depotCondition(QStringLiteral("planning.iddepot"), depot, params);
    // The left join keeps a trip that has no truck yet. The trip number breaks ties between trips
    // at the same time, so their order doesn't shift from one refill to the next.
    RecordSet rs = OpenReq(QStringLiteral("SELECT planning.*, camion.nomcamion FROM planning LEFT JOIN camion ON planning.idcamion = camion.idcamion "
                                          "WHERE statutplanning <> '2' ") +
                               cond + QStringLiteral("ORDER BY dateheureplanning, planning.idplanning"),
                           params);
    QSet<qint32> stno;
    // A trip is marked as soon as one of its lines belongs to a client holding the terms sheet.
    // This is a query of its own because joining the lines into the main one would repeat the trip
    // for each of them; repeats here vanish in the set.
    if (KorvaneData::IDCDCSTNO > 0)
        for (RecordSet s = OpenReq(QStringLiteral("SELECT p.idplanning FROM planning p "
                                                  "LEFT JOIN commande_planning cpl ON p.idplanning = cpl.idplanning "
                                                  "LEFT JOIN commande_produit cp ON cpl.idproduit = cp.idproduit "
                                                  "LEFT JOIN commande c ON cp.idcommande = c.idcommande "
                                                  "LEFT JOIN client_cdc ccdc ON c.idclient = ccdc.idclient "
                                                  "WHERE p.statutplanning <> '2' AND ccdc.idcdc = ?"),
                                   {KorvaneData::IDCDCSTNO});
             !s.Eof(); s.MoveNext())
            stno.insert(ValueWhole(s.Field(0)));
    QList<BoardRow> out;
    // Just the text "1" counts as set; a null or another value shows as not done.
    auto flag = [](const QVariant& v) { return ValueText(v) == QLatin1String("1"); };
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 id = ValueWhole(rs.Field(QStringLiteral("idplanning")));
        const bool estSTNO = stno.contains(id);
        const QString date = ValueText(rs.Field(QStringLiteral("dateheureplanning")));
        BoardRow r;
        r.text = QString::number(id);
        r.icon = BoardIcon::Row;
        // The fourth cell holds the stored date as it is: unlike the worded date in the first
        // cell, it sorts in time order as text. The emptying column differs from the two flags
        // before it: when not done, it shows the Nothing icon on an STNO trip and no icon at all
        // on others.
        r.cells << BoardCell{DateIntelligente(date, QString(), false)} << BoardCell{ValueText(rs.Field(QStringLiteral("nomcamion")))}
                << BoardCell{ValueText(rs.Field(QStringLiteral("nomchauffeur")))} << BoardCell{date}
                << BoardCell{QString(), flag(rs.Field(QStringLiteral("statuttrace"))) ? BoardIcon::Done : BoardIcon::Nothing}
                << BoardCell{QString(), flag(rs.Field(QStringLiteral("statutfact"))) ? BoardIcon::Done : BoardIcon::Nothing}
                << BoardCell{QString(), flag(rs.Field(QStringLiteral("statutvidange"))) ? BoardIcon::Done
                                        : estSTNO                                      ? BoardIcon::Nothing
                                                                                       : BoardIcon::None}
                << BoardCell{estSTNO ? QStringLiteral("STNO") : QString()};
        r.iddepot = depotOf(rs.Field(QStringLiteral("iddepot")));
        out << r;
    }
    return out;
}

// ---- Lines to make ------------------------------------------------------------

QList<BoardRow> ListerFab(qint32 depot) {
    // The open lines alone, then their orders and what the list shows of
    // them by number: a join or subquery on the open lines rests on the
    // server's plan for them, and PostgreSQL read the whole order and
    // allocation histories to join them (hash joins) where a few thousand
    // lookups by key do.
    QVariantList params;
    struct Ligne {
        qint32 idproduit, idcommande;
        QVariant iddepot, nomproduit, quantite;
    };
    QList<Ligne> lignes;
    QList<qint32> ids;
    QSet<qint32> commandesVues;
    // No ORDER BY here: the sort depends on the orders' wished dates, which are read afterwards.
    for (RecordSet s = OpenReq(QStringLiteral("SELECT cp.idproduit, cp.idcommande, cp.iddepot, cp.nomproduit, cp.quantitecommandee "
                                              "FROM commande_produit cp WHERE (cp.statutproduit = '0' OR cp.statutproduit = '1') ") +
                                   depotCondition(QStringLiteral("cp.iddepot"), depot, params),
                               params);
         !s.Eof(); s.MoveNext()) {
        lignes << Ligne{ValueWhole(s.Field(0)), ValueWhole(s.Field(1)), s.Field(2), s.Field(3), s.Field(4)};
        ids << lignes.last().idproduit;
        commandesVues.insert(lignes.last().idcommande);
    }
    // Beyond this point the lists of numbers are not empty, so the IN (...) conditions below are
    // valid SQL.
    if (lignes.isEmpty()) return {};
    // Several open lines often share an order; the set has already removed the repeats.
    QList<qint32> commandes(commandesVues.cbegin(), commandesVues.cend());
    std::sort(commandes.begin(), commandes.end());
    // idclient, datesouhaitee, datelimite, noclient, nomclient, commune of each order.
    QHash<qint32, QVariantList> commande;
    for (RecordSet s = OpenReq(QStringLiteral("SELECT c.idcommande, c.idclient, c.datesouhaitee, c.datelimite, client.noclient, client.nomclient, "
                                              "client.commune FROM commande c LEFT JOIN client ON c.idclient = client.idclient "
                                              "WHERE c.idcommande IN (") +
                                   KorvaneData::IdList(commandes) + QStringLiteral(")"));
         !s.Eof(); s.MoveNext())
        commande.insert(ValueWhole(s.Field(0)), {s.Field(1), s.Field(2), s.Field(3), s.Field(4), s.Field(5), s.Field(6)});
    // Six null values stand in for an order that is gone, so the code below can index the columns
    // without testing. The null wished date then makes need() throw when such a line's row is
    // built.
    const QVariantList sansCommande(6);
    const auto de = [&](const Ligne& l) -> const QVariantList& {
        const auto it = commande.constFind(l.idcommande);
        return it == commande.cend() ? sansCommande : *it;
    };
    // By the order's wished date, a line whose order is gone first (as MySQL sorts NULL), then by number.
    std::sort(lignes.begin(), lignes.end(), [&](const Ligne& a, const Ligne& b) {
        // Index 1 is the wished date. Stored as year, month, day and time, it compares correctly
        // as text.
        const QVariant& da = de(a)[1];
        const QVariant& db = de(b)[1];
        if (da.isNull() != db.isNull()) return da.isNull();
        if (const int c = ValueText(da).compare(ValueText(db)); c != 0) return c < 0;
        return a.idproduit < b.idproduit;
    });
    std::sort(ids.begin(), ids.end());
    const QString lignesOuvertes = KorvaneData::IdList(ids);
    // Lines served from stock as a raw material are not made.
    QSet<qint32> depuisStock;
    for (RecordSet s = OpenReq(QStringLiteral("SELECT idproduit FROM commande_mp_produit WHERE idproduit IN (") + lignesOuvertes +
                               QStringLiteral(")"));
         !s.Eof(); s.MoveNext())
        depuisStock.insert(ValueWhole(s.Field(0)));
    // Sums are rounded to whole kilos so that the comparison with the ordered quantity below is
    // exact.
    QHash<qint32, qint64> alloue;
    for (RecordSet s = OpenReq(QStringLiteral("SELECT idproduit, SUM(quantite) FROM commande_fab WHERE idproduit IN (") + lignesOuvertes +
                               QStringLiteral(") GROUP BY idproduit"));
         !s.Eof(); s.MoveNext())
        alloue.insert(ValueWhole(s.Field(0)), qRound64(s.Field(1).toDouble()));
    const QHash<qint32, QString> supp = productSupplements(lignesOuvertes, {});

    QList<BoardRow> out;
    for (const Ligne& l : std::as_const(lignes)) {
        const qint32 id = l.idproduit;
        // Skipping comes before any need(), so a line served from stock can't stop the list
        // through a missing order or quantity.
        if (depuisStock.contains(id)) continue;
        const qint32 idcommande = l.idcommande;
        const QVariantList& c = de(l);
        const qint64 q = ValueWhole(need(l.quantite, idcommande));
        BoardRow r;
        r.text = QString::number(id);
        r.icon = BoardIcon::Row;
        const QString client = ValueText(c[4]) + QStringLiteral(", ") + ValueText(c[5]) + QStringLiteral(" [") + ValueText(c[3]) +
                               QStringLiteral("]");
        // A line without allocations is absent from the hash and reads as 0. For 10000 kg ordered,
        // an allocation of 10000 shows the Done icon and 6000 shows the quantity with the Partial
        // icon; so does 12000, since more than ordered is not equal either.
        const qint64 fab = alloue.value(id);
        BoardCell cellFab;
        if (fab == 0)
            cellFab.icon = BoardIcon::Nothing;
        else if (fab == q)
            cellFab.icon = BoardIcon::Done;
        else
            cellFab = {Manufacturing::FormatQuantite(fab) + kKg, BoardIcon::Partial};
        // A null wished or limit date stops the list, while a limit stored as an empty text is
        // accepted and adds nothing to the date.
        r.cells << BoardCell{client} << BoardCell{ValueText(need(l.nomproduit, idcommande)) + supp.value(id)}
                << BoardCell{Manufacturing::FormatQuantite(q) + kKg} << cellFab
                << BoardCell{DateIntelligente(ValueText(need(c[1], idcommande)), ValueText(need(c[2], idcommande)), false)};
        r.iddepot = depotOf(l.iddepot);
        out << r;
    }
    return out;
}

// ---- Transfer lines -----------------------------------------------------------

QList<BoardRow> ListerProduitFabStock(qint32 depot, qint32 limiteSacBig) {
    QVariantList params;
    // The filter is on the destination depot here, not on the line's own depot as in ListerFab.
    // With no depot chosen, having a destination is what makes a line a transfer. This text is
    // used again in the statements below, and each of them must be given the same params.
    QString where;
    if (depot == 0) {
        where = QStringLiteral("WHERE cp.iddepotdest IS NOT NULL ");
    } else {
        where = QStringLiteral("WHERE cp.iddepotdest = ? ");
        params << depot;
    }
    // Used as a subquery, this limits the batches and supplements to the listed lines without a
    // list of numbers.
    const QString lignes = QStringLiteral("SELECT cp.idproduit FROM commande_produit cp ") + where;
    RecordSet rs = OpenReq(QStringLiteral("SELECT commande.idclient, commande.datesouhaitee, commande.datelimite, cp.idcommande, "
                                          "cp.idproduit, cp.iddepot, cp.iddepotdest, cp.nomproduit, cp.quantitecommandee, cp.silolivraison, "
                                          "cp.quantitesac, cp.statutproduit, client.noclient, client.nomclient, client.commune "
                                          "FROM commande_produit cp LEFT JOIN commande ON cp.idcommande = commande.idcommande "
                                          "LEFT JOIN client ON commande.idclient = client.idclient ") +
                               where + QStringLiteral("ORDER BY commande.datesouhaitee, cp.idproduit"),
                           params);
    QHash<qint32, QStringList> fabs;
    for (RecordSet s = OpenReq(QStringLiteral("SELECT DISTINCT cf.idproduit, cf.idfab FROM commande_fab cf WHERE cf.idproduit IN (") + lignes +
                                   QStringLiteral(") ORDER BY cf.idproduit, cf.idfab"),
                               params);
         !s.Eof(); s.MoveNext())
        fabs[ValueWhole(s.Field(0))] << ValueText(s.Field(1));
    // The notes of the order's client on the trips carrying the line, once per load.
    QHash<qint32, QStringList> bls;
    // The note must match both the trip and the order's client; with the trip alone, a line would
    // show the notes of other clients delivered on the same round.
    for (RecordSet s = OpenReq(QStringLiteral("SELECT cpl.idproduit, bl.idbl FROM commande_planning cpl "
                                              "JOIN commande_produit cp ON cpl.idproduit = cp.idproduit "
                                              "JOIN commande c ON cp.idcommande = c.idcommande "
                                              "JOIN bl ON cpl.idplanning = bl.idplanning AND bl.idclient = c.idclient ") +
                                   where + QStringLiteral("ORDER BY cpl.idproduit, cpl.idcommandeplanning, bl.idbl"),
                               params);
         !s.Eof(); s.MoveNext())
        bls[ValueWhole(s.Field(0))] << ValueText(s.Field(1));
    const QHash<qint32, QString> supp = productSupplements(lignes, params);

    QList<BoardRow> out;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 id = ValueWhole(rs.Field(QStringLiteral("idproduit")));
        const QString statut = ValueText(rs.Field(QStringLiteral("statutproduit")));
        const QStringList sesFabs = fabs.value(id);
        // A line whose status is past 0 and 1 stays listed as long as it has batches. Once
        // MettreEnStock has deleted its allocations it drops out of the list here.
        if (statut != QLatin1String("0") && statut != QLatin1String("1") && sesFabs.isEmpty()) continue;
        const qint32 idcommande = ValueWhole(rs.Field(QStringLiteral("idcommande")));
        const QString date = DateIntelligente(ValueText(need(rs.Field(QStringLiteral("datesouhaitee")), idcommande)),
                                              ValueText(need(rs.Field(QStringLiteral("datelimite")), idcommande)), false);
        BoardRow r;
        r.text = QString::number(id);
        r.icon = BoardIcon::Row;
        QString produit = ValueText(need(rs.Field(QStringLiteral("nomproduit")), idcommande)) + supp.value(id);
        const QString silo = ValueText(rs.Field(QStringLiteral("silolivraison")));
        if (!silo.isEmpty()) produit += QStringLiteral(" (") + silo + QStringLiteral(")");
        const qint32 sac = ValueWhole(need(rs.Field(QStringLiteral("quantitesac")), idcommande));
        QString q = Manufacturing::FormatQuantite(ValueWhole(need(rs.Field(QStringLiteral("quantitecommandee")), idcommande)));
        // Bulk shows the quantity alone. With a limit of 100, a bag size of 25 adds " (sacs 25
        // kg)" and one of 1000 adds " (BB 1000 kg)".
        q += sac > 0 ? QStringLiteral(" kg") + bagText(sac, limiteSacBig, QStringLiteral(" (BB "), QStringLiteral(" (sacs ")) + QStringLiteral(")")
                     : kKg;
        // Statuses 2 and 3 share the same icon, and a status outside 0 to 3 gets none.
        const int livraison = statut == QLatin1String("0")                                   ? BoardIcon::Nothing
                              : statut == QLatin1String("1")                                 ? BoardIcon::Partial
                              : statut == QLatin1String("2") || statut == QLatin1String("3") ? BoardIcon::Done
                                                                                             : BoardIcon::None;
        const std::optional<qint32> dest = depotOf(rs.Field(QStringLiteral("iddepotdest")));
        // Two depots are in play: the product cell takes the colour of the destination, while the
        // row's own iddepot, set below, is the one the line comes from.
        r.cells << BoardCell{ValueText(rs.Field(QStringLiteral("nomclient")))}
                << BoardCell{produit, BoardIcon::None,
                             dest ? std::optional<qint32>(KorvaneData::GetDepotColor(*dest)) : std::nullopt}
                << BoardCell{q} << BoardCell{date}
                << BoardCell{sesFabs.join(QStringLiteral(", ")), sesFabs.isEmpty() ? BoardIcon::Nothing : BoardIcon::Done}
                << BoardCell{bls.value(id).join(QStringLiteral(", ")), livraison}
                << BoardCell{ValueText(rs.Field(QStringLiteral("datesouhaitee")))};
        r.iddepot = depotOf(rs.Field(QStringLiteral("iddepot")));
        out << r;
    }
    return out;
}

// ---- Batches in stock, outside tolerance --------------------------------------

namespace {

// Shared by the two batch lists. The record set is read twice: the first pass collects the batch
// numbers so that sums, clients and supplements are each fetched with one query for the whole
// list, and the second builds the rows. The callback fills in the cells that differ between the
// lists, while the number, icon and depot are set here. With avecSommes true, sommes must point to
// a hash; it is filled before the first callback, which may therefore read from it.
QList<BoardRow> batchRows(RecordSet& rs, const std::function<void(RecordSet&, qint32, const QString& clients, const QString& nom, BoardRow&)>& cells,
                           bool avecSommes, QHash<qint32, qint64>* sommes) {
    QList<qint32> ids;
    for (; !rs.Eof(); rs.MoveNext()) ids << ValueWhole(rs.Field(QStringLiteral("idfab")));
    if (avecSommes && !ids.isEmpty())
        for (RecordSet s = OpenReq(QStringLiteral("SELECT idfab, SUM(quantite) FROM commande_fab WHERE idfab IN (") + KorvaneData::IdList(ids) +
                                   QStringLiteral(") GROUP BY idfab"));
             !s.Eof(); s.MoveNext())
            sommes->insert(ValueWhole(s.Field(0)), qRound64(s.Field(1).toDouble()));
    const QHash<qint32, QString> clients = batchClients(ids);
    const QHash<qint32, QString> supp = batchSupplements(ids);
    QList<BoardRow> out;
    // The first pass left the record set at its end; without going back, the loop below would
    // build no row.
    rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 id = ValueWhole(rs.Field(QStringLiteral("idfab")));
        BoardRow r;
        r.text = QString::number(id);
        r.icon = BoardIcon::Row;
        // A batch without a name stops the list. Supplements are joined to the name here, so the
        // callback receives the full text.
        cells(rs, id, clients.value(id), ValueText(need(rs.Field(QStringLiteral("nomfab")), 0)) + supp.value(id), r);
        r.iddepot = depotOf(rs.Field(QStringLiteral("iddepot")));
        out << r;
    }
    return out;
}

}  // namespace

QList<BoardRow> ListerFabStock(qint32 depot) {
    QVariantList params;
    const QString cond = depotCondition(QStringLiteral("fab.iddepot"), depot, params);
    // Newest first, so the limit keeps the 100 most recent batches with stock left and drops the
    // older ones.
    RecordSet rs = OpenReq(QStringLiteral("SELECT fab.*, depot.nomdepot FROM fab LEFT JOIN depot ON fab.iddepot = depot.iddepot "
                                          "WHERE quantitefab > quantitedest ") +
                               cond + QStringLiteral("ORDER BY dateheurefab DESC, fab.idfab DESC LIMIT 100"),
                           params);
    // The same hash is written by batchRows through the pointer and read by the callback through
    // its capture, so it has to live in this function, outside both.
    QHash<qint32, qint64> sommes;
    return batchRows(
        rs,
        [&](RecordSet& f, qint32 id, const QString& clients, const QString& nom, BoardRow& r) {
            // Two different figures appear below. The stock left comes from the batch's own
            // quantitedest, which EnleverDuStock can raise without any allocation; the ordered
            // quantity is the sum of the shares in commande_fab.
            const qint64 q = ValueWhole(need(f.Field(QStringLiteral("quantitefab")), 0));
            const qint64 dest = ValueWhole(need(f.Field(QStringLiteral("quantitedest")), 0));
            const QString total = quantite(q);
            // This is compared with the total as formatted text, which works because both are
            // built the same way. A batch of 5000 kg whose shares add up to 5000 kg, yet which
            // still has stock left by its own column, gets the warning icon.
            const QString commandes = Manufacturing::FormatQuantite(sommes.value(id)) + kKg;
            // What "Enlever du stock" decides from: the batch's stock left as shown.
            r.tag = QString::number(q - dest);
            r.cells << BoardCell{clients} << BoardCell{nom} << BoardCell{total} << BoardCell{Manufacturing::FormatQuantite(q - dest) + kKg}
                    << BoardCell{commandes, commandes == total ? BoardIcon::Warning : BoardIcon::None}
                    << BoardCell{ValueText(f.Field(QStringLiteral("siloattente")))}
                    << BoardCell{DateIntelligente(ValueText(f.Field(QStringLiteral("dateheurefab"))), QString(), true)}
                    << BoardCell{ValueText(need(f.Field(QStringLiteral("nomdepot")), 0))}
                    << BoardCell{ValueText(f.Field(QStringLiteral("numof")))} << BoardCell{ValueText(f.Field(QStringLiteral("numlot")))};
        },
        true, &sommes);
}

QList<BoardRow> ListerTolerance() {
    // Newest first again, so the limit keeps the 20 latest. No depot filter applies to this list.
    RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM fab WHERE conforme = '2' ORDER BY dateheurefab DESC, idfab DESC LIMIT 20"));
    return batchRows(
        rs,
        [&](RecordSet& f, qint32, const QString& clients, const QString& nom, BoardRow& r) {
            r.cells << BoardCell{clients} << BoardCell{nom} << BoardCell{quantite(need(f.Field(QStringLiteral("quantitefab")), 0))}
                    << BoardCell{QString(), BoardIcon::Warning}
                    << BoardCell{DateIntelligente(ValueText(f.Field(QStringLiteral("dateheurefab"))), QString(), false)};
        },
        false, nullptr);
}

// ---- Delivery notes to invoice ------------------------------------------------

QList<BoardRow> ListerFactures(qint32 depot) {
    // The notes give the order of the list and the client's details; their lines are read
    // separately and matched on the note number.
    RecordSet notes = OpenReq(QStringLiteral("SELECT bl.*, client.noclient, client.nomclient, client.commune "
                                             "FROM bl LEFT JOIN client ON bl.idclient = client.idclient WHERE facture = '0' AND idbl <> 0 "
                                             "ORDER BY dateheurebl, bl.idbl"));
    // Each note's lines: its client's lines loaded on its trip. Those of the
    // depot are kept here: in the statement, MariaDB started from the
    // depot's lines of the whole history.
    QHash<qint32, QList<QVariantList>> lignes;
    QSet<qint32> vues;
    // DISTINCT matters because a line can be loaded more than once on the same trip, and it would
    // otherwise appear several times under its note.
    for (RecordSet s = OpenReq(QStringLiteral("SELECT DISTINCT b.idbl, cp.idproduit, cp.nomproduit, cp.prixproduit, cp.quantitecommandee, "
                                              "cp.iddepot, cp.idcommande FROM bl b JOIN commande_planning cpl ON cpl.idplanning = b.idplanning "
                                              "JOIN commande_produit cp ON cp.idproduit = cpl.idproduit "
                                              "JOIN commande ON commande.idcommande = cp.idcommande AND commande.idclient = b.idclient "
                                              "WHERE b.facture = '0' AND b.idbl <> 0 ORDER BY b.idbl, cp.idproduit"));
         !s.Eof(); s.MoveNext()) {
        // With a depot chosen, a line that has no depot is left out as well.
        if (depot != 0 && (s.Field(5).isNull() || ValueWhole(s.Field(5)) != depot)) continue;
        // The positions are used as indexes below: 0 line number, 1 product name, 2 price, 3
        // ordered quantity, 4 depot, 5 order number.
        lignes[ValueWhole(s.Field(0))] << QVariantList{s.Field(1), s.Field(2), s.Field(3), s.Field(4), s.Field(5), s.Field(6)};
        // A line may turn up under more than one note; the set keeps its number once for the
        // queries below.
        vues.insert(ValueWhole(s.Field(1)));
    }
    // Then what the lines show, by their numbers: as a subquery, the notes'
    // lines made MariaDB read the raw-material lines of the whole history.
    QList<qint32> produits(vues.cbegin(), vues.cend());
    std::sort(produits.begin(), produits.end());
    const QString ids = KorvaneData::IdList(produits);
    QHash<qint32, int> echange;  // the exchange icon of each line that has operations
    // The sum counts the operations whose quantity is 0. With three operations, a single one at 0
    // gives Partial; if none is at 0, the icon is Done. A line without operations isn't in the
    // hash and falls back to Nothing when its row is built.
    if (!produits.isEmpty())
        for (RecordSet s = OpenReq(QStringLiteral("SELECT idproduit, SUM(CASE WHEN quantiteop = 0 THEN 1 ELSE 0 END) FROM echange_op "
                                                  "WHERE idproduit IN (") +
                                   ids + QStringLiteral(") GROUP BY idproduit"));
             !s.Eof(); s.MoveNext())
            echange.insert(ValueWhole(s.Field(0)), ValueWhole(s.Field(1)) > 0 ? BoardIcon::Partial : BoardIcon::Done);
    const QHash<qint32, QString> supp = produits.isEmpty() ? QHash<qint32, QString>() : productSupplements(ids, {});

    QList<BoardRow> out;
    for (; !notes.Eof(); notes.MoveNext()) {
        const qint32 idbl = ValueWhole(notes.Field(QStringLiteral("idbl")));
        // A note none of whose lines were kept gets an empty list, and so no row at all: with a
        // depot chosen, notes without a line of that depot disappear.
        const QList<QVariantList>& ls = lignes[idbl];
        for (int i = 0; i < ls.size(); ++i) {
            const QVariantList& l = ls[i];
            const qint32 idproduit = ValueWhole(l[0]);
            const qint32 idcommande = ValueWhole(l[5]);
            BoardRow r;
            // The icon tells whether a price is stored, so a price of 0 counts as priced.
            r.icon = l[2].isNull() ? BoardIcon::Partial : BoardIcon::Done;
            // Both keys go into the tag, as in "1200,4510", because the rows after the first show
            // a blank in place of the note number.
            r.tag = QString::number(idbl) + QLatin1Char(',') + QString::number(idproduit);
            // The note's number, date and client appear on its first line alone; the following
            // rows put spaces in those columns so that the later cells keep their place.
            if (i == 0) {
                r.text = QString::number(idbl);
                r.cells << BoardCell{DateIntelligente(ValueText(notes.Field(QStringLiteral("dateheurebl"))), QString(), false)}
                        << BoardCell{ValueText(notes.Field(QStringLiteral("nomclient"))) + QStringLiteral(", ") +
                                     ValueText(notes.Field(QStringLiteral("commune"))) + QStringLiteral(" [") +
                                     ValueText(notes.Field(QStringLiteral("noclient"))) + QStringLiteral("]")};
            } else {
                r.text = QStringLiteral(" ");
                r.cells << BoardCell{QStringLiteral(" ")} << BoardCell{QStringLiteral(" ")};
            }
            r.cells << BoardCell{ValueText(need(l[1], idcommande)) + supp.value(idproduit)} << BoardCell{quantite(need(l[3], idcommande))}
                    << BoardCell{QStringLiteral(" "), echange.value(idproduit, BoardIcon::Nothing)};
            r.iddepot = depotOf(l[4]);
            out << r;
        }
    }
    return out;
}

// ---- Orders to plan -----------------------------------------------------------

QString CommentaireCommande(qint32 idclient, const QString& commentaireClient, const QString& commentaireCommande) {
    // The client's comment and summary come first, then a blank line and the order's own comment.
    // ListerProduits doesn't call this: it leaves the client number and the two comments on its
    // rows, which are the three inputs needed here.
    return KorvaneFunctions::TrimCRLF(commentaireClient + Clients::GetClientInfos(idclient) + QStringLiteral("\r\n\r\n") +
                                      commentaireCommande);
}

QList<BoardRow> ListerProduits(qint32 depot, qint32 limiteSacBig) {
    // Lines on no trip and in no pre-planning, then the open orders among
    // theirs: two plain reads, joined here. A join or subquery between them
    // rests on the server's guess of how many lines are open, and a guess of
    // one against thousands made nested loops of tens of seconds.
    QHash<qint32, QList<QVariantList>> lignes;
    QList<qint32> ids;
    QSet<qint32> commandesDepot;  // orders with a line of the depot
    for (RecordSet s = OpenReq(QStringLiteral("SELECT cp.idcommande, cp.idproduit, cp.nomproduit, cp.silolivraison, cp.quantitecommandee, "
                                              "cp.quantitesac, cp.iddepot FROM commande_produit cp WHERE cp.statutproduit = '0' "
                                              "AND NOT EXISTS (SELECT 1 FROM preplanning_produit ppp WHERE ppp.idproduit = cp.idproduit) "
                                              "ORDER BY cp.idcommande, cp.idproduit"));
         !s.Eof(); s.MoveNext()) {
        const qint32 idcommande = ValueWhole(s.Field(0));
        // Lines are stored under their order whatever their depot, since the depot chooses orders
        // and not lines. If an order has lines in depots 1 and 2, asking for depot 1 shows both.
        lignes[idcommande] << QVariantList{s.Field(1), s.Field(2), s.Field(3), s.Field(4), s.Field(5), s.Field(6)};
        ids << ValueWhole(s.Field(1));
        if (depot == 0 || (!s.Field(6).isNull() && ValueWhole(s.Field(6)) == depot)) commandesDepot.insert(idcommande);
    }
    // With no order to look up, the IN (...) below would be empty and invalid.
    if (commandesDepot.isEmpty()) return {};
    QList<qint32> commandes(commandesDepot.cbegin(), commandesDepot.cend());
    std::sort(commandes.begin(), commandes.end());
    // The order's own status is tested here, so lines read above whose order is no longer open are
    // dropped at this step.
    RecordSet rs = OpenReq(QStringLiteral("SELECT c.idcommande, c.datesouhaitee, c.datelimite, c.commentairecommande, "
                                          "client.idclient, client.nomclient, client.codepostal, client.commune, client.commentaire "
                                          "FROM commande c LEFT JOIN client ON c.idclient = client.idclient "
                                          "WHERE c.statutcommande = '0' AND c.idcommande IN (") +
                           KorvaneData::IdList(commandes) + QStringLiteral(") ORDER BY c.datesouhaitee, c.idcommande"));
    // Supplements and terms sheets of the lines and clients shown only.
    QList<qint32> montrees, clients;
    // This first pass collects the line and client numbers actually shown, so that the two queries
    // below don't cover the lines of closed orders or other depots.
    for (; !rs.Eof(); rs.MoveNext()) {
        for (const QVariantList& l : lignes.value(ValueWhole(rs.Field(0)))) montrees << ValueWhole(l[0]);
        if (!rs.Field(4).isNull()) clients << ValueWhole(rs.Field(4));
    }
    // Back to the first order, since the rows are built in a second pass over the same records.
    rs.MoveFirst();
    const QHash<qint32, QString> supp = montrees.isEmpty() ? QHash<qint32, QString>() : productSupplements(KorvaneData::IdList(montrees), {});
    const QSet<qint32> stno = clients.isEmpty() ? QSet<qint32>() : stnoClients(KorvaneData::IdList(clients), {});

    QList<BoardRow> out;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idcommande = ValueWhole(rs.Field(QStringLiteral("idcommande")));
        const QList<QVariantList>& ls = lignes[idcommande];
        if (ls.isEmpty()) continue;
        const QString date = DateIntelligente(ValueText(need(rs.Field(QStringLiteral("datesouhaitee")), idcommande)),
                                              ValueText(need(rs.Field(QStringLiteral("datelimite")), idcommande)), false);
        const qint32 idclient = ValueWhole(rs.Field(QStringLiteral("idclient")));
        // An order whose client is missing has no name here and stops the list.
        const QString nomclient = ValueText(need(rs.Field(QStringLiteral("nomclient")), idcommande));
        // The client's summary comes when the row is shown: the comment
        // column is hidden and the summary costs several queries per client.
        const QString commentaire = ValueText(rs.Field(QStringLiteral("commentairecommande")));
        // The order's number goes into the tag and not into the text, whereas the line rows below
        // carry their own number as text.
        BoardRow o;
        o.icon = BoardIcon::Row;
        o.tag = QString::number(idcommande);
        o.bold = true;
        o.idclient = idclient;
        const bool estSTNO = stno.contains(idclient);
        // Order rows and line rows both have six cells, so they share the columns.
        o.cells << BoardCell{estSTNO ? QStringLiteral("[STNO] ") + nomclient : nomclient, BoardIcon::None,
                             estSTNO ? std::optional<qint32>(Vert) : std::nullopt}
                << BoardCell{QStringLiteral(" ")} << BoardCell{ValueText(rs.Field(QStringLiteral("codepostal")))}
                << BoardCell{ValueText(rs.Field(QStringLiteral("commune")))} << BoardCell{date} << BoardCell{};
        o.commentaireClient = ValueText(rs.Field(QStringLiteral("commentaire")));
        o.commentaireCommande = commentaire;
        out << o;
        for (const QVariantList& l : ls) {
            const qint32 id = ValueWhole(l[0]);
            BoardRow r;
            r.text = QString::number(id);
            QString produit = ValueText(need(l[1], idcommande)) + supp.value(id);
            const QString silo = ValueText(l[2]);
            if (!silo.isEmpty()) produit += QStringLiteral(" (") + silo + QStringLiteral(")");
            const qint32 sac = ValueWhole(need(l[4], idcommande));
            // In the shared columns, the quantity falls under the order row's blank second cell
            // and the bag size under its town.
            r.cells << BoardCell{produit} << BoardCell{quantite(need(l[3], idcommande))} << BoardCell{}
                    << BoardCell{sac > 0 ? bagText(sac, limiteSacBig, QStringLiteral("BB "), QStringLiteral("Sacs ")) : QString()}
                    << BoardCell{} << BoardCell{};
            r.idclient = idclient;  // the same comment as its order row
            r.commentaireClient = o.commentaireClient;
            r.commentaireCommande = o.commentaireCommande;
            // The depot is required here: a line without one stops the list, unlike in the lists
            // that use depotOf.
            r.iddepot = ValueWhole(need(l[5], idcommande));
            out << r;
        }
    }
    return out;
}

// ---- Pre-planning panels ------------------------------------------------------

PrePlanningsLus ListerPrePlannings(qint32 depot) {
    QVariantList params;
    const QString where = depot == 0 ? QString() : QStringLiteral("WHERE preplanning.iddepot = ? ");
    if (depot != 0) params << depot;
    PrePlanningsLus out;
    // Gives the position of each panel in the result by its number. Positions are kept and not
    // pointers, since the list may move its elements as it grows.
    QHash<qint32, int> index;
    for (RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM preplanning ") + where + QStringLiteral("ORDER BY datepreplanning, idpreplanning"),
                                params);
         !rs.Eof(); rs.MoveNext()) {
        PanneauPrePlanning p;
        p.idpreplanning = ValueWhole(rs.Field(QStringLiteral("idpreplanning")));
        p.nom = ValueText(rs.Field(QStringLiteral("nompreplanning")));
        p.date = ValueText(rs.Field(QStringLiteral("datepreplanning")));
        p.iddepot = depotOf(rs.Field(QStringLiteral("iddepot")));
        index.insert(p.idpreplanning, out.panneaux.size());
        out.panneaux << p;
    }
    // With no panel there is nowhere to put a line, so the remaining queries are skipped.
    if (out.panneaux.isEmpty()) return out;
    // The same depot condition is repeated as a subquery, so params has to be passed again with
    // each statement built on it.
    const QString panneaux = QStringLiteral("SELECT idpreplanning FROM preplanning ") + where;
    // The left joins keep an entry whose order line has been deleted; its order number then comes
    // back null, and that is how the loop below recognises it.
    const QString from = QStringLiteral("FROM preplanning_produit ppp LEFT JOIN commande_produit cp ON ppp.idproduit = cp.idproduit "
                                        "LEFT JOIN commande ON cp.idcommande = commande.idcommande "
                                        "LEFT JOIN client ON commande.idclient = client.idclient WHERE ppp.idpreplanning IN (") +
                         panneaux + QStringLiteral(") ");
    const QSet<qint32> stno = stnoClients(QStringLiteral("SELECT commande.idclient ") + from, params);
    // The grouping below depends on this order: by panel, then by client, then by entry. If a
    // client's lines weren't next to each other, its heading would be repeated.
    RecordSet rs = OpenReq(QStringLiteral("SELECT ppp.idpreplanning, ppp.idproduit, cp.idcommande, cp.quantitecommandee, cp.nomproduit, "
                                          "cp.iddepot, client.idclient, client.nomclient, client.commune ") +
                               from + QStringLiteral("ORDER BY ppp.idpreplanning, commande.idclient, ppp.idpreplanningproduit"),
                           params);
    qint32 courant = 0;
    qint32 clientCourant = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idpp = ValueWhole(rs.Field(0));
        // The current client is forgotten at each new panel. If one panel ends with client 12 and
        // the next begins with the same client, that next panel still gets its own heading.
        if (idpp != courant) {
            courant = idpp;
            clientCourant = 0;
        }
        PanneauPrePlanning& p = out.panneaux[index.value(idpp)];
        const qint32 idproduit = ValueWhole(rs.Field(1));
        // A deleted line is noted for the caller and passed over, so the rest of the panel still
        // shows. A missing client or quantity, by contrast, stops everything through need().
        if (rs.Field(2).isNull()) {
            out.produitsSupprimes << idproduit;
            continue;
        }
        const qint32 idcommande = ValueWhole(rs.Field(2));
        const qint32 idclient = ValueWhole(need(rs.Field(6), idcommande));
        // A change of client puts a bold heading row in front of its lines; the heading is given
        // no tag, whereas the line rows carry their line number there.
        if (idclient != clientCourant) {
            clientCourant = idclient;
            BoardRow c;
            const bool estSTNO = stno.contains(idclient);
            c.text = (estSTNO ? QStringLiteral("[STNO] ") : QString()) + ValueText(rs.Field(7)) + QStringLiteral(", ") + ValueText(rs.Field(8));
            c.icon = BoardIcon::Client;
            c.bold = true;
            if (estSTNO) c.textColour = Vert;
            p.lignes << c;
        }
        BoardRow l;
        // Kilos become tonnes: 12500 gives 12.5, and 3000 gives "3" because this number format
        // drops trailing zeros.
        const double tonnes = double(ValueWhole(need(rs.Field(3), idcommande))) / 1000.0;
        l.text = KorvaneFunctions::Decimales(QString::number(tonnes, 'g', 15)) + QStringLiteral("t ") + ValueText(rs.Field(4));
        l.tag = QString::number(idproduit);
        l.iddepot = ValueWhole(need(rs.Field(5), idcommande));
        p.lignes << l;
    }
    return out;
}

}  // namespace Planning
