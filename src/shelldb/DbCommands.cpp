/*
 * Runs the commands that need the database before they can open a window or print a list. Each
 * asks for its criteria in an input box or a Saisie dialog, and most then turn the chosen names
 * into identifiers. The result goes either to a window or, for the lists, through CommandRegistry
 * to a print target, with the query and its parameters kept apart. Saisie fields are read back by
 * number, from 1 in the order of the Add calls, so adding or moving a field means renumbering the
 * Value and Control calls. InstallDatabaseCommands has to run before the commands can be reached
 * by name.
 */
#include "shelldb/DbCommands.h"

#include "data/Transaction.h"
#include "data/References.h"
#include "data/AppData.h"
#include "datawindows/DataWindows.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "shell/InputBoxes.h"
#include "shell/ListPrintCommands.h"
#include "base/Platform.h"
#include "shell/PromptedCommands.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "shelldb/FrmListes.h"

#include <QPointer>
#include <QWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneMain::CommandRegistry;
using KorvaneMain::ListPrintJob;

namespace ShellDb {

namespace {

// The bracketed entries stand in the choice lists beside real names. Looked up as names they are
// expected to match no row and give 0, which the code below takes as "no filter".
const QString kAllRepresentatives = QStringLiteral("[Tous]");
const QString kByRepresentative = QStringLiteral("[Par commercial]");
const QString kAllItems = QStringLiteral("[Toutes]");

// A null field counts as 0, the value the callers use for "no such row".
qint32 numberOf(const QVariant& value) { return value.isNull() ? 0 : KorvaneFunctions::CLng(value); }

QStringList texts(const QVariantList& values) {
    QStringList out;
    for (const QVariant& v : values) out << KorvaneData::ValueText(v);
    return out;
}

}  // namespace

void ModifProduitCommande(qint32 idproduit) {
    Trap("AppFunctions.ModifProduitCommande", Propagate, {idproduit}, [&] {
        if (!KorvaneMain::Available(QStringLiteral("FrmCommande"))) return;
        // A line that is not found gives 0, and that 0 is passed to ModifCommande as it is.
        const qint32 idcommande = numberOf(KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("idcommande"),
                                                                 QStringLiteral("idproduit"), idproduit, 0));
        QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmCommande"));
        // Set up before the first call into the window, since that call may already close it;
        // ShowChildUnlessClosed gets the watch for that reason.
        KorvaneMain::CloseWatch watch(w);
        KorvaneMain::CallByName(w, "ModifCommande", idcommande);
        // The QPointer turns null if the window was deleted during ModifCommande; the line is then
        // not sent to it.
        if (w) KorvaneMain::CallByName(w, "ModifProduit", idproduit);
        KorvaneMain::ShowChildUnlessClosed(w, watch);
    });
}

// The unnamed text parameter gives the command the one signature that the table in
// InstallDatabaseCommands accepts.
void AskModifProduit(const QString&) {
    const auto n = KorvaneMain::AskNumber(QStringLiteral("Modification de produit"), QStringLiteral("Entrez le numéro de produit :"));
    if (n) ModifProduitCommande(*n);
}

void AskModifFormule(const QString& which) {
    const bool all = which == QLatin1String("all");
    const QStringList formulas = KorvaneData::GetFormuleList(all, false);
    const QString answer =
        KorvaneMain::InputComboBox(QStringLiteral("Choisissez une formule :"), QStringLiteral("Modification de formule"), QVariant(),
                                   formulas);
    if (answer.isEmpty()) return;
    const qint32 idformule = KorvaneData::GetFormuleID(answer);
    // An answer that names no formula gives 0, and no window is created for it.
    if (idformule == 0) return;
    QPointer<QWidget> w = CommandRegistry::newForm(QStringLiteral("FrmFormule"));
    KorvaneMain::CloseWatch watch(w);
    KorvaneMain::CallByName(w, "Modif", idformule);
    KorvaneMain::ShowChildUnlessClosed(w, watch);
}

