#include "shell/ListPrintCommands.h"

#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/Compat.h"
#include "shell/InputBoxes.h"
#include "shell/Platform.h"
#include "shell/Saisie.h"
#include "shell/StatusBar.h"
#include "shell/TextUtils.h"
#include "shell/UiServices.h"

#include <QRegularExpression>
#include <limits>

using qv::CommandRegistry;
using qv::ListPrintJob;

namespace KorvaneAppFunctions {

namespace {

const QString kAllRepresentatives = QStringLiteral("[Tous]");
const QString kByRepresentative = QStringLiteral("[Par commercial]");
const QString kAllItems = QStringLiteral("[Toutes]");

// A day's start as a stored date-time text: "yyyymmdd0000".
QString dayStart(const QDate& day) { return KorvaneData::DateToStr(QDateTime(day, QTime(0, 0)), 8) + QStringLiteral("0000"); }

qint32 numberOf(const QVariant& value) { return value.isNull() ? 0 : Compat::CLng(value); }

QStringList texts(const QVariantList& values) {
    QStringList out;
    for (const QVariant& v : values) out << KorvaneData::ValueText(v);
    return out;
}

// The two dates of the period box; none (after a beep, or the box) when
// cancelled or given the wrong way round.
std::optional<std::pair<QDate, QDate>> askPeriod(const QString& prompt, const QString& title) {
    const QDateTime today(qv::SysClock().today(), QTime(0, 0));
    if (!KorvaneMain::InputDates(prompt, title, today, today)) {
        KorvaneFunctions::DoBeep();
        return std::nullopt;
    }
    const QDate d1 = KorvaneMain::InputDate1.date();
    const QDate d2 = KorvaneMain::InputDate2.date();
    if (d1 > d2) {
        KorvaneFunctions::DoBeep();
        qv::MsgBox(QStringLiteral("La deuxième date est inférieure à la première !"));
        return std::nullopt;
    }
    return std::make_pair(d1, d2);
}

QString dayText(const QDate& day) { return Compat::Format(day, QStringLiteral("dd/mm/yyyy")); }

}  // namespace

QString ListTimestamp() {
    return QStringLiteral(" [ ") + Compat::Format(qv::SysClock().now(), QStringLiteral("dd/mm/yyyy hh:nn")) + QStringLiteral(" ]");
}

void PrintUnplannedLines(const QString& mode) {
    CommandRegistry::call(qv::targets::ImprimerListeProduits,
                          ListPrintJob{mode, QStringLiteral("Liste des produits non planifiés") + ListTimestamp(),
                                       QStringLiteral("SELECT * FROM commande_produit NATURAL LEFT JOIN commande "
                                                      "WHERE commande_produit.statutproduit = '0' "
                                                      "ORDER BY commande.datesouhaitee, commande.idclient;"),
                                       {}, {}, false});
}

void PrintLinesWithoutBL(const QString& mode) {
    CommandRegistry::call(qv::targets::ImprimerListeProduits,
                          ListPrintJob{mode, QStringLiteral("Liste des produits sans BL") + ListTimestamp(),
                                       QStringLiteral("SELECT * FROM commande_produit NATURAL LEFT JOIN commande "
                                                      "WHERE commande_produit.statutproduit < '2' "
                                                      "ORDER BY commande.datesouhaitee, commande.idclient;"),
                                       {}, {}, false});
}

void PrintFormulaList(const QString& mode) {
    CommandRegistry::call(qv::targets::ImprimerListeFormules,
                          ListPrintJob{mode, QStringLiteral("Liste des formules") + ListTimestamp(),
                                       QStringLiteral("SELECT * FROM formule WHERE afficher = '1' ORDER BY nomformule;"), {}, {},
                                       false});
}

void PrintBonusList() {
    CommandRegistry::call(qv::targets::ImprimerListeContrats,
                          ListPrintJob{QStringLiteral("A"), QStringLiteral("Liste des bonis non terminés") + ListTimestamp(),
                                       QStringLiteral("SELECT * FROM boni_client NATURAL LEFT JOIN client "
                                                      "WHERE quantiterestante > 0 ORDER BY dateboni, idboni;"),
                                       {}, QStringLiteral("boni"), false});
}

void AskPeriodLines() {
    const auto period = askPeriod(QStringLiteral("Sélectionnez la date de début et la date de fin de la liste des commandes."),
                                  QStringLiteral("Impression des produits commandés"));
    if (!period) return;
    const auto [d1, d2] = *period;
    CommandRegistry::call(qv::targets::ImprimerListeProduits,
                          ListPrintJob{QStringLiteral("A"),
                                       QStringLiteral("Produits commandés entre le ") + dayText(d1) + QStringLiteral(" et le ") + dayText(d2),
                                       QStringLiteral("SELECT * FROM commande_produit NATURAL LEFT JOIN commande "
                                                      "WHERE datesouhaitee >= ? AND datesouhaitee < ? "
                                                      "ORDER BY commande.datesouhaitee, commande.idclient;"),
                                       {dayStart(d1), dayStart(d2.addDays(1))}, {}, false});
}

void AskPeriodBatches() {
    const auto period = askPeriod(QStringLiteral("Sélectionnez la date de début et la date de fin de la liste des fabrications."),
                                  QStringLiteral("Impression des fabrications"));
    if (!period) return;
    const auto [d1, d2] = *period;
    CommandRegistry::call(qv::targets::ImprimerListeFabrications,
                          ListPrintJob{QStringLiteral("A"),
                                       QStringLiteral("Fabrications entre le ") + dayText(d1) + QStringLiteral(" et le ") + dayText(d2),
                                       QStringLiteral("SELECT * FROM fab WHERE dateheurefab >= ? AND dateheurefab < ? ORDER BY dateheurefab;"),
                                       {dayStart(d1), dayStart(d2.addDays(1))}, {}, false});
}

void AskClientList() {
    const QString representative = KorvaneMain::InputComboBox(
        QStringLiteral("Sélectionnez le commercial (tapez * pour imprimer la liste de tous les clients)"),
        QStringLiteral("Impression de la liste des clients"), QVariant(), KorvaneAppData::GetCommercialList());
    CommandRegistry::call(qv::targets::ImprimerListeClients, QStringLiteral("A"), representative);
}

void AskAccountList(const QString& kind) {
    using namespace KorvaneData;
    const bool contracts = kind == QLatin1String("contrat");
    Saisie dlg;
    dlg.setWindowTitle(contracts ? QStringLiteral("Liste des contrats") : QStringLiteral("Liste des échanges"));
    dlg.Add(QStringLiteral("Commercial"), Saisie::DropDownList, kAllRepresentatives, 0, QStringLiteral("noempty"),
            QStringList{kAllRepresentatives, kByRepresentative} + KorvaneAppData::GetCommercialList());
    if (contracts) {
        const QStringList formulas = texts(ListFromReq(
            QStringLiteral("SELECT DISTINCT nomformule FROM contrat_client LEFT JOIN formule "
                           "ON contrat_client.idformule = formule.idformule ORDER BY nomformule;")));
        dlg.Add(QStringLiteral("Formule"), Saisie::DropDownList, kAllItems, 0, QStringLiteral("noempty"), QStringList{kAllItems} + formulas);
        dlg.Add(QStringLiteral("Trier par"), Saisie::DropDownList, QStringLiteral("Date de fin"), 0, QStringLiteral("noempty"),
                QStringList{QStringLiteral("Date de fin")});
    } else {
        dlg.Add(QStringLiteral("MP échange"), Saisie::DropDownList, kAllItems, 0, QStringLiteral("noempty"),
                QStringList{kAllItems} + KorvaneAppData::GetEchangeMPList());
        dlg.Add(QStringLiteral("Trier par"), Saisie::DropDownList, QStringLiteral("Date de l'échange"), 0, QStringLiteral("noempty"),
                QStringList{QStringLiteral("Date de l'échange")});
    }
    dlg.SetFocusField(dlg.Control(1));
    qv::ShowModal(dlg);
    const QString representative = dlg.Value(1).toString();
    const QString second = dlg.Value(2).toString();
    if (!dlg.OK() || representative.isEmpty() || second.isEmpty() || dlg.Value(3).toString().isEmpty()) return;

    const qint32 idcommercial = numberOf(GetField(QStringLiteral("commercial"), QStringLiteral("idcommercial"),
                                                  QStringLiteral("nomcommercial"), representative, 0));
    const qint32 idsecond = contracts ? numberOf(GetField(QStringLiteral("formule"), QStringLiteral("idformule"),
                                                          QStringLiteral("nomformule"), second, 0))
                                      : KorvaneAppData::GetEchangeMPID(second);
    const bool byRepresentative = representative == kByRepresentative;

    QString title = contracts ? QStringLiteral("Liste des contrats") : QStringLiteral("Liste des échanges");
    if (idsecond != 0) title += QLatin1Char(' ') + second;
    title += QStringLiteral(" non terminés");
    if (idcommercial != 0) title += QStringLiteral(" de ") + representative;
    title += ListTimestamp();

    QString sql;
    QVariantList params;
    if (contracts)
        sql = QStringLiteral("SELECT * FROM contrat_client LEFT JOIN client ON contrat_client.idclient = client.idclient "
                             "LEFT JOIN formule ON contrat_client.idformule = formule.idformule "
                             "WHERE contrat_client.quantiterestante > 0");
    else
        sql = QStringLiteral("SELECT * FROM echange_client LEFT JOIN client ON echange_client.idclient = client.idclient "
                             "LEFT JOIN mp ON echange_client.idmp = mp.idmp "
                             "WHERE echange_client.quantiterestante > 0");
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
    if (byRepresentative) sql += QStringLiteral("client.idcommercial, ");
    sql += contracts ? QStringLiteral("datefin, idcontrat;") : QStringLiteral("dateechange, idechange;");

    CommandRegistry::call(qv::targets::ImprimerListeContrats,
                          ListPrintJob{QStringLiteral("A"), title, sql, params, kind, byRepresentative});
}

void AskBLList() {
    using namespace KorvaneData;
    const QStringList depots = KorvaneAppData::GetDepotList();
    const QDate today = qv::SysClock().today();
    Saisie dlg;
    dlg.Add(QStringLiteral("Dépôt"), Saisie::TickedList, depots, 0, QStringLiteral("noempty"), depots, 4);
    dlg.Add(QStringLiteral("Date de début"), Saisie::Date, QDateTime(today.addDays(-2), QTime(0, 0)), 20);
    dlg.Add(QStringLiteral("Date de fin"), Saisie::Date, QDateTime(today.addDays(1), QTime(0, 0)), 20);
    dlg.SetFocusField(dlg.Control(1));
    qv::ShowModal(dlg);
    if (!dlg.OK()) return;
    const QVariant tickedValue = dlg.Value(1);
    const QStringList ticked = tickedValue.typeId() == QMetaType::QStringList ? tickedValue.toStringList() : QStringList();
    const QDateTime start = dlg.Value(2).toDateTime();
    const QDateTime end = dlg.Value(3).toDateTime();
    if (ticked.isEmpty() || !start.isValid() || !end.isValid()) return;
    if (start.date().daysTo(end.date()) > 15) {
        KorvaneMain::StatusText(QStringLiteral("La période ne doit pas excéder 15 jours"), KorvaneMain::IconError1, 5000);
        return;
    }

    QString sql = QStringLiteral(
        "SELECT bl.*, client.noclient, client.nomclient, client.commune, depot.prefixedepot FROM bl "
        "LEFT JOIN client ON bl.idclient = client.idclient "
        "LEFT JOIN planning ON bl.idplanning = planning.idplanning "
        "LEFT JOIN depot ON planning.iddepot = depot.iddepot "
        "WHERE dateheurebl >= ? AND dateheurebl <= ? ");
    QVariantList params{DateToStr(start, 8) + QStringLiteral("0000"), DateToStr(end, 8) + QStringLiteral("2359")};
    // Only the ticked depots, unless all are: then the notes of no trip stay in too.
    QStringList unticked = depots;
    for (const QString& d : ticked) unticked.removeAll(d);
    unticked.removeAll(QString());
    if (!unticked.isEmpty()) {
        QStringList marks;
        for (const QString& d : ticked) {
            marks << QStringLiteral("?");
            params << KorvaneAppData::GetDepotID(d);
        }
        sql += QStringLiteral("AND planning.iddepot IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(") ");
    }
    sql += QStringLiteral("ORDER BY bl.idbl DESC;");
    CommandRegistry::call(qv::targets::ImprimerListeBL,
                          ListPrintJob{QStringLiteral("A"), QStringLiteral("Liste des bons de livraison"), sql, params, {}, false});
}

std::optional<QList<qint32>> ParseIdList(const QString& text) {
    static const QRegularExpression wholeNumber(QStringLiteral("^[0-9]{1,10}$"));
    QList<qint32> ids;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        if (!wholeNumber.match(piece).hasMatch()) return std::nullopt;
        const qint64 n = piece.toLongLong();
        if (n > std::numeric_limits<qint32>::max()) return std::nullopt;
        ids << qint32(n);
    }
    return ids;
}

void StatsCommandesCommand(const QString& command) {
    const QStringList pieces = command.split(QLatin1Char(' '));
    if (pieces.size() != 3) return;
    const auto ids = ParseIdList(pieces[1]);
    if (!ids) return;
    if (!Available(QString::fromLatin1(qv::targets::ImprimerStatsCommandes.name))) return;
    const QDateTime now = qv::SysClock().now();
    qv::OrderStatsJob job;
    job.mode = QStringLiteral("P");
    job.firstMonth = KorvaneData::DateToStr(now.addMonths(-5), 6);
    job.lastMonth = KorvaneData::DateToStr(now, 6);
    job.allRepresentatives = false;
    job.detailed = true;
    job.representativeIds = *ids;
    job.outputFile = pieces[2];
    CommandRegistry::call(qv::targets::ImprimerStatsCommandes, job);
}

}  // namespace KorvaneAppFunctions
