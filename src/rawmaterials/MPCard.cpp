/*
 * Reads, checks, adds, saves and deletes raw materials in the table mp, along with their
 * stock_depot rows. A card goes from LireMP, which also records the stored values it was built
 * from, through ValiderCarte, which looks only at the typed text, to EnregistrerMP, which compares
 * that record with the database again before it writes. Adding, saving and deleting each work
 * inside a transaction whose commit is the last step. Deletion relies on a fixed table of uses,
 * which also serves to list the modules where a raw material is used.
 */
#include "rawmaterials/MPCard.h"

#include "data/Domains.h"
#include "data/References.h"
#include "data/Identifiers.h"
#include "data/Precondition.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "labels/BarcodeTexts.h"
#include "rawmaterials/MPVersions.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"

#include <algorithm>

namespace RawMaterials {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// A stored number as the card shows it: drivers hand decimals over as text
// with a point ("1.000"), the card writes them as the workstation does ("1").
QString numberText(const QVariant& v) {
    if (v.isNull()) return {};
    const QString s = v.toString();
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    return ok ? KorvaneFunctions::CStr(d) : Decimales(s);
}


// A typed number stored in a whole-number column.
qint32 wholeNumber(const QString& text) { return KorvaneFunctions::CLng(KorvaneFunctions::CDbl(Decimales(text.trimmed()))); }

// Identifiers arrive as text from the pick lists. Anything that is not a whole number, an empty
// text included, becomes 0.
qint32 idOf(const QString& text) {
    bool ok = false;
    const qint32 id = text.trimmed().toInt(&ok);
    return ok ? id : 0;
}

// "?, ?, ?" and the values, for an IN (...) of depot numbers.
QString placeholders(const QList<qint32>& ids, QVariantList& params) {
    // The values are appended to params, after those already there, so the caller must fill params
    // in the order of the question marks in its statement. An empty list gives an empty text, and
    // IN () is not standard SQL: callers must deal with that case first.
    QStringList marks;
    for (qint32 id : ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    return marks.join(QStringLiteral(", "));
}

// Tables holding a raw material's uses, with the label the deletion shows.
struct Use {
    const char* table;
    const char* column;
    const char* label;
};
// UtilisationsMP reports the labels in this order. kRepoint below picks its entries by index, so a
// line inserted or moved here shifts what it points to, and a new use must be added there too or
// the deletion will not move it. pesee_melangeuse keeps the number in a column named nomp, which
// is why each entry names its column.
const Use kUses[] = {
    {"boni_client", "idmp", "- boni"},
    {"commande_mp", "idmp", "- commande"},
    {"echange_compo", "idmp", "- échange"},
    {"fab_mp", "idmp", "- fabrication"},
    {"formule_mp", "idmp", "- formule"},
    {"stock_entree", "idmp", "- matière première"},
    {"stock_serie", "idmp", "- stocks"},
    {"pesee_melangeuse", "nomp", "- pesée mélangeuse"},
};
// The order the uses are moved in: the lock order (data/Transaction.h), lines
// and batches, the raw material's own rows, accounts, reference rows; the
// weighing journal before the receipts.
const Use kRepoint[] = {kUses[1], kUses[3], kUses[7], kUses[5], kUses[6], kUses[0], kUses[2], kUses[4]};

}  // namespace

QList<DepotStock> Depots() {
    return Trap("RawMaterials.Depots", Propagate, {}, [&] {
        QList<DepotStock> out;
        // avecstock depends on a stock_depot row being there, not on its quantity: a depot whose
        // rows all hold 0 still counts.
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral(
            "SELECT iddepot, nomdepot, CASE WHEN iddepot IN (SELECT DISTINCT iddepot FROM stock_depot) THEN 1 ELSE 0 END "
            "AS avecstock FROM depot ORDER BY iddepot;"));
        for (; !rs.Eof(); rs.MoveNext())
            out.append({rs.Field("iddepot").toInt(), rs.Field("nomdepot").toString(), rs.Field("avecstock").toInt() == 1});
        CloseRs(rs);
        return out;
    });
}

