#include "trace/TraceReports.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "trace/TraceLookups.h"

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

qint64 Whole(const QVariant& v) { return v.isNull() ? 0 : qint64(Compat::CDbl(v)); }

}  // namespace

QList<StockLotLine> TraceStocks(qint32 idmp, const QDate& debut, const QDate& fin) {
    QList<StockLotLine> lines;
    qv::RecordSet series = OpenReq(QStringLiteral("SELECT * FROM stock_serie WHERE idmp = ? AND dateheurefin >= ? "
                                                  "AND dateheuredebut < ? ORDER BY dateheurefin;"),
                                   {idmp, Midnight(debut), Midnight(fin.addDays(1))});
    QHash<QString, QString> names;  // operation letter → name, for this run
    qint64 reste = 0;
    QString lastDate;
    for (; !series.Eof(); series.MoveNext()) {
        qv::RecordSet ops = OpenReq(QStringLiteral("SELECT * FROM stock_op WHERE idstockserie = ? ORDER BY dateheureop;"),
                                    {series.Field("idstockserie")});
        for (; !ops.Eof(); ops.MoveNext()) {
            reste += Whole(ops.Field("quantiteop"));
            const QString letter = ValueText(ops.Field("lettrechangement"));
            auto name = names.constFind(letter);
            if (name == names.constEnd()) name = names.insert(letter, KorvaneAppData::GetChangementName(letter));
            const QVariant entree = ops.Field("idstockentree");
            StockLotLine l;
            l.operation = name.value();
            l.quantite = KorvaneAppData::FormatQuantite(Whole(ops.Field("quantiteop")));
            l.cellule = ValueText(ops.Field("nocellule"));
            l.entree = entree.isNull() ? QStringLiteral(" ") : ValueText(entree);
            l.dateheure = lastDate = StrToFormat(ops.Field("dateheureop"), QStringLiteral("dd/mm/yy Hh:Nn"));
            l.idstockop = qint32(Whole(ops.Field("idstockop")));
            lines << l;
        }
        CloseRs(ops);
        lines << StockLotLine{StockLotLine::Reste, QStringLiteral("Reste"), KorvaneAppData::FormatQuantite(reste), {}, {}, lastDate, 0};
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
            qv::Raise(qv::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    }
    // The fields as they are (titles, headers, totals).
    void raw(const QString& line) {
        const QByteArray bytes = Compat::Codec::ToAnsi(line + QStringLiteral("\r\n"));
        if (file_.write(bytes) != bytes.size())
            qv::Raise(qv::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + file_.fileName());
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

// Name, address, postal code, town and phones of a client.
QStringList ClientFields(TraceLookups& lookups, qint32 idclient) {
    const KorvaneAppData::InfosClient& c = lookups.client(idclient);
    return {c.nomclient, Address(c.adresse), c.codepostal, c.commune, lookups.clientTels(idclient).join(QStringLiteral(" / "))};
}

}  // namespace

bool ExportEntreeMP(qint32 idmp, const QString& nommp, const QDate& debut, const QDate& fin) {
    qv::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM stock_entree WHERE idmp = ? AND dateheureentree >= ? "
                                              "AND dateheureentree < ? ORDER BY dateheureentree;"),
                               {idmp, Midnight(debut), Midnight(fin.addDays(1))});
    if (rs.Eof()) {
        CloseRs(rs);
        return false;
    }
    const QString start = ValueText(rs.Field("dateheureentree"));
    const QString folder = KorvaneFunctions::DataPath + QStringLiteral("Export/");
    if (!QDir().mkpath(folder)) qv::Raise(qv::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + folder);
    CsvFile csv(EntreeMPFile());
    TraceLookups lookups;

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
    qint64 used = 0;
    rs = OpenReq(QStringLiteral("SELECT * FROM fab WHERE dateheurefab >= ? ORDER BY dateheurefab;"), {start});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant idfab = rs.Field("idfab");
        qv::RecordSet lines = OpenReq(QStringLiteral("SELECT * FROM fab_mp WHERE idfab = ? AND idmp = ?;"), {idfab, idmp});
        Compat::Single percent = 0;
        double kg = 0;
        for (; !lines.Eof(); lines.MoveNext()) {
            percent += lines.Field("pourcentmp").isNull() ? Compat::Single(0) : Compat::CSng(lines.Field("pourcentmp"));
            const QVariant weighed = lines.Field("quantitepesee");
            kg += Compat::CDbl(weighed.isNull() ? lines.Field("quantitefabmp") : weighed);
        }
        CloseRs(lines);
        if (kg <= 0) continue;
        used += qint64(kg);
        const double made = Compat::CDbl(rs.Field("quantitefab"));
        qv::RecordSet parts = OpenReq(QStringLiteral("SELECT commande_fab.quantite, commande_produit.idcommande FROM commande_fab "
                                                     "INNER JOIN commande_produit ON commande_fab.idproduit = commande_produit.idproduit WHERE commande_fab.idfab = ?;"),
                                      {idfab});
        for (; !parts.Eof(); parts.MoveNext()) {
            const double share = Compat::CDbl(parts.Field("quantite"));
            const QVariant idclient = KorvaneData::GetField("commande", "idclient", "idcommande", parts.Field("idcommande"), 0);
            // A batch of 0 kg shares nothing out rather than dividing by it.
            const Compat::Single pct = made == 0 ? Compat::Single(0) : Compat::Single(Compat::Round(double(Compat::Single(double(percent) / made * share)), 2));
            const qint64 kgShare = made == 0 ? 0 : qint64(Compat::Round(kg / made * share));
            csv.row(QStringList{Date(rs.Field("dateheurefab")), ValueText(idfab)} +
                    ClientFields(lookups, idclient.isNull() ? 0 : Compat::CLng(idclient)) +
                    QStringList{ValueText(rs.Field("nomfab")), ValueText(parts.Field("quantite")), Compat::CStr(pct),
                                QString::number(kgShare)});
        }
        CloseRs(parts);
        if (used > received) break;
    }
    CloseRs(rs);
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
    for (; !rs.Eof(); rs.MoveNext()) {
        ordered += Whole(rs.Field("quantitecommandee"));
        const qint64 delivered = Whole(rs.Field("quantitepesee"));
        const QVariant idclient = rs.Field("idclient");
        csv.row(QStringList{Date(rs.Field("datecommande")), ValueText(rs.Field("idproduit"))} +
                ClientFields(lookups, idclient.isNull() ? 0 : Compat::CLng(idclient)) +
                QStringList{ValueText(rs.Field("nomproduit")), ValueText(rs.Field("quantitecommandee")),
                            delivered == 0 ? QString() : QString::number(delivered)});
    }
    CloseRs(rs);
    csv.raw(QStringLiteral(";;;;;;;;") + QString::number(ordered));
    csv.close();
    return true;
}

}  // namespace Trace
