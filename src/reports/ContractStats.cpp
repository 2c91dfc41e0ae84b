/*
 * Lays out and prints six months of statistics on client contracts that still have a quantity
 * remaining: kilograms planned and delivered per month, and what is left. LayOutStatsContrats
 * starts the job and runs passes on a single Report; a pass reads its contracts and their
 * deliveries, gathers consecutive contracts of one formula into a group, and writes a row for a
 * group with planned kilograms. A grouped job takes one pass per representative, otherwise one
 * pass covers the whole choice. Report keeps the general total from pass to pass, so the same
 * object must serve the whole job. ImprimerStatsContrats ends the job after the layout.
 */
#include "reports/ContractStats.h"

#include "reports/OrderStats.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"
#include "base/Status.h"

#include <QHash>
#include <array>
#include <optional>
#include <limits>

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {
using KorvaneFunctions::CrLf;

// Sizes the sums, the month keys, the month columns and the cells of a row together, so these stay
// in step if it changes.
constexpr int kContractMonths = 6;
using Kg = std::array<qint64, kContractMonths>;

// Sums are held in 64 bits but must stay within the signed 32-bit range: a sum of 2 147 483 648
// raises Overflow. The test comes after the addition, so the sum already holds the excess when the
// error is raised.
void addContract(qint64& sum, qint64 q) {
    sum += q;
    if (sum > std::numeric_limits<qint32>::max() || sum < std::numeric_limits<qint32>::min())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
}

// Adds through addContract, so months that fit one by one can still raise Overflow together.
qint64 total(const Kg& kg) {
    qint64 sum = 0;
    for (qint64 q : kg) addContract(sum, q);
    return sum;
}

// Tonnes to three decimals; nothing for zero.
QString tonnesText(qint64 kg) {
    return kg == 0 ? QString() : KorvaneFunctions::CStr(KorvaneFunctions::Round(double(kg) / 1000, 3)) + QStringLiteral(" t");
}

// One formula's contracts within a contract list.
struct Group {
    // The formula that readList compares with the next contract to decide whether the group goes
    // on.
    qint32 idformule = 0;
    QString text;
    Kg planned{}, delivered{};
    // Per month, price times kilograms / 1000. It is filled for kind 1 alone, where close() turns
    // it into an average price.
    std::array<KorvaneFunctions::Single, kContractMonths> value{};
    qint64 remaining = 0;
};

// One row of contrat_client with its formula's name. The dates stay text because their first six
// characters are compared with the month keys.
struct Contract {
    qint32 idcontrat = 0, idclient = 0, idformule = 0;
    QString nomformule, datedebut, datefin, prixcontrat;
    qint32 quantitecontrat = 0, quantiterestante = 0;
};

// Whole months from the first date to the second, days ignored.
int monthCount(const QDate& from, const QDate& to) { return (to.year() * 12 + to.month()) - (from.year() * 12 + from.month()); }

// Holds what the passes share. Both constructor arguments are kept by reference, so the job and
// the stats must outlive the report.
class Report {
public:
    Report(ClsKorvanePrint& job, const StatsContratsJob& stats) : m_job(job), m_stats(stats) {
        const QDate first = KorvaneData::StrToDate(stats.firstMonth).date();
        // The keys ascend from the first month. As "yyyymm" text they sort in date order, which
        // lets contract() compare them as strings.
        for (int k = 0; k < kContractMonths; ++k) m_keys << KorvaneFunctions::Format(first.addMonths(k), QStringLiteral("yyyymm"));
        m_header = QStringLiteral("Stats de contrats au ") + KorvaneFunctions::Format(KorvaneFunctions::SysClock().today(), QStringLiteral("dd mmmm yyyy")) +
                   QStringLiteral(" - #ADDRESS1");
    }

    // One pass: a representative's contract lists, its table and its subtotal.
    void pass(const QString& nomcommercial, qint32 idcommercial, const QString& tableName, bool last) {
        // Only the representative's sums restart here; m_callPlanned is left alone because it
        // feeds the Total row across passes.
        m_repPlanned = Kg{};
        m_opened = false;
        m_name = nomcommercial;
        m_tableName = tableName;
        // The pass's contracts and their deliveries, each in one statement whatever the number of clients.
        QString among;
        QVariantList params;
        // The condition and its parameters are built once and used for both deliveries and
        // contracts, so the two statements select the same contracts.
        restrictToClients(among, params, idcommercial);
        readDeliveries(among, params);
        const QString contracts = QStringLiteral("SELECT * FROM contrat_client NATURAL LEFT JOIN formule WHERE quantiterestante > 0");
        // Kind 1 makes one list for the whole pass, with no client text; the other kinds make one
        // list per client.
        if (m_stats.kind == 1) {
            readList(QString(), readContracts(OpenReq(contracts + among + QStringLiteral(" ORDER BY nomformule;"), params)));
        } else {
            QString sql = QStringLiteral("SELECT * FROM client WHERE 1 = 1");
            QVariantList clientParams;
            if (m_stats.grouped) {
                sql += QStringLiteral(" AND idcommercial = ?");
                clientParams << idcommercial;
            } else if (!m_stats.allRepresentatives) {
                sql += QStringLiteral(" AND idcommercial IN (") + marks(clientParams) + QLatin1Char(')');
            }
            // Appending keeps the statement's order within each client, so a client's contracts of
            // one formula stay adjacent, as readList needs.
            QHash<qint32, QList<Contract>> byClient;
            for (const Contract& c : readContracts(OpenReq(contracts + among + QStringLiteral(" ORDER BY idformule, datedebut;"), params)))
                byClient[c.idclient] << c;
            // This second reading supplies the clients in name order, which the hash cannot give.
            KorvaneData::RecordSet clients = OpenReq(sql + QStringLiteral(" ORDER BY nomclient;"), clientParams);
            for (; !clients.Eof(); clients.MoveNext()) {
                const auto found = byClient.constFind(KorvaneFunctions::CLng(clients.Field(QStringLiteral("idclient"))));
                // A client without a contract in this pass gets no row.
                if (found == byClient.constEnd()) continue;
                const QString client = ValueText(clients.Field(QStringLiteral("nomclient"))) + QStringLiteral(" [") +
                                       ValueText(clients.Field(QStringLiteral("noclient"))) + QLatin1Char(']') + CrLf +
                                       ValueText(clients.Field(QStringLiteral("codepostal"))) + QLatin1Char(' ') +
                                       ValueText(clients.Field(QStringLiteral("commune")));
                readList(client, *found);
            }
            CloseRs(clients);
        }
        // Nothing was closed, so no page or table was started and there is no table to end.
        if (!m_opened) return;
        m_job.AddRow(Documents::Cells(sumRow(QStringLiteral("Sous-total"), m_repPlanned)), 0);
        if (last) m_job.AddRow(Documents::Cells(sumRow(QStringLiteral("Total"), m_callPlanned)), 0);
        m_job.EndTable(false);
    }

private:
    // Builds one placeholder per chosen representative and appends the ids to params in the same
    // order. An empty choice gives NULL, since IN (NULL) matches no row while the statement
    // remains well formed.
    QString marks(QVariantList& params) const {
        QStringList m;
        for (qint32 id : m_stats.representativeIds) {
            m << QStringLiteral("?");
            params << id;
        }
        return m.isEmpty() ? QStringLiteral("NULL") : m.join(QStringLiteral(", "));
    }

    // Appends the condition and its parameters together, so that placeholders and values keep the
    // same order. With every representative chosen and kind 1, nothing is added and contracts are
    // not filtered by client.
    void restrictToClients(QString& sql, QVariantList& params, qint32 idcommercial) const {
        if (m_stats.grouped) {
            sql += QStringLiteral(" AND idclient IN (SELECT idclient FROM client WHERE idcommercial = ?)");
            params << idcommercial;
        } else if (!m_stats.allRepresentatives) {
            sql += QStringLiteral(" AND idclient IN (SELECT idclient FROM client WHERE idcommercial IN (") + marks(params) +
                   QStringLiteral("))");
        } else if (m_stats.kind != 1) {
            // Listed by client: only contracts whose client exists.
            sql += QStringLiteral(" AND idclient IN (SELECT idclient FROM client)");
        }
    }

    // Reads the record set to its end and closes it, so the caller has nothing to close.
    QList<Contract> readContracts(KorvaneData::RecordSet rs) const {
        QList<Contract> list;
        for (; !rs.Eof(); rs.MoveNext())
            list << Contract{KorvaneFunctions::CLng(rs.Field(QStringLiteral("idcontrat"))),
                             KorvaneFunctions::CLng(rs.Field(QStringLiteral("idclient"))),
                             KorvaneFunctions::CLng(rs.Field(QStringLiteral("idformule"))),
                             ValueText(rs.Field(QStringLiteral("nomformule"))),
                             ValueText(rs.Field(QStringLiteral("datedebut"))),
                             ValueText(rs.Field(QStringLiteral("datefin"))),
                             ValueText(rs.Field(QStringLiteral("prixcontrat"))),
                             KorvaneFunctions::CLng(rs.Field(QStringLiteral("quantitecontrat"))),
                             KorvaneFunctions::CLng(rs.Field(QStringLiteral("quantiterestante")))};
        CloseRs(rs);
        return list;
    }

    // The deliveries of the contracts the pass lists.
    void readDeliveries(const QString& among, const QVariantList& params) {
        // Deliveries belong to one pass; those of the previous representative are dropped first.
        m_deliveries.clear();
        KorvaneData::RecordSet ops = OpenReq(QStringLiteral("SELECT idcontrat, dateheureop, quantiteop FROM contrat_op WHERE quantiteop > 0 AND "
                                                   "idcontrat IN (SELECT idcontrat FROM contrat_client WHERE quantiterestante > 0") +
                                        among + QStringLiteral(");"),
                                    params);
        for (; !ops.Eof(); ops.MoveNext())
            m_deliveries[KorvaneFunctions::CLng(ops.Field(QStringLiteral("idcontrat")))]
                << qMakePair(ValueText(ops.Field(QStringLiteral("dateheureop"))), KorvaneFunctions::CLng(ops.Field(QStringLiteral("quantiteop"))));
        CloseRs(ops);
    }

    // Makes nine cells to match the table: an empty one, the label, six months, and an empty one
    // under the total column.
    QStringList sumRow(const QString& label, const Kg& kg) const {
        QStringList row{QString(), label};
        for (qint64 q : kg) row << TonnesStats(q);
        row << QString();
        return row;
    }

    // Compares each contract with the current group only, so the list must arrive with a formula's
    // contracts side by side. A change of formula closes the group; the last one has no successor
    // and is closed after the loop.
    void readList(const QString& client, const QList<Contract>& contracts) {
        std::optional<Group> group;
        for (const Contract& c : contracts) {
            // A contract without formula opens a group of its own, with no name.
            if (!group || c.idformule != group->idformule) {
                if (group) close(client, *group);
                group = Group{c.idformule, c.nomformule};
            }
            contract(c, *group);
        }
        if (group) close(client, *group);
    }

    // Adds one contract to its group: the planned share of each month it covers, then the
    // remaining quantity and the deliveries.
    void contract(const Contract& c, Group& g) {
        const QString& debut = c.datedebut;
        const QString& fin = c.datefin;
        const QString& prix = c.prixcontrat;
        const qint32 quantite = c.quantitecontrat;
        const qint32 idcontrat = c.idcontrat;
        // Text comparison works here because a longer string sorts after its own prefix: an end of
        // "20240331" is not below the key "202403", so a contract ending in the first month is
        // still described.
        if (m_stats.kind == 2 && fin >= m_keys.first())
            g.text += CrLf + KorvaneFunctions::CStr(KorvaneFunctions::Round(double(quantite) / 1000, 1)) + QStringLiteral("t ") +
                      KorvaneData::StrToFormat(debut, QStringLiteral("mmm yy")) + QStringLiteral(" à ") +
                      KorvaneData::StrToFormat(fin, QStringLiteral("mmm yy")) + QStringLiteral(" pour ") + prix + QStringLiteral(" €/t");
        // The end is moved 15 days on so that a month-end date counts its own month: 1 January to
        // 31 March becomes 15 April, hence 4 - 1 = 3 months, and 30 000 kg give 10 000 kg a month.
        const int n = monthCount(KorvaneData::StrToDate(debut).date(), KorvaneData::StrToDate(fin).date().addDays(15));
        // Also keeps the divisions below from dividing by zero. The contract then adds nothing to
        // the group's sums.
        if (n <= 0) return;
        QString price = KorvaneFunctions::Decimales(prix);
        // Strips the word and the spaces so that a price written like "250 net" can pass the
        // numeric test below.
        price.remove(QStringLiteral("net")).remove(QLatin1Char(' '));
        for (int k = 0; k < kContractMonths; ++k) {
            // Both bounds are included: the contract's first and last months each receive a share.
            if (m_keys[k] < debut.left(6) || m_keys[k] > fin.left(6)) continue;
            qint64 q = 0;
            if (m_stats.kind == 1) {
                // The rounded share is kept in q because the month's value must be worked out on
                // the same kilograms that are added to the plan.
                q = KorvaneFunctions::CLng(KorvaneFunctions::Round(double(quantite) / n));
                addContract(g.planned[k], q);
            } else {
                g.planned[k] = KorvaneFunctions::CLng(KorvaneFunctions::Round(double(g.planned[k]) + double(quantite) / n));
            }
            if (KorvaneFunctions::IsNumeric(price)) {
                // For example, 10 000 kg at 250 €/t add 250 * 10 000 / 1000 = 2500 to the month.
                if (m_stats.kind == 1) g.value[k] += KorvaneFunctions::Single(KorvaneFunctions::CDbl(price) * double(q) / 1000);
            } else {
                KorvaneFunctions::MsgBox(QStringLiteral("Prix invalide : ") + price + QStringLiteral(" pour le contrat n°") + QString::number(idcontrat),
                           KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK);
            }
        }
        addContract(g.remaining, c.quantiterestante);
        // A contract without deliveries yields an empty list, so the loop simply does not run.
        for (const auto& [when, q] : m_deliveries.value(idcontrat)) {
            // The key is completed to the first day at 00:00, as in "202401010000", to compare
            // with the delivery's date and time as text.
            if (when < m_keys.first() + QStringLiteral("010000")) continue;
            // indexOf gives -1 for a month outside the six, and the delivery is then left out.
            if (const int k = int(m_keys.indexOf(when.left(6))); k >= 0) addContract(g.delivered[k], q);
        }
    }

    // Writes a finished group as a table row and adds its planned kilograms to the subtotal and
    // the general total.
    void close(const QString& client, const Group& g) {
        // The page and table are opened by the pass's first group, so a representative without
        // contracts leaves no empty page. The header is set before the page begins, and the
        // columns are declared before the table starts.
        if (!m_opened) {
            m_job.SetHeader(m_header + (m_stats.grouped ? QStringLiteral(" - ") + m_name : QString()),
                            Documents::GetFont(QStringLiteral("Arial"), 12, false, false, false), true);
            m_job.NewPage();
            AddStatsContratsTable(m_job, m_tableName, m_stats.firstMonth, QStringLiteral("Client"), QStringLiteral("Formule"));
            m_job.StartTable();
            m_opened = true;
        }
        QStringList row{client, g.text};
        for (int k = 0; k < kContractMonths; ++k) {
            addContract(m_repPlanned[k], g.planned[k]);
            addContract(m_callPlanned[k], g.planned[k]);
            if (m_stats.kind == 1) {
                // The average is weighted by quantity: 10 000 kg at 200 and 30 000 kg at 240 give
                // a value of 2000 + 7200 = 9200, and 9200 / 40 000 * 1000 = 230 €/t. Without
                // planned kilograms there is no division and the price stays blank.
                const QString price = g.planned[k] > 0 && g.value[k] > 0
                                          ? KorvaneFunctions::CStr(KorvaneFunctions::Round(double(g.value[k]) / double(g.planned[k]) * 1000, 2)) +
                                                QStringLiteral(" €/t")
                                          : QString();
                row << tonnesText(g.planned[k]) + CrLf + price + CrLf + CrLf + tonnesText(g.delivered[k]);
            } else {
                row << tonnesText(g.planned[k]) + CrLf + tonnesText(g.delivered[k]) + CrLf;
            }
        }
        const QString reste = g.remaining == 0 ? QString() : QStringLiteral("reste ") + tonnesText(g.remaining);
        row << (m_stats.kind == 1 ? tonnesText(total(g.planned)) + CrLf + CrLf + tonnesText(total(g.delivered)) + CrLf + reste
                                  : tonnesText(total(g.planned)) + CrLf + tonnesText(total(g.delivered)) + CrLf + reste);
        // A group whose contracts plan nothing in the six months gets no row, even if it has a
        // quantity remaining.
        if (total(g.planned) > 0) m_job.AddRow(Documents::Cells(row), 0);
    }

    ClsKorvanePrint& m_job;
    const StatsContratsJob& m_stats;
    QStringList m_keys;
    QString m_header, m_name, m_tableName;
    // The first restarts with each pass; the second runs on for the life of the report.
    Kg m_repPlanned{}, m_callPlanned{};
    // True once this pass has started its table; pass() then owes the subtotal row and EndTable.
    bool m_opened = false;
    QHash<qint32, QList<QPair<QString, qint32>>> m_deliveries;  // idcontrat -> (dateheureop, kg)
};

}  // namespace

