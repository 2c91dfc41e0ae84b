#include "rawmaterials/MPStockActions.h"

#include "data/DateTexts.h"
#include "data/Domains.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/ManufacturingData.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "stock/StockLedger.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

namespace RawMaterials {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;

QString orBlank(const QVariant& v) {
    return v.isNull() ? QStringLiteral(" ") : KorvaneData::ValueText(v);
}

QString exportFolder() {
    return KorvaneFunctions::DataPath + QStringLiteral("Export/");
}

}  // namespace

namespace {

// The statement of the series' operations, ordered as the series' index
// (idstockserie, dateheureop, idstockop, ...), which holds every column read
// here: no sort, no row read by its key. At most `limite` of them (0: all)
// from the first or after `cle`; with `avant`, those just before `cle`, the
// nearest first. Without `nomme`, the operation's letter in place of its name.
QString operationsSql(qint32 idstockserie, int limite, const std::optional<StockOpCle>& cle, QVariantList& params, bool avant = false,
                      bool nomme = true) {
    QString sql = QStringLiteral("SELECT stock_op.idstockop, %1, stock_op.quantiteop, stock_op.nocellule, "
                                 "stock_op.idstockentree, fab_mp.idfab, stock_op.dateheureop FROM stock_op "
                                 "LEFT JOIN fab_mp ON stock_op.idstockop = fab_mp.idstockop ")
                      .arg(nomme ? QStringLiteral("changement.nomchangement") : QStringLiteral("stock_op.lettrechangement"));
    if (nomme) sql += QStringLiteral("LEFT JOIN changement ON stock_op.lettrechangement = changement.lettrechangement ");
    sql += QStringLiteral("WHERE stock_op.idstockserie = ?");
    params = {idstockserie};
    if (cle && avant) {
        sql += QStringLiteral(" AND stock_op.dateheureop <= ? AND (stock_op.dateheureop < ? OR stock_op.idstockop < ?)");
        params << cle->dateheureop << cle->dateheureop << cle->idstockop;
    } else if (cle) {
        sql += QStringLiteral(" AND stock_op.dateheureop >= ? AND (stock_op.dateheureop > ? OR stock_op.idstockop > ?)");
        params << cle->dateheureop << cle->dateheureop << cle->idstockop;
    }
    sql += avant ? QStringLiteral(" ORDER BY stock_op.dateheureop DESC, stock_op.idstockop DESC")
                 : QStringLiteral(" ORDER BY stock_op.dateheureop, stock_op.idstockop");
    if (limite > 0) sql += QStringLiteral(" LIMIT ") + QString::number(limite);
    return sql + QLatin1Char(';');
}

// One row of that statement as displayed (its columns by position).
StockOpLigne ligneOf(const std::function<QVariant(int)>& value) {
    StockOpLigne l;
    l.idstockop = KorvaneFunctions::CLng(value(0));
    l.operation = value(1).toString();
    l.quantite = Manufacturing::FormatQuantite(KorvaneFunctions::CLng(value(2)));
    l.cellule = value(3).toString();
    l.entree = orBlank(value(4));
    l.fab = orBlank(value(5));
    l.dateheure = KorvaneData::StrToFormat(value(6), QStringLiteral("dd/mm/yy Hh:Nn"));
    return l;
}

StockOpsPage readOperations(qint32 idstockserie, int limite, const std::optional<StockOpCle>& cle, bool avant = false) {
    StockOpsPage page;
    if (idstockserie == 0) return page;
    QVariantList params;
    QList<StockOpCle> cles;
    // One row more than the page tells whether another follows.
    RecordSet rs = OpenReq(operationsSql(idstockserie, limite > 0 ? limite + 1 : 0, cle, params, avant), params);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (limite > 0 && page.lignes.size() == limite) {
            page.suite = true;
            break;
        }
        page.lignes << ligneOf([&](int i) { return rs.Field(i); });
        cles << StockOpCle{KorvaneData::ValueText(rs.Field(6)), page.lignes.last().idstockop};
    }
    CloseRs(rs);
    if (avant) {
        std::reverse(page.lignes.begin(), page.lignes.end());
        std::reverse(cles.begin(), cles.end());
    }
    if (!cles.isEmpty()) {
        page.premiere = cles.first();
        page.derniere = cles.last();
    }
    page.cles = std::move(cles);
    return page;
}

