#include "MakeMill.h"

#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QElapsedTimer>
#include <initializer_list>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace qvbench {

namespace {

using KorvaneData::DateToStr;
using KorvaneData::Execute;

// Own draws on the generator's raw output: the standard distributions differ
// between libraries, the mill must not.
class Rng {
public:
    explicit Rng(quint64 seed) : m_g(seed) {}
    int below(int n) { return int(m_g() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return double(m_g() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::mt19937_64 m_g;
};

// Item i drawn with weight 1 / (i + 1)^s: the first few dominate.
class Skewed {
public:
    Skewed(int n, double s) {
        double total = 0;
        for (int i = 0; i < n; ++i) m_cumul.push_back(total += 1.0 / std::pow(i + 1, s));
    }
    int pick(Rng& rng) const {
        const double x = rng.unit() * m_cumul.back();
        return int(std::upper_bound(m_cumul.begin(), m_cumul.end(), x) - m_cumul.begin()) % int(m_cumul.size());
    }

private:
    std::vector<double> m_cumul;
};

// Rows of one table sent many to a statement, with bound values.
class Bulk {
public:
    Bulk(QString table, const QStringList& columns, MillReport& report)
        : m_table(std::move(table)), m_columns(columns), m_report(report) {
        // Below every engine's limit on bound values in one statement. SQLite
        // (in-process, no round trips) looks each bound value up by a linear
        // walk: it gets short statements.
        const int values = KorvaneData::CurrentDialect().kind() == KorvaneData::DbKind::SQLite ? 200 : 30000;
        m_perStatement = std::max(1, std::min(1000, values / int(columns.size())));
    }
    ~Bulk() = default;
    void add(const QVariantList& row) {
        m_params += row;
        if (++m_pending == m_perStatement) flush();
    }
    // Rows of these tables are written before this one's: the database
    // refuses a row that names one not yet written.
    void after(std::initializer_list<Bulk*> parents) { m_parents = parents; }
    void flush() {
        if (m_pending == 0) return;
        for (Bulk* p : m_parents) p->flush();
        QStringList marks;
        for (int i = 0; i < m_columns.size(); ++i) marks << QStringLiteral("?");
        const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        QStringList rows;
        for (int i = 0; i < m_pending; ++i) rows << one;
        Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(m_table, m_columns.join(QStringLiteral(", ")), rows.join(QLatin1Char(','))),
                m_params);
        m_total += m_pending;
        m_pending = 0;
        m_params.clear();
    }
    void finish() {
        flush();
        m_report.rows.append({m_table, m_total});
    }

private:
    QString m_table;
    QStringList m_columns;
    MillReport& m_report;
    int m_perStatement = 1000;
    int m_pending = 0;
    qint64 m_total = 0;
    QVariantList m_params;
    QList<Bulk*> m_parents;
};

QStringList cols(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int scaled(double n, double scale, int minimum) {
    return std::max(minimum, int(std::lround(n * scale)));
}

struct Version {
    qint32 id = 0;
    QDateTime date;
    std::vector<std::pair<int, double>> lines;  // raw-material rank, percent
};

struct Formula {
    qint32 id = 0;
    QString name;
    std::vector<Version> versions;  // by date
};

struct Serie {
    qint32 id = 0;
    qint32 idmp = 0;
    QString debut, fin;
};

// Where a raw material is kept: one cell of one depot, with what it holds in
// the current series.
struct Cell {
    QString name;
    qint32 iddepot = 0;
    qint64 stock = 0;
    qint32 lastReceipt = 0;
    bool inSerie = false;  // the current series has an operation in it
};

struct RawMaterial {
    qint32 idmp = 0;
    QString name;
    std::vector<Cell> cells;  // the busiest have a second cell in the second plant
    bool sacs = false;
    bool balanced = true;  // the busiest are never balanced: one long series
    qint32 serie = 0;
    QDateTime nextBalance;
    qint64 stock() const {
        qint64 total = 0;
        for (const Cell& c : cells) total += c.stock;
        return total;
    }
};

// The second plant: its own silos, a fifth of the batches and their trips.
constexpr qint32 kNord = 14;

const char* const FirstNames[] = {"BLÉ",       "MAÏS",         "ORGE",     "TOURTEAU SOJA 48", "TOURTEAU COLZA",
                                  "SON DE BLÉ", "PULPE BETTERAVE", "MÉLASSE", "CARBONATE CALCIUM", "SEL",
                                  "CMV VL",    "TRITICALE",    "POIS",     "LUZERNE",          "DRÊCHES"};
const char* const Suppliers[] = {"Coop Nord", "Négoce Ouest", "Agri Sud", "Sojaline", "Minéraux Est"};
const char* const Carriers[] = {"Transports Martin", "TRL", "Bernard & Fils", "Propre moyen"};

}  // namespace

MillReport MakeMill(double scale, quint32 seed, const std::function<void(const QString&)>& progress) {
    QElapsedTimer timer;
    timer.start();
    MillReport report;
    Rng rng(seed);
    auto told = [&](const QString& what) {
        if (progress) progress(what);
    };
    const QDateTime end(QDate(2026, 12, 1), QTime(6, 0));
    const QDateTime start = end.addYears(-10);
    const qint64 span = start.secsTo(end);
    auto text = [](const QDateTime& d) { return DateToStr(d, 12); };

    const int nbMP = scaled(300, scale, 15);
    const int nbFormules = scaled(2000, scale, 20);
    const int nbClients = scaled(1500, scale, 20);
    const int nbFabs = scaled(120000, scale, 60) / 2 * 2;  // trips carry two batches each

    KorvaneData::Transaction setup;
    // Depots: 11 (no cell list) holds the bags and the loose cells; 12 and 13 the
    // silos; 14 the second plant's silos, where the busiest raw materials have a
    // second cell.
    {
        Bulk depot(QStringLiteral("depot"), cols("iddepot nomdepot couleurdepot modeledepot prefixedepot cellules idfabricant typefab"), report);
        depot.add({12, QStringLiteral("Silos"), 2, QStringLiteral("Standard"), QStringLiteral("S"),
                   QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"), 1, QString()});
        depot.add({13, QStringLiteral("Cellules vrac"), 4, QStringLiteral("Standard"), QStringLiteral("V"),
                   QStringLiteral("13,14,15,16,17,18,19,20"), 1, QString()});
        depot.add({kNord, QStringLiteral("Usine Nord"), 6, QStringLiteral("Standard"), QStringLiteral("N"),
                   QStringLiteral("21,22,23,24,25,26"), 1, QString()});
        depot.finish();
    }
    {
        Bulk commercial(QStringLiteral("commercial"), cols("idcommercial nomcommercial blcommercial eticommercial"), report);
        for (int i = 2; i <= 9; ++i)
            commercial.add({i, QStringLiteral("Commercial %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Standard"),
                            QStringLiteral("Standard")});
        commercial.finish();
        Bulk client(QStringLiteral("client"), cols("idclient noclient nomclient adresse codepostal commune idcommercial"), report);
        for (int i = 0; i < nbClients; ++i)
            client.add({i + 2, QString::number(100001 + i), QStringLiteral("EARL DU CHAMP %1").arg(i + 1),
                        QStringLiteral("%1 route des Moulins").arg(1 + rng.below(90)), QStringLiteral("35%1").arg(rng.below(1000), 3, 10, QLatin1Char('0')),
                        QStringLiteral("Commune %1").arg(rng.below(200)), 2 + i % 8});
        client.finish();
        Bulk camion(QStringLiteral("camion"), cols("idcamion nomcamion nbcases affichercamion"), report);
        for (int i = 1; i <= 6; ++i) camion.add({i, QStringLiteral("Camion %1").arg(i), 6, QStringLiteral("1")});
        camion.finish();
    }

    // Raw materials by popularity rank: 0 is in nearly every formula.
    std::vector<RawMaterial> mps(nbMP);
    for (int r = 0; r < nbMP; ++r) {
        RawMaterial& m = mps[r];
        m.idmp = r + 2;
        m.name = r < int(std::size(FirstNames)) ? QString::fromUtf8(FirstNames[r]) : QStringLiteral("MP %1").arg(r + 1, 3, 10, QLatin1Char('0'));
        if (r < 12) {
            m.cells.push_back(Cell{QString::number(r + 1), 12});
            if (r < 6) m.cells.push_back(Cell{QString::number(r + 21), kNord});
        } else if (r < 20) {
            m.cells.push_back(Cell{QString::number(r + 1), 13});
        } else {
            m.sacs = r % 3 == 0;
            m.cells.push_back(Cell{m.sacs ? QStringLiteral("$") : QStringLiteral("B%1").arg(r % 9 + 1), 11});
        }
        m.balanced = r >= 5;
    }

    // Formulas and their dated versions.
    const Skewed mpPick(nbMP, 1.0);
    std::vector<Formula> formules(nbFormules);
    {
        Bulk formule(QStringLiteral("formule"), cols("idformule nomformule afficher fabricable"), report);
        Bulk compo(QStringLiteral("formule_compo"), cols("idformulecompo idformule dateheureformule"), report);
        Bulk lignes(QStringLiteral("formule_mp"), cols("idformulemp idformulecompo idmp pourcentmp"), report);
        qint32 idcompo = 0, idligne = 0;
        for (int f = 0; f < nbFormules; ++f) {
            Formula& fo = formules[f];
            fo.id = f + 2;
            fo.name = QStringLiteral("ALIMENT %1 %2").arg(QStringList{"VL", "JB", "VA", "GÉN", "TAUR"}[f % 5]).arg(f + 1, 4, 10, QLatin1Char('0'));
            formule.add({fo.id, fo.name, QStringLiteral("1"), QStringLiteral("1")});
            const int nbVersions = 1 + rng.below(8);
            std::vector<QDateTime> dates{start.addDays(-rng.between(1, 400))};
            for (int v = 1; v < nbVersions; ++v) dates.push_back(start.addSecs(qint64(rng.unit() * double(span))));
            std::sort(dates.begin(), dates.end());
            for (const QDateTime& d : dates) {
                Version ver;
                ver.id = ++idcompo;
                ver.date = d;
                const int nbLignes = std::min(nbMP, rng.between(9, 21));
                std::vector<int> ranks;
                for (int top = 0; top < 3; ++top)
                    if (rng.unit() < 0.85) ranks.push_back(top);
                while (int(ranks.size()) < nbLignes) {
                    const int r = mpPick.pick(rng);
                    if (std::find(ranks.begin(), ranks.end(), r) == ranks.end()) ranks.push_back(r);
                }
                std::vector<double> w;
                double total = 0;
                for (size_t i = 0; i < ranks.size(); ++i) w.push_back(total += (i < 3 ? 8.0 : 0.3) + rng.unit() * (i < 3 ? 20.0 : 4.0));
                double used = 0;
                for (size_t i = 0; i < ranks.size(); ++i) {
                    const double weight = (i == 0 ? w[0] : w[i] - w[i - 1]);
                    const double pct = i + 1 == ranks.size() ? 100.0 - used : std::round(weight / total * 100.0 * 1e6) / 1e6;
                    used += pct;
                    ver.lines.push_back({ranks[i], pct});
                    lignes.add({++idligne, ver.id, mps[ranks[i]].idmp, QString::number(pct, 'f', 6)});
                }
                compo.add({ver.id, fo.id, text(d)});
                fo.versions.push_back(std::move(ver));
            }
        }
        formule.finish();
        compo.finish();
        lignes.finish();
    }
    setup.Commit();
    told(QStringLiteral("reference data"));

    // Ten years of batches in date order, with their order lines, trips,
    // delivery notes, the receipts that feed them and the stock ledger.
    const Skewed formulePick(nbFormules, 0.9);
    const Skewed clientPick(nbClients, 1.1);
    std::vector<Serie> series;
    qint32 idop = 0, identree = 0, idfabmp = 0;
    auto openSerie = [&](RawMaterial& m, const QDateTime& d) {
        series.push_back(Serie{qint32(series.size()) + 1, m.idmp, text(d), QString()});
        m.serie = series.back().id;
        for (Cell& c : m.cells) c.inSerie = false;
    };
    // The last trips are still on the road: loaded, not archived, the older
    // half with their delivery notes made; the notes of the last month are not
    // invoiced yet.
    const int openFrom = std::max(0, nbFabs - scaled(600, scale, 4) / 2 * 2);
    const int openNotesFrom = openFrom + (nbFabs - openFrom) / 2 / 2 * 2;
    const QString notInvoicedFrom = text(end.addDays(-30));
    qint32 idcommandemp = 0;
    {
        Bulk fab(QStringLiteral("fab"),
                 cols("idfab nomfab dateheurefab quantitefab quantitedest nomtechnicien nettmelangeuse siloattente conforme iddepot numof numlot "
                      "statutfab"),
                 report);
        Bulk fabFormule(QStringLiteral("fab_formule"), cols("idfabformule idfab idformulecompo pourcentformule quantiteformule"), report);
        Bulk fabMp(QStringLiteral("fab_mp"),
                   cols("idfabmp idfab idmp nocellule pourcentmp quantitefabmp quantitepesee typepesee dateheure idstockop nosac"), report);
        Bulk commande(QStringLiteral("commande"), cols("idcommande idclient datecommande datesouhaitee datelimite statutcommande"), report);
        Bulk produit(QStringLiteral("commande_produit"),
                     cols("idproduit idcommande nomproduit quantitecommandee quantitesac quantitepesee statutproduit statutenvoi iddepot "
                          "iddepotdest"),
                     report);
        Bulk cmdMp(QStringLiteral("commande_mp"), cols("idcommandemp idproduit idmp pourcentmp quantitecommandemp"), report);
        Bulk cmdFormule(QStringLiteral("commande_formule"), cols("idcommandeformule idproduit idformulecompo pourcentformule quantiteformule"),
                        report);
        Bulk cmdFab(QStringLiteral("commande_fab"), cols("idcommandefab idproduit idfab quantite"), report);
        Bulk planning(QStringLiteral("planning"),
                      cols("idplanning idcamion nomchauffeur dateheureplanning statutplanning iddepot statuttrace statutfact"), report);
        Bulk cmdPlanning(QStringLiteral("commande_planning"), cols("idcommandeplanning idplanning idproduit nocase ordrechargement ordrelivraison"),
                         report);
        Bulk bl(QStringLiteral("bl"), cols("idbl idclient idplanning fichierbl fichiereti dateheurebl facture"), report);
        produit.after({&commande});
        cmdFab.after({&produit, &fab});
        cmdPlanning.after({&planning});
        bl.after({&planning});
        Bulk entree(QStringLiteral("stock_entree"),
                    cols("idstockentree idmp quantitemp iddepot nocellule conditionnement idstockserie bilanfincellule nolot origine "
                         "fournisseur transporteur provenance lettrechangement dateheureentree dateperemption"),
                    report);
        Bulk op(QStringLiteral("stock_op"), cols("idstockop idstockserie idstockentree quantiteop nocellule lettrechangement dateheureop"), report);

        auto book = [&](RawMaterial& m, Cell& c, const QVariant& idstockentree, qint64 q, const QString& lettre, const QDateTime& d) {
            op.add({++idop, m.serie, idstockentree, q, c.name, lettre, text(d)});
            c.stock += q;
            c.inSerie = true;
            return idop;
        };
        auto receive = [&](RawMaterial& m, Cell& c, const QDateTime& d) {
            const qint64 q = m.sacs ? 1000 * rng.between(1, 5) : 1000 * rng.between(24, 30);
            ++identree;
            // What the cell still held, as the driver estimates it: never below zero,
            // though a bagged receipt smaller than the next weighing leaves the ledger so.
            entree.add({identree, m.idmp, q, c.iddepot, c.name, m.sacs ? QStringLiteral("S") : QStringLiteral("V"), m.serie, std::max<qint64>(0, c.stock),
                        QStringLiteral("L%1").arg(identree, 7, 10, QLatin1Char('0')), QStringLiteral("France"),
                        QString::fromUtf8(Suppliers[rng.below(5)]), QString::fromUtf8(Carriers[rng.below(4)]), QStringLiteral("Bretagne"),
                        QStringLiteral("N"), text(d), DateToStr(d.addMonths(6), 8)});
            book(m, c, identree, q, QStringLiteral("E"), d);
            c.lastReceipt = identree;
        };
        // A cell balance: the series is closed and what the cell holds, as
        // counted, carried into a new one with the last receipt's number.
        auto balance = [&](RawMaterial& m, const QDateTime& d) {
            series[m.serie - 1].fin = text(d);
            std::vector<qint64> counted;
            for (const Cell& c : m.cells) counted.push_back(std::max<qint64>(0, c.stock + c.stock * (rng.below(300) - 200) / 10000));
            openSerie(m, d);
            for (size_t k = 0; k < m.cells.size(); ++k) {
                Cell& c = m.cells[k];
                c.stock = 0;
                if (counted[k] != 0) book(m, c, c.lastReceipt, counted[k], QStringLiteral("R"), d);
            }
            m.nextBalance = d.addDays(rng.between(90, 270));
        };
        for (RawMaterial& m : mps) {
            openSerie(m, start.addDays(-1));
            receive(m, m.cells.front(), start.addDays(-1));
            m.nextBalance = start.addDays(rng.between(60, 270));
        }

        std::optional<KorvaneData::Transaction> chunk;
        const qint64 step = span / nbFabs;
        qint32 idclient = 0;
        for (int i = 0; i < nbFabs; ++i) {
            if (i % 2000 == 0) {
                if (chunk) chunk->Commit();
                chunk.reset();
                chunk.emplace();
            }
            const qint32 idfab = i + 1;
            const QDateTime when = start.addSecs(step * i + qint64(rng.unit() * double(step) * 0.8));
            const Formula& fo = formules[formulePick.pick(rng)];
            const Version* ver = &fo.versions.front();
            for (const Version& v : fo.versions)
                if (v.date <= when) ver = &v;
            // Both batches of a trip go to one client, from one plant.
            if (i % 2 == 0) idclient = 2 + clientPick.pick(rng);
            const qint32 iddepot = (i / 2) % 5 == 4 ? kNord : 12;
            const qint64 q = 1000 * rng.between(2, 12);
            // Now and then a batch is made larger than its order: the rest waits in a silo.
            const qint64 dest = i % 40 == 0 && q >= 4000 ? q - 2000 : q;
            fab.add({idfab, QStringLiteral("F%1").arg(idfab, 7, 10, QLatin1Char('0')), text(when), q, dest, QStringLiteral("Technicien"),
                     QStringLiteral("N"), dest < q ? QStringLiteral("A%1").arg(i % 4 + 1) : QString(),
                     i % 97 == 0 ? QStringLiteral("2") : QStringLiteral("1"), iddepot, QString(), QString::number(idfab), QStringLiteral("2")});
            fabFormule.add({idfab, idfab, ver->id, 100, q});
            int minute = 0;
            for (const auto& [rank, pct] : ver->lines) {
                RawMaterial& m = mps[rank];
                Cell& c = iddepot == kNord && m.cells.size() > 1 ? m.cells[1] : m.cells[0];
                const QDateTime at = when.addSecs(60 * ++minute);
                if (m.balanced && at >= m.nextBalance) balance(m, m.nextBalance);
                const qint64 cible = std::max<qint64>(1, std::llround(double(q) * pct / 100.0));
                const qint64 pese = std::max<qint64>(0, cible + cible * (rng.below(301) - 150) / 10000);
                if (c.stock < pese + 500) receive(m, c, at.addSecs(-3600));
                if (rng.below(400) == 0) book(m, c, QVariant(), rng.between(-60, 40), QStringLiteral("A"), at);
                const qint32 id = book(m, c, QVariant(), -pese, QStringLiteral("S"), at);
                fabMp.add({++idfabmp, idfab, m.idmp, c.name, QString::number(pct, 'f', 6), cible, pese, QStringLiteral("0"), text(at), id,
                           QString()});
                cmdMp.add({++idcommandemp, idfab, m.idmp, QString::number(pct, 'f', 6), std::max<qint64>(1, std::llround(double(dest) * pct / 100.0))});
            }
            // A line in 25 asks for a bagged additive by weight, on top of its formula.
            if (i % 25 == 0) cmdMp.add({++idcommandemp, idfab, mps[std::min(21, nbMP - 1)].idmp, QStringLiteral("0"), 25});
            const bool open = i >= openFrom;
            const bool noted = !open || i < openNotesFrom;
            const QString statut = !open ? QStringLiteral("3") : noted ? QStringLiteral("2") : QStringLiteral("1");
            commande.add({idfab, idclient, text(when.addDays(-2)), text(when.addDays(1)), QString(), statut});
            produit.add({idfab, idfab, fo.name, dest, 0, dest, statut, QStringLiteral("0"), iddepot, QVariant()});
            cmdFormule.add({idfab, idfab, ver->id, 100, dest});
            cmdFab.add({idfab, idfab, idfab, dest});
            const qint32 idplanning = i / 2 + 1;
            if (i % 2 == 0) {
                const QString delivered = text(when.addDays(1));
                const QString facture = open || delivered >= notInvoicedFrom ? QStringLiteral("0")
                                        : idplanning % 50 == 0             ? QStringLiteral("2")
                                                                           : QStringLiteral("1");
                planning.add({idplanning, 1 + rng.below(6), QStringLiteral("Chauffeur %1").arg(1 + rng.below(5)), delivered,
                              open ? QStringLiteral("0") : QStringLiteral("2"), iddepot, open ? QStringLiteral("0") : QStringLiteral("1"),
                              facture == QLatin1String("0") ? QStringLiteral("0") : QStringLiteral("1")});
                if (noted)
                    bl.add({idplanning, idclient, idplanning, QStringLiteral("Standard"), QStringLiteral("Standard"), delivered, facture});
            }
            cmdPlanning.add({idfab, idplanning, idfab, 1 + i % 2, 1 + i % 2, 1 + i % 2});
            if (i % 20000 == 19999) told(QStringLiteral("%1 batches").arg(i + 1));
        }

        // The order book still open at the end: lines on no trip (some on
        // pre-planning panels, some to be carried to the second plant), lines
        // planned on trips of the coming days, one of them loaded full.
        Bulk preplanning(QStringLiteral("preplanning"), cols("idpreplanning nompreplanning datepreplanning iddepot"), report);
        Bulk preplanningProduit(QStringLiteral("preplanning_produit"), cols("idpreplanningproduit idpreplanning idproduit"), report);
        const int panels = scaled(12, scale, 3) / 3 * 3;
        for (int p = 0; p < panels; ++p)
            preplanning.add({p + 1, QStringLiteral("Tournée %1").arg(p + 1), text(end.addDays(p / 3 + 1)), p % 3 == 2 ? kNord : 12});
        const int nbNew = scaled(1700, scale, 10);
        qint32 idproduit = nbFabs, idcmd = nbFabs, idplanning = nbFabs / 2, idppp = 0;
        struct Trip {
            qint32 id = 0;
            int loads = 0, room = 0;
        };
        Trip trips[2];  // the trip being loaded at each plant
        for (int k = 0; k < nbNew;) {
            const qint32 idclient = 2 + clientPick.pick(rng);
            const qint32 iddepot = rng.below(5) == 4 ? kNord : 12;
            const QDateTime wanted = end.addDays(rng.between(-2, 14));
            const int nbLines = std::min(nbNew - k, 1 + rng.below(5));
            QString lowest = QStringLiteral("9");
            ++idcmd;
            // The order's status is known once its lines are drawn, and its
            // row goes before theirs: a flush of the lines inside the order
            // would otherwise name an order not written yet.
            std::vector<QVariantList> lines;
            for (int l = 0; l < nbLines; ++l, ++k) {
                const Formula& fo = formules[formulePick.pick(rng)];
                const Version& ver = fo.versions.back();
                const qint64 q = 1000 * rng.between(2, 12);
                const int draw = rng.below(100);
                const bool transfer = draw < 5;
                const bool planned = draw >= 40;
                const QString statut = planned ? QStringLiteral("1") : QStringLiteral("0");
                lowest = std::min(lowest, statut);
                ++idproduit;
                lines.push_back({idproduit, idcmd, fo.name, q, 0, 0, statut, QString(), transfer ? 12 : iddepot,
                                 transfer ? QVariant(kNord) : QVariant()});
                cmdFormule.add({idproduit, idproduit, ver.id, 100, q});
                for (const auto& [rank, pct] : ver.lines)
                    cmdMp.add({++idcommandemp, idproduit, mps[rank].idmp, QString::number(pct, 'f', 6),
                               std::max<qint64>(1, std::llround(double(q) * pct / 100.0))});
                if (planned) {
                    Trip& t = trips[iddepot == kNord ? 1 : 0];
                    if (t.loads == t.room) {
                        // The first trip of the main plant is the one loaded full.
                        t = Trip{++idplanning, 0, idplanning == nbFabs / 2 + 1 ? 40 : rng.between(3, 8)};
                        planning.add({t.id, 1 + rng.below(6), QStringLiteral("Chauffeur %1").arg(1 + rng.below(5)), text(wanted.addSecs(3600)),
                                      QStringLiteral("0"), iddepot, QStringLiteral("0"), QStringLiteral("0")});
                    }
                    ++t.loads;
                    cmdPlanning.add({nbFabs + idproduit, t.id, idproduit, 1 + (t.loads - 1) % 6, t.loads, t.loads});
                } else if (!transfer && rng.below(4) == 0) {
                    const int p = 3 * rng.below(panels / 3) + (iddepot == kNord ? 2 : rng.below(2));
                    preplanningProduit.add({++idppp, p + 1, idproduit});
                }
            }
            commande.add({idcmd, idclient, text(wanted.addDays(-rng.between(3, 10))), text(wanted),
                          rng.below(3) == 0 ? text(wanted.addDays(2)) : QString(), lowest});
            for (const QVariantList& line : lines) produit.add(line);
        }
        preplanning.finish();
        preplanningProduit.finish();
        for (Bulk* b : {&fab, &fabFormule, &fabMp, &commande, &produit, &cmdFormule, &cmdMp, &cmdFab, &planning, &cmdPlanning, &bl, &entree, &op})
            b->finish();
        if (chunk) chunk->Commit();
    }
    told(QStringLiteral("batches and ledger"));

    KorvaneData::Transaction last;
    {
        Bulk serie(QStringLiteral("stock_serie"), cols("idstockserie idmp dateheuredebut dateheurefin"), report);
        for (const Serie& s : series) serie.add({s.id, s.idmp, s.debut, s.fin});
        serie.finish();
        // The cached totals and the running sums of the current series as the
        // ledger defines them: no cleanings, each cell in one depot, every
        // operation counted up to a horizon past the last of them.
        Bulk mp(QStringLiteral("mp"), cols("idmp nommp sacs afficher idstockserie quantitemp"), report);
        Bulk stockDepot(QStringLiteral("stock_depot"), cols("idmp iddepot idstockserie quantitemp"), report);
        Bulk cumul(QStringLiteral("stock_cumul"),
                   cols("idstockserie quantitecumul idstockopraz dateheurecumul dateheureattente irregulier nbmaj"), report);
        Bulk cumulCellule(QStringLiteral("stock_cumul_cellule"),
                          cols("idstockcumulcellule idstockserie nocellule quantitecumul dateheureraz idstockopraz"), report);
        const QString horizon = text(end.addDays(1));
        qint32 idcumulcellule = 0;
        for (const RawMaterial& m : mps) {
            mp.add({m.idmp, m.name, m.sacs ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("1"), m.serie, m.stock()});
            QMap<qint32, qint64> depots;
            for (const Cell& c : m.cells) {
                depots[c.iddepot] += c.stock;
                if (c.inSerie) cumulCellule.add({++idcumulcellule, m.serie, c.name, c.stock, QString(), 0});
            }
            for (auto d = depots.constBegin(); d != depots.constEnd(); ++d) stockDepot.add({m.idmp, d.key(), QVariant(), d.value()});
            cumul.add({m.serie, m.stock(), 0, horizon, QString(), QStringLiteral("0"), 0});
        }
        mp.finish();
        stockDepot.finish();
        cumul.finish();
        cumulCellule.finish();
    }
    last.Commit();
    // The statistics a site that grew over ten years has: PostgreSQL's own
    // analysis runs on 10 % of new rows, so a table filled in one go keeps
    // those of part-way through (trips all archived, no note to invoice) and
    // plans would rest on estimates no real site gives.
    if (KorvaneData::DBType == QLatin1String("psql")) KorvaneData::Execute(QStringLiteral("ANALYZE"));
    report.seconds = double(timer.elapsed()) / 1000.0;
    return report;
}

bool ConnectTarget(const QString& target, QString* error) {
    using namespace KorvaneData;
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    DBUser.clear();
    DBPassword.clear();
    DBPort.clear();
    DBDatabase.clear();
    DBOption.clear();
    DBName.clear();
    if (target.startsWith(QLatin1String("sqlite:"))) {
        DBType = QStringLiteral("sqlite");
        DBServer = target.mid(7);
    } else {
        const QUrl url(target);
        const QString database = url.path().mid(1);
        // The name goes into CREATE DATABASE: letters, digits and "_" only.
        if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9_]{1,64}$")).match(database).hasMatch())
            return fail(QStringLiteral("database name missing or not made of letters, digits and _: ") + database);
        if (url.scheme() != QLatin1String("mysql") && url.scheme() != QLatin1String("psql"))
            return fail(QStringLiteral("unknown kind of target: ") + url.scheme());
        const bool mysql = url.scheme() == QLatin1String("mysql");
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(mysql ? QStringLiteral("QMYSQL") : QStringLiteral("QPSQL"), QStringLiteral("mill_admin"));
            admin.setHostName(url.host());
            admin.setPort(url.port(mysql ? 3306 : 5432));
            admin.setUserName(url.userName());
            admin.setPassword(url.password());
            if (!mysql) admin.setDatabaseName(QStringLiteral("postgres"));
            if (!admin.open()) return fail(admin.lastError().text());
            QSqlQuery q(admin);
            if (mysql) {
                q.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET latin1").arg(database));
            } else {
                q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
                q.addBindValue(database);
                q.exec();
                if (!q.next())
                    q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'").arg(database));
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mill_admin"));
        DBType = mysql ? QStringLiteral("mysql") : QStringLiteral("psql");
        DBServer = url.host();
        DBPort = QString::number(url.port(mysql ? 3306 : 5432));
        DBDatabase = database;
        DBUser = url.userName();
        DBPassword = url.password();
    }
    DBConnectionString = DBType + QStringLiteral("://") + DBServer + QLatin1Char('/') + DBDatabase;
    Connect();
    if (!DBConnection().isOpen()) return fail(QStringLiteral("no connection to ") + DBConnectionString);
    return true;
}

void SetSiteOptions(const QMap<QString, QString>& values) {
    // A temporary table goes before the database's own of the same name on every engine.
    KorvaneData::Execute(QStringLiteral("CREATE TEMPORARY TABLE parametre AS SELECT * FROM parametre"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        KorvaneData::Execute(QStringLiteral("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?"), {it.value(), it.key()});
}

bool MillIsEmpty() {
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM fab")) == 0;
}

MillArgs ParseMillArgs(const QStringList& args, const QStringList& valueOptions, double defaultScale) {
    MillArgs a;
    a.scale = defaultScale;
    for (int i = 0; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (args[i] == "--scale" && valued)
            a.scale = args[++i].toDouble();
        else if (args[i] == "--seed" && valued)
            a.seed = args[++i].toUInt();
        else if (valueOptions.contains(args[i]) && valued) {
            const QString name = args[i];
            a.options.insert(name, args[++i]);
        } else
            a.target = args[i];
    }
    return a;
}

ClientsArgs ParseClientsArgs(const QStringList& args, int defaultClients) {
    ClientsArgs a;
    a.clients = defaultClients;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--clients") && i + 1 < args.size()) a.clients = args[++i].toInt();
        else a.targets << args[i];
    }
    return a;
}

bool OpenMill(const char* bench, const MillArgs& args, MillReport* made) {
    QString error;
    if (!ConnectTarget(args.target, &error)) {
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(error));
        return false;
    }
    if (MillIsEmpty()) {
        const MillReport r = MakeMill(args.scale, args.seed);
        std::printf("mill made at scale %g, seed %u, in %.1f s\n", args.scale, args.seed, r.seconds);
        if (made) *made = r;
    }
    return true;
}

MillScratch::MillScratch() {
    if (KorvaneData::DBType != QLatin1String("sqlite")) {
        m_transaction = std::make_unique<KorvaneData::Transaction>();
        m_ok = true;
        return;
    }
    // A consistent copy of the file, whatever its log holds.
    m_copy = std::make_unique<QTemporaryDir>(QFileInfo(KorvaneData::DBServer).absolutePath() + QStringLiteral("/mill-scratch-XXXXXX"));
    const QString copy = m_copy->filePath(QStringLiteral("mill.db"));
    QString error;
    if (!m_copy->isValid())
        error = m_copy->errorString();
    else {
        KorvaneData::Execute(QStringLiteral("VACUUM INTO ?"), {copy});
        KorvaneData::Disconnect();
        if (!ConnectTarget(QStringLiteral("sqlite:") + copy, &error)) error = QStringLiteral("copy: ") + error;
    }
    if (!error.isEmpty()) std::fprintf(stderr, "no copy of the mill: %s\n", qPrintable(error));
    m_ok = error.isEmpty();
}

MillScratch::~MillScratch() {
    // Rolled back by the transaction's end; the copy's connection closes before its folder goes.
    m_transaction.reset();
    if (m_copy) KorvaneData::Disconnect();
}

const char* MillScratch::describe() const {
    return m_copy ? "a copy of the mill's file" : "one transaction rolled back at the end (commits inside it are not real)";
}

}  // namespace qvbench
