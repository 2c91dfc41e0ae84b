#pragma once
// Print models (table modele_eti): finding one by name, its image placement
// text, and the letterhead every document takes from one.
#include "data/RecordSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ClsKorvanePrint;

namespace Documents {

// An image value of a model: "file" or "file,left,top" (millimetres).
struct ImageModele {
    QString fichier;
    float gauche = 0;
    float haut = 2;
    bool operator==(const ImageModele&) const = default;
};

// Exactly three parts split at "," give the file and its position (each read
// after Decimales; either one not a number puts the image at 0, 2); anything
// else is the whole value as the file name, at 0, 2.
ImageModele SplitImageModele(const QString& value);

// The model of that name (bound, so any character of the name is found); a
// record set without row when there is none.
KorvaneData::RecordSet OuvrirModele(const QString& nommodele);

// Places the model's image ("Printer\" + its file) on the current page; nothing
// when the value is empty or the file is not found.
void AjouterImageModele(ClsKorvanePrint& job, const QString& value);

// Letterhead variables PREFIX, ADDRESS1 to ADDRESS4 from the model; an empty
// name means the site's default model (InfosImpressions), whose name is written
// back. No such model: nothing is defined. Failures are passed up.
void AjouterInfosModele(ClsKorvanePrint& job, QString& nommodele);

}  // namespace Documents

namespace Documents {

// The editor's list: one row per model, by identifier.
struct LigneModele {
    qint32 idmodeleeti = 0;
    QString nommodele;
    QString adresse1;
};
QList<LigneModele> ListerModeles();

// The editable columns, in the editor's order after the identifier.
const QStringList& ColonnesModele();

// Adds a model named by the answer with its accented lower-case letters made
// plain; nothing for an empty result. Yes when a model was added. A name
// already held, or added meanwhile by another workstation, refuses the add
// (KorvaneData::RefusAutrePoste: one information box).
bool AjouterModele(const QString& reponse);
QString MessageModeleExistant(const QString& nom);
QString MessageModeleAjouteAilleurs(const QString& nom);
// The identifier and the columns of ColonnesModele, as texts (NULL as '');
// none when the model is gone.
std::optional<QStringList> LireModele(qint32 idmodeleeti);
// Writes the columns of ColonnesModele (values after the identifier) in one statement.
// `lu`, when given, is the model as the dialog read it (LireModele): read
// again under the model's lock, a model another workstation changed
// meanwhile is not overwritten (KorvaneData::RefusAutrePoste).
void ModifierModele(qint32 idmodeleeti, const QStringList& valeurs, const std::optional<QStringList>& lu = std::nullopt);

}  // namespace Documents
