#include "trace/TraceReports.h"
#include "data/Transaction.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "data/AppData.h"
#include "data/Dialect.h"
#include "data/DateTexts.h"
#include "data/IdList.h"
#include "data/SqlRunner.h"
#include "base/Status.h"
#include "manufacturing/ManufacturingData.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

namespace Trace {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::StrToFormat;
using KorvaneData::ValueText;

// "yyyymmdd0000": midnight at the start of the day.
QString Midnight(const QDate& d) { return KorvaneData::DateToStr(d.startOfDay(), 12); }

qint64 Whole(const QVariant& v) { return v.isNull() ? 0 : qint64(KorvaneFunctions::CDbl(v)); }

}  // namespace

QList<StockLotLine> TraceStocks(qint32 idmp, const QDate& debut, const QDate& fin) {
    QList<StockLotLine> lines;
    KorvaneData::RecordSet series = OpenReq(QStringLiteral("SELECT * FROM stock_serie WHERE idmp = ? AND dateheurefin >= ? "
                                                  "AND dateheuredebut < ? ORDER BY dateheurefin;"),
                                   {idmp, Midnight(debut), Midnight(fin.addDays(1))});
    QHash<QString, QString> names;  // operation letter → name, for this run
    qint64 reste = 0;
    QString lastDate;
    for (; !series.Eof(); series.MoveNext()) {
        KorvaneData::RecordSet ops = OpenReq(QStringLiteral("SELECT * FROM stock_op WHERE idstockserie = ? ORDER BY dateheureop;"),
                                    {series.Field("idstockserie")});
        for (; !ops.Eof(); ops.MoveNext()) {
            reste += Whole(ops.Field("quantiteop"));
            const QString letter = ValueText(ops.Field("lettrechangement"));
            auto name = names.constFind(letter);
            if (name == names.constEnd()) name = names.insert(letter, KorvaneData::GetChangementName(letter));
            const QVariant entree = ops.Field("idstockentree");
            StockLotLine l;
            l.operation = name.value();
            l.quantite = Manufacturing::FormatQuantite(Whole(ops.Field("quantiteop")));
            l.cellule = ValueText(ops.Field("nocellule"));
            l.entree = entree.isNull() ? QStringLiteral(" ") : ValueText(entree);
            l.dateheure = lastDate = StrToFormat(ops.Field("dateheureop"), QStringLiteral("dd/mm/yy Hh:Nn"));
            l.idstockop = qint32(Whole(ops.Field("idstockop")));
            lines << l;
        }
        CloseRs(ops);
        lines << StockLotLine{StockLotLine::Reste, QStringLiteral("Reste"), Manufacturing::FormatQuantite(reste), {}, {}, lastDate, 0};
        lines << StockLotLine{StockLotLine::Separator, QStringLiteral(" "), QStringLiteral(" "), {}, {}, {}, 0};
    }
    CloseRs(series);
    if (!lines.isEmpty()) lines.removeLast();
    return lines;
}

QString EntreeMPFile() { return KorvaneFunctions::DataPath + QStringLiteral("Export/entreemp.csv"); }

namespace {

// A field that would shift the next ones, or that a reader would take for a
// quoted one, goes between double quotes.
void appendField(QString& line, const QString& text) {
    // One look through the field for both characters: most have neither.
    bool plain = true;
    for (const QChar c : text)
        if (c == QLatin1Char(';') || c == QLatin1Char('"')) {
            plain = false;
            break;
        }
    if (plain) {
        line += text;
        return;
    }
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    line += QLatin1Char('"') + q + QLatin1Char('"');
}

// The fields as a row of the file has them, each quoted where it must be.
QString joinFields(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += QLatin1Char(';');
        appendField(line, fields[i]);
    }
    return line;
}

class CsvFile {
public:
    explicit CsvFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    }
    // The fields as they are (titles, headers, totals).
    void raw(const QString& line) { write(line + QStringLiteral("\r\n")); }
    void row(const QStringList& fields) { raw(joinFields(fields)); }
    // A row field by field, in one line kept from row to row; `written`
    // takes fields already quoted and joined.
    void begin() {
        line_.resize(0);  // the room kept for the next row
        first_ = true;
    }
    void add(const QString& field) { appendField(next(), field); }
    void written(const QString& fields) { next() += fields; }
    void end() {
        line_ += QStringLiteral("\r\n");
        write(line_);
    }
    // Closed by the destructor on every path, the failing ones included.
    void close() { file_.close(); }

