/*
 * Reads and maintains the print models in modele_eti and puts their letterhead and image on a
 * print job. The printing half finds a model by name and turns its columns into job variables, or
 * its image value into a placed image. The editing half lists, reads, adds and updates models by
 * identifier or name. One column list drives both the reading and the writing, which keeps the two
 * in step. Changes run in a transaction that first checks what other workstations may have done,
 * and is committed last.
 */
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "print/ClsKorvanePrint.h"

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Documents {

// "logo.png,10,5" gives logo.png at left 10, top 5. "logo.png,10,x" also gives logo.png, but at 0,
// 2: both numbers are checked before either is stored, so a position is not half taken over.
// "logo.png,10" has two parts and is kept whole as the file name.
ImageModele SplitImageModele(const QString& value) {
    ImageModele image;
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 3) {
        image.fichier = value;
        return image;
    }
    image.fichier = parts.at(0);
    const QString left = KorvaneFunctions::Decimales(parts.at(1));
    const QString top = KorvaneFunctions::Decimales(parts.at(2));
    if (KorvaneFunctions::IsNumeric(left) && KorvaneFunctions::IsNumeric(top)) {
        image.gauche = KorvaneFunctions::CSng(left);
        image.haut = KorvaneFunctions::CSng(top);
    }
    return image;
}

KorvaneData::RecordSet OuvrirModele(const QString& nommodele) {
    return KorvaneData::OpenReq(QStringLiteral("SELECT * FROM modele_eti WHERE nommodele = ?;"), {nommodele});
}

void AjouterImageModele(ClsKorvanePrint& job, const QString& value) {
    if (value.isEmpty()) return;
    const ImageModele image = SplitImageModele(value);
    // The folder is put in front after the split, since the raw value may still carry the
    // coordinates.
    const QString file = QStringLiteral("Printer\\") + image.fichier;
    if (KorvaneFunctions::GetFilePath(file, false).isEmpty()) return;
    job.AddImage(file, image.gauche, image.haut, 0, 0);
}

void AjouterInfosModele(ClsKorvanePrint& job, QString& nommodele) {
    Trap("AppPrint.AjouterInfosModele", Propagate, {nommodele}, [&] {
        // The name is a reference to the caller's own text, so the default found here is also what
        // the caller can open the same model with afterwards.
        if (nommodele.isEmpty()) nommodele = KorvaneData::GetBaseOption(QStringLiteral("InfosImpressions"), QString());
        KorvaneData::RecordSet rs = OuvrirModele(nommodele);
        if (!rs.Eof()) {
            job.AddVariable(QStringLiteral("PREFIX"), KorvaneData::ValueText(rs.Field(QStringLiteral("prefixebl"))));
            for (int i = 1; i <= 4; ++i)
                job.AddVariable(QStringLiteral("ADDRESS%1").arg(i),
                                KorvaneData::ValueText(rs.Field(QStringLiteral("adresse%1").arg(i))));
        }
        KorvaneData::CloseRs(rs);
    });
}

}  // namespace Documents

