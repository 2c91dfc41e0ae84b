/*
 * Builds the detail sheet of one record, a list of caption and text lines, from a kind code and an
 * id. GetDetails looks the kind up in SheetKinds, runs the query MainQuery makes for it, and hands
 * the first row, wrapped in Row, to Sheet, which picks the lines by kind. The client kind takes a
 * path of its own through Client, while commande_produit and commande_mp have functions that run
 * further queries. An unknown kind or a missing record gives a single line holding a message; a
 * value that cannot be converted raises an error, with no partial sheet.
 */
#include "trace/TraceDetails.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "clients/ClientRecord.h"
#include "data/AppConfig.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"

namespace Trace {

using KorvaneData::StrToFormat;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

const QString NotFound = QStringLiteral("Aucun détail disponible");
const QString UnknownKind = QStringLiteral("Type de données non défini");

// The kinds with a sheet, in the order they are tested, with their key column.
struct SheetKind {
    const char* kind;
    const char* key;
};
// GetDetails accepts only the kinds listed here, so a new kind needs an entry here as well as its
// branch in Sheet, above the final depot return. The kind also serves as table name in MainQuery,
// unless it has a query of its own there. The client entry gets the kind accepted; its key is not
// used, as GetDetails calls Client before building a query.
constexpr SheetKind SheetKinds[] = {
    {"stock_serie", "idstockserie"}, {"stock_entree", "idstockentree"}, {"mp", "idmp"},
    {"formule", "idformule"},        {"formule_compo", "idformulecompo"}, {"fab", "idfab"},
    {"fab_mp", "idfabmp"},           {"commande", "idcommande"},         {"commande_produit", "idproduit"},
    {"commande_mp", "idcommandemp"}, {"planning", "idplanning"},         {"bl", "idbl"},
    {"client", "idclient"},          {"contrat_client", "idcontrat"},    {"echange_client", "idechange"},
    {"boni_client", "idboni"},       {"commercial", "idcommercial"},     {"camion", "idcamion"},
    {"cdc", "idcdc"},                {"complement", "idcomplement"},     {"modeemploi", "idmodeemploi"},
    {"fabricant", "idfabricant"},    {"echange_mp", "idechangemp"},      {"compo", "idcompo"},
    {"val", "idval"},                {"depot", "iddepot"},
};

// One record's columns and the value forms of the sheet.
class Row {
public:
    // Holds a reference, so the record set must outlive the Row and stay open while it is read.
    // Values come from the set's current row, so the same Row would show the next record after
    // MoveNext.
    explicit Row(const KorvaneData::RecordSet& rs) : rs_(rs) {}

