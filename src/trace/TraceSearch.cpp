/*
 * Turns a kind, a field and the typed text into one SELECT and loads its rows as the first nodes
 * of the tree. Two constant tables describe the searches, one for identifiers and one for the
 * other fields. BuildSearch picks the table row, converts the value, then joins condition, period
 * and extra filters, and cuts the counting statement from the same text. TraceExplorer::Search
 * empties the tree, asks for that query and runs it. Refusals such as a bad number come back as an
 * outcome, with no query set.
 */
#include "trace/TraceSearch.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceLookups.h"

#include <QHash>
#include <QRegularExpression>

#include <iterator>

namespace Trace {

namespace {

// The identifier rows: "SELECT * FROM kind WHERE key = N;", label "ID".
struct IdRow {
    // Both the kind compared by FindIdRow and the table name written into the SQL text, so it has
    // to be spelled exactly like the table.
    const char* kind;
    const char* keyColumn;
};
// Kept apart from PairRows because an "id" search takes neither period nor extra filters. The key
// column can't be derived from the kind: commande_produit is keyed by idproduit and echange_mp by
// idechangemp.
constexpr IdRow IdRows[] = {
    {"stock_serie", "idstockserie"}, {"stock_entree", "idstockentree"}, {"mp", "idmp"},
    {"formule", "idformule"},        {"fab", "idfab"},                  {"commande", "idcommande"},
    {"commande_produit", "idproduit"}, {"planning", "idplanning"},      {"bl", "idbl"},
    {"client", "idclient"},          {"contrat_client", "idcontrat"},   {"echange_client", "idechange"},
    {"boni_client", "idboni"},       {"commercial", "idcommercial"},    {"camion", "idcamion"},
    {"cdc", "idcdc"},                {"complement", "idcomplement"},    {"modeemploi", "idmodeemploi"},
    {"echange_mp", "idechangemp"},   {"compo", "idcompo"},              {"val", "idval"},
    {"depot", "iddepot"},
};

// How the typed value V reaches the condition.
enum class Value {
    Like,       // column LIKE V
    Mp,         // GetMPID(V)
    Client,     // GetClientID(V), after the length test
    Formule,    // GetFormuleID(V)
    Echange,    // GetEchangeMPID(V)
    Camion,     // the truck named V
    Conforme,   // '2' for exactly "Non", else '1'
    BagLot,     // the batches whose weighing lines hold the bag lot V
    LineList,   // the order lines whose raw-material delivery matches V
    SerieMp,    // GetMPID(V), the series open or closed in the period
};
// Account and Contract both hide rows with nothing left in quantiterestante unless finished ones
// are asked for; Contract also keeps only contracts whose dates overlap the period.
enum class Extra { None, Account, Contract };

// SQL: select + " WHERE " + condition + period + extras + " ORDER BY " + order + ";".
// The condition is the column for Like rows, else a text with one "?".
struct PairRow {
    // "kind,field" with no space after the comma, as BuildSearch joins them. It must be unique: in
    // the index of FindRow a second row with the same key would replace the first.
    const char* key;
    const char* label;
    // Must hold " FROM " in capitals and end before any WHERE: BuildSearch cuts the count at the
    // first " FROM " and adds the WHERE itself.
    const char* select;
    Value value;
    // For BagLot and LineList this is a column of the table searched by the inner query, not of
    // the table in select.
    const char* condition;
    // Also nullptr for SerieMp and LineList, whose period tests BuildSearch writes itself on other
    // columns; a name here would add a second test.
    const char* period;  // the period column, nullptr for none
    int width;
    Extra extra;
    const char* order;
};

// Joins are written out: MariaDB 10.11 drops the rows of a sorted NATURAL
// JOIN when one side holds a single row.
#define FROM(t) "SELECT * FROM " t
// Only the line's own columns are returned; commande is joined for the sort on datesouhaitee. The
// LEFT JOIN keeps a line even when its order row is absent.
constexpr const char* LinesOfOrders =
    "SELECT commande_produit.* FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande";

// Rows are found by key, so their order here has no effect. Example: "client,cp" with "59*" typed
// gives a LIKE on codepostal bound to "59%", without period, sorted by nomclient.
constexpr PairRow PairRows[] = {
    {"stock_serie,nommp", "MP", FROM("stock_serie"), Value::SerieMp, "idmp = ?", nullptr, 12, Extra::None, "dateheurefin DESC"},
    {"stock_entree,nolot", "n° de lot", FROM("stock_entree"), Value::Like, "nolot", "dateheureentree", 12, Extra::None, "dateheureentree DESC"},
    {"stock_entree,nocellule", "n° de cellule", FROM("stock_entree"), Value::Like, "nocellule", "dateheureentree", 12, Extra::None, "dateheureentree DESC"},
    {"stock_entree,nommp", "MP", FROM("stock_entree"), Value::Mp, "idmp = ?", "dateheureentree", 12, Extra::None, "dateheureentree DESC"},
    {"stock_entree,originemp", "origine", FROM("stock_entree"), Value::Like, "origine", "dateheureentree", 12, Extra::None, "dateheureentree DESC"},
    {"stock_entree,fournisseur", "fournisseur", FROM("stock_entree"), Value::Like, "fournisseur", "dateheureentree", 12, Extra::None, "dateheureentree DESC"},
    {"stock_entree,transporteur", "transporteur", FROM("stock_entree"), Value::Like, "transporteur", "dateheureentree", 12, Extra::None, "dateheureentree DESC"},
    {"stock_entree,provenance", "provenance", FROM("stock_entree"), Value::Like, "provenance", "dateheureentree", 12, Extra::None, "dateheureentree DESC"},
    {"mp,nommp", "nom", FROM("mp"), Value::Like, "nommp", nullptr, 12, Extra::None, "nommp"},
    {"formule,formule", "nom", FROM("formule"), Value::Like, "nomformule", nullptr, 12, Extra::None, "nomformule"},
    {"fab,nom", "nom", FROM("fab"), Value::Like, "nomfab", "dateheurefab", 12, Extra::None, "dateheurefab DESC"},
    {"fab,technicien", "technicien", FROM("fab"), Value::Like, "nomtechnicien", "dateheurefab", 12, Extra::None, "dateheurefab DESC"},
    {"fab,siloattente", "silo d'attente", FROM("fab"), Value::Like, "siloattente", "dateheurefab", 12, Extra::None, "dateheurefab DESC"},
    {"fab,conformite", "conformité", FROM("fab"), Value::Conforme, "conforme = ?", "dateheurefab", 12, Extra::None, "dateheurefab DESC"},
    {"fab,nolotsac", "n° de lot sac", FROM("fab"), Value::BagLot, "nosac", "dateheurefab", 12, Extra::None, "dateheurefab DESC"},
    {"fab,numof", "n° d'OF", FROM("fab"), Value::Like, "numof", "dateheurefab", 12, Extra::None, "dateheurefab DESC"},
    {"fab,numlot", "n° de lot", FROM("fab"), Value::Like, "numlot", "dateheurefab", 12, Extra::None, "dateheurefab DESC"},
    {"commande,noclient", "n° de client", FROM("commande"), Value::Client, "idclient = ?", "datesouhaitee", 12, Extra::None, "datesouhaitee DESC"},
    {"commande,commentaire", "commentaire", FROM("commande"), Value::Like, "commentairecommande", "datesouhaitee", 12, Extra::None, "datesouhaitee DESC"},
    {"commande_produit,noclient", "n° de client", "SELECT * FROM commande INNER JOIN commande_produit ON commande.idcommande = commande_produit.idcommande", Value::Client, "commande.idclient = ?", "datesouhaitee", 12, Extra::None, "datesouhaitee DESC"},
    {"commande_produit,nom", "nom", "SELECT * FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande", Value::Like, "nomproduit", "datesouhaitee", 12, Extra::None, "datesouhaitee DESC"},
    {"commande_produit,technicien", "technicien", LinesOfOrders, Value::LineList, "nomtechnicien", nullptr, 12, Extra::None, "datesouhaitee DESC"},
    {"commande_produit,siloattente", "silo d'attente", LinesOfOrders, Value::LineList, "siloattente", nullptr, 12, Extra::None, "datesouhaitee DESC"},
    {"planning,chauffeur", "chauffeur", FROM("planning"), Value::Like, "nomchauffeur", "dateheureplanning", 12, Extra::None, "dateheureplanning DESC"},
    {"planning,camion", "camion", FROM("planning"), Value::Camion, "idcamion = ?", "dateheureplanning", 12, Extra::None, "dateheureplanning DESC"},
    {"client,noclient", "numéro", FROM("client"), Value::Like, "noclient", nullptr, 12, Extra::None, "nomclient"},
    {"client,nom", "nom", FROM("client"), Value::Like, "nomclient", nullptr, 12, Extra::None, "nomclient"},
    {"client,adresse", "adresse", FROM("client"), Value::Like, "adresse", nullptr, 12, Extra::None, "nomclient"},
    {"client,cp", "code postal", FROM("client"), Value::Like, "codepostal", nullptr, 12, Extra::None, "nomclient"},
    {"client,commune", "commune", FROM("client"), Value::Like, "commune", nullptr, 12, Extra::None, "nomclient"},
    {"client,notel", "téléphone", "SELECT client.*, client_tel.numerotel FROM client INNER JOIN client_tel ON client.idclient = client_tel.idclient", Value::Like, "numerotel", nullptr, 12, Extra::None, "nomclient"},
    {"contrat_client,noclient", "n° de client", FROM("contrat_client"), Value::Client, "idclient = ?", nullptr, 12, Extra::Contract, "datecontrat DESC"},
    {"contrat_client,nocontrat", "n° de contrat", FROM("contrat_client"), Value::Like, "nocontrat", nullptr, 12, Extra::Contract, "datecontrat DESC"},
    {"contrat_client,formule", "formule", FROM("contrat_client"), Value::Formule, "idformule = ?", nullptr, 12, Extra::Contract, "datecontrat DESC"},
    {"echange_client,noclient", "n° de client", FROM("echange_client"), Value::Client, "idclient = ?", "dateechange", 8, Extra::Account, "dateechange DESC"},
    {"echange_client,nommp", "MP", FROM("echange_client"), Value::Mp, "idmp = ?", "dateechange", 8, Extra::Account, "dateechange DESC"},
    {"echange_client,mpechange", "céréale", FROM("echange_client"), Value::Echange, "idmp IN (SELECT idmp FROM echange_compo WHERE idechangemp = ?)", "dateechange", 8, Extra::Account, "dateechange DESC"},
    {"boni_client,noclient", "n° de client", FROM("boni_client"), Value::Client, "idclient = ?", "dateboni", 8, Extra::Account, "dateboni DESC"},
    {"boni_client,nommp", "MP", FROM("boni_client"), Value::Mp, "idmp = ?", "dateboni", 8, Extra::Account, "dateboni DESC"},
    {"commercial,nom", "nom", FROM("commercial"), Value::Like, "nomcommercial", nullptr, 12, Extra::None, "nomcommercial"},
    {"commercial,bl", "BL", FROM("commercial"), Value::Like, "blcommercial", nullptr, 12, Extra::None, "nomcommercial"},
    {"commercial,eti", "étiquettes", FROM("commercial"), Value::Like, "eticommercial", nullptr, 12, Extra::None, "nomcommercial"},
    {"camion,nom", "nom", FROM("camion"), Value::Like, "nomcamion", nullptr, 12, Extra::None, "nomcamion"},
    {"cdc,titrecdc", "nom", FROM("cdc"), Value::Like, "titrecdc", nullptr, 12, Extra::None, "titrecdc"},
    {"cdc,texte", "texte", FROM("cdc"), Value::Like, "textecdc", nullptr, 12, Extra::None, "titrecdc"},
    {"complement,nom", "nom", FROM("complement"), Value::Like, "titrecomplement", nullptr, 12, Extra::None, "titrecomplement"},
    {"complement,texte", "texte", FROM("complement"), Value::Like, "textecomplement", nullptr, 12, Extra::None, "titrecomplement"},
    {"modeemploi,nom", "nom", FROM("modeemploi"), Value::Like, "titremodeemploi", nullptr, 12, Extra::None, "titremodeemploi"},
    {"modeemploi,texte", "texte", FROM("modeemploi"), Value::Like, "textemodeemploi", nullptr, 12, Extra::None, "titremodeemploi"},
    {"echange_mp,nom", "nom", FROM("echange_mp"), Value::Like, "nomechangemp", nullptr, 12, Extra::None, "nomechangemp"},
    {"compo,nom", "nom", FROM("compo"), Value::Like, "nomcompo", nullptr, 12, Extra::None, "nomcompo"},
    {"val,nom", "nom", FROM("val"), Value::Like, "nomval", nullptr, 12, Extra::None, "diminutifval"},
    {"val,diminutif", "diminutif", FROM("val"), Value::Like, "diminutifval", nullptr, 12, Extra::None, "diminutifval"},
    {"depot,nomdepot", "nom", FROM("depot"), Value::Like, "nomdepot", nullptr, 12, Extra::None, "nomdepot"},
};
#undef FROM

// The index is built on the first call and kept. It stores pointers into PairRows, which stay
// valid because the table is constant. An unknown key gives nullptr.
const PairRow* FindRow(const QString& key) {
    static const QHash<QString, const PairRow*> index = [] {
        QHash<QString, const PairRow*> h;
        for (const PairRow& r : PairRows) h.insert(QString::fromUtf8(r.key), &r);
        return h;
    }();
    return index.value(key, nullptr);
}

const IdRow* FindIdRow(const QString& kind) {
    for (const IdRow& r : IdRows)
        if (kind == QLatin1String(r.kind)) return &r;
    return nullptr;
}

// Turns a typed name into the id bound to the "= ?" conditions. For a truck, a null field becomes
// 0, so the search goes on and compares idcamion with 0 instead of stopping.
qint32 LookUp(Value value, const QString& v) {
    using namespace KorvaneData;
    switch (value) {
    case Value::Mp:
    case Value::SerieMp: return GetMPID(v);
    case Value::Client: return GetClientID(v);
    case Value::Formule: return GetFormuleID(v);
    case Value::Echange: return GetEchangeMPID(v);
    case Value::Camion: {
        const QVariant id = KorvaneData::GetField("camion", "idcamion", "nomcamion", v, 0);
        return id.isNull() ? 0 : KorvaneFunctions::CLng(id);
    }
    // Like, Conforme, BagLot and LineList have their own cases in BuildSearch and don't come here.
    default: return 0;
    }
}

}  // namespace

int SearchPairCount() { return int(std::size(IdRows) + std::size(PairRows)); }

// "id" is answered by the identifier table and other fields by PairRows, so a kind may be known by
// its number alone: ("bl", "id") is true although PairRows has no row for bl.
bool HasSearchPair(const QString& kind, const QString& field) {
    return field == QLatin1String("id") ? FindIdRow(kind) != nullptr : FindRow(kind + "," + field) != nullptr;
}

// The final query isn't run here, but the look-ups and inner lists do read the database.
// Parameters must be appended in the order their "?" appear in the text: first the value, then the
// contract dates.
BuiltSearch BuildSearch(const TraceExplorer& x, const QString& kind, const QString& field, bool termines) {
    const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
    BuiltSearch out;
    QString v = x.searchText;
    // Done before everything else, so the look-ups by name and the length test on client numbers
    // also see "%" in place of "*".
    v.replace(QLatin1Char('*'), QLatin1Char('%'));

    if (field == QLatin1String("id")) {
        // A batch is also found by its lot as the labels print it: "F" and its number.
        static const QRegularExpression lot(QStringLiteral("^\\s*[Ff]\\s*(\\d+)\\s*$"));
        // For kind fab, " f 1234 " becomes "1234". For other kinds the text stays whole and has to
        // pass the numeric test as typed.
        if (const QRegularExpressionMatch m = lot.match(v); m.hasMatch() && kind == QLatin1String("fab")) v = m.captured(1);
        const QString number = KorvaneFunctions::Decimales(v);
        if (!KorvaneFunctions::IsNumeric(number)) {
            out.outcome = SearchOutcome::InvalidNumber;
            return out;
        }
        // Checked after the number, so a text that isn't numeric gives InvalidNumber even for a
        // kind without an identifier row.
        const IdRow* row = FindIdRow(kind);
        if (!row) {
            out.outcome = SearchOutcome::Unavailable;
            return out;
        }
        const qint32 n = KorvaneFunctions::CLng(KorvaneFunctions::CDbl(number));
        // Table and column names can't be bound, so they are written in from the constant row;
        // only the number is a parameter. The last field, the count statement, stays empty.
        out.query = {kind, QStringLiteral("ID"),
                     QStringLiteral("SELECT * FROM %1 WHERE %2 = ?;").arg(QLatin1String(row->kind), QLatin1String(row->keyColumn)), {n}, {}};
        return out;
    }

    const PairRow* row = FindRow(kind + "," + field);
    if (!row) {
        out.outcome = SearchOutcome::Unavailable;
        return out;
    }
    // Tested before any look-up, so a number of the wrong length is reported as such instead of
    // being searched as id 0. A wildcard counts as one character.
    if (row->value == Value::Client && v.size() != KorvaneData::LongueurNoClient) {
        out.outcome = SearchOutcome::InvalidClient;
        return out;
    }

    const QString column = QString::fromLatin1(row->condition);
    const QString select = QString::fromUtf8(row->select);
    QString sql = select + QStringLiteral(" WHERE ");
    QVariantList params;
    switch (row->value) {
    case Value::Like:
        sql += d.likeCi(column, QStringLiteral("?"));
        params << v;
        break;
    // The comparison is exact and case-sensitive: "Non" binds "2", while "non", "Oui" or an empty
    // text bind "1".
    case Value::Conforme:
        sql += column;
        params << (v == QLatin1String("Non") ? QStringLiteral("2") : QStringLiteral("1"));
        break;
    // The batch ids are obtained from fab_mp first and written into the IN list. The value is
    // bound to that inner query, so nothing is added to params, and an extra entry would have no
    // "?" to match.
    case Value::BagLot:
        sql += QStringLiteral("idfab IN (") +
               KorvaneData::GetInList(QStringLiteral("SELECT idfab FROM fab_mp WHERE ") + d.likeCi(column, QStringLiteral("?")) + ';', {v}) +
               ')';
        break;
    // Here the period applies to dateheure of the raw-material delivery, inside the inner query,
    // and not to the order line. As with BagLot, the value is used up by the inner query.
    case Value::LineList:
        sql += QStringLiteral("idproduit IN (") +
               KorvaneData::GetInList(QStringLiteral("SELECT idproduit FROM commande_mp_produit WHERE ") + d.likeCi(column, QStringLiteral("?")) +
                                          x.GetDate(QStringLiteral("dateheure"), 12, QStringLiteral(" AND (")) + ';',
                                      {v}) +
               ')';
        break;
    default:
        sql += column;
        params << LookUp(row->value, v);
        break;
    }
    // Parentheses matter, since AND binds tighter than OR: without the outer pair, a series of
    // another raw material ending in the period would match. The outer pair is opened in the first
    // prefix and closed at the end, only when a period is set.
    if (row->value == Value::SerieMp) {
        // Open or closed within the period.
        sql += x.GetDate(QStringLiteral("dateheuredebut"), 12, QStringLiteral(" AND ((")) +
               x.GetDate(QStringLiteral("dateheurefin"), 12, QStringLiteral(" OR (")) + (x.period ? QStringLiteral(")") : QString());
    }
    if (row->period) sql += x.GetDate(QString::fromLatin1(row->period), quint8(row->width), QStringLiteral(" AND ("));
    // Overlap test: starts no later than the last day and ends no earlier than the first. For a
    // period of 1 to 31 March, a contract from 15 February to 10 March is kept and one ending 28
    // February is dropped. The last day is bound first, matching the order of the two "?".
    if (row->extra == Extra::Contract && x.period) {
        sql += QStringLiteral(" AND datedebut <= ? AND datefin >= ?");
        params << x.fin.toString(QStringLiteral("yyyyMMdd")) << x.debut.toString(QStringLiteral("yyyyMMdd"));
    }
    // Without termines, rows whose remaining quantity is zero or less are left out; this applies
    // to contracts, exchanges and bonuses, the kinds with an Extra.
    if (row->extra != Extra::None && !termines) sql += QStringLiteral(" AND quantiterestante > 0");
    // The same rows counted: a client's twenty thousand lines are not read to
    // show fifty of them and their number.
    const QString count = QStringLiteral("SELECT COUNT(*)") + sql.mid(select.indexOf(QLatin1String(" FROM "))) + ';';
    sql += QStringLiteral(" ORDER BY ") + QString::fromLatin1(row->order) + ';';
    out.query = {kind, QString::fromUtf8(row->label), sql, params, count};
    return out;
}

}  // namespace Trace

namespace Trace {

// Kind and field are handed to Trap with the procedure name, and the lambda's outcome is the
// result. Both kinds of empty result leave a cleared tree: a refused value and a query without
// rows.
SearchOutcome TraceExplorer::Search(const QString& kind, const QString& field, bool termines) {
    return KorvaneFunctions::Trap("FrmTrace.BtnRechercher_Click", KorvaneFunctions::Propagate, {kind, field}, [&] {
        // The old rows go before the new search is checked. tracedNode is a node number, and
        // numbers start again from 0 after a clear, so a kept one could point at an unrelated new
        // node.
        tree.clear();
        tracedNode = -1;
        const BuiltSearch built = BuildSearch(*this, kind, field, termines);
        if (built.outcome != SearchOutcome::Found) return built.outcome;
        const SearchQuery& q = built.query;
        if (!AddNodeGroupFromReq(q.kind, q.label, q.sql, q.params, q.countSql)) return SearchOutcome::NotFound;
        // Selects the first node added, or sets -1 if the collection is empty.
        tree.setSelected(tree.collection().value(0, -1));
        return SearchOutcome::Found;
    });
}

}  // namespace Trace
