/*
 * Stores the cereals of the grain exchanges, the raw materials each is made of, and its three
 * deduction grids (humidity, impurities, PS). Grille describes each grid by its table, columns and
 * sort order, and the functions that read, check and save a grid build on that description alone,
 * so one code path serves the three. A grid travels as text, one row per line. Saving a grid or
 * adding a raw material locks the cereal's row first, so that nothing is written under a deleted
 * cereal. Where raw materials are locked too, they come before the cereal, and this order has to
 * stay the same everywhere.
 */
#include "clients/Cereals.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "clients/ClientAccounts.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "data/References.h"
#include "data/Transaction.h"

#include <QRegularExpression>

namespace Clients {

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

// The suffix brings its own punctuation: a bare "." or " : " followed by what was not saved.
QString MessageCerealeSupprimee(const QString& suite) {
    return QStringLiteral("Cette céréale vient d'être supprimée par un autre poste") + suite;
}

namespace {
// The cereal's row: its deletion waits for what is written under it, or is
// done and the write refused (nothing left under a cereal that is gone).
void lockCereal(qint32 idechangemp, const QString& suite) {
    // Needs an open transaction, since the lock has to last until the caller's writes are
    // committed.
    if (!KorvaneData::LockRow(QStringLiteral("echange_mp"), QStringLiteral("idechangemp"), idechangemp))
        KorvaneData::RefusAutrePoste(MessageCerealeSupprimee(suite));
}
}  // namespace

// The descriptions are static, so the returned reference stays valid. The order of the columns is
// the order of the values on a text line, for reading as well as for saving: changing it changes
// what users must type.
const DefGrille& Grille(GrilleEchange g) {
    static const DefGrille humidite{QStringLiteral("echange_humidite"),
                                    {QStringLiteral("pourcentinf"), QStringLiteral("pourcentsup"), QStringLiteral("deductionpoids")},
                                    QStringLiteral(" ORDER BY pourcentinf;"),
                                    QStringLiteral("Grille humidité"),
                                    QStringLiteral("Modifiez ici la liste des intervalles d'humidité")};
    static const DefGrille impurete{QStringLiteral("echange_impurete"),
                                    {QStringLiteral("pourcentinf"), QStringLiteral("pourcentsup"), QStringLiteral("deductionpourcent")},
                                    QStringLiteral(" ORDER BY pourcentinf;"),
                                    QStringLiteral("Grille impuretés"),
                                    QStringLiteral("Modifiez ici la liste des intervalles d'impuretés")};
    // Two columns instead of three, so a line needs only two numbers, and the highest PS comes
    // first.
    static const DefGrille ps{QStringLiteral("echange_ps"),
                              {QStringLiteral("ps"), QStringLiteral("deductionpoids")},
                              QStringLiteral(" ORDER BY ps DESC;"),
                              QStringLiteral("Grille PS"),
                              QStringLiteral("Modifiez ici la liste des PS")};
    switch (g) {
    case GrilleEchange::Humidite: return humidite;
    case GrilleEchange::Impurete: return impurete;
    // PS leaves the switch for the final return, which gives every path a value.
    case GrilleEchange::PS: break;
    }
    return ps;
}

namespace {

// The non-empty lines of a text, split at CR LF (or either alone: the edit
// box gives its lines back with LF only).
QStringList splitLines(const QString& texte) {
    // Compiled once. The line break that LireGrilleTexte puts after its last row leaves an empty
    // piece here; the loop drops it, or it would be refused as a row with too few fields.
    static const QRegularExpression fin(QStringLiteral("\r\n|\r|\n"));
    QStringList out;
    for (const QString& l : texte.split(fin))
        if (!l.isEmpty()) out << l;
    return out;
}

}  // namespace

QString LireGrilleTexte(GrilleEchange g, qint32 idechangemp) {
    const DefGrille& d = Grille(g);
    return Trap("FrmEchangeMP.LireGrille", Propagate, {d.table, idechangemp}, [&] {
        // Table and column names come from the table above, never from outside.
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM ") + d.table + QStringLiteral(" WHERE idechangemp = ?") + d.ordre,
                                   {idechangemp});
        QString out;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList valeurs;
            for (const QString& c : d.colonnes) valeurs << TexteNombre(rs.Field(c));
            // Tabs between the values, which ValiderGrilleTexte turns into spaces, so a text read
            // here splits into the same fields when it is saved. A humidity row of 14, 15 and 2
            // gives one line with two tabs.
            out += valeurs.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
        }
        KorvaneData::CloseRs(rs);
        return out;
    });
}