void AjoutPlanning(const QString&) {
    using namespace KorvaneData;
    using namespace DataWindows;
    using namespace KorvaneData;
    // A trip needs a truck: a site without one to offer is told where to add it.
    if (GetCount(QStringLiteral("SELECT COUNT(*) FROM camion WHERE affichercamion = '1'")) == 0) {
        // Tells the two causes apart: with three trucks of which none is displayed the count is 3
        // and the message says to tick one; with no truck at all it says to add one.
        const bool hidden = GetCount(QStringLiteral("SELECT COUNT(*) FROM camion")) > 0;
        KorvaneFunctions::MsgBox(hidden ? QStringLiteral("Aucun camion n'est affiché : cochez « Afficher » pour un camion dans Références > Camions.")
                                        : QStringLiteral("Aucun camion n'est enregistré : ajoutez-en un dans Références > Camions."),
                                 KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK,
                                 QStringLiteral("Ajouter un planning"));
        return;
    }
    Saisie dlg;
    dlg.setWindowTitle(QStringLiteral("Ajouter un planning"));
    const QDateTime now = KorvaneFunctions::SysClock().now();
    // Shown for information only: field 1 is never read back, and another user may take this
    // number before the dialog is confirmed.
    dlg.Add(QStringLiteral("N° interne"), Saisie::ReadOnlyText, GetAutoIncrement(QStringLiteral("planning"), QStringLiteral("idplanning")));
    // The current time cut down to the hour, with "00" put in for the minutes: at 14:37 the dialog
    // offers 14:00.
    dlg.Add(QStringLiteral("Date et heure"), Saisie::Date, StrToDate(DateToStr(now, 10) + QStringLiteral("00")), 0,
            QStringLiteral("noempty longdate"));
    dlg.Add(QStringLiteral("Dépôt"), Saisie::DropDownList,
            GetField(QStringLiteral("depot"), QStringLiteral("nomdepot"), QStringLiteral("iddepot"), GetDepotDefaultID(), QString()), 0,
            QStringLiteral("noempty"), GetDepotList());
    dlg.Add(QStringLiteral("Camion"), Saisie::DropDownList, QVariant(), 0, QStringLiteral("noempty"), GetCamionList(false));
    dlg.Add(QStringLiteral("Chauffeur"), Saisie::EditableList, QVariant(), 0, QString(), GetList(QStringLiteral("Chauffeurs")));
    // Field 4 is the truck, the first field that has no proposed value and must be filled.
    dlg.SetFocusField(dlg.Control(4));
    KorvaneFunctions::ShowModal(dlg);
    if (!dlg.OK()) return;
    const QString depot = dlg.Value(3).toString();
    const QString camion = dlg.Value(4).toString();
    const QDateTime date = dlg.Value(2).toDateTime();
    // Checked again before anything is written, whatever the dialog let through; the command then
    // ends without a message.
    if (!date.isValid() || depot.isEmpty() || camion.isEmpty()) return;

    // The dialog gives names, the trip stores identifiers. A name that no longer matches a row
    // gives 0.
    const QVariant idcamion = numberOf(GetField(QStringLiteral("camion"), QStringLiteral("idcamion"), QStringLiteral("nomcamion"), camion, 0));
    const QVariant iddepot = numberOf(GetField(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"), depot, 0));
    // The block may run more than once, so it holds just the database work, with a new transaction
    // for each attempt. The dialog and the lookups stay outside, and the user is not asked again.
    KorvaneData::RetryOnConflict([&](int) {
        // The truck and the depot held until the trip is there: their deletion waits, then counts it.
        KorvaneData::Transaction t;
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("planning"), {{QStringLiteral("idcamion"), idcamion}, {QStringLiteral("iddepot"), iddepot}});
        KorvaneData::RecordSet rs = InsertReq(QStringLiteral("planning"));
        // The driver's field is an editable list that takes free text; only its first 30
        // characters are stored.
        rs.SetField(QStringLiteral("nomchauffeur"), dlg.Value(5).toString().left(30));
        rs.SetField(QStringLiteral("idcamion"), idcamion);
        rs.SetField(QStringLiteral("iddepot"), iddepot);
        rs.SetField(QStringLiteral("statutplanning"), QStringLiteral("0"));
        rs.SetField(QStringLiteral("dateheureplanning"), DateToStr(date, 12));
        rs.Update();
        CloseRs(rs);
        t.Commit();
    });
    KorvaneFunctions::StatusText(QStringLiteral("Planning enregistré !"), KorvaneFunctions::IconSave1, 5000);
    // Opens the trip by the number its insert was given, not by the one the dialog showed. An
    // insert added between the two would change what GetLastInsertID returns.
    KorvaneMain::ModifPlanning(GetLastInsertID());
}

void AskClientList(const QString&) {
    const QString representative = KorvaneMain::InputComboBox(
        QStringLiteral("Sélectionnez le commercial (tapez * pour imprimer la liste de tous les clients)"),
        QStringLiteral("Impression de la liste des clients"), QVariant(), KorvaneData::GetCommercialList());
    // The answer is passed on untested, "*" and the empty text included; what it selects is left
    // to the print target.
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeClients, QStringLiteral("A"), representative);
}

