/*
 * Describes the kinds of record the explorer can show and turns a row of one into the text and
 * identifier of its node. A table gives each kind its key column and group name; Caption chooses
 * the wording by kind code, with small helpers reading the fields. Names held in other tables
 * mostly come through a TraceLookups, which a caller can share between rows to spare repeated
 * reads. The kind codes tie it together: the table, the branches of Caption and the node tags must
 * spell them alike.
 */
#include "trace/TraceKinds.h"

#include "base/Compat.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "trace/TraceLookups.h"

#include <cmath>

namespace Trace {


// A new kind needs an entry here and a branch in Caption: without the entry its identifier is 0,
// without the branch its caption is empty. The key column must be among the columns of any row set
// shown as that kind. For "commande_produit", idproduit identifies the order line. The list is
// static and constant, so pointers into it stay valid.
const QList<KindInfo>& Kinds() {
    static const QList<KindInfo> kinds = {
        {"stock_serie", "idstockserie", "Stocks"},
        {"stock_entree", "idstockentree", "Entrées MP"},
        {"mp", "idmp", "Matières premières"},
        {"formule", "idformule", "Formules"},
        {"formule_compo", "idformulecompo", ""},
        {"fab", "idfab", "Fabrications"},
        {"fab_mp", "idfabmp", ""},
        {"commande", "idcommande", "Commandes"},
        {"commande_produit", "idproduit", "Produits commandés"},
        {"commande_mp", "idcommandemp", ""},
        {"planning", "idplanning", "Plannings"},
        {"bl", "idbl", "Bons de livraison"},
        {"client", "idclient", "Clients"},
        {"contrat_client", "idcontrat", "Contrats"},
        {"contrat_op", "idopcontrat", ""},
        {"echange_client", "idechange", "Echanges"},
        {"echange_op", "idopechange", ""},
        {"boni_client", "idboni", "Bonis"},
        {"boni_op", "idopboni", ""},
        {"commercial", "idcommercial", "Commerciaux"},
        {"camion", "idcamion", "Camions"},
        {"cdc", "idcdc", "CDC"},
        {"complement", "idcomplement", "Compléments"},
        {"modeemploi", "idmodeemploi", "Modes d'emploi"},
        {"fabricant", "idfabricant", ""},
        {"echange_mp", "idechangemp", "Céréales"},
        {"compo", "idcompo", "Composants MP"},
        {"val", "idval", "Valeurs MP"},
        {"depot", "iddepot", "Dépôts"},
    };
    return kinds;
}

// Compares the code exactly, case included. The pointer belongs to the table and is null for an
// unknown code, which callers must test.
const KindInfo* FindKind(const QString& kind) {
    for (const KindInfo& k : Kinds())
        if (kind == QLatin1String(k.kind)) return &k;
    return nullptr;
}

// Empty both for an unknown kind and for one whose entry has no group name, such as "fab_mp"; the
// result does not tell the two apart. The names hold accents, hence the UTF-8 conversion.
QString KindGroupName(const QString& kind) {
    const KindInfo* k = FindKind(kind);
    return k ? QString::fromUtf8(k->groupName) : QString();
}

namespace {

QString Text(const KorvaneData::RecordSet& rs, const char* field) { return KorvaneData::ValueText(rs.Field(field)); }
// NULL reads as 0, so a row without a foreign key asks the look-ups for identifier 0.
qint32 Int(const KorvaneData::RecordSet& rs, const char* field) {
    const QVariant v = rs.Field(field);
    return v.isNull() ? 0 : KorvaneFunctions::CLng(v);
}
// Whole kilograms as tonnes in the workstation's number form: 12500 → "12,5".
QString tonnesOf(const KorvaneData::RecordSet& rs, TraceLookups& lk, const char* field) { return lk.tonnesText(rs.Field(field)); }
// Rounds to whole units, halves away from zero: 12.5 becomes 13. NULL counts as 0, so the caption
// still shows a quantity.
QString Quantity(const KorvaneData::RecordSet& rs, const char* field) {
    const QVariant v = rs.Field(field);
    return Manufacturing::FormatQuantite(v.isNull() ? 0 : static_cast<qint64>(std::llround(KorvaneFunctions::CDbl(v))));
}
QString Date(const KorvaneData::RecordSet& rs, const char* field, const char* pattern) {
    return KorvaneData::StrToFormat(rs.Field(field), pattern);
}
QString MPName(const KorvaneData::RecordSet& rs, TraceLookups& lk) { return lk.mpName(Int(rs, "idmp")); }
// Hands on the look-ups' own reference: it must not be used after lk is gone.
const Clients::InfosClient& Client(const KorvaneData::RecordSet& rs, TraceLookups& lk) { return lk.client(Int(rs, "idclient")); }
// Reads the database at each call, outside the look-ups, so every operation caption costs one
// query.
QString ProductOfLine(const KorvaneData::RecordSet& rs) {
    return KorvaneData::ValueText(
        KorvaneData::GetField("commande_produit", "nomproduit", "idproduit", Int(rs, "idproduit"), QString()));
}
// The operation on an account: "OP contrat ", order line, quantity, identifier, date.
QString OperationCaption(const KorvaneData::RecordSet& rs, const char* head, const char* key) {
    // The contract, exchange and bonus operations share the columns idproduit, quantiteop and
    // dateheureop; only the opening words and the key column differ, and the caller gives both.
    return head + ProductOfLine(rs) + ", " + Quantity(rs, "quantiteop") + " kg [" + Text(rs, key) + ", " +
           Date(rs, "dateheureop", "dd/mm/yyyy") + "]";
}

// Shows one date when the series starts and ends on the same day, otherwise both.
QString StockSeries(const KorvaneData::RecordSet& rs, TraceLookups& lk) {
    QString s = "Stock " + MPName(rs, lk) + " [" + Date(rs, "dateheuredebut", "dd/mm/yy");
    // Only the first eight characters count, so the time of day is ignored: 202403010800 and
    // 202403011700 both give 20240301, and the end date is left out.
    if (Text(rs, "dateheuredebut").left(8) != Text(rs, "dateheurefin").left(8))
        s += " - " + Date(rs, "dateheurefin", "dd/mm/yy");
    return s + "]";
}

// With 12500 kg in cell 4, the caption reads "Entrée MP Blé (12,5t dans cell. 4) [05/03/2024]";
// without a cell number the " dans cell." part is dropped.
QString StockReceipt(const KorvaneData::RecordSet& rs, TraceLookups& lk) {
    QString s = "Entrée MP " + MPName(rs, lk) + " (" + tonnesOf(rs, lk, "quantitemp") + "t";
    if (!Text(rs, "nocellule").isEmpty()) s += " dans cell. " + Text(rs, "nocellule");
    return s + ") [" + Date(rs, "dateheureentree", "dd/mm/yyyy") + "]";
}

// The name and the tonnes are joined first and go to fabName as one text along with idfab, so the
// look-up works on the name with its quantity already in it.
QString Batch(const KorvaneData::RecordSet& rs, TraceLookups& lk) {
    const QString base = Text(rs, "nomfab") + " (" + tonnesOf(rs, lk, "quantitefab") + "t)";
    return "Fab. " + lk.fabName(base, Int(rs, "idfab")) + " [" + Text(rs, "idfab") +
           ", " + Date(rs, "dateheurefab", "dd/mm/yyyy") + "]";
}

QString BatchRawMaterial(const KorvaneData::RecordSet& rs, TraceLookups& lk) {
    QString s = "MP fab. " + MPName(rs, lk) + " : ";
    // A NULL or zero percentage is left out altogether, and the caption goes from the material
    // straight to the kilograms.
    const QVariant p = rs.Field("pourcentmp");
    // Percentages are singles: 62.500000 from the server reads "62,5".
    if (!p.isNull() && KorvaneFunctions::CSng(p) != 0) s += KorvaneFunctions::CStr(KorvaneFunctions::CSng(p)) + " %, ";
    return s + Quantity(rs, "quantitefabmp") + " kg [" + Text(rs, "idfabmp") + ", " +
           Date(rs, "dateheure", "dd/mm/yyyy Hh:Nn") + "]";
}

// The date in the brackets is the delivery date when there is one, else the date wished on the
// order, else none, which leaves "[4512]" alone. A query that lists many lines should bring
// datesouhaitee with it: without that column, each undelivered line reads its order separately.
QString ProductOrder(const KorvaneData::RecordSet& rs, TraceLookups& lk) {
    // Thousands of lines at a time (a client's lines by product): built in place.
    static const QString day = QStringLiteral("dd/mm/yyyy");
    QString base = Text(rs, "nomproduit");
    base += QLatin1String(" (");
    base += tonnesOf(rs, lk, "quantitecommandee");
    base += QLatin1String("t)");
    // Kept as a variant because it serves twice: as a number for the look-up, where NULL becomes
    // 0, and as text in the brackets.
    const QVariant id = rs.Field("idproduit");
    QString s;
    // The 40 spare characters cover what surrounds the name: 8 for "Produit ", 2 for " [", up to
    // 10 digits, 2 for the comma and space, 10 for the date and 1 for "]", 33 in all. A longer
    // text still works, as the string grows by itself.
    s.reserve(base.size() + 40);
    s += QLatin1String("Produit ");
    s += lk.produitName(base, id.isNull() ? 0 : KorvaneFunctions::CLng(id));
    s += QLatin1String(" [");
    s += KorvaneData::ValueText(id);
    const QVariant delivered = rs.Field("datelivraison");
    // Tested as text, so that an empty string counts as not delivered, too.
    if (!KorvaneData::ValueText(delivered).isEmpty()) {
        s += QLatin1String(", ");
        s += KorvaneData::StrToFormat(delivered, day);
    } else {
        // A link that joined the order brings its wished date: no look-up per line.
        const QVariant wished = rs.HasField("datesouhaitee")
                                    ? rs.Field("datesouhaitee")
                                    : KorvaneData::GetField("commande", "datesouhaitee", "idcommande", Int(rs, "idcommande"), QString());
        // An order without a wished date adds neither the comma nor a date.
        if (!KorvaneData::ValueText(wished).isEmpty()) {
            s += QLatin1String(", ");
            s += KorvaneData::StrToFormat(wished, day);
        }
    }
    s += QLatin1Char(']');
    return s;
}

// The driver's name is optional and takes its comma with it when empty.
QString Planning(const KorvaneData::RecordSet& rs, TraceLookups& lk) {
    QString s = "Planning " + lk.camionName(Int(rs, "idcamion"));
    if (!Text(rs, "nomchauffeur").isEmpty()) s += ", " + Text(rs, "nomchauffeur");
    return s + " [" + Date(rs, "dateheureplanning", "dd/mm/yyyy Hh:Nn") + "]";
}

// Each branch reads its columns by name, so a query feeding a kind must select all those its
// caption uses, foreign keys included. The codes are compared whole and differ from one another,
// so the order of the tests does not affect the result.
QString Caption(const QString& kind, const KorvaneData::RecordSet& rs, TraceLookups& lk) {
    if (kind == QLatin1String("stock_serie")) return StockSeries(rs, lk);
    if (kind == QLatin1String("stock_entree")) return StockReceipt(rs, lk);
    if (kind == QLatin1String("mp")) return "MP " + Text(rs, "nommp") + " [" + Text(rs, "idmp") + "]";
    if (kind == QLatin1String("formule")) return "Formule " + Text(rs, "nomformule") + " [" + Text(rs, "idformule") + "]";
    if (kind == QLatin1String("formule_compo")) {
        return "Compo formule " + lk.formuleName(Int(rs, "idformule")) + " [" + Text(rs, "idformulecompo") + ", " +
               Date(rs, "dateheureformule", "dd/mm/yyyy") + "]";
    }
    if (kind == QLatin1String("fab")) return Batch(rs, lk);
    if (kind == QLatin1String("fab_mp")) return BatchRawMaterial(rs, lk);
    if (kind == QLatin1String("commande")) {
        // Takes a copy of the client, so the two fields used below do not depend on the look-ups'
        // reference.
        const auto c = Client(rs, lk);
        return "Commande " + c.nomclient + " (" + c.commune + ") [" + Text(rs, "idcommande") + ", " +
               Date(rs, "datecommande", "dd/mm/yyyy") + "]";
    }
    if (kind == QLatin1String("commande_produit")) return ProductOrder(rs, lk);
    // The brackets with identifier and date are absent here; the identifier is found only in the
    // node's tag.
    if (kind == QLatin1String("commande_mp")) return "Commande MP " + MPName(rs, lk) + " (" + tonnesOf(rs, lk, "quantitecommandemp") + "t)";
    if (kind == QLatin1String("planning")) return Planning(rs, lk);
    if (kind == QLatin1String("bl")) {
        const auto c = Client(rs, lk);
        return "BL " + c.nomclient + " (" + c.commune + ") [" + Text(rs, "idbl") + ", " +
               Date(rs, "dateheurebl", "dd/mm/yyyy") + "]";
    }
    // The brackets show noclient, not the key: the tag is built from idclient, so the number read
    // on screen is not the one used to find the record.
    if (kind == QLatin1String("client")) return Text(rs, "nomclient") + ", " + Text(rs, "commune") + " [" + Text(rs, "noclient") + "]";
    // Takes the formula's name and the client's name from the look-ups, so the row needs only
    // idformule and idclient beside its own columns.
    if (kind == QLatin1String("contrat_client"))
        return "Contrat " + lk.formuleName(Int(rs, "idformule")) + " " + tonnesOf(rs, lk, "quantitecontrat") +
               "t, " + Client(rs, lk).nomclient + " [" + Date(rs, "datedebut", "dd/mm/yyyy") + " - " +
               Date(rs, "datefin", "dd/mm/yyyy") + "]";
    // The last argument is the operation's own key, shown in the brackets; it must match the key
    // column in Kinds for the caption and the tag to agree.
    if (kind == QLatin1String("contrat_op")) return OperationCaption(rs, "OP contrat ", "idopcontrat");
    if (kind == QLatin1String("echange_client"))
        return "Echange " + MPName(rs, lk) + " " + tonnesOf(rs, lk, "quantiteechange") + "t, " + Client(rs, lk).nomclient + " [" +
               Date(rs, "dateechange", "dd/mm/yyyy") + "]";
    if (kind == QLatin1String("echange_op")) return OperationCaption(rs, "OP échange ", "idopechange");
    if (kind == QLatin1String("boni_client"))
        return "Boni " + MPName(rs, lk) + " " + tonnesOf(rs, lk, "quantiteboni") + "t, " + Client(rs, lk).nomclient + " [" +
               Date(rs, "dateboni", "dd/mm/yyyy") + "]";
    if (kind == QLatin1String("boni_op")) return OperationCaption(rs, "OP boni ", "idopboni");
    if (kind == QLatin1String("commercial")) return Text(rs, "nomcommercial") + " [" + Text(rs, "idcommercial") + "]";
    if (kind == QLatin1String("camion")) return Text(rs, "nomcamion") + " [" + Text(rs, "idcamion") + "]";
    if (kind == QLatin1String("cdc")) return Text(rs, "titrecdc") + " [" + Text(rs, "idcdc") + "]";
    if (kind == QLatin1String("complement")) return Text(rs, "titrecomplement") + " [" + Text(rs, "idcomplement") + "]";
    if (kind == QLatin1String("modeemploi")) return Text(rs, "titremodeemploi") + " [" + Text(rs, "idmodeemploi") + "]";
    if (kind == QLatin1String("fabricant"))
        return Text(rs, "nomfabricant") + " (" + Text(rs, "nofabricant") + ") [" + Text(rs, "idfabricant") + "]";
    if (kind == QLatin1String("echange_mp")) return Text(rs, "nomechangemp") + " [" + Text(rs, "idechangemp") + "]";
    if (kind == QLatin1String("compo")) return Text(rs, "nomcompo") + " [" + Text(rs, "idcompo") + "]";
    if (kind == QLatin1String("val")) return Text(rs, "diminutifval") + " [" + Text(rs, "idval") + "]";
    if (kind == QLatin1String("depot")) return Text(rs, "nomdepot") + " [" + Text(rs, "iddepot") + "]";
    // An unknown kind gives an empty caption rather than an error.
    return {};
}

}  // namespace

// The look-ups live for this one caption, so nothing read here serves the next row. In a loop, use
// the overload that takes a shared set.
QString NodeCaption(const QString& kind, const KorvaneData::RecordSet& rs) {
    TraceLookups lookups;
    return Caption(kind, rs, lookups);
}

// What the look-ups have kept carries over from one row to the next; the caller owns them and
// decides how long they last.
QString NodeCaption(const QString& kind, const KorvaneData::RecordSet& rs, TraceLookups& lookups) { return Caption(kind, rs, lookups); }

// Gives 0 for an unknown kind and also for a NULL key, so 0 does not point to a record. The key
// column must be in the row set under the name given in Kinds.
qint32 NodeIdentifier(const QString& kind, const KorvaneData::RecordSet& rs) {
    const KindInfo* k = FindKind(kind);
    return k ? Int(rs, k->keyColumn) : 0;
}

// Cuts at the first "#", which no kind code contains: "fab#123" gives "fab" and "123". The
// identifier stays text, to be converted by the caller.
NodeTag SplitTag(const QString& tag) {
    const qsizetype at = tag.indexOf('#');
    // A tag without the separator is returned whole as the kind, with an empty identifier; an
    // empty tag gives two empty parts.
    if (at < 0) return {tag, {}};
    return {tag.left(at), tag.mid(at + 1)};
}

}  // namespace Trace