// Rewrites the caller's text, tabs becoming spaces, even when the answer is false. An empty text
// is valid: it is a grid without rows.
bool ValiderGrilleTexte(GrilleEchange g, QString& texte) {
    texte.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const int n = Grille(g).colonnes.size();
    for (const QString& l : splitLines(texte)) {
        const QStringList champs = l.split(QLatin1Char(' '));
        // Fields beyond the grid's columns are neither checked here nor stored later: for
        // humidity, "14 15 2 x" passes as 14, 15 and 2. Each space separates, so two in a row make
        // an empty field and shift the ones after it.
        if (champs.size() < n) return false;
        for (int i = 0; i < n; ++i)
            if (!KorvaneFunctions::IsTypedNumber(champs[i])) return false;
    }
    return true;
}

void EnregistrerGrilleTexte(GrilleEchange g, qint32 idechangemp, const QString& texte) {
    const DefGrille& d = Grille(g);
    Trap("FrmEchangeMP.EnregistrerGrille", Propagate, {d.table, idechangemp}, [&] {
        // A copy, because the check rewrites its argument; the rows below are split from this
        // copy, where spaces are the only separator.
        QString t = texte;
        // Checked before the transaction opens, so a text that is refused leaves the stored grid
        // as it was.
        if (!ValiderGrilleTexte(g, t)) KorvaneFunctions::Raise(13, QStringLiteral("Type incompatible"));
        // One placeholder per column, plus the cereal's own in the statement: for PS this gives
        // "(idechangemp, ps, deductionpoids) VALUES (?, ?, ?)".
        QStringList marques;
        for (int i = 0; i < d.colonnes.size(); ++i) marques << QStringLiteral("?");
        const QString insert = QStringLiteral("INSERT INTO ") + d.table + QStringLiteral(" (idechangemp, ") +
                               d.colonnes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (?, ") +
                               marques.join(QStringLiteral(", ")) + QStringLiteral(");");
        KorvaneData::Transaction tr;
        lockCereal(idechangemp, QStringLiteral(" : la grille n'a pas été enregistrée."));
        // The old rows go and the new ones come in one transaction, so the grid is replaced as a
        // whole. An empty text therefore clears it.
        Execute(QStringLiteral("DELETE FROM ") + d.table + QStringLiteral(" WHERE idechangemp = ?;"), {idechangemp});
        for (const QString& l : splitLines(t)) {
            const QStringList champs = l.split(QLatin1Char(' '));
            // The cereal's key comes first, then the values in column order, to match the
            // placeholders of the insert.
            QVariantList valeurs{idechangemp};
            for (int i = 0; i < d.colonnes.size(); ++i)
                // The columns keep two decimals on every engine.
                valeurs << KorvaneFunctions::Round(KorvaneFunctions::CSng(KorvaneFunctions::Decimales(champs[i])), 2);
            Execute(insert, valeurs);
        }
        tr.Commit();
    });
}

void AjouterCereale(const QString& nom, const QString& code) {
    Trap("FrmEchangeMP.BtnAjouter_Click", Propagate, {nom, code}, [&] {
        Execute(QStringLiteral("INSERT INTO echange_mp (nomechangemp, codeespece) VALUES (?, ?);"), {nom, code});
    });
}

void ModifierCereale(qint32 idechangemp, const QString& nom, const QString& code) {
    Trap("FrmEchangeMP.BtnModifier_Click", Propagate, {idechangemp, nom, code}, [&] {
        Execute(QStringLiteral("UPDATE echange_mp SET nomechangemp = ?, codeespece = ? WHERE idechangemp = ?;"),
                {nom, code, idechangemp});
    });
}

// False when exchanges still use the cereal, with nothing deleted; a cereal already gone is
// refused by lockCereal instead.
bool SupprimerCereale(qint32 idechangemp) {
    return Trap("FrmEchangeMP.BtnSupprimer_Click", Propagate, {idechangemp}, [&] {
        return KorvaneData::RetryOnConflict([&](int) {
            // The exchanges name the cereal's raw materials, not the cereal: its
            // raw materials, which every exchange save holds, are locked first
            // (schema.def, the "through" line of echange_client).
            const KorvaneData::ListOwners mps = KorvaneData::ReadListOwners(QStringLiteral("echange_mp"), idechangemp);
            // The raw materials were read before this transaction, but inside the retried block,
            // so a new attempt reads them afresh.
            KorvaneData::Transaction t;
            KorvaneData::LockListOwners(mps);
            lockCereal(idechangemp, QStringLiteral("."));
            // Counted only once the locks are held: an exchange saved earlier is seen, and a later
            // one has to wait. Leaving here skips the commit, and nothing has been written yet.
            if (KorvaneData::CountUsesThroughLists(QStringLiteral("echange_mp"), idechangemp, mps) > 0) return false;
            Execute(QStringLiteral("DELETE FROM echange_mp WHERE idechangemp = ?;"), {idechangemp});
            Execute(QStringLiteral("DELETE FROM echange_compo WHERE idechangemp = ?;"), {idechangemp});
            t.Commit();
            return true;
        });
    });
}

bool AjouterMPCereale(qint32 idechangemp, const QString& nommp, const QString& codearticle) {
    return Trap("FrmEchangeCompo.BtnAjouter_Click", Propagate, {idechangemp, nommp, codearticle}, [&] {
        const qint32 idmp = KorvaneData::GetMPID(nommp);
        // 0 stands for a name that matches no raw material; the caller gets false and no
        // transaction is opened.
        if (idmp == 0) return false;
        return KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The raw material before the cereal, a reference row (data/Transaction.h).
            KorvaneData::HoldRawMaterialsOrRefuse(QStringLiteral("echange_compo"), {idmp}, false);
            lockCereal(idechangemp, QStringLiteral(" : la matière première n'y a pas été ajoutée."));
            Execute(QStringLiteral("INSERT INTO echange_compo (idechangemp, idmp, codearticle) VALUES (?, ?, ?);"),
                    {idechangemp, idmp, codearticle});
            t.Commit();
            return true;
        });
    });
}

