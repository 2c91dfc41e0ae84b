#include "trace/TraceReports.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/IdList.h"
#include "data/SqlRunner.h"
#include "base/Status.h"
#include "manufacturing/ManufacturingData.h"

#include <QDir>
#include <QFile>
#include <QHash>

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
QString Field(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"'))) return text;
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

class CsvFile {
public:
    explicit CsvFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    }
    // The fields as they are (titles, headers, totals).
    void raw(const QString& line) {
        const QByteArray bytes = KorvaneFunctions::Codec::ToAnsi(line + QStringLiteral("\r\n"));
        if (file_.write(bytes) != bytes.size())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + file_.fileName());
    }
    void row(const QStringList& fields) {
        QStringList out;
        for (const QString& f : fields) out << Field(f);
        raw(out.join(QLatin1Char(';')));
    }
    // Closed by the destructor on every path, the failing ones included.
    void close() { file_.close(); }

private:
    QFile file_;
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
        for (qint32 id : ids)
            if (!tels_.contains(id) && !missing.contains(id)) missing << id;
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
    QStringList fields(qint32 idclient) const {
        return clients_.value(idclient, QStringList(4)) + QStringList{tels_.value(idclient).join(QStringLiteral(" / "))};
    }

private:
    QHash<qint32, QStringList> clients_;
    QHash<qint32, QStringList> tels_;
};

qint32 ClientOf(const QVariant& idclient) { return idclient.isNull() ? 0 : KorvaneFunctions::CLng(idclient); }

// A batch's lines of the raw material summed up.
struct BatchUse {
    qint32 idfab = 0;
    QString date, nomfab;
    double made = 0;
    KorvaneFunctions::Single percent = 0;
    double kg = 0;
};

}  // namespace