private:
    QString& next() {
        if (!first_) line_ += QLatin1Char(';');
        first_ = false;
        return line_;
    }
    void write(const QString& text) {
        const QByteArray bytes = KorvaneFunctions::Codec::ToAnsi(text);
        if (file_.write(bytes) != bytes.size())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + file_.fileName());
    }
    QFile file_;
    QString line_;
    bool first_ = true;
};

QString Address(const QString& a) {
    QString s = a;
    return s.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
}

QString Date(const QVariant& v) { return StrToFormat(v, QStringLiteral("dd/mm/yyyy Hh:Nn")); }

// Name, address, postal code and town (as GetInfosIDClient gives them: empty
// without the client's representative) and phones of the clients the file
// names, read a set at a time rather than once per client.
class ClientRows {
public:
    void load(const QList<qint32>& ids) {
        QList<qint32> missing;
        QSet<qint32> listed;
        for (qint32 id : ids)
            if (!tels_.contains(id) && !listed.contains(id)) {
                listed.insert(id);
                missing << id;
            }
        for (const QString& slice : KorvaneData::IdSlices(missing)) {
            KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT client.idclient, client.nomclient, client.adresse, client.codepostal, "
                                                      "client.commune FROM client INNER JOIN commercial "
                                                      "ON client.idcommercial = commercial.idcommercial WHERE client.idclient IN (") +
                                       slice + QStringLiteral(");"));
            for (; !rs.Eof(); rs.MoveNext())
                clients_.insert(KorvaneFunctions::CLng(rs.Field("idclient")),
                                {rs.Field("nomclient").toString(), Address(rs.Field("adresse").toString()),
                                 rs.Field("codepostal").toString(), rs.Field("commune").toString()});
            CloseRs(rs);
            rs = OpenReq(QStringLiteral("SELECT idclient, numerotel FROM client_tel WHERE idclient IN (") + slice +
                         QStringLiteral(") ORDER BY idclienttel;"));
            for (; !rs.Eof(); rs.MoveNext()) tels_[KorvaneFunctions::CLng(rs.Field("idclient"))] << rs.Field("numerotel").toString();
            CloseRs(rs);
        }
        for (qint32 id : missing) tels_[id];
    }
    // The client's five fields as the file has them, quoted and joined once
    // for its every row.
    const QString& fields(qint32 idclient) {
        auto line = lines_.find(idclient);
        if (line == lines_.end())
            line = lines_.insert(idclient, joinFields(clients_.value(idclient, QStringList(4)) +
                                                      QStringList{tels_.value(idclient).join(QStringLiteral(" / "))}));
        return *line;
    }

private:
    QHash<qint32, QStringList> clients_;
    QHash<qint32, QStringList> tels_;
    QHash<qint32, QString> lines_;
};

qint32 ClientOf(const QVariant& idclient) { return idclient.isNull() ? 0 : KorvaneFunctions::CLng(idclient); }

// A value's text as ValueText gives it, a text read from the engine's UTF-8.
QString rawText(const KorvaneData::RawRow& r, int column) {
    switch (r.kind(column)) {
    case KorvaneData::RawRow::Null: return QString();
    case KorvaneData::RawRow::Text: return QString::fromUtf8(r.utf8(column));
    default: return ValueText(r.value(column));
    }
}

// A batch's lines of the raw material summed up.
struct BatchUse {
    qint32 idfab = 0;
    QString date, nomfab;
    double made = 0;
    KorvaneFunctions::Single percent = 0;
    double kg = 0;
};

}  // namespace

