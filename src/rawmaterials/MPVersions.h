#pragma once
// A raw material's composition (mp_compo) and values (mp_val), and their
// pending dated versions (mp_compo_version, mp_val_version): full copies bound
// to an application date "yyyymmdd", applied when a receipt of the raw
// material on or after that date accepts them. No widgets here.
//
// `version` is the shown version's date text, empty for the data in force.
#include "base/Compat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace RawMaterials {

// Background of a list that shows a pending version instead of the data in force.
constexpr int VersionRed = 243, VersionGreen = 214, VersionBlue = 23;

// ---- Composition --------------------------------------------------------------

struct LigneCompo {
    qint32 idcompo = 0;
    QString nomcompo;
    double pourcentcompo = 0;
    bool afficherPourcent = false;  // afficherpourcent = '1'
};

// The lines of the composition in force or of a version, by decreasing
// percentage. A line whose component no longer exists is left out.
QList<LigneCompo> LignesCompo(qint32 idmp, const QString& version);
// The percentage as the list shows it (workstation's decimal separator).
QString TextePourcent(double pourcent);
// The lines' total, summed in single precision.
KorvaneFunctions::Single TotalCompo(const QList<LigneCompo>& lignes);
// The total rounded to 2 decimals followed by " %" ("100 %", "99,5 %").
QString TexteTotal(KorvaneFunctions::Single total);
// A composition is complete exactly when its total reads "100 %".
inline bool TotalComplet(const QString& texteTotal) { return texteTotal == QStringLiteral("100 %"); }

// The component names of the pick list, in name order.
QStringList NomsComposants();
// The key the next line will get, shown by the entry dialog.
qint32 ProchainIdLigneCompo(const QString& version);
// Adds a line for the named component with the percentage as typed (any
// decimal mark). Refused (false, nothing written) when the text is no number,
// the percentage (rounded to 6 decimals) is outside 0..100, no component has
// that name, or the component already has a line in that composition.
bool AjouterLigneCompo(qint32 idmp, const QString& version, const QString& nomcompo, const QString& pourcentTexte);
// Yes when a component has that name (compared as the site database does).
bool ComposantExiste(const QString& nomcompo);
// What a line on a component another workstation deleted meanwhile is told.
QString MessageComposantSupprime();
// Sets a line's percentage from an answer as typed. Refused (false) when the
// answer, read with a leading "0", is no number or is 0 (empty, negative).
bool ChangerPourcentCompo(qint32 idmp, const QString& version, qint32 idcompo, const QString& reponse);
void SupprimerLigneCompo(qint32 idmp, const QString& version, qint32 idcompo);
// Turns the line's "percentage shown on labels" flag on or off; the new state.
// `montre`: the flag as the window showed it, named in the UPDATE's WHERE;
// changed or the line deleted meanwhile, nothing is written
// (MessageAffichageChange).
bool BasculerAfficherPourcent(qint32 idmp, const QString& version, qint32 idcompo, std::optional<bool> montre = std::nullopt);
QString MessageAffichageChange();

// ---- Values ---------------------------------------------------------------

// A row of the value list: a category header, or a value line with the raw
// material's value (empty when it has none).
struct LigneVal {
    bool entete = false;
    QString texte;   // header: the category's name; line: two blanks and diminutifval
    qint32 idval = 0;  // 0 for a header
    QString valeur;  // through Decimales
};

// The 14 value-category names, numbered 0 to 13: KorvaneData::GetValCategories.
QStringList FillValCategories();
// The category's name for a stored catval ("0" to "13"); the text itself for
// another value.
QString NomCategorieVal(const QString& catval);
// Every value line of the system under its category header, in the order of
// catval as text ("0", "1", "10", ..., "2"), then diminutifval; the values
// of the raw material (in force or of the version) filled in. A value whose
// line no longer exists is left out.
QList<LigneVal> ListeValeurs(qint32 idmp, const QString& version);
// Without the value lines that have no value; the headers stay.
QList<LigneVal> SansValeursVides(const QList<LigneVal>& lignes);

QString MessageValeurSaisieAilleurs();
enum class ChangementVal { Aucun, Ajoutee, Modifiee, Supprimee };
// Sets, changes or ("0") removes the raw material's value for a line, from an
// answer as typed. `nouvelle` receives the value as stored and shown. A line
// read empty that another workstation filled meanwhile is refused
// (MessageValeurSaisieAilleurs): one line per value, the other's kept.
ChangementVal ChangerValeur(qint32 idmp, const QString& version, qint32 idval, const QString& reponse,
                            QString* nouvelle = nullptr);

// ---- Versions -------------------------------------------------------------

enum class Sorte { Compo, Val };

// The version dates of a raw material, oldest first.
QStringList Versions(Sorte sorte, qint32 idmp);
// Copies the raw material's lines in force into a version of that date, in one
// transaction. False (nothing written) when the raw material already has a
// version of that date or has no line in force.
bool CreerVersion(Sorte sorte, qint32 idmp, const QString& date);
// Deletes the raw material's version of that date (other raw materials'
// versions of the same date stay); the number of rows deleted.
int SupprimerVersion(Sorte sorte, qint32 idmp, const QString& date);
// Deletes every pending version, compositions and values, of a raw material
// that is being deleted: its number goes to the next raw material added, which
// must not inherit them. The number of rows deleted.
int SupprimerVersionsMP(qint32 idmp);
// The versions are applied at a receipt of the raw material, by the receipt
// itself (stock/MPEntree.h: DemanderVersions, AppliquerVersions).

}  // namespace RawMaterials