bool ExportEntreeMP(qint32 idmp, const QString& nommp, const QDate& debut, const QDate& fin, KorvaneFunctions::LongWork* work) {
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
    // The batches holding the raw material in date order, a page at a time
    // until they used more than was received; each page's deliveries and
    // clients in a few statements.
    qint64 used = 0;
    constexpr int kPage = 2000;
    QString afterDate = start;
    qint32 afterId = 0;  // 0: the first page
    bool more = true;
    while (more && used <= received) {
        // The batches in date order, a page of them: a plain range in the date
        // index, in its order (the batch number follows the date in it); those
        // of the last page's minute come again and are stepped over.
        QList<BatchUse> page;
        rs = OpenReq(QStringLiteral("SELECT idfab, dateheurefab, nomfab, quantitefab FROM fab WHERE dateheurefab >= ? "
                                    "ORDER BY dateheurefab, idfab LIMIT ") +
                         QString::number(kPage) + QLatin1Char(';'),
                     {afterDate});
        int read = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++read) {
            const qint32 idfab = KorvaneFunctions::CLng(rs.Field("idfab"));
            const QString date = ValueText(rs.Field("dateheurefab"));
            if (afterId != 0 && date == afterDate && idfab <= afterId) continue;
            page << BatchUse{idfab, date, ValueText(rs.Field("nomfab")), KorvaneFunctions::CDbl(rs.Field("quantitefab"))};
        }
        CloseRs(rs);
        more = read == kPage;
        // Nothing new in a whole page (a page of batches of one minute): no way on.
        if (page.isEmpty()) break;
        afterDate = page.last().date;
        afterId = page.last().idfab;
        // Their lines of the raw material, looked up by batch ("+": SQLite would
        // rather walk all the raw material's lines).
        QHash<qint32, qsizetype> at;
        QList<qint32> pageIds;
        for (qsizetype i = 0; i < page.size(); ++i) {
            at.insert(page[i].idfab, i);
            pageIds << page[i].idfab;
        }
        for (const QString& slice : KorvaneData::IdSlices(pageIds)) {
            KorvaneData::RecordSet lines = OpenReq(QStringLiteral("SELECT idfab, pourcentmp, quantitepesee, quantitefabmp FROM fab_mp "
                                                         "WHERE idfab IN (") +
                                              slice + QStringLiteral(") AND +idmp = ? ORDER BY idfab, idfabmp;"),
                                          {idmp});
            for (; !lines.Eof(); lines.MoveNext()) {
                BatchUse& b = page[at.value(KorvaneFunctions::CLng(lines.Field("idfab")))];
                b.percent += lines.Field("pourcentmp").isNull() ? KorvaneFunctions::Single(0) : KorvaneFunctions::CSng(lines.Field("pourcentmp"));
                const QVariant weighed = lines.Field("quantitepesee");
                b.kg += KorvaneFunctions::CDbl(weighed.isNull() ? lines.Field("quantitefabmp") : weighed);
            }
            CloseRs(lines);
        }

        QList<BatchUse> usedHere;
        for (const BatchUse& b : page) {
            if (b.kg <= 0) continue;
            usedHere << b;
            used += qint64(b.kg);
            if (used > received) break;
        }
        QList<qint32> ids;
        for (const BatchUse& b : usedHere) ids << b.idfab;
        QHash<qint32, QList<QPair<QVariant, QVariant>>> parts;  // idfab -> (quantite, idclient)
        QList<qint32> clients;
        for (const QString& slice : KorvaneData::IdSlices(ids)) {
            KorvaneData::RecordSet p = OpenReq(QStringLiteral("SELECT commande_fab.idfab, commande_fab.quantite, commande.idclient FROM commande_fab "
                                                     "INNER JOIN commande_produit ON commande_fab.idproduit = commande_produit.idproduit "
                                                     "LEFT JOIN commande ON commande.idcommande = commande_produit.idcommande "
                                                     "WHERE commande_fab.idfab IN (") +
                                      slice + QStringLiteral(") ORDER BY commande_fab.idfab, commande_fab.idcommandefab;"));
            for (; !p.Eof(); p.MoveNext()) {
                parts[KorvaneFunctions::CLng(p.Field("idfab"))] << qMakePair(p.Field("quantite"), p.Field("idclient"));
                clients << ClientOf(p.Field("idclient"));
            }
            CloseRs(p);
        }
        clientRows.load(clients);
        for (const BatchUse& b : usedHere)
            for (const auto& [quantite, idclient] : parts.value(b.idfab)) {
                const double share = KorvaneFunctions::CDbl(quantite);
                // A batch of 0 kg shares nothing out rather than dividing by it.
                const KorvaneFunctions::Single pct = b.made == 0 ? KorvaneFunctions::Single(0) : KorvaneFunctions::Single(KorvaneFunctions::Round(double(KorvaneFunctions::Single(double(b.percent) / b.made * share)), 2));
                const qint64 kgShare = b.made == 0 ? 0 : qint64(KorvaneFunctions::Round(b.kg / b.made * share));
                csv.row(QStringList{Date(b.date), QString::number(b.idfab)} + clientRows.fields(ClientOf(idclient)) +
                        QStringList{b.nomfab, ValueText(quantite), KorvaneFunctions::CStr(pct), QString::number(kgShare)});
            }
        double percent = received <= 0 ? 100 : double(used) * 100 / double(received);
        KorvaneFunctions::StatusProgress(percent);
        KorvaneFunctions::StatusRepaint();
        if (work && work->Stopped()) {
            // A file cut short would read as the whole trace.
            csv.close();
            QFile::remove(EntreeMPFile());
            return false;
        }
    }
    csv.raw(QStringLiteral(";;;;;;;;;;") + QString::number(used));
    csv.raw({});
    csv.raw({});

    // Order lines of the raw material delivered as such.
    csv.raw(QStringLiteral("Commandes de ") + nommp + QStringLiteral(" en l'état"));
    csv.raw({});
    csv.raw(QStringLiteral("Date commande;N° produit;Nom client;Adresse;CP;Ville;Tél;Produit livré;Quantité commandée;Quantité livrée"));
    const QString lineIds = KorvaneData::GetInList(
        QStringLiteral("SELECT commande_mp_produit.idproduit FROM commande_mp_produit LEFT JOIN commande_mp "
                       "ON commande_mp_produit.idproduit = commande_mp.idproduit WHERE commande_mp.idmp = ?;"), {idmp});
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
        csv.row(QStringList{l.date, l.idproduit} + clientRows.fields(l.idclient) +
                QStringList{l.nomproduit, l.commandee, l.delivered == 0 ? QString() : QString::number(l.delivered)});
    }
    csv.raw(QStringLiteral(";;;;;;;;") + QString::number(ordered));
    csv.close();
    return true;
}

}  // namespace Trace