// Changes the article code only. The raw material stays in the cereal, so there are no uses to
// count and no locks to take, unlike in SupprimerMPCereale.
void ModifierCodeArticle(qint32 idechangecompo, const QString& code) {
    Trap("FrmEchangeCompo.BtnModifier_Click", Propagate, {idechangecompo, code}, [&] {
        Execute(QStringLiteral("UPDATE echange_compo SET codearticle = ? WHERE idechangecompo = ?;"), {code, idechangecompo});
    });
}

// False when exchanges still rely on this raw material through the cereal; the row is then kept.
bool SupprimerMPCereale(qint32 idechangecompo) {
    return Trap("FrmEchangeCompo.BtnSupprimer_Click", Propagate, {idechangecompo}, [&] {
        return KorvaneData::RetryOnConflict([&](int) {
            // The raw material, which every exchange save holds, before the row.
            const KorvaneData::ListOwners mps = KorvaneData::ReadListOwners(QStringLiteral("echange_compo"), idechangecompo);
            KorvaneData::Transaction t;
            KorvaneData::LockListOwners(mps);
            // As in SupprimerCereale, the count follows the locks, so that no exchange can start
            // using the raw material between the count and the delete.
            if (KorvaneData::CountUsesThroughLists(QStringLiteral("echange_compo"), idechangecompo, mps) > 0) return false;
            Execute(QStringLiteral("DELETE FROM echange_compo WHERE idechangecompo = ?;"), {idechangecompo});
            t.Commit();
            return true;
        });
    });
}

}  // namespace Clients