// One dialog serves both kinds: each branch adds a second and a third field, so the reading by
// number below fits either. Any kind other than "contrat" is handled as an exchange.
void AskAccountList(const QString& kind) {
    using namespace DataWindows;
    using namespace KorvaneData;
    const bool contracts = kind == QLatin1String("contrat");
    Saisie dlg;
    dlg.setWindowTitle(contracts ? QStringLiteral("Liste des contrats") : QStringLiteral("Liste des échanges"));
    dlg.Add(QStringLiteral("Commercial"), Saisie::DropDownList, kAllRepresentatives, 0, QStringLiteral("noempty"),
            QStringList{kAllRepresentatives, kByRepresentative} + KorvaneData::GetCommercialList());
    if (contracts) {
        // Built from the contracts, not from the formula table, so a formula that no contract uses
        // is not offered.
        const QStringList formulas = texts(ListFromReq(
            QStringLiteral("SELECT DISTINCT nomformule FROM contrat_client LEFT JOIN formule "
                           "ON contrat_client.idformule = formule.idformule ORDER BY nomformule;")));
        dlg.Add(QStringLiteral("Formule"), Saisie::DropDownList, kAllItems, 0, QStringLiteral("noempty"), QStringList{kAllItems} + formulas);
        dlg.Add(QStringLiteral("Trier par"), Saisie::DropDownList, QStringLiteral("Date de fin"), 0, QStringLiteral("noempty"),
                QStringList{QStringLiteral("Date de fin")});
    } else {
        dlg.Add(QStringLiteral("MP échange"), Saisie::DropDownList, kAllItems, 0, QStringLiteral("noempty"),
                QStringList{kAllItems} + KorvaneData::GetEchangeMPList());
        dlg.Add(QStringLiteral("Trier par"), Saisie::DropDownList, QStringLiteral("Date de l'échange"), 0, QStringLiteral("noempty"),
                QStringList{QStringLiteral("Date de l'échange")});
    }
    dlg.SetFocusField(dlg.Control(1));
    KorvaneFunctions::ShowModal(dlg);
    const QString representative = dlg.Value(1).toString();
    const QString second = dlg.Value(2).toString();
    if (!dlg.OK() || representative.isEmpty() || second.isEmpty() || dlg.Value(3).toString().isEmpty()) return;

    // Both "[Tous]" and "[Par commercial]" end up as 0 here and filter nothing; the second is told
    // apart by byRepresentative, which changes the order instead.
    const qint32 idcommercial = numberOf(GetField(QStringLiteral("commercial"), QStringLiteral("idcommercial"),
                                                  QStringLiteral("nomcommercial"), representative, 0));
    const qint32 idsecond = contracts ? numberOf(GetField(QStringLiteral("formule"), QStringLiteral("idformule"),
                                                          QStringLiteral("nomformule"), second, 0))
                                      : KorvaneData::GetEchangeMPID(second);
    const bool byRepresentative = representative == kByRepresentative;

    // Only the criteria that filter are named: formula F and representative R give "Liste des
    // contrats F non terminés de R", followed by the timestamp; without either it reads "Liste des
    // contrats non terminés".
    QString title = contracts ? QStringLiteral("Liste des contrats") : QStringLiteral("Liste des échanges");
    if (idsecond != 0) title += QLatin1Char(' ') + second;
    title += QStringLiteral(" non terminés");
    if (idcommercial != 0) title += QStringLiteral(" de ") + representative;
    title += KorvaneMain::ListTimestamp();

    QString sql;
    QVariantList params;
    // Both queries keep only what still has a remaining quantity, and both end inside a WHERE
    // clause, so each filter below can start with AND.
    if (contracts)
        sql = QStringLiteral("SELECT * FROM contrat_client LEFT JOIN client ON contrat_client.idclient = client.idclient "
                             "LEFT JOIN formule ON contrat_client.idformule = formule.idformule "
                             "WHERE contrat_client.quantiterestante > 0");
    else
        sql = QStringLiteral("SELECT * FROM echange_client LEFT JOIN client ON echange_client.idclient = client.idclient "
                             "LEFT JOIN mp ON echange_client.idmp = mp.idmp "
                             "WHERE echange_client.quantiterestante > 0");
    // Each "?" is matched by position, so a condition and its value must be added together:
    // representative 7 and formula 3 give the parameters 7, 3 in that order.
    if (idcommercial != 0) {
        sql += QStringLiteral(" AND client.idcommercial = ?");
        params << idcommercial;
    }
    if (idsecond != 0) {
        if (contracts) {
            sql += QStringLiteral(" AND contrat_client.idformule = ?");
            params << idsecond;
        } else {
            // The raw materials that make up the exchange cereal ("NULL" when none: an empty list).
            sql += QStringLiteral(" AND echange_client.idmp IN (") +
                   GetInList(QStringLiteral("SELECT DISTINCT idmp FROM echange_compo WHERE idechangemp = ?"), {idsecond}) +
                   QLatin1Char(')');
        }
    }
    sql += QStringLiteral(" ORDER BY ");
    // Sorting by representative first keeps the rows of each one together, as the grouped list
    // needs; the dates then order them within the group.
    if (byRepresentative) sql += QStringLiteral("client.idcommercial, ");
    sql += contracts ? QStringLiteral("datefin, idcontrat;") : QStringLiteral("dateechange, idechange;");

    // Contracts and exchanges share this print target, which tells them apart by the kind carried
    // in the job.
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeContrats,
                          ListPrintJob{QStringLiteral("A"), title, sql, params, kind, byRepresentative});
}