namespace Documents {

QList<LigneModele> ListerModeles() {
    return Trap("AppPrint.ListerModeles", Propagate, {}, [&] {
        QList<LigneModele> rows;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT * FROM modele_eti ORDER BY idmodeleeti;"));
        for (; !rs.Eof(); rs.MoveNext())
            rows.append({KorvaneData::ValueWhole(rs.Field(QStringLiteral("idmodeleeti"))),
                         KorvaneData::ValueText(rs.Field(QStringLiteral("nommodele"))),
                         KorvaneData::ValueText(rs.Field(QStringLiteral("adresse1")))});
        KorvaneData::CloseRs(rs);
        return rows;
    });
}

// The order matters in two ways. LireModele puts the identifier in front, so column i is its value
// i + 1, while ModifierModele expects column i at index i, without the identifier. The names are
// also joined into the UPDATE as they stand, so they must remain fixed column names. A column
// added here is read and written at once, and the caller's list has to gain a value at the same
// place.
const QStringList& ColonnesModele() {
    static const QStringList columns{
        QStringLiteral("nommodele"),     QStringLiteral("adresse1"),       QStringLiteral("adresse2"),
        QStringLiteral("adresse3"),      QStringLiteral("adresse4"),       QStringLiteral("prefixebl"),
        QStringLiteral("fichierbl"),     QStringLiteral("imagebl"),        QStringLiteral("fichieretivrac"),
        QStringLiteral("imageetivrac"),  QStringLiteral("fichieretibig"),  QStringLiteral("imageetibig"),
        QStringLiteral("fichieretisac"), QStringLiteral("imageetisac"),    QStringLiteral("optionsmodele")};
    return columns;
}

QString MessageModeleExistant(const QString& nom) {
    return QStringLiteral("Le modèle d'étiquette « %1 » existe déjà : il n'a pas été ajouté une seconde fois.").arg(nom);
}

QString MessageModeleAjouteAilleurs(const QString& nom) {
    return QStringLiteral("Un autre poste vient d'ajouter le modèle d'étiquette « %1 » : il n'a pas été ajouté une seconde fois.").arg(nom);
}

bool AjouterModele(const QString& reponse) {
    return Trap("AppPrint.AjouterModele", Propagate, {reponse}, [&] {
        // The name is cleaned before it is tested and looked up, so the comparison is made with
        // the form that gets stored.
        const QString nom = KorvaneFunctions::CleanAccents(reponse);
        if (nom.isEmpty()) return false;
        // A model is found by its name, which the table keeps once: one already
        // there is told, and another workstation adding the same name at once
        // makes this insert wait, then fail; run again, it finds theirs.
        KorvaneData::RetryOnConflict([&](int attempt) {
            // Each attempt opens its own transaction, so a repeated one counts again from a fresh
            // start.
            KorvaneData::Transaction t;
            // Found on the first attempt, the name was there before; found on a later one, it
            // arrived while this insert was being tried, hence the other message. The insert below
            // relies on the refusal leaving this body.
            if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM modele_eti WHERE nommodele = ?"), {nom}) > 0)
                KorvaneData::RefusAutrePoste(attempt == 0 ? MessageModeleExistant(nom) : MessageModeleAjouteAilleurs(nom));
            KorvaneData::Execute(QStringLiteral("INSERT INTO modele_eti (nommodele) VALUES (?);"), {nom});
            t.Commit();
        }, KorvaneData::OnDuplicate::Retry);
        return true;
    });
}

std::optional<QStringList> LireModele(qint32 idmodeleeti) {
    return Trap("AppPrint.LireModele", Propagate, {idmodeleeti}, [&]() -> std::optional<QStringList> {
        KorvaneData::RecordSet rs =
            KorvaneData::OpenReq(QStringLiteral("SELECT * FROM modele_eti WHERE idmodeleeti = ?;"), {idmodeleeti});
        // An empty optional tells a missing model apart from one whose columns are all empty,
        // which still gives its full list of texts.
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            return std::nullopt;
        }
        QStringList values{QString::number(idmodeleeti)};
        for (const QString& column : ColonnesModele()) values << KorvaneData::ValueText(rs.Field(column));
        KorvaneData::CloseRs(rs);
        return values;
    });
}

void ModifierModele(qint32 idmodeleeti, const QStringList& valeurs, const std::optional<QStringList>& lu) {
    Trap("AppPrint.ModifierModele", Propagate, {idmodeleeti}, [&] {
        KorvaneData::Transaction t;
        // The lock comes before the comparison; taken after it, another workstation could still
        // change the row between the check and the UPDATE.
        KorvaneData::LockRow(QStringLiteral("modele_eti"), QStringLiteral("idmodeleeti"), idmodeleeti);
        // A model deleted meanwhile reads as an empty optional, which differs from any list given,
        // so it is refused as well. Without `lu` there is no comparison and the values are written
        // over whatever is there.
        if (lu && LireModele(idmodeleeti) != lu)
            KorvaneData::RefusAutrePoste(
                QStringLiteral("Un autre poste vient de modifier ce modèle d'étiquette : vos modifications n'ont pas été enregistrées."));
        QStringList sets;
        QVariantList params;
        // Placeholders and values grow in the same loop so that they pair up. A list that is too
        // short does not fail: value(i) gives an empty text for the missing entries, and that is
        // what gets written.
        for (qsizetype i = 0; i < ColonnesModele().size(); ++i) {
            sets << ColonnesModele().at(i) + QStringLiteral(" = ?");
            params << valeurs.value(i);
        }
        // The identifier is appended last because its placeholder stands in the WHERE clause,
        // after those of the columns.
        params << idmodeleeti;
        KorvaneData::Execute(QStringLiteral("UPDATE modele_eti SET ") + sets.join(QStringLiteral(", ")) +
                                 QStringLiteral(" WHERE idmodeleeti = ?;"),
                             params);
        t.Commit();
    });
}

}  // namespace Documents