// The export file, written as its rows come: replaced whole when it is
// complete, left as it was when the writing fails.
class StocksCsv {
public:
    explicit StocksCsv(const QString& nommp) {
        if (!QDir().mkpath(exportFolder()))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + exportFolder());
        m_file.setFileName(FichierExportStocks(nommp));
        if (!m_file.open(QIODevice::WriteOnly)) fail();
        write(QStringLiteral("ID;Opération;Quantité;N° cellule;N° entrée;N° fab;Date/heure\r\n"));
    }
    void add(const StockOpLigne& l) {
        // One line built in place: the busiest series writes a hundred thousand.
        m_line.truncate(0);  // keeps its buffer for the next line
        m_line += QString::number(l.idstockop);
        m_line += QLatin1Char(';');
        m_line += l.operation;
        m_line += QLatin1Char(';');
        const QStringView quantite(l.quantite);
        qsizetype from = 0;
        for (qsizetype at; (at = quantite.indexOf(QChar(0x00A0), from)) >= 0; from = at + 1) m_line += quantite.sliced(from, at - from);
        m_line += quantite.sliced(from);
        for (const QString* field : {&l.cellule, &l.entree, &l.fab, &l.dateheure}) {
            m_line += QLatin1Char(';');
            m_line += *field;
        }
        m_line += QLatin1String("\r\n");
        write(m_line);
    }
    // A line already in the file's code page, its end included.
    QByteArray& out() { return m_out; }
    // Written out once enough has gathered.
    void written() {
        if (m_out.size() >= FlushSize) flush();
    }
    QString commit() {
        flush();
        if (!m_file.commit()) fail();
        return m_file.fileName();
    }

private:
    static constexpr qsizetype FlushSize = 1 << 16;
    void write(const QString& text) {
        m_out += KorvaneFunctions::Codec::ToAnsi(text);
        written();
    }
    void flush() {
        if (m_out.isEmpty()) return;
        if (m_file.write(m_out) != m_out.size()) fail();
        m_out.truncate(0);  // keeps its buffer
    }
    [[noreturn]] void fail() {
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + m_file.fileName());
    }
    QSaveFile m_file;
    QString m_line;
    QByteArray m_out;
};

// A whole number as its digits, written at `to`; the end.
char* putWhole(char* to, qint64 v) {
    char buf[24];
    int at = 24;
    quint64 u = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    do {
        buf[--at] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) buf[--at] = '-';
    std::memcpy(to, buf + at, std::size_t(24 - at));
    return to + (24 - at);
}

// An operation's date text ("yyyymmddHhNn") as "dd/mm/yy Hh:Nn" written at
// `to`; the end, or nullptr when it is not twelve digits of a date and time
// that exist (StrToFormat's own reading then writes it).
char* putDateTime(char* to, QByteArrayView t) {
    if (t.size() != 12) return nullptr;
    int d[12];
    for (int i = 0; i < 12; ++i) {
        if (t[i] < '0' || t[i] > '9') return nullptr;
        d[i] = t[i] - '0';
    }
    const int year = d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3], month = d[4] * 10 + d[5], day = d[6] * 10 + d[7];
    if (year < 100 || !QDate::isValid(year, month, day) || !QTime::isValid(d[8] * 10 + d[9], d[10] * 10 + d[11], 0)) return nullptr;
    const char text[14] = {char('0' + d[6]), char('0' + d[7]), '/', char('0' + d[4]), char('0' + d[5]), '/', char('0' + d[2]),
                           char('0' + d[3]), ' ', char('0' + d[8]), char('0' + d[9]), ':', char('0' + d[10]), char('0' + d[11])};
    std::memcpy(to, text, sizeof text);
    return to + sizeof text;
}