QList<MPListRow> ListRows(bool showHidden) {
    return Trap("RawMaterials.ListRows", Propagate, {showHidden}, [&] {
        QList<MPListRow> rows;
        // Gives the position in rows of each raw material number, so that the second query can
        // hand out its stocks without searching the list for every line.
        QHash<qint32, qsizetype> rowOf;
        KorvaneData::RecordSet rs = OpenReq(showHidden ? QStringLiteral("SELECT idmp, nommp FROM mp ORDER BY nommp;")
                                              : QStringLiteral("SELECT idmp, nommp FROM mp WHERE afficher = '1' ORDER BY nommp;"));
        for (; !rs.Eof(); rs.MoveNext()) {
            rowOf.insert(rs.Field("idmp").toInt(), rows.size());
            rows.append({rs.Field("idmp").toInt(), rs.Field("nommp").toString(), {}});
        }
        CloseRs(rs);
        // One read of every depot row rather than one per raw material.
        rs = OpenReq(QStringLiteral("SELECT idmp, iddepot, quantitemp FROM stock_depot;"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const auto it = rowOf.constFind(rs.Field("idmp").toInt());
            // Stock lines of raw materials absent from the list, such as hidden ones when
            // showHidden is false, are skipped.
            if (it != rowOf.constEnd()) rows[*it].stocks.insert(rs.Field("iddepot").toInt(), rs.Field("quantitemp").toLongLong());
        }
        CloseRs(rs);
        return rows;
    });
}

QString MessageCarteChangee() {
    return QStringLiteral("Un autre poste vient de modifier la fiche de cette matière première (ses champs, ses codes ou ses dépôts).");
}

std::optional<MPCardData> LireMP(qint32 idmp) {
    return Trap("RawMaterials.LireMP", Propagate, {idmp}, [&]() -> std::optional<MPCardData> {
        // Read before what it shows: a change in between refuses the save, never slips past it.
        KorvaneData::Precondition decided;
        // The columns are the ones EnregistrerMP writes: a field added to the save must be added
        // here as well, or a change made to it elsewhere would be overwritten unnoticed. The
        // depots are sorted so that the same set of rows compares equal whatever order the
        // database returns them in.
        decided.Read(QStringLiteral("SELECT nommp, dlc, sacs, quantitesac, afficher, idcomplement, idmodeemploi, idfabricant, codeformule, "
                                    "codeechange, codefacture, codeean, prix, quantiteresiduelle, densite FROM mp WHERE idmp = ?"),
                     {idmp}, MessageCarteChangee())
            .Read(QStringLiteral("SELECT iddepot FROM stock_depot WHERE idmp = ? ORDER BY iddepot"), {idmp}, MessageCarteChangee());
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM mp WHERE idmp = ?;"), {idmp});
        if (rs.Eof()) {
            CloseRs(rs);
            return std::nullopt;
        }
        MPCardData c;
        c.decided = decided;
        c.idmp = rs.Field("idmp").toInt();
        c.nommp = rs.Field("nommp").toString();
        // Any stored value other than "0" ticks the box, NULL included; afficher below follows the
        // same rule.
        c.dlc = rs.Field("dlc").toString() != QLatin1String("0");
        // The tick is derived from the quantity, not from the column sacs. A quantity of 25 ticks
        // it and shows 25; 0 or NULL leaves it unticked with an empty text. Going through
        // numberText first lets "0.000" compare equal to "0".
        const QString bag = numberText(rs.Field("quantitesac"));
        c.sacs = !bag.isEmpty() && bag != QLatin1String("0");
        c.quantitesac = c.sacs ? bag : QString();
        c.densite = numberText(rs.Field("densite"));
        c.afficher = rs.Field("afficher").toString() != QLatin1String("0");
        c.idcomplement = rs.Field("idcomplement").toInt();
        c.idmodeemploi = rs.Field("idmodeemploi").toInt();
        c.idfabricant = rs.Field("idfabricant").toInt();
        c.codeformule = rs.Field("codeformule").toString();
        c.codeechange = rs.Field("codeechange").toString();
        c.codefacture = rs.Field("codefacture").toString();
        c.codeean = rs.Field("codeean").toString();
        const QVariant prix = rs.Field("prix");
        // The price is a text that may be empty, so it is not converted to a number as the
        // quantities are; only Decimales is applied to it.
        c.prix = prix.isNull() ? QString() : Decimales(prix.toString());
        c.quantiteresiduelle = numberText(rs.Field("quantiteresiduelle"));
        // Kept as a variant so that NULL stays distinct from the number 0; any other value is
        // brought to an int.
        c.idstockserie = rs.Field("idstockserie");
        if (!c.idstockserie.isNull()) c.idstockserie = c.idstockserie.toInt();
        CloseRs(rs);
        rs = OpenReq(QStringLiteral("SELECT iddepot FROM stock_depot WHERE idmp = ?;"), {idmp});
        for (; !rs.Eof(); rs.MoveNext()) c.depots.append(rs.Field("iddepot").toInt());
        CloseRs(rs);
        return c;
    });
}

std::optional<CardError> ValiderCarte(const MPCardInput& card) {
    // A name made only of spaces is refused, although the name is otherwise stored with the spaces
    // that were typed.
    if (card.nommp.trimmed().isEmpty()) return CardError{CardField::NomMP, QStringLiteral("Le nom de la matière première")};
    using KorvaneFunctions::NumberEntry;
    // Nothing here is negative; each fits its column (densite is decimal(6,3)).
    if (!NumberEntry(card.densite, 0, 1000)) return CardError{CardField::Densite, QStringLiteral("La densité")};
    // The bag content is checked only when bags are ticked, because the save writes 0 in its place
    // otherwise.
    if (card.sacs && !KorvaneFunctions::WholeEntry(card.quantitesac))
        return CardError{CardField::QuantiteSac, QStringLiteral("La contenance des sacs")};
    const QString prix = card.prix.trimmed();
    if (!prix.isEmpty() && !NumberEntry(prix)) return CardError{CardField::Prix, QStringLiteral("Le prix")};
    const QString ean = card.codeean.trimmed();
    // An empty code is accepted. The trimmed text is what gets checked, and it is also what
    // EnregistrerMP stores.
    if (!ean.isEmpty() && !Labels::VerifEAN13(ean)) return CardError{CardField::CodeEAN, QStringLiteral("Le code EAN-13")};
    return std::nullopt;
}

qint32 ProchainIDMP() {
    return Trap("RawMaterials.ProchainIDMP", Propagate, {}, [&] { return KorvaneData::GetFirstFreeID("mp", "idmp"); });
}

bool AjouterMP(qint32 idmp, const QString& name) {
    return Trap("RawMaterials.AjouterMP", Propagate, {idmp, name}, [&] {
        // The number was taken before the name was typed: another workstation
        // may have given it meanwhile; the lowest free one then is ours.
        return KorvaneData::RetryOnConflict([&](int attempt) {
            // Opened inside the repeated function, so each attempt has its own transaction and
            // tests the name again. A name already taken returns false, which ends the attempts
            // without any insertion.
            KorvaneData::Transaction t;
            if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM mp WHERE nommp = ?;"), {name}) > 0) return false;
            // Texts 1 held when there (a site without them gets their numbers all the same, as always).
            KorvaneData::HoldReferences(QStringLiteral("mp"), {{QStringLiteral("idcomplement"), 1}, {QStringLiteral("idmodeemploi"), 1}});
            KorvaneData::RecordSet rs = KorvaneData::InsertReq(QStringLiteral("mp"));
            // If 12 was proposed and another workstation has inserted 12 meanwhile, the first
            // attempt fails on the duplicate and the next one asks ProchainIDMP for a number that
            // is free by then.
            rs.SetField("idmp", attempt == 0 ? idmp : ProchainIDMP());
            rs.SetField("nommp", name);
            rs.SetField("dlc", QStringLiteral("1"));
            // QString("") is empty but not null, unlike QString(), so the column is given an empty
            // text and not NULL.
            rs.SetField("prix", QString(""));
            rs.SetField("prixcollecte", QString(""));
            rs.SetField("idcomplement", 1);
            rs.SetField("idmodeemploi", 1);
            rs.SetField("idfabricant", 0);
            rs.Update();
            CloseRs(rs);
            t.Commit();
            return true;
        }, KorvaneData::OnDuplicate::Retry);
    });
}

void EnregistrerMP(qint32 idmp, const MPCardInput& card) {
    Trap("RawMaterials.EnregistrerMP", Propagate, {idmp}, [&] {
        const QString prix = card.prix.trimmed();
        // Not checked on the card, but what it stores is a quantity: empty is
        // 0, anything else a whole number of its column or refused as its.
        const QString texte = card.quantiteresiduelle.trimmed();
        // Converted before the transaction opens, so a refused entry takes no lock and is not
        // tried again.
        const qint32 residuelle =
            texte.isEmpty() ? 0 : qint32(KorvaneData::TypedWhole(QStringLiteral("mp"), QStringLiteral("quantiteresiduelle"), texte));
        KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // The raw material's row first (deleted meanwhile: nothing to save on).
        if (!KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp))
            KorvaneData::RefusAutrePoste(QStringLiteral("Cette matière première vient d'être supprimée par un autre poste : sa fiche n'a pas été enregistrée."));
        // Compared only once the row is locked: another save of this card has to wait for that
        // lock, so it cannot come between this comparison and the UPDATE. It also comes after the
        // test for a deleted row, which has its own message.
        card.decided.Recheck(QStringLiteral(" Sa fiche n'a pas été enregistrée."));
        // The identifiers go through idOf here as in the UPDATE, so the references held are the
        // very ones written.
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("mp"), {{QStringLiteral("idcomplement"), idOf(card.idcomplement)},
                                                                   {QStringLiteral("idmodeemploi"), idOf(card.idmodeemploi)},
                                                                   {QStringLiteral("idfabricant"), idOf(card.idfabricant)}});
        // The ticked depots held until the commit: a depot's deletion waits, then counts this raw material's stock.
        if (card.depots) {
            QList<qint32> depots = *card.depots;
            // The window gives the depots in list order. Locking them by ascending number makes
            // two saves that share depots 2 and 5 both take 2 first, so neither holds one while
            // waiting for the other.
            std::sort(depots.begin(), depots.end());
            for (qint32 iddepot : depots)
                if (!KorvaneData::LockShared(QStringLiteral("depot"), QStringLiteral("iddepot"), iddepot))
                    KorvaneData::RefusAutrePoste(QStringLiteral("Le dépôt n°%1 vient d'être supprimé par un autre poste : la fiche n'a pas été "
                                                                "enregistrée.").arg(iddepot));
        }
        // The values follow the columns one for one, with idmp last for the WHERE. Without bags
        // quantitesac is written as 0, which is what LireMP reads back as an unticked box.
        Execute(QStringLiteral("UPDATE mp SET nommp = ?, dlc = ?, sacs = ?, quantitesac = ?, afficher = ?, idcomplement = ?, "
                               "idmodeemploi = ?, idfabricant = ?, codeformule = ?, codeechange = ?, codefacture = ?, "
                               "codeean = ?, prix = ?, quantiteresiduelle = ?, densite = ? WHERE idmp = ?;"),
                {card.nommp, card.dlc ? "1" : "0", card.sacs ? "1" : "0", card.sacs ? wholeNumber(card.quantitesac) : 0,
                 card.afficher ? "1" : "0", idOf(card.idcomplement), idOf(card.idmodeemploi), idOf(card.idfabricant),
                 card.codeformule, card.codeechange, card.codefacture, card.codeean.trimmed(),
                 prix.isEmpty() ? QString("") : Decimales(prix),
                 residuelle, KorvaneFunctions::CDbl(Decimales(card.densite)), idmp});
        if (card.depots) {
            const QList<qint32>& ticked = *card.depots;
            // An empty list means that every depot was unticked, so all the rows go; it differs
            // from an absent list, which leaves stock_depot alone. It needs its own statement
            // because the IN lists below cannot be empty.
            if (ticked.isEmpty()) {
                Execute(QStringLiteral("DELETE FROM stock_depot WHERE idmp = ?;"), {idmp});
            } else {
                // idmp comes first because its question mark precedes the list; in the query
                // further down it follows the list and is added last. Example: with rows in depots
                // 1 and 2 and depots 1 and 3 ticked, this deletes the row of 2, the next query
                // finds only 3, and the row of 1 is never touched, so its quantity survives.
                QVariantList params{idmp};
                Execute(QStringLiteral("DELETE FROM stock_depot WHERE idmp = ? AND iddepot NOT IN (%1);").arg(placeholders(ticked, params)),
                        params);
                params.clear();
                const QString in = placeholders(ticked, params);
                params << idmp;
                // The numbers are selected from depot, so a row is created only for a depot that
                // exists, and once even if its number came twice in the list.
                KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT iddepot FROM depot WHERE iddepot IN (%1) AND iddepot NOT IN "
                                                          "(SELECT stock_depot.iddepot FROM stock_depot WHERE idmp = ?);")
                                               .arg(in),
                                           params);
                for (; !rs.Eof(); rs.MoveNext())
                    Execute(QStringLiteral("INSERT INTO stock_depot (idmp, iddepot, idstockserie, quantitemp) VALUES (?, ?, NULL, 0);"),
                            {idmp, rs.Field("iddepot").toInt()});
                CloseRs(rs);
            }
        }
        t.Commit();
        });
    });
}

