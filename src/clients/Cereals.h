#pragma once
// The exchange cereals, the raw materials that count as each, and the three
// deduction grids, with the text form in which the grids are edited: one line
// per row, the values separated by a tab, lines ended by CR LF.
#include <QString>
#include <QStringList>

namespace Clients {

enum class GrilleEchange { Humidite, Impurete, PS };

struct DefGrille {
    QString table;
    QStringList colonnes;  // the values of a line, in order
    QString ordre;         // " ORDER BY …;"
    QString titre;
    QString invite;
};
const DefGrille& Grille(GrilleEchange g);

// The cereal's grid as text (an empty grid gives an empty text).
QString LireGrilleTexte(GrilleEchange g, qint32 idechangemp);
// The text as the editor reads it back: tabs become blanks. True when every
// non-empty line holds the grid's values as numbers ("." or ",").
bool ValiderGrilleTexte(GrilleEchange g, QString& texte);
// What a write under a cereal another workstation deleted meanwhile is told
// (refused, nothing written: the grid, a raw material, the deletion itself).
QString MessageCerealeSupprimee(const QString& suite);
// Replaces the cereal's grid by the lines of a valid text, in one transaction.
void EnregistrerGrilleTexte(GrilleEchange g, qint32 idechangemp, const QString& texte);

void AjouterCereale(const QString& nom, const QString& code);
void ModifierCereale(qint32 idechangemp, const QString& nom, const QString& code);
// False, deleting nothing, while an exchange names one of its raw materials;
// otherwise the cereal and its raw-material rows go (its grids stay).
bool SupprimerCereale(qint32 idechangemp);

// False when GetMPID does not find the name.
bool AjouterMPCereale(qint32 idechangemp, const QString& nommp, const QString& codearticle);
void ModifierCodeArticle(qint32 idechangecompo, const QString& code);
// False, deleting nothing, while an exchange names that raw material.
bool SupprimerMPCereale(qint32 idechangecompo);

}  // namespace Clients