void AskBLList(const QString&) {
    using namespace DataWindows;
    using namespace KorvaneData;
    const QStringList depots = KorvaneData::GetDepotList();
    const QDate today = KorvaneFunctions::SysClock().today();
    Saisie dlg;
    // The depots are passed twice, as the value and as the choices, so that all of them start
    // ticked.
    dlg.Add(QStringLiteral("Dépôt"), Saisie::TickedList, depots, 0, QStringLiteral("noempty"), depots, 4);
    // The proposed period runs from two days ago to tomorrow: on the 10th, from the 8th to the
    // 11th.
    dlg.Add(QStringLiteral("Date de début"), Saisie::Date, QDateTime(today.addDays(-2), QTime(0, 0)), 20);
    dlg.Add(QStringLiteral("Date de fin"), Saisie::Date, QDateTime(today.addDays(1), QTime(0, 0)), 20);
    dlg.SetFocusField(dlg.Control(1));
    KorvaneFunctions::ShowModal(dlg);
    if (!dlg.OK()) return;
    const QVariant tickedValue = dlg.Value(1);
    // The type is tested because toStringList would turn a single text into a list of one;
    // anything but a real list counts as nothing ticked.
    const QStringList ticked = tickedValue.typeId() == QMetaType::QStringList ? tickedValue.toStringList() : QStringList();
    const QDateTime start = dlg.Value(2).toDateTime();
    const QDateTime end = dlg.Value(3).toDateTime();
    if (ticked.isEmpty() || !start.isValid() || !end.isValid()) return;
    // The 1st to the 16th is a difference of 15 and passes, the 1st to the 17th is refused. An end
    // before the start gives a negative number and passes too, but the query then finds no rows.
    if (start.date().daysTo(end.date()) > 15) {
        KorvaneFunctions::StatusText(QStringLiteral("La période ne doit pas excéder 15 jours"), KorvaneFunctions::IconError1, 5000);
        return;
    }

    QString sql = QStringLiteral(
        "SELECT bl.*, client.noclient, client.nomclient, client.commune, depot.prefixedepot FROM bl "
        "LEFT JOIN client ON bl.idclient = client.idclient "
        "LEFT JOIN planning ON bl.idplanning = planning.idplanning "
        "LEFT JOIN depot ON planning.iddepot = depot.iddepot "
        "WHERE dateheurebl >= ? AND dateheurebl <= ? ");
    // Both days count in full, from the first minute of the start day to the last minute of the
    // end day. These two values come first because their marks come first in the query.
    QVariantList params{DateToStr(start, 8) + QStringLiteral("0000"), DateToStr(end, 8) + QStringLiteral("2359")};
    // Only the ticked depots, unless all are: then the notes of no trip stay in too.
    QStringList unticked = depots;
    // With depots A, B, C and A, C ticked, B is left over, so the query gets two marks and two
    // identifiers. With all three ticked nothing is left and no condition is added.
    for (const QString& d : ticked) unticked.removeAll(d);
    // An empty name in the depot list must not count as an unticked depot, or the filter would
    // apply even with every named depot ticked.
    unticked.removeAll(QString());
    if (!unticked.isEmpty()) {
        QStringList marks;
        for (const QString& d : ticked) {
            marks << QStringLiteral("?");
            params << KorvaneData::GetDepotID(d);
        }
        sql += QStringLiteral("AND planning.iddepot IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(") ");
    }
    sql += QStringLiteral("ORDER BY bl.idbl DESC;");
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeBL,
                          ListPrintJob{QStringLiteral("A"), QStringLiteral("Liste des bons de livraison"), sql, params, {}, false});
}


void InstallDatabaseCommands() {
    // All entries share one function type, so a new command must take a single text, even if it
    // ignores it.
    const QList<std::pair<const char*, void (*)(const QString&)>> commands{
        {"AskModifProduit", AskModifProduit}, {"AskModifFormule", AskModifFormule}, {"AjoutPlanning", AjoutPlanning},
        {"AskClientList", AskClientList},     {"AskAccountList", AskAccountList},   {"AskBLList", AskBLList},
    };
    // The names are string literals and outlive this local table, so a pointer kept by the
    // registry stays valid.
    for (const auto& [name, fn] : commands) CommandRegistry::add(KorvaneMain::Target<const QString&>{name}, fn);
    // Registers a way to make the window, not a window: each call of the function creates a new
    // FrmListes.
    CommandRegistry::addForm(QStringLiteral("FrmListes"), [] { return new FrmListes; });
    CommandRegistry::add(KorvaneMain::targets::ShowSQLConsole, [] { DataWindows::ShowSQLConsole(); });
    CommandRegistry::add(KorvaneMain::targets::ShowUserManager, [] { DataWindows::ShowUserManager(); });
}

}  // namespace ShellDb