// Declares nine columns in the order in which close() and sumRow() fill their cells: two titles,
// six months and the total. A column added here needs a cell in both.
void AddStatsContratsTable(ClsKorvanePrint& job, const QString& name, const QString& firstMonth, const QString& title1,
                           const QString& title2) {
    Trap("AppPrint.AddStatsContratsTable", Propagate, {name, firstMonth, title1, title2}, [&] {
        job.AddTable(name, 0, 0, Documents::GetFont(QStringLiteral("Arial"), 9, false, false, false),
                     Documents::GetFont(QStringLiteral("Arial"), 11, true, false, false), false);
        job.AddCol(title1, 47, 0, 0, true, true);
        job.AddCol(title2, 53, 0, 0, true, false);
        const QDate first = KorvaneData::StrToDate(firstMonth).date();
        for (int k = 0; k < kContractMonths; ++k)
            job.AddCol(KorvaneFunctions::Format(first.addMonths(k), QStringLiteral("mmm yyyy")), 24, 9, 2, false, false);
        job.AddCol(QStringLiteral("Total"), 30, 0, 0, true, false);
    });
}

// Returns false before touching the job when there is no representative. On true the job is
// started and filled, and the caller still has to end it.
bool LayOutStatsContrats(ClsKorvanePrint& job, const StatsContratsJob& stats) {
    KorvaneData::RecordSet reps = OpenRepresentatives(stats.allRepresentatives, stats.representativeIds);
    if (reps.Eof()) {
        CloseRs(reps);
        return false;
    }
    const int n = reps.RecordCount();
    // Read before the loop moves on: an ungrouped table, or the file name for a single
    // representative, takes this first name.
    const QString first = ValueText(reps.Field(QStringLiteral("nomcommercial")));
    job.SetOutputFileName(QStringLiteral("statscontrats_") + (n == 1 ? first + QLatin1Char('_') : QString()) + Documents::FileStamp());
    job.StartPrintingDirect(QStringLiteral("StatsContrats"), stats.mode, QString(), 1, 2, 5, 5);
    QString model;
    Documents::AjouterInfosModele(job, model);
    Report report(job, stats);
    for (int i = 1; !reps.Eof(); reps.MoveNext(), ++i) {
        const QString name = ValueText(reps.Field(QStringLiteral("nomcommercial")));
        // Not grouped, one pass covers every representative chosen.
        report.pass(name, KorvaneFunctions::CLng(reps.Field(QStringLiteral("idcommercial"))), stats.grouped ? name : first,
                    stats.grouped && n > 1 && i == n);
        double percent = double(i) / n * 100;
        KorvaneFunctions::StatusProgress(percent);
        // An ungrouped pass has already covered the whole choice, and another would count the same
        // contracts again.
        if (!stats.grouped) break;
    }
    CloseRs(reps);
    return true;
}

void ImprimerStatsContrats(const StatsContratsJob& stats) {
    // The ids are joined as text only to be listed among the arguments given to Trap.
    QStringList ids;
    for (qint32 id : stats.representativeIds) ids << QString::number(id);
    Trap("AppPrint.ImprimerStatsContrats", Propagate,
         {stats.mode, stats.firstMonth, stats.lastMonth, stats.allRepresentatives, ids.join(QLatin1Char(','))}, [&] {
             ClsKorvanePrint job;
             // The job was never started in this case, so the beep returns without reaching
             // EndPrinting.
             if (!LayOutStatsContrats(job, stats)) return KorvaneFunctions::DoBeep();
             job.EndPrinting(0, 0);
         });
}

}  // namespace Reports