    QVariant field(const char* name) const { return rs_.Field(name); }
    // The column form: text as stored, numbers in the workstation's form, NULL empty.
    QString text(const char* name) const { return KorvaneData::ValueText(field(name)); }
    // Decimal columns arrive as text from some drivers: read them as numbers.
    QString decimal(const char* name) const {
        const QVariant v = field(name);
        return v.isNull() ? QString() : KorvaneFunctions::CStr(KorvaneFunctions::CDbl(v));
    }
    // Percentages are written from single-precision values.
    QString percent(const char* name) const {
        const QVariant v = field(name);
        return v.isNull() ? QString() : KorvaneFunctions::CStr(KorvaneFunctions::CSng(v));
    }
    // A NULL or a text that is no number fails, as the sheet's whole numbers do.
    qint32 whole(const char* name) const { return KorvaneFunctions::CLng(field(name)); }
    // Built on whole, so a NULL quantity fails the sheet instead of showing as empty; where a NULL
    // is expected, the field is tested first, as fab_mp does for quantitepesee.
    QString quantity(const char* name) const { return Manufacturing::FormatQuantite(whole(name)) + " kg"; }
    QString dateTime(const char* name) const { return StrToFormat(field(name), "dd/mm/yyyy Hh:Nn"); }
    QString date(const char* name) const { return StrToFormat(field(name), "dd/mm/yyyy"); }
    QString mpName() const { return KorvaneData::GetMPName(whole("idmp")); }
    QString delivered(const char* total) const {
        // The first operand is widened to 64 bits so the subtraction cannot overflow. With a total
        // of 25000 and a quantiterestante of 7000 the text is "18000 kg".
        return QString::number(qint64(whole(total)) - whole("quantiterestante")) + " kg";
    }

private:
    const KorvaneData::RecordSet& rs_;
};

// Anything but yesCode gives the no text, including an empty one from a NULL. The captions can be
// reversed to fit the column: for dlc the call passes "non" with "0", so "0" shows "non" and "1"
// shows "oui".
QString YesNo(const QString& code, const char* yes, const char* no, const char* yesCode) {
    return code == QLatin1String(yesCode) ? QString::fromUtf8(yes) : QString::fromUtf8(no);
}

// Shared by the orders and their products. A NULL arrives as empty text and falls through to
// "[inconnu]" like any other code.
QString Status(const QString& code) {
    if (code == "0") return QStringLiteral("Initial");
    if (code == "1") return QStringLiteral("Planifié");
    if (code == "2") return QStringLiteral("En livraison");
    if (code == "3") return QStringLiteral("Livré");
    return QStringLiteral("[inconnu]");
}

QString ClientCaption(qint32 idclient) {
    const auto c = Clients::GetInfosIDClient(idclient);
    return c.nomclient + ", " + c.commune + " [" + c.noclient + "]";
}

// Reads one column of the row whose key equals value, with def handed to GetField as its fallback.
// Used where a sheet shows the name behind a stored id or code.
QString Lookup(const char* table, const char* field, const char* key, const QVariant& value, const QString& def) {
    return KorvaneData::ValueText(KorvaneData::GetField(table, field, key, value, def));
}

// "0" + the stored colour number, read as a number from 0 to 15.
QString Colour(const QVariant& stored) {
    // The leading "0" turns a NULL or empty value into "0" and does not change the value of
    // digits: "7" is read as "07", so 7.
    const qint32 n = KorvaneFunctions::CLng("0" + KorvaneData::ValueText(stored));
    const QStringList names = KorvaneData::GetColourNames();
    // The bound is the size of the colour list itself, so at(n) stays in range; an unlisted number
    // fails the whole sheet.
    if (n < 0 || n >= names.size())
        KorvaneFunctions::RaiseOutOfRange();
    return names.at(n);
}

using Lines = QList<DetailLine>;

Lines RawMaterialOrder(const Row& r) {
    Lines l = {{"Numéro interne", r.text("idcommandemp")},
               {"N° du produit commandé", r.text("idproduit")},
               {"Matière première", r.mpName()},
               {"Pourcentage", r.percent("pourcentmp") + " %"},
               {"Quantité", r.quantity("quantitecommandemp")},
               {"Prix MP", r.field("prixcommandemp").isNull() ? " " : r.decimal("prixcommandemp") + " €/t"}};
    // The cell, technician, silo and time are in commande_mp_produit, found by idproduit and not
    // by the raw-material order's own id. Only the first row is used.
    KorvaneData::RecordSet sub = KorvaneData::OpenReq("SELECT * FROM commande_mp_produit WHERE idproduit = ?", {r.whole("idproduit")});
    const bool found = !sub.Eof();
    const Row s(sub);
    // Without a row these lines keep their place with a single space as text, and s is not read.
    l << DetailLine{"N° de cellule", found ? s.text("nocellule") : " "}
      << DetailLine{"Nom technicien", found ? s.text("nomtechnicien") : " "}
      << DetailLine{"Silo d'attente", found ? s.text("siloattente") : " "}
      << DetailLine{"Date et heure", found ? s.dateTime("dateheure") : " "};
    KorvaneData::CloseRs(sub);
    return l;
}

Lines ProductOrder(const Row& r) {
    // The client is reached through the order: idcommande of the product gives the idclient of
    // commande.
    const QVariant client = KorvaneData::GetField("commande", "idclient", "idcommande", r.whole("idcommande"), QString());
    KorvaneData::RecordSet mp = KorvaneData::OpenReq("SELECT * FROM commande_mp_produit WHERE idproduit = ?", {r.whole("idproduit")});
    // Only the presence of a row matters: one or more rows in commande_mp_produit make the type
    // "MP sans fabrication", none makes it "fabrication".
    const bool sansFab = !mp.Eof();
    // Closed before the lines are built, since a failing conversion among them would otherwise
    // skip the close.
    KorvaneData::CloseRs(mp);
    // A quantitesac of 0 is shown as "[vrac]" instead of a weight of zero.
    return {{"Numéro interne", r.text("idproduit")},
            {"Numéro de commande", r.text("idcommande")},
            {"Client", ClientCaption(KorvaneFunctions::CLng(client))},
            {"Désignation", r.text("nomproduit")},
            {"Quantité", r.quantity("quantitecommandee")},
            {"Quantité sac", r.whole("quantitesac") == 0 ? "[vrac]" : r.quantity("quantitesac")},
            {"Quantité pesée", r.quantity("quantitepesee")},
            {"Silo de livraison", r.text("silolivraison")},
            {"Date de livraison", r.dateTime("datelivraison")},
            {"Statut", Status(r.text("statutproduit"))},
            {"Type de commande", sansFab ? "MP sans fabrication" : "fabrication"},
            {"Code de fabrication", r.text("codefab")}};
}

// Client details come from GetInfosIDClient instead of a MainQuery row, so its idclient of 0 takes
// the place of the empty result test in GetDetails.
Lines Client(qint32 id) {
    const auto c = Clients::GetInfosIDClient(id);
    if (c.idclient == 0) return {{NotFound, {}}};
    Lines l = {{"Numéro interne", QString::number(c.idclient)},
               {"Numéro de client", c.noclient},
               {"Nom", c.nomclient},
               {"Adresse", c.adresse},
               {"Code postal", c.codepostal},
               {"Ville", c.commune},
               {"Commercial", c.nomcommercial},
               {"Itinéraire", c.itineraire},
               {"Commentaire", c.commentaire}};
    // One line is added per telephone row, in idclienttel order, with the row's desctel as part of
    // the caption. A client without any simply has no such lines.
    KorvaneData::RecordSet tel = KorvaneData::OpenReq("SELECT * FROM client_tel WHERE idclient = ? ORDER BY idclienttel", {id});
    for (; !tel.Eof(); tel.MoveNext()) {
        const Row t(tel);
        l << DetailLine{"Tél. " + t.text("desctel"), t.text("numerotel")};
    }
    KorvaneData::CloseRs(tel);
    return l;
}

// The lines of a record of every kind but client, from its main query's first row.
Lines Sheet(const QString& kind, const Row& r) {
    // Expects a kind from SheetKinds other than client: the comparisons are tried in turn and
    // whatever matches none is read as a depot. Each value is computed while the list is being
    // built, so one failing conversion discards the whole sheet.
    if (kind == "stock_serie")
        return {{"Numéro interne", r.text("idstockserie")},
                {"Nom MP", r.mpName()},
                {"Date et heure début", r.dateTime("dateheuredebut")},
                {"Date et heure fin", r.dateTime("dateheurefin")}};
    // Weights here use text and not quantity, so a NULL shows as " kg" rather than failing. The
    // conditionnement code is "S" for bags, unlike mp, whose sacs column uses "1".
    if (kind == "stock_entree")
        return {{"Numéro interne", r.text("idstockentree")},
                {"Matière première", r.mpName()},
                {"Quantité", r.text("quantitemp") + " kg"},
                {"N° de cellule", r.text("nocellule")},
                {"Conditionnement", YesNo(r.text("conditionnement"), "sacs", "vrac", "S")},
                {"Bilan fin de cellule", r.text("bilanfincellule") + " kg"},
                {"N° de lot", r.text("nolot")},
                {"Origine", r.text("origine")},
                {"Fournisseur", r.text("fournisseur")},
                {"Transporteur", r.text("transporteur")},
                {"Provenance", r.text("provenance")},
                {"MP avant", r.text("mpavant")},
                {"Nettoyage camion", KorvaneData::GetChangementName(r.text("lettrechangement"))},
                {"Contrôles", r.text("controles")},
                {"Date & heure", r.dateTime("dateheureentree")},
                {"Date de péremption", r.dateTime("dateperemption")}};
    if (kind == "mp")
        return {{"Numéro interne", r.text("idmp")},
                {"Nom", r.text("nommp")},
                {"Date limite de consommation", YesNo(r.text("dlc"), "non", "oui", "0")},
                {"Conditionnement", YesNo(r.text("sacs"), "sacs", "vrac", "1")},
                {"Stock actuel", r.quantity("quantitemp")}};
    // Both links are read with whole, so a NULL idcomplement or idmodeemploi fails the sheet; for
    // an id without a record, Lookup is given an empty default title.
    if (kind == "formule")
        return {{"Numéro interne", r.text("idformule")},
                {"Nom", r.text("nomformule")},
                {"Complément", Lookup("complement", "titrecomplement", "idcomplement", r.whole("idcomplement"), "")},
                {"Mode d'emploi", Lookup("modeemploi", "titremodeemploi", "idmodeemploi", r.whole("idmodeemploi"), "")},
                {"Echange", YesNo(r.text("echangeformule"), "oui", "non", "1")},
                {"Boni", YesNo(r.text("boniformule"), "oui", "non", "1")}};
    if (kind == "formule_compo")
        return {{"Numéro interne", r.text("idformulecompo")},
                {"Nom", Lookup("formule", "nomformule", "idformule", r.whole("idformule"), "")},
                {"Date & heure", r.dateTime("dateheureformule")}};
    // conforme has three outcomes: "1" is Oui, "2" is Non, and the rest, a NULL included, is "?".
    if (kind == "fab") {
        const QString conforme = r.text("conforme");
        return {{"Numéro interne", r.text("idfab")},
                {"Désignation", r.text("nomfab")},
                {"Quantité", r.text("quantitefab")},
                {"Quantité utilisée", r.text("quantitedest")},
                {"Nom technicien", r.text("nomtechnicien")},
                {"Nettoyage mélangeuse",
                 Lookup("changement", "nomchangement", "lettrechangement", r.text("nettmelangeuse"), "[aucun]")},
                {"Silo d'attente", r.text("siloattente")},
                {"Date & heure", r.dateTime("dateheurefab")},
                {"Conforme", conforme == "1" ? "Oui" : conforme == "2" ? "Non" : "?"},
                {"Numéro d'OF", r.text("numof")},
                {"Numéro de lot", r.text("numlot")}};
    }
    // quantitepesee may be NULL, and quantity would then fail, so that case is shown as a space.
    if (kind == "fab_mp")
        return {{"Numéro interne", r.text("idfabmp")},
                {"Numéro de fabrication", r.text("idfab")},
                {"Matière première", r.mpName()},
                {"Pourcentage", r.percent("pourcentmp") + " %"},
                {"Quantité", r.quantity("quantitefabmp")},
                {"Quantité pesée", r.field("quantitepesee").isNull() ? " " : r.quantity("quantitepesee")},
                {"N° de cellule", r.text("nocellule")},
                {"Date & heure", r.dateTime("dateheure")},
                {"N° de lot des sacs", r.text("nosac")}};
    if (kind == "commande")
        return {{"Numéro interne", r.text("idcommande")},
                {"Client", ClientCaption(r.whole("idclient"))},
                {"Date de la commande", r.dateTime("datecommande")},
                {"Date souhaitée", r.dateTime("datesouhaitee")},
                {"Date limite", r.dateTime("datelimite")},
                {"Commentaire", r.text("commentairecommande")},
                {"Statut", Status(r.text("statutcommande"))}};
    if (kind == "commande_produit") return ProductOrder(r);
    if (kind == "commande_mp") return RawMaterialOrder(r);
    if (kind == "planning")
        return {{"Numéro interne", r.text("idplanning")},
                {"Camion", KorvaneData::GetCamionName(r.whole("idcamion"))},
                {"Chauffeur", r.text("nomchauffeur")},
                {"Statut", YesNo(r.text("statutplanning"), "Finalisé", "En cours", "2")},
                {"Date & heure", r.dateTime("dateheureplanning")}};
    // facture is "0" for no and "1" for yes; other values, a NULL included, show "ignoré".
    if (kind == "bl") {
        const QString facture = r.text("facture");
        return {{"Numéro interne", r.text("idbl")},
                {"Client", ClientCaption(r.whole("idclient"))},
                {"N° de planning", r.text("idplanning")},
                {"Modèle de BL", r.text("fichierbl")},
                {"Modèle d'étiquette", r.text("fichiereti")},
                {"Date & heure", r.dateTime("dateheurebl")},
                {"Facturé", facture == "0" ? "non" : facture == "1" ? "oui" : "ignoré"}};
    }
    // The delivered amount is not a column: it is quantitecontrat less quantiterestante, so both
    // must be set. The plain text lines around it would accept a NULL.
    if (kind == "contrat_client")
        return {{"Numéro interne", r.text("idcontrat")},
                {"Numéro de contrat", r.text("nocontrat")},
                {"Client", ClientCaption(r.whole("idclient"))},
                {"Formule", KorvaneData::GetFormuleName(r.whole("idformule"))},
                {"Prix", KorvaneFunctions::Decimales(r.text("prixcontrat"))},
                {"Quantité de livraison", r.text("tonnage")},
                {"Quantité totale", r.text("quantitecontrat") + " kg"},
                {"Quantité livrée", r.delivered("quantitecontrat")},
                {"Quantité restante", r.text("quantiterestante") + " kg"},
                {"Date de début", r.date("datedebut")},
                {"Date de fin", r.date("datefin")},
                {"Date du contrat", r.date("datecontrat")},
                {"Commentaire", r.text("commentairecontrat")}};
    // idechangemp comes from the join on echange_compo that MainQuery adds for this kind.
    if (kind == "echange_client")
        return {{"Numéro interne", r.text("idechange")},
                {"Client", ClientCaption(r.whole("idclient"))},
                {"Matière première", r.mpName()},
                {"Céréale", KorvaneData::GetEchangeMPName(r.whole("idechangemp"))},
                {"Quantité totale", r.text("quantiteechange") + " kg"},
                {"Quantité livrée", r.delivered("quantiteechange")},
                {"Quantité restante", r.text("quantiterestante") + " kg"},
                {"Prix", KorvaneFunctions::Decimales(r.text("prixechange")) + " €/t"},
                {"Poids brut", r.text("poidsbrut") + " kg"},
                {"PS", r.decimal("ps")},
                {"Humidité", r.decimal("humidite") + " %"},
                {"Impureté", r.decimal("impurete") + " %"},
                {"Date & heure", r.date("dateechange")}};
    if (kind == "boni_client")
        return {{"Numéro interne", r.text("idboni")},
                {"Client", ClientCaption(r.whole("idclient"))},
                {"Matière première", r.mpName()},
                {"Quantité totale", r.text("quantiteboni") + " kg"},
                {"Quantité livrée", r.delivered("quantiteboni")},
                {"Quantité restante", r.text("quantiterestante") + " kg"},
                {"Date & heure", r.date("dateboni")}};
    if (kind == "commercial")
        return {{"Numéro interne", r.text("idcommercial")},
                {"Nom", r.text("nomcommercial")},
                {"Modèle de BL", r.text("blcommercial")},
                {"Modèle d'étiquettes", r.text("eticommercial")}};
    if (kind == "camion")
        return {{"Numéro interne", r.text("idcamion")},
                {"Nom", r.text("nomcamion")},
                {"Nb de cases", r.text("nbcases")},
                {"Capacités", r.text("capacites")},
                {"Afficher", YesNo(r.text("affichercamion"), "oui", "non", "1")}};
    if (kind == "cdc")
        return {{"Numéro interne", r.text("idcdc")},
                {"Nom", r.text("titrecdc")},
                {"Texte", r.text("textecdc")},
                {"Par défaut", YesNo(r.text("defautcdc"), "oui", "non", "1")}};
    if (kind == "complement")
        return {{"Numéro interne", r.text("idcomplement")},
                {"Nom", r.text("titrecomplement")},
                {"Texte", r.text("textecomplement")}};
    if (kind == "modeemploi")
        return {{"Numéro interne", r.text("idmodeemploi")},
                {"Nom", r.text("titremodeemploi")},
                {"Texte", r.text("textemodeemploi")}};
    if (kind == "fabricant")
        return {{"Numéro interne", r.text("idfabricant")},
                {"Nom du fabricant", r.text("nomfabricant")},
                {"Numéro d'enregistrement", r.text("nofabricant")}};
    if (kind == "echange_mp") return {{"Numéro interne", r.text("idechangemp")}, {"Nom", r.text("nomechangemp")}};
    if (kind == "compo") return {{"Numéro interne", r.text("idcompo")}, {"Nom", r.text("nomcompo")}};
    if (kind == "val")
        return {{"Numéro interne", r.text("idval")}, {"Nom", r.text("nomval")}, {"Diminutif", r.text("diminutifval")}};
    // depot
    return {{"Numéro interne", r.text("iddepot")},
            {"Nom", r.text("nomdepot")},
            {"Couleur", Colour(r.field("couleurdepot"))},
            {"Modèle", r.text("modeledepot")},
            {"Préfixe BL", r.text("prefixedepot")},
            {"Cellules", r.text("cellules")},
            {"Fabricant", r.text("nomfabricant")},
            {"Type de fab", r.text("typefab")},
            {"ID externe", r.text("idextdepot")}};
}

// Table and column names cannot be bound as parameters, so they are joined into the text from the
// SheetKinds constants. The id stays a "?" in every form of the query, for OpenReq to bind.
QString MainQuery(const SheetKind& k) {
    const QString kind = QString::fromLatin1(k.kind);
    // The inner join drops an exchange with no matching echange_compo row, which GetDetails then
    // reports as not found. Should several match, the first row is used.
    if (kind == "echange_client")
        return QStringLiteral("SELECT echange_client.*, echange_compo.idechangemp FROM echange_client "
                              "NATURAL JOIN echange_compo WHERE idechange = ?");
    // The left join keeps a depot whose fabricant is absent; nomfabricant is then NULL and its
    // line empty.
    if (kind == "depot")
        return QStringLiteral("SELECT depot.*, fabricant.nomfabricant FROM depot LEFT JOIN fabricant "
                              "ON depot.idfabricant = fabricant.idfabricant WHERE iddepot = ?");
    return "SELECT * FROM " + kind + " WHERE " + QString::fromLatin1(k.key) + " = ?";
}

}  // namespace

QList<DetailLine> GetDetails(const QString& kind, qint32 id) {
    return Trap("FrmTrace.GetDetails", Propagate, {kind, id}, [&]() -> QList<DetailLine> {
        const SheetKind* found = nullptr;
        for (const SheetKind& k : SheetKinds)
            if (kind == QLatin1String(k.kind)) {
                found = &k;
                break;
            }
        if (!found) return {{UnknownKind, {}}};
        // Has to come before the query, as Sheet has no client branch and would read the row as a
        // depot.
        if (kind == "client") return Client(id);
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(MainQuery(*found), {id});
        // An empty result is answered here because Sheet reads fields without testing for a row.
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            return {{NotFound, {}}};
        }
        QList<DetailLine> lines;
        // The set is closed on failure too, and the error is rethrown unchanged for Trap to pass
        // up; lines is only returned once complete.
        try {
            lines = Sheet(kind, Row(rs));
        } catch (...) {
            KorvaneData::CloseRs(rs);
            throw;
        }
        KorvaneData::CloseRs(rs);
        return lines;
    });
}

}  // namespace Trace