// Texts of the file's code page by their UTF-8, each encoded once: the
// operations' names by their letter, the series' cells (a few).
class AnsiTexts {
public:
    const QByteArray& operator()(QByteArrayView utf8) {
        if (m_last >= 0 && QByteArrayView(m_texts.at(m_last).first) == utf8) return m_texts.at(m_last).second;
        for (qsizetype i = 0; i < m_texts.size(); ++i)
            if (QByteArrayView(m_texts.at(i).first) == utf8) return m_texts.at(m_last = i).second;
        m_texts.append({utf8.toByteArray(), KorvaneFunctions::Codec::ToAnsi(QString::fromUtf8(utf8))});
        return m_texts.at(m_last = m_texts.size() - 1).second;
    }

private:
    QList<std::pair<QByteArray, QByteArray>> m_texts;
    qsizetype m_last = -1;
};

}  // namespace

QList<StockOpLigne> LireOperationsStock(qint32 idstockserie) {
    return readOperations(idstockserie, 0, std::nullopt).lignes;
}

StockOpsPage LireOperationsStockPage(qint32 idstockserie, int limite, const std::optional<StockOpCle>& apres) {
    return readOperations(idstockserie, std::max(limite, 1), apres);
}

StockOpsPage LireOperationsStockPageAvant(qint32 idstockserie, int limite, const StockOpCle& avant) {
    return readOperations(idstockserie, std::max(limite, 1), avant, true);
}

qint32 PosterAjustement(qint32 idmp, const QString& cellule, const QString& quantite) {
    if (idmp == 0 || quantite.trimmed().isEmpty()) return 0;
    // What is no whole number, or beyond what an operation holds, is refused as the operation's quantity.
    const qint32 kg = qint32(KorvaneData::TypedWhole(QStringLiteral("stock_op"), QStringLiteral("quantiteop"), quantite));
    if (kg == 0) return 0;
    return Stock::StocksChange(idmp, cellule, 0, kg, QStringLiteral("A"), KorvaneFunctions::SysClock().now());
}

bool CelluleValide(const QString& cellule) {
    return cellule.size() <= CelluleLongueurMax;
}

void ChangerCelluleOperation(qint32 idstockop, const QString& cellule, const std::optional<QString>& montree) {
    const QString pasChangee = QStringLiteral(" Sa cellule n'a pas été changée.");
    const QString supprimee = QStringLiteral("Cette opération de stock vient d'être supprimée par un autre poste.") + pasChangee;
    // Its raw material, read before the transaction that locks it.
    const qint32 idmp = KorvaneData::GetCount(QStringLiteral("SELECT s.idmp FROM stock_op o JOIN stock_serie s ON s.idstockserie = o.idstockserie "
                                                             "WHERE o.idstockop = ?"),
                                              {idstockop});
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        if (idmp == 0 || !KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp)) KorvaneData::RefusAutrePoste(supprimee);
        RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT nocellule FROM stock_op WHERE idstockop = ?"), {idstockop});
        if (rs.Eof()) KorvaneData::RefusAutrePoste(supprimee);
        const QString avant = orBlank(rs.Field(0));
        KorvaneData::CloseRs(rs);
        if (montree && *montree != avant)
            KorvaneData::RefusAutrePoste(QStringLiteral("Un autre poste vient de changer la cellule de cette opération de stock.") + pasChangee);
        KorvaneData::Execute(QStringLiteral("UPDATE stock_op SET nocellule = ? WHERE idstockop = ?;"), {cellule, idstockop});
        Stock::StocksRecalcComplet(idmp);
        t.Commit();
        return 0;
    });
}

QString FichierExportStocks(const QString& nommp) {
    QString nom = nommp;
    for (QChar& c : nom)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
    const QString path = exportFolder() + QStringLiteral("stocks ") + nom + QStringLiteral(".csv");
    // With no separator left the name cannot climb out; checked all the same.
    if (QFileInfo(QDir::cleanPath(path)).absolutePath() != QDir::cleanPath(exportFolder()))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier"));
    return path;
}

QString EcrireStocksCSV(const QString& nommp, const QList<StockOpLigne>& lignes) {
    StocksCsv csv(nommp);
    for (const StockOpLigne& l : lignes) csv.add(l);
    return csv.commit();
}