QStringList UtilisationsMP(qint32 idmp) {
    return Trap("RawMaterials.UtilisationsMP", Propagate, {idmp}, [&] {
        QStringList uses;
        for (const Use& u : kUses) {
            // Table and column names cannot be bound as parameters, so they are put into the text
            // from the constants of kUses; the raw material's number is bound.
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?;").arg(QLatin1String(u.table), QLatin1String(u.column));
            if (KorvaneData::GetCount(sql, {idmp}) > 0) uses << QString::fromUtf8(u.label);
        }
        return uses;
    });
}

void SupprimerMP(qint32 idmp) {
    Trap("RawMaterials.SupprimerMP", Propagate, {idmp}, [&] {
        if (idmp <= IDMPAutre) return;
        KorvaneData::Transaction t;
        // The raw material's row first: a stock operation on it waits, then finds it gone.
        if (!KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp)) return;
        // Each %2 in the pattern is replaced by the same column name, giving for instance UPDATE
        // formule_mp SET idmp = ? WHERE idmp = ?. The new number is therefore bound first and the
        // old one second.
        for (const Use& u : kRepoint)
            Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?;").arg(QLatin1String(u.table), QLatin1String(u.column)),
                    {IDMPAutre, idmp});
        // The number is given again to the next raw material: nothing of this one may stay behind.
        SupprimerVersionsMP(idmp);
        // The row of mp goes last, after the rows that depend on it. The stock_depot rows are
        // deleted and not moved, so their quantities are not added to those of raw material 1.
        for (const char* table : {"mp_compo", "mp_val", "stock_depot", "mp"})
            Execute(QStringLiteral("DELETE FROM %1 WHERE idmp = ?;").arg(QLatin1String(table)), {idmp});
        t.Commit();
    });
}

}  // namespace RawMaterials
