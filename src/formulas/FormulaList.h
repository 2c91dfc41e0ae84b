#pragma once
// The formula list without its window: the query of the seven filters with
// its readable description, the rows it lists, and the list print.
//
//   Formulas::FiltresFormules f;  f.nom = "vache";  f.idmp = "12";  f.descMP = "Orge";
//   const Formulas::RequeteListe q = Formulas::ConstruireRequete(f);
//   for (const auto& row : Formulas::ListerFormules(q)) ...
#include "shell/CommandRegistry.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace Formulas {

// The filters as the window holds them: texts, and for each list its
// identifier ("0": the all-entry) and its displayed text.
struct FiltresFormules {
    QString nom;
    bool inactives = false;
    QString idcomplement = QStringLiteral("0"), desccomplement;
    QString idmodeemploi = QStringLiteral("0"), descmodeemploi;
    QString idcdc = QStringLiteral("0"), desccdc;
    QString iddepot = QStringLiteral("0"), descdepot;
    QString idfabfamille = QStringLiteral("0"), descfabfamille;
    QString idmp = QStringLiteral("0"), descmp;
};

// The listing's query (ReqListe: text and bound values, in the order of the
// conditions) and its description (DescFiltre).
struct RequeteListe {
    QString sql;
    QVariantList params;
    QString desc;
};

// The formulas whose current composition (highest idformulecompo) has a line
// of the raw material, as an IN list; "NULL" when none has.
QString FormulesContenantMP(qint32 idmp);

// Builds the query of the filters on the connected engine's dialect.
RequeteListe ConstruireRequete(const FiltresFormules& filtres);

struct LigneListe {
    qint32 idformule = 0;
    QString nomformule;
};
// Runs the query: one row per formula, in the query's order.
QList<LigneListe> ListerFormules(const RequeteListe& requete);

// The formula list document: one row per formula of the query, under the
// title; a beep and no document when the query gives no row. Mode "A"
// previews, "P" prints.
void ImprimerListeFormules(const KorvaneMain::ListPrintJob& job);

}  // namespace Formulas