QString EcrireStocksSerieCSV(const QString& nommp, qint32 idstockserie) {
    using KorvaneData::RawRow;
    StocksCsv csv(nommp);
    if (idstockserie != 0) {
        // The operations' names read once, not joined to each of the series'
        // rows: the join was a third of what the busiest series cost its server.
        QHash<QString, QString> noms;
        QHash<QByteArray, QByteArray> nomsAnsi;  // by the letter's UTF-8, in the file's code page
        KorvaneData::ForEachRow(QStringLiteral("SELECT lettrechangement, nomchangement FROM changement ORDER BY idchangement;"), {},
                                [&](const QSqlQuery& q) {
                                    const QString lettre = q.value(0).toString();
                                    if (noms.contains(lettre)) return;
                                    noms.insert(lettre, q.value(1).toString());
                                    nomsAnsi.insert(lettre.toUtf8(), KorvaneFunctions::Codec::ToAnsi(q.value(1).toString()));
                                });
        // A letter of one byte, as every letter is, found at once.
        std::array<const QByteArray*, 256> parOctet{};
        for (auto it = nomsAnsi.cbegin(); it != nomsAnsi.cend(); ++it)
            if (it.key().size() == 1) parOctet[quint8(it.key().at(0))] = &it.value();
        const QByteArray sansNom;
        AnsiTexts cellules;
        QVariantList params;
        const QString sql = operationsSql(idstockserie, 0, std::nullopt, params, false, false);
        // The usual row is written from the engine's values straight into the
        // file's bytes; any other (a value of another type, a date that is no
        // date) goes the list's way, which gives the same text for the usual row.
        KorvaneData::ForEachRawRow(sql, params, [&](const RawRow& r) {
            RawRow::Kind k[7];
            for (int i = 0; i < 7; ++i) k[i] = r.kind(i);
            qint64 v[6] = {};
            for (int i : {0, 2, 4, 5})
                if (k[i] == RawRow::Whole) v[i] = r.whole(i);
            const auto whole32 = [&](int i) {
                return k[i] == RawRow::Whole && v[i] >= std::numeric_limits<qint32>::min() && v[i] <= std::numeric_limits<qint32>::max();
            };
            const auto textOrNull = [&](int i) { return k[i] == RawRow::Text || k[i] == RawRow::Null; };
            const auto numberOrBlank = [&](int i) { return k[i] == RawRow::Null || whole32(i); };
            if (whole32(0) && textOrNull(1) && whole32(2) && textOrNull(3) && numberOrBlank(4) && numberOrBlank(5) &&
                k[6] == RawRow::Text) {
                const QByteArrayView lettre = k[1] == RawRow::Null ? QByteArrayView() : r.utf8(1);
                const QByteArray* nom = &sansNom;
                if (lettre.size() == 1) {
                    if (parOctet[quint8(lettre[0])]) nom = parOctet[quint8(lettre[0])];
                } else {
                    const auto it = nomsAnsi.constFind(lettre.toByteArray());
                    if (it != nomsAnsi.cend()) nom = &*it;
                }
                const QByteArray& cellule = k[3] == RawRow::Text ? cellules(r.utf8(3)) : sansNom;
                // Numbers of at most 11 characters, the date 14, the separators and the line's end 8.
                char line[4 * 11 + 14 + 8 + 64];
                if (nom->size() + cellule.size() <= 64) {
                    char* at = putWhole(line, v[0]);
                    *at++ = ';';
                    std::memcpy(at, nom->constData(), std::size_t(nom->size()));
                    at += nom->size();
                    *at++ = ';';
                    // The quantity without its thousands' spaces.
                    at = putWhole(at, v[2]);
                    *at++ = ';';
                    std::memcpy(at, cellule.constData(), std::size_t(cellule.size()));
                    at += cellule.size();
                    for (int i : {4, 5}) {
                        *at++ = ';';
                        if (k[i] == RawRow::Null) *at++ = ' ';
                        else at = putWhole(at, v[i]);
                    }
                    *at++ = ';';
                    if ((at = putDateTime(at, r.utf8(6)))) {
                        *at++ = '\r';
                        *at++ = '\n';
                        csv.out().append(line, at - line);
                        csv.written();
                        return;
                    }
                }
            }
            csv.add(ligneOf([&](int i) { return i == 1 ? QVariant(noms.value(r.value(1).toString())) : r.value(i); }));
        });
    }
    return csv.commit();
}

}  // namespace RawMaterials