namespace {

bool exportEntreeMP(qint32 idmp, const QString& nommp, const QDate& debut, const QDate& fin, KorvaneFunctions::LongWork* work) {
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM stock_entree WHERE idmp = ? AND dateheureentree >= ? "
                                              "AND dateheureentree < ? ORDER BY dateheureentree;"),
                               {idmp, Midnight(debut), Midnight(fin.addDays(1))});
    if (rs.Eof()) {
        CloseRs(rs);
        return false;
    }
    const QString start = ValueText(rs.Field("dateheureentree"));
    const QString folder = KorvaneFunctions::DataPath + QStringLiteral("Export/");
    if (!QDir().mkpath(folder)) KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + folder);
    CsvFile csv(EntreeMPFile());
    ClientRows clientRows;

    // Receipts of the period.
    csv.raw(QStringLiteral("Entrée de la matière première ") + nommp + QStringLiteral(" entre le ") +
            debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" et le ") + fin.toString(QStringLiteral("dd/MM/yyyy")));
    csv.raw({});
    csv.raw(QStringLiteral("Date entrée;N° entrée;N° cellule;N° lot;Origine;Fournisseur;Transporteur;Provenance;Quantité"));
    qint64 received = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        received += Whole(rs.Field("quantitemp"));
        QStringList f{Date(rs.Field("dateheureentree"))};
        for (const char* c : {"idstockentree", "nocellule", "nolot", "origine", "fournisseur", "transporteur", "provenance", "quantitemp"})
            f << ValueText(rs.Field(c));
        csv.row(f);
    }
    CloseRs(rs);
    csv.raw(QStringLiteral(";;;;;;;;") + QString::number(received));
    csv.raw({});
    csv.raw({});

    // Batches from the first receipt on, until they used more than was received.
    csv.raw(QStringLiteral("Fabrications incluant ces entrées de ") + nommp);
    csv.raw({});
    csv.raw(QStringLiteral("Date fab;N° fab;Nom client;Adresse;CP;Ville;Tél;Produit livré;Tonnage livré de ce produit;% ") + nommp +
            QStringLiteral(" inclu;kg ") + nommp + QStringLiteral(" inclu"));
    // The batches holding the raw material in date order, with their lines of
    // it, in one statement read as the engine sends it, until they used more
    // than was received; then the deliveries of those batches and their
    // clients, in a few statements whatever their number. CROSS JOIN keeps
    // SQLite on the batches' date order (its raw-material index would sort
    // every batch of it before the first row) while it finds each batch's
    // line by batch and raw material together, as MariaDB does; to the other
    // engines it is the inner join.
    qint64 used = 0;
    std::vector<BatchUse> usedHere;  // moved as it grows, not copied
    bool stopped = false;
    {
        std::optional<BatchUse> current;
        qsizetype seen = 0;
        // A batch complete (its last line read): kept when it used some.
        const auto close = [&] {
            if (!current || current->kg <= 0) return;
            used += qint64(current->kg);
            usedHere.push_back(std::move(*current));
            current.reset();
        };
        // MariaDB's and PostgreSQL's drivers read a decimal through its text,
        // the costliest value of the row: their exact six decimals come as a
        // whole number of millionths, the same double once divided. SQLite
        // holds the double itself.
        const bool millionths = KorvaneData::CurrentDialect().kind() != KorvaneData::DbKind::SQLite;
        KorvaneData::ForEachRawRowWhile(
            QStringLiteral("SELECT f.idfab, f.dateheurefab, f.nomfab, f.quantitefab, ") +
                (millionths ? QStringLiteral("CAST(ROUND(m.pourcentmp * 1000000) AS INTEGER)") : QStringLiteral("m.pourcentmp")) +
                QStringLiteral(", m.quantitepesee, m.quantitefabmp "
                               "FROM fab f CROSS JOIN fab_mp m WHERE m.idfab = f.idfab AND f.dateheurefab >= ? AND m.idmp = ? "
                               "ORDER BY f.dateheurefab, f.idfab, m.idfabmp;"),
            {start, idmp}, [&](const KorvaneData::RawRow& q) {
                // A row per line of the raw material: the batch's texts read only
                // for its first.
                const qint32 idfab = q.kind(0) == KorvaneData::RawRow::Whole ? KorvaneFunctions::CLng(double(q.whole(0))) : KorvaneFunctions::CLng(q.value(0));
                if (!current || current->idfab != idfab) {
                    close();
                    if (used > received) return false;
                    // The gauge, and Escape, every 2,000 batches.
                    if (++seen % 2000 == 0) {
                        double percent = received <= 0 ? 100 : double(used) * 100 / double(received);
                        KorvaneFunctions::StatusProgress(percent);
                        KorvaneFunctions::StatusRepaint();
                        if (work && work->Stopped()) {
                            stopped = true;
                            return false;
                        }
                    }
                    current = BatchUse{idfab, rawText(q, 1), rawText(q, 2), KorvaneFunctions::CDbl(q.value(3))};
                }
                const QVariant percent = q.value(4), weighed = q.value(5);
                if (!percent.isNull())
                    current->percent += millionths ? KorvaneFunctions::CSng(double(percent.toLongLong()) / 1000000.0) : KorvaneFunctions::CSng(percent);
                current->kg += KorvaneFunctions::CDbl(weighed.isNull() ? q.value(6) : weighed);
                return true;
            });
        if (!stopped && used <= received) close();
    }
    if (stopped) {
        // A file cut short would read as the whole trace.
        csv.close();
        QFile::remove(EntreeMPFile());
        return false;
    }
    // The deliveries of the batches' numbers from the first kept to the last,
    // those of batches not kept skipped here (cheaper than asking the engine to
    // look again, or to join the batches for their dates); a batch's in the
    // order they were written (their number), the statement leaving the engine
    // free to read them in any order.
    struct Part {
        qint32 idcommandefab;
        QVariant quantite;
        qint32 idclient;
    };
    QHash<qint32, QList<Part>> parts;  // by batch
    QList<qint32> clients;
    if (!usedHere.empty()) {
        QSet<qint32> kept;
        qint32 first = usedHere.front().idfab, last = first;
        for (const BatchUse& b : usedHere) {
            kept.insert(b.idfab);
            first = std::min(first, b.idfab);
            last = std::max(last, b.idfab);
        }
        // A row per delivery of ten years' batches: whole numbers taken as the
        // engine holds them, the others as the driver gives them.
        const auto whole = [](const KorvaneData::RawRow& q, int column) {
            return q.kind(column) == KorvaneData::RawRow::Whole ? KorvaneFunctions::CLng(double(q.whole(column)))
                                                                 : ClientOf(q.value(column));
        };
        KorvaneData::ForEachRawRow(
            QStringLiteral("SELECT cf.idfab, cf.idcommandefab, cf.quantite, c.idclient FROM commande_fab cf "
                           "INNER JOIN commande_produit cp ON cf.idproduit = cp.idproduit "
                           "LEFT JOIN commande c ON c.idcommande = cp.idcommande "
                           "WHERE cf.idfab >= ? AND cf.idfab <= ?;"),
            {first, last}, [&](const KorvaneData::RawRow& q) {
                const qint32 idfab = whole(q, 0);
                if (!kept.contains(idfab)) return;
                const qint32 idclient = whole(q, 3);
                parts[idfab] << Part{whole(q, 1), q.kind(2) == KorvaneData::RawRow::Whole ? QVariant(qlonglong(q.whole(2))) : q.value(2),
                                     idclient};
                clients << idclient;
            });
    }
    clientRows.load(clients);
    for (const BatchUse& b : usedHere) {
        const auto found = parts.find(b.idfab);
        if (found == parts.end()) continue;
        QList<Part>& ofBatch = *found;
        std::sort(ofBatch.begin(), ofBatch.end(), [](const Part& x, const Part& y) { return x.idcommandefab < y.idcommandefab; });
        // The batch's fields written once for its every delivery.
        const QString head = joinFields({Date(b.date), QString::number(b.idfab)}), name = joinFields({b.nomfab});
        for (const Part& p : std::as_const(ofBatch)) {
            const double share = KorvaneFunctions::CDbl(p.quantite);
            // A batch of 0 kg shares nothing out rather than dividing by it.
            const KorvaneFunctions::Single pct = b.made == 0 ? KorvaneFunctions::Single(0) : KorvaneFunctions::Single(KorvaneFunctions::Round(double(KorvaneFunctions::Single(double(b.percent) / b.made * share)), 2));
            const qint64 kgShare = b.made == 0 ? 0 : qint64(KorvaneFunctions::Round(b.kg / b.made * share));
            csv.begin();
            csv.written(head);
            csv.written(clientRows.fields(p.idclient));
            csv.written(name);
            csv.add(ValueText(p.quantite));
            csv.add(KorvaneFunctions::CStr(pct));
            csv.add(QString::number(kgShare));
            csv.end();
        }
    }
    {
        double percent = received <= 0 ? 100 : double(used) * 100 / double(received);
        KorvaneFunctions::StatusProgress(percent);
        KorvaneFunctions::StatusRepaint();
    }
    csv.raw(QStringLiteral(";;;;;;;;;;") + QString::number(used));
    csv.raw({});
    csv.raw({});

    // Order lines of the raw material delivered as such.
    csv.raw(QStringLiteral("Commandes de ") + nommp + QStringLiteral(" en l'état"));
    csv.raw({});
    csv.raw(QStringLiteral("Date commande;N° produit;Nom client;Adresse;CP;Ville;Tél;Produit livré;Quantité commandée;Quantité livrée"));
    // From the lines delivered as such (one raw material each, few), each
    // looked up in the lines' raw materials, rather than from the raw
    // material's every line in the orders' compositions (hundreds of
    // thousands for the busiest): CROSS JOIN keeps SQLite on that order; to
    // the other engines it is the inner join the condition on commande_mp
    // made of the left one.
    const QString lineIds = KorvaneData::GetInList(
        QStringLiteral("SELECT commande_mp_produit.idproduit FROM commande_mp_produit CROSS JOIN commande_mp "
                       "WHERE commande_mp.idproduit = commande_mp_produit.idproduit AND commande_mp.idmp = ?;"), {idmp});
    qint64 ordered = 0;
    rs = OpenReq(QStringLiteral("SELECT commande_produit.*, commande.idclient, commande.datecommande FROM commande_produit LEFT JOIN commande "
                                "ON commande_produit.idcommande = commande.idcommande WHERE commande_produit.idproduit IN (") + lineIds +
                     QStringLiteral(") AND datecommande >= ? ORDER BY datecommande;"),
                 {start});
    struct OrderedLine {
        QString date, idproduit, nomproduit, commandee;
        qint64 ordered, delivered;
        qint32 idclient;
    };
    QList<OrderedLine> orderedLines;
    QList<qint32> lineClients;
    for (; !rs.Eof(); rs.MoveNext()) {
        orderedLines << OrderedLine{Date(rs.Field("datecommande")), ValueText(rs.Field("idproduit")), ValueText(rs.Field("nomproduit")),
                                    ValueText(rs.Field("quantitecommandee")), Whole(rs.Field("quantitecommandee")),
                                    Whole(rs.Field("quantitepesee")), ClientOf(rs.Field("idclient"))};
        lineClients << orderedLines.last().idclient;
    }
    CloseRs(rs);
    clientRows.load(lineClients);
    for (const OrderedLine& l : orderedLines) {
        ordered += l.ordered;
        csv.begin();
        csv.add(l.date);
        csv.add(l.idproduit);
        csv.written(clientRows.fields(l.idclient));
        csv.add(l.nomproduit);
        csv.add(l.commandee);
        csv.add(l.delivered == 0 ? QString() : QString::number(l.delivered));
        csv.end();
    }
    csv.raw(QStringLiteral(";;;;;;;;") + QString::number(ordered));
    csv.close();
    return true;
}

}  // namespace

bool ExportEntreeMP(qint32 idmp, const QString& nommp, const QDate& debut, const QDate& fin, KorvaneFunctions::LongWork* work) {
    // Receipts, batches, deliveries and clients read in one state of the
    // database: a batch saved meanwhile is in every part of the file or in none.
    KorvaneData::Transaction snapshot(KorvaneData::Reads::Snapshot);
    const bool written = exportEntreeMP(idmp, nommp, debut, fin, work);
    snapshot.Commit();
    return written;
}

}  // namespace Trace
