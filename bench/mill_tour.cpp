// The tour of a scale-1.0 mill as a user meets it: every window a command word
// opens (the business word table, with the record a user would pick: the
// busiest raw material, the largest client, the open trip with the most loads,
// the delivery note with the most lines), every list and report over its
// usual period and the widest it allows, every tab of the planning board, and
// every link of the traceability explorer from a node of each kind, all
// through the windows' own handlers, offscreen, boxes answered at once.
//
// Each action runs in a process of its own (this program again, --child), on
// the mill inside one transaction that is never committed (on SQLite, in a
// copy of the file made once for the tour), with the clock on the mill's last
// morning: the mill is never changed and the statement counts are the same
// from one tour to the next. The table gives the median time of the runs, the
// statements sent and the rows read by the first run (what a user meets), and
// whether the action meets its goal:
//   - window opens, tab refresh, trace step: <= 1 s and <= 50 statements;
//   - list or report over its usual period: <= 5 s, and statements that do
//     not grow with the rows scanned: at most 100 + 4 per day of the period
//     (a statement per trip or per order line goes far beyond); over its
//     widest period only the statements are judged.
// The first run is what a user meets on opening: the table gives its time
// beside the median, the goal holds for both, and the process's memory at its
// peak during that run (lists and reports, trace steps: <= 150 MB; over the
// widest period <= 10 s).
// An action runs again only while its runs should end within --cap seconds;
// one still running --cap seconds (plus 30 s for its process to start) after
// it began is stopped and shown as over the cap.
// --settings: the settings store as a new workstation has it after its first
// start ("new", the default: the explorer's "Développer" ticked), with the
// heaviest options a user can tick ("heaviest": every link applied to the
// whole level as well), or empty ("empty": nothing ticked).
//
//   ./build/bench/mill_tour [--runs 3] [--cap 60] [--settings new] [--only REGEX] [--list] <target>
//   target: sqlite:<file> | mysql://user:pass@host:port/db | psql://user:pass@host:port/db
#include "FakeShell.h"
#include "FakeUi.h"
#include "FixedClock.h"
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "Memory.h"
#include "app/Wiring.h"
#include "base/AppState.h"
#include "data/Connection.h"
#include "base/SettingsStore.h"
#include "data/Dialect.h"
#include "data/DialectMoves.h"
#include "data/SplashLoadData.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "shell/CommandTables.h"
#include "shell/Commands.h"
#include "shell/FormRegistry.h"
#include "shelldb/CtlListe.h"
#include "stock/FrmMPConso.h"
#include "trace/FrmTrace.h"
#include "trace/TraceConfig.h"
#include "trace/TraceKinds.h"
#include "trace/TraceLinks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using KorvaneData::GetStringValue;

// The mill's last morning (make-mill's history ends on 1 December 2026).
const QDate kToday(2026, 12, 2);
const QDate kFirstDay(2016, 12, 1);

// ---- What a user picks ---------------------------------------------------------

using Picks = QMap<QString, QString>;

// In order: a later query may use an earlier pick as {name}.
const std::pair<const char*, const char*> kPickSql[] = {
    {"mp", "SELECT idmp FROM fab_mp GROUP BY idmp ORDER BY COUNT(*) DESC, idmp LIMIT 1"},
    {"mp.name", "SELECT nommp FROM mp WHERE idmp = {mp}"},
    {"stock_serie", "SELECT idstockserie FROM mp WHERE idmp = {mp}"},
    {"stock_entree", "SELECT MAX(idstockentree) FROM stock_entree WHERE idmp = {mp}"},
    {"client", "SELECT idclient FROM commande GROUP BY idclient ORDER BY COUNT(*) DESC, idclient LIMIT 1"},
    {"client.no", "SELECT noclient FROM client WHERE idclient = {client}"},
    {"commercial", "SELECT idcommercial FROM client WHERE idclient = {client}"},
    {"commande_produit", "SELECT MAX(cp.idproduit) FROM commande_produit cp JOIN commande c ON c.idcommande = cp.idcommande "
                         "WHERE c.idclient = {client}"},
    {"commande", "SELECT idcommande FROM commande_produit GROUP BY idcommande ORDER BY COUNT(*) DESC, idcommande DESC LIMIT 1"},
    {"planning", "SELECT cpl.idplanning FROM commande_planning cpl JOIN planning p ON p.idplanning = cpl.idplanning "
                 "WHERE p.statutplanning <> '2' GROUP BY cpl.idplanning ORDER BY COUNT(*) DESC, cpl.idplanning LIMIT 1"},
    {"bl", "SELECT b.idbl FROM bl b JOIN commande_planning cpl ON cpl.idplanning = b.idplanning "
           "GROUP BY b.idbl ORDER BY COUNT(*) DESC, b.idbl DESC LIMIT 1"},
    {"fab", "SELECT MAX(idfab) FROM fab_mp WHERE idmp = {mp}"},
    {"fab.before", "SELECT MAX(idfab) FROM fab WHERE idfab < {fab}"},
    {"formule", "SELECT fc.idformule FROM fab_formule ff JOIN formule_compo fc ON fc.idformulecompo = ff.idformulecompo "
                "GROUP BY fc.idformule ORDER BY COUNT(*) DESC, fc.idformule LIMIT 1"},
    {"formule.name", "SELECT nomformule FROM formule WHERE idformule = {formule}"},
    {"camion", "SELECT idcamion FROM planning GROUP BY idcamion ORDER BY COUNT(*) DESC, idcamion LIMIT 1"},
    {"depot", "SELECT iddepot FROM stock_depot GROUP BY iddepot ORDER BY COUNT(*) DESC, iddepot LIMIT 1"},
    // Reference rows no formula or raw material names: the explorer finds them by number.
    {"complement", "SELECT MIN(idcomplement) FROM complement"},
    {"modeemploi", "SELECT MIN(idmodeemploi) FROM modeemploi"},
};

// The kinds of node the explorer knows (they are table names).
QStringList traceKinds() {
    QStringList kinds;
    for (const Trace::TraceEntry& e : Trace::TraceKindList()) kinds << e.code;
    for (const Trace::LinkDef& l : Trace::Links()) kinds << QString::fromLatin1(l.resultKind);
    kinds.removeDuplicates();
    static const QRegularExpression table(QStringLiteral("^[a-z_]+$"));
    kinds.removeIf([](const QString& k) { return !table.match(k).hasMatch(); });
    return kinds;
}

Picks readPicks() {
    Picks p;
    for (const auto& [name, sql] : kPickSql) {
        QString text = QString::fromLatin1(sql);
        for (auto it = p.constBegin(); it != p.constEnd(); ++it) text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
        p.insert(QString::fromLatin1(name), GetStringValue(text, QString()));
    }
    // Which kinds have rows in the mill: the explorer is toured on those.
    QSet<QString> tables;
    for (const QVariant& t : KorvaneData::ListFromReq(KorvaneData::CurrentDialect().tableListSql())) tables.insert(t.toString().toLower());
    for (const QString& kind : traceKinds())
        if (tables.contains(kind) && KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT 1) t").arg(kind)) > 0)
            p.insert(QStringLiteral("rows.") + kind, QStringLiteral("1"));
    return p;
}

// The picks travel to the child processes in the environment, one "name=value" a line.
const char* const kPicksVar = "QV_TOUR_PICKS";
QByteArray encodePicks(const Picks& p) {
    QStringList lines;
    for (auto it = p.constBegin(); it != p.constEnd(); ++it) lines << it.key() + QLatin1Char('=') + it.value();
    return lines.join(QLatin1Char('\n')).toUtf8();
}
Picks decodePicks(const QByteArray& text) {
    Picks p;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        p.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return p;
}

// ---- Driving the windows ---------------------------------------------------------

qvtest::FakeUi* gUi = nullptr;  // the child's scripted boxes

struct Period {
    QDate from, to;
    int days() const { return from.isValid() ? int(from.daysTo(to)) + 1 : 0; }
};

// A modal window answered as the user would: the period in its first two date
// fields, the choice in its list, then OK. Without ok it is closed.
struct Answer {
    bool ok = false;
    Period period;
    QString choice;
};

void answer(QDialog& d, const Answer& a) {
    if (!a.ok) return;
    const QList<QDateTimeEdit*> dates = d.findChildren<QDateTimeEdit*>();
    if (a.period.from.isValid() && dates.size() >= 2) {
        dates[0]->setDate(a.period.from);
        dates[1]->setDate(a.period.to);
    }
    if (!a.choice.isEmpty())
        if (auto* list = d.findChild<QComboBox*>(QStringLiteral("CmbList"))) list->setEditText(a.choice);
    if (auto* ok = d.findChild<QPushButton*>(QStringLiteral("BtnOK"))) ok->click();
}

// The first modal window gets the answer; the others (previews) are closed.
void answerNext(const Answer& a) {
    gUi->dialogs.push_back([a](QDialog& d) { answer(d, a); });
}

// Every window of the program, the loaded forms and the top-level ones.
QList<QPointer<QWidget>> windows() {
    QList<QPointer<QWidget>> all;
    for (QWidget* w : KorvaneMain::FormRegistry::forms()) all << w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!KorvaneMain::FormRegistry::forms().contains(w)) all << w;
    return all;
}

// The last loaded window of the class.
QWidget* opened(const char* className) {
    const QList<QWidget*> forms = KorvaneMain::FormRegistry::forms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it)
        if (qstrcmp((*it)->metaObject()->className(), className) == 0) return *it;
    return nullptr;
}

template <class T>
T* child(QWidget* w, const char* name) {
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

void invoke(QWidget* w, const char* slot) {
    if (w) QMetaObject::invokeMethod(w, slot, Qt::DirectConnection);
}

void exec(const QString& word) {
    KorvaneMain::Exec(word);
    QApplication::processEvents();
}

// A report window's criteria: the period (a month box when the period is
// one month and the window has one), the busiest raw material, every sales
// representative.
void setCriteria(QWidget* w, const Period& p, const Picks& picks) {
    auto* month = child<QRadioButton>(w, "OptMois");
    if (month && p.days() <= 31) {
        month->click();
        if (auto* m = child<QDateTimeEdit>(w, "DtpMois")) m->setDate(p.from);
    } else if (auto* period = child<QRadioButton>(w, "OptPeriode")) {
        period->click();
    }
    if (auto* d = child<QDateTimeEdit>(w, "DtpDebut")) d->setDate(p.from);
    if (auto* d = child<QDateTimeEdit>(w, "DtpFin")) d->setDate(p.to);
    if (auto* d = child<QCalendarWidget>(w, "MvwDebut")) d->setSelectedDate(p.from);
    if (auto* d = child<QCalendarWidget>(w, "MvwFin")) d->setSelectedDate(p.to);
    if (auto* mp = child<QComboBox>(w, "CmbMP")) {
        const int i = mp->findText(picks.value("mp.name"));
        if (i >= 0) mp->setCurrentIndex(i);
    }
    if (auto* all = child<QCheckBox>(w, "ChkTous"); all && !all->isChecked()) all->click();
    // The delivery statistics: the largest client's representative, the busiest truck.
    if (auto* c = child<CtlListe>(w, "CmbCommercial")) c->SetID(picks.value("commercial"));
    if (auto* c = child<CtlListe>(w, "CmbCamion")) c->SetID(picks.value("camion"));
    if (auto* conso = qobject_cast<FrmMPConso*>(w)) {
        conso->CmbDepot->SetID(picks.value("depot"));
        conso->CmbDepot_Change();
        conso->SetPeriode(p.from, p.to);
        conso->BtnSelectAll->click();
    }
}

// ---- The actions -------------------------------------------------------------------

enum class Goal { Window, Report, ReportWidest };

struct Action {
    QString name;
    Goal goal = Goal::Window;
    int days = 0;                   // a report's period
    std::function<void()> prepare;  // not timed
    std::function<QString()> run;   // timed; what it showed, when worth saying
};

// The period a user runs a report over, and the widest the window allows.
struct Periods {
    Period usual, widest;
};

// What the table says beside the figures of an action that measures nothing,
// or whose figures need a word, by the action's name.
const std::pair<const char*, const char*> kNotes[] = {
    {"^import$", "the import window opens on its choices and reads nothing; its work (Importer) writes the database, which the tour leaves out"},
    {"^tarifformules$", "not measured: the price workbook (.xlsm of the formulation program) has no counterpart in the mill; the box is closed"},
    {"^trace$", "the explorer opens empty: it reads nothing until a search"},
    {"^suppr$", "the deletion window reads nothing until a number is typed; its work deletes, which the tour leaves out"},
    {"^about$", "the about box: nothing to read"},
    {"^ajoutcommande$", "the new-order window (the word commande is the command line's own)"},
    {"^importformules$", "a file of the mill's formulas, each code matched"},
    {"^trace commande_mp", "no order line of the mill has exactly one raw-material line, the only case the link shows"},
    {"BtnStocksCSV$", "every operation of the series written to the file"},
};

QString noteOf(const QString& action) {
    for (const auto& [pattern, note] : kNotes)
        if (QRegularExpression(QString::fromLatin1(pattern)).match(action).hasMatch()) return QString::fromUtf8(note);
    return QString();
}

QString count(const char* what, qint64 n) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(what));
}

QSet<QString> interpreterWords() {
    QSet<QString> out;
    for (const KorvaneMain::ExecWord& e : KorvaneMain::ExecWords())
        for (const QString& w : e.words) out.insert(w);
    return out;
}

// A formula file as the formulation program writes it, for every formula of
// the mill with its current composition; the codes it matches on are given
// to the formulas and raw materials first (inside the tour's transaction).
QString formulaFile() {
    using KorvaneData::Execute;
    const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
    Execute(QStringLiteral("UPDATE formule SET codeformulation = ") + KorvaneData::ConcatSql(d, {QStringLiteral("'F'"), QStringLiteral("idformule")}));
    Execute(QStringLiteral("UPDATE mp SET codeformule = ") + KorvaneData::ConcatSql(d, {QStringLiteral("'M'"), QStringLiteral("idmp")}));
    // Gone with the action's process: a tour leaves no file behind.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mill-tour-formulas-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("formulas.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral(
        "SELECT formule.idformule, formule.nomformule, formule_mp.idmp, mp.nommp, formule_mp.pourcentmp FROM formule "
        "JOIN formule_compo ON formule_compo.idformulecompo = (SELECT MAX(fc.idformulecompo) FROM formule_compo fc WHERE fc.idformule = formule.idformule) "
        "JOIN formule_mp ON formule_mp.idformulecompo = formule_compo.idformulecompo JOIN mp ON mp.idmp = formule_mp.idmp "
        "ORDER BY formule.idformule, formule_mp.idformulemp"));
    const auto rec = [](const QString& code, const char* type, const QByteArray& text) {
        return code.toLatin1().leftJustified(15, ' ') + '|' + type + '|' + text + "\r\n";
    };
    qint32 current = -1;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 id = rs.Field("idformule").toInt();
        const QString code = QStringLiteral("F%1").arg(id);
        if (id != current) {
            current = id;
            f.write(rec(code, "01", code.toLatin1()));
            f.write(rec(code, "03", rs.Field("nomformule").toString().toLatin1()));
            f.write(rec(code, "11", QByteArrayLiteral("01/12/2026 07:00")));
        }
        const QByteArray comp = QStringLiteral("M%1").arg(rs.Field("idmp").toInt()).toLatin1().leftJustified(32, ' ') +
                                rs.Field("nommp").toString().toLatin1().left(50).leftJustified(51, ' ') +
                                QByteArray::number(rs.Field("pourcentmp").toDouble(), 'f', 3).rightJustified(7, ' ');
        f.write(rec(code, "15", comp));
    }
    KorvaneData::CloseRs(rs);
    return path;
}

// The word table's windows and lists.
void wordActions(QList<Action>& out, const Picks& p) {
    using A = KorvaneMain::AppAct;
    // What the commands that ask first are told.
    const QMap<QString, QString> numbers = {
        {"AskModifPlanning", p.value("planning")},         {"AskPlanningSheet", p.value("planning")},
        {"AskModifFabrication", p.value("fab")},           {"AskBonFabrication", p.value("fab")},
        {"AskModifFabrications", p.value("fab") + "," + p.value("fab.before")},
        {"AskModifCommande", p.value("commande")},         {"AskModifProduit", p.value("commande_produit")},
        {"AskBonLivraison", p.value("bl")},                {"FrmMPEntree", p.value("stock_entree")},
    };
    const QMap<QString, QString> choices = {{"AskModifFormule", p.value("formule.name")}, {"AskClientList", QStringLiteral("*")}};
    const QMap<QString, Periods> periods = {
        {"AskPeriodLines", {{kToday, kToday.addDays(6)}, {kFirstDay, kToday.addDays(14)}}},
        {"AskPeriodBatches", {{kToday.addDays(-7), kToday.addDays(-1)}, {kFirstDay, kToday}}},
        {"AskBLList", {{kToday.addDays(-2), kToday.addDays(1)}, {kToday.addDays(-15), kToday}}},
    };
    // Lists and documents: judged as reports.
    const QSet<QString> lists = {"PrintUnplannedLines", "PrintLinesWithoutBL", "PrintFormulaList", "PrintBonusList", "AskClientList",
                                 "AskAccountList",      "AskBonLivraison",     "AskBonFabrication", "AskPlanningSheet"};
    for (const KorvaneMain::AppWord& e : KorvaneMain::AppWords()) {
        // Procedures change or export data; paper is not the screen's business.
        if (e.act == A::Inert || e.act == A::Procedure || e.act == A::ShowCommandLine) continue;
        if ((e.act == A::Command || e.act == A::ProcedureMode) && e.argument == QLatin1String("P")) continue;
        // The interpreter's own words come first ("commande" is its command
        // line): the word a user types for this window is one it leaves.
        QString word = e.words.first();
        for (const QString& w : e.words)
            if (!interpreterWords().contains(w)) {
                word = w;
                break;
            }
        const QString asks = e.act == A::NewFormModifier ? e.target : e.command;
        if (periods.contains(asks)) {
            for (const bool widest : {false, true}) {
                const Period period = widest ? periods[asks].widest : periods[asks].usual;
                out << Action{QStringLiteral("%1, %2 days%3").arg(word).arg(period.days()).arg(widest ? " (widest)" : ""),
                              widest ? Goal::ReportWidest : Goal::Report, period.days(),
                              [period] { answerNext({true, period, {}}); }, [word] { exec(word); return QString(); }};
            }
            continue;
        }
        const QString number = numbers.value(asks);
        const QString choice = choices.value(asks);
        const bool list = lists.contains(asks) || e.act == A::ProcedureMode;
        const QString name = number.isEmpty() ? word : QStringLiteral("%1 %2").arg(word, number);
        out << Action{name, list ? Goal::Report : Goal::Window, 0,
                      [number, choice, asks] {
                          if (asks == QLatin1String("AskImportFormules")) gUi->openFiles.push_back(formulaFile());
                          if (!number.isEmpty()) gUi->inputs.push_back(number);
                          // The account lists' box is answered with its defaults; other boxes that ask are closed.
                          if (!choice.isEmpty() || asks == QLatin1String("AskAccountList")) answerNext({true, {}, choice});
                      },
                      [word] { exec(word); return QString(); }};
    }
    // The interpreter's own windows.
    for (const KorvaneMain::ExecWord& e : KorvaneMain::ExecWords())
        if (e.act == KorvaneMain::ExecAct::Form || e.act == KorvaneMain::ExecAct::AboutForm) {
            const QString word = e.words.first();
            out << Action{word, Goal::Window, 0, {}, [word] { exec(word); return QString(); }};
        }
}

// A record picked in the window the word opened.
void pickActions(QList<Action>& out, const Picks& p) {
    out << Action{"mp: the busiest raw material", Goal::Window, 0, [] { exec("mp"); },
                  [p] {
                      QWidget* w = opened("FrmMP");
                      auto* list = child<QTreeWidget>(w, "LstMP");
                      if (!list) return QStringLiteral("no list");
                      const QList<QTreeWidgetItem*> found = list->findItems(p.value("mp.name"), Qt::MatchExactly | Qt::MatchRecursive, 0);
                      if (found.isEmpty()) return QStringLiteral("not listed");
                      // As a click does: the window shows its list's current item
                      // (shown again when it already is, as a click on it does).
                      if (list->currentItem() == found.first())
                          QMetaObject::invokeMethod(w, "LstMP_ItemClick", Qt::DirectConnection, Q_ARG(QTreeWidgetItem*, found.first()));
                      else
                          list->setCurrentItem(found.first());
                      return QString();
                  }};
    // The card's stock tab exported: the series of the busiest raw material, every operation of it.
    out << Action{"mp: the busiest raw material, BtnStocksCSV", Goal::Report, 0,
                  [p] {
                      // The file is written, not opened.
                      static qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};
                      exec("mp");
                      QWidget* w = opened("FrmMP");
                      auto* list = child<QTreeWidget>(w, "LstMP");
                      if (!list) return;
                      const QList<QTreeWidgetItem*> found = list->findItems(p.value("mp.name"), Qt::MatchExactly | Qt::MatchRecursive, 0);
                      if (!found.isEmpty()) list->setCurrentItem(found.first());
                  },
                  [] {
                      auto* button = child<QAbstractButton>(opened("FrmMP"), "BtnStocksCSV");
                      if (!button) return QStringLiteral("no button");
                      button->click();
                      return QString();
                  }};
    out << Action{"client: the largest client", Goal::Window, 0, [] { exec("client"); },
                  [p] {
                      QWidget* w = opened("FrmInfoClient");
                      if (auto* no = child<QLineEdit>(w, "TxtNoClient")) no->setText(p.value("client.no"));
                      invoke(w, "BtnChercher_Click");
                      return QString();
                  }};
    // The planning board, each tab (invoicing and tolerance ones shown by the site's options).
    for (const char* tab : {"Commande", "Fab", "FabStock", "Livraison", "Facture", "Tolerance"}) {
        const QString key = QString::fromLatin1(tab);
        auto board = [] { return opened("FrmPlannings"); };
        out << Action{QStringLiteral("planning: tab %1").arg(key), Goal::Window, 0,
                      [key, board] {
                          exec("planning");
                          // Every depot: the whole board, as the dispatcher of a two-plant mill sees it.
                          if (auto* depot = child<CtlListe>(board(), "CmbDepot")) depot->SetID(QStringLiteral("0"));
                          auto* tabs = child<QTabBar>(board(), "Btns");
                          if (!tabs) return;
                          const QSignalBlocker quiet(tabs);
                          for (int i = 0; i < tabs->count(); ++i)
                              if (tabs->tabData(i).toString() == key) tabs->setCurrentIndex(i);
                      },
                      [key, board] {
                          auto* tabs = child<QTabBar>(board(), "Btns");
                          if (!tabs || tabs->tabData(tabs->currentIndex()).toString() != key) return QStringLiteral("no such tab");
                          invoke(board(), "Btns_Click");
                          int rows = 0;
                          for (QTreeWidget* list : board()->findChildren<QTreeWidget*>())
                              if (list->isVisible()) rows += list->topLevelItemCount();
                          return count("rows", rows);
                      }};
    }
}

// The report windows: their criteria over the usual period and the widest, then their button.
void reportActions(QList<Action>& out, const Picks& p) {
    const Period month{kToday.addMonths(-1).addDays(1 - kToday.day()), kToday.addDays(-kToday.day())};
    const Periods tenYears{month, {kFirstDay, kToday}};
    const struct {
        const char* word;
        const char* form;
        const char* button;
        Periods periods;
    } reports[] = {
        {"consomp", "FrmMPConso", "BtnOK", {{kToday, kToday.addDays(6)}, {kToday.addDays(-16), kToday.addDays(14)}}},
        {"consomp", "FrmMPConso", "BtnPrevisions", {{kToday, kToday.addDays(6)}, {kToday.addDays(-16), kToday.addDays(14)}}},
        {"statsmp", "FrmMPStats", "BtnOK", tenYears},
        {"tracemp", "FrmTraceMP", "BtnOK", tenYears},
        {"tracestocks", "FrmTraceStocks", "BtnOK", tenYears},
        {"statslivraison", "FrmStatsLivraison", "BtnOK", tenYears},
        {"statscontrat", "FrmStatsContrat", "BtnOK", tenYears},
        {"imprimerstatscommandes", "FrmCommandeStats", "BtnOK", tenYears},
    };
    for (const auto& r : reports)
        for (const bool widest : {false, true}) {
            const Period period = widest ? r.periods.widest : r.periods.usual;
            const QString word = QString::fromLatin1(r.word);
            const char* form = r.form;
            const char* button = r.button;
            out << Action{QStringLiteral("%1: %2, %3 days%4").arg(word, QString::fromLatin1(button)).arg(period.days()).arg(widest ? " (widest)" : ""),
                          widest ? Goal::ReportWidest : Goal::Report, period.days(),
                          [word, form, period, p] {
                              exec(word);
                              setCriteria(opened(form), period, p);
                          },
                          [form, button] {
                              auto* b = child<QAbstractButton>(opened(form), button);
                              if (!b) return QStringLiteral("no button");
                              b->click();
                              return QString();
                          }};
        }
}

// The explorer: a node of each kind with rows in the mill, as the search finds
// it or, for a kind no search offers, under the node that leads to it; then
// each of its links.
FrmTrace* explorer() {
    return qobject_cast<FrmTrace*>(opened("FrmTrace"));
}

// Chooses the link in the window's list of links, as a click does.
bool chooseLink(FrmTrace* w, const QString& kind, const QString& code) {
    QString caption;
    for (const Trace::TraceEntry& e : Trace::TraceLinks(kind))
        if (e.code == code) caption = e.caption;
    for (int i = 0; i < w->LstRecherche->topLevelItemCount(); ++i)
        if (w->LstRecherche->topLevelItem(i)->text(0) == caption) {
            w->LstRecherche->setCurrentItem(w->LstRecherche->topLevelItem(i));
            return true;
        }
    return false;
}

QString kindOf(FrmTrace* w, int node) {
    return Trace::SplitTag(w->explorer.tree.node(node).tag).kind;
}

// Opens the explorer on the road's search, follows its links (a search kind,
// then link codes) and selects the first node it ends on; -1 when none.
int reach(const Picks& p, const QStringList& road) {
    exec(QStringLiteral("trace"));
    FrmTrace* w = explorer();
    if (!w) return -1;
    QString kind = road.first();
    w->DefRecherche(kind, QStringLiteral("id"), p.value(kind));
    int node = -1;
    for (int n : w->explorer.tree.collection())
        if (node == -1 && kindOf(w, n) == kind) node = n;
    for (int i = 1; i < road.size() && node != -1; ++i) {
        w->TvwRecherche_NodeClick(w->itemOf(node));
        if (!chooseLink(w, kind, road[i])) return -1;
        w->LstRecherche_DblClick();
        const Trace::LinkDef* link = Trace::FindLink(kind + QLatin1Char(',') + road[i]);
        kind = link ? QString::fromLatin1(link->resultKind) : QString();
        const int from = node;
        node = -1;
        for (int n : w->explorer.tree.collection())
            if (node == -1 && n != from && w->explorer.tree.level(n) > w->explorer.tree.level(from) && kindOf(w, n) == kind) node = n;
    }
    if (node != -1) w->TvwRecherche_NodeClick(w->itemOf(node));
    return node;
}

void traceActions(QList<Action>& out, const Picks& p) {
    // The order window's "Historique": the explorer searched for the largest client's lines.
    out << Action{"trace: Historique of the largest client", Goal::Window, 0, [] { exec("trace"); },
                  [p] {
                      FrmTrace* w = explorer();
                      if (!w) return QStringLiteral("no explorer");
                      w->DefRecherche(QStringLiteral("commande_produit"), QStringLiteral("noclient"), p.value("client.no"));
                      return count("nodes", w->explorer.tree.count());
                  }};
    // The road to a node of each kind: its own search, else links from a kind already reached.
    QMap<QString, QStringList> roads;
    for (const Trace::TraceEntry& e : Trace::TraceKindList())
        if (p.contains(QStringLiteral("rows.") + e.code) && !p.value(e.code).isEmpty()) roads.insert(e.code, {e.code});
    for (bool grew = true; grew;) {
        grew = false;
        for (const Trace::LinkDef& l : Trace::Links()) {
            const QString from = QString::fromLatin1(l.key).section(QLatin1Char(','), 0, 0);
            const QString to = QString::fromLatin1(l.resultKind);
            if (roads.contains(to) || !roads.contains(from) || !p.contains(QStringLiteral("rows.") + to) || Trace::TraceLinks(to).isEmpty())
                continue;
            QStringList road = roads.value(from);
            road << QString::fromLatin1(l.key).section(QLatin1Char(','), 1);
            roads.insert(to, road);
            grew = true;
        }
    }
    for (auto r = roads.constBegin(); r != roads.constEnd(); ++r) {
        const QString kind = r.key();
        const QStringList road = r.value();
        out << Action{QStringLiteral("trace %1: select the node").arg(kind), Goal::Window, 0,
                      [p, road] {
                          const int node = reach(p, road);
                          if (FrmTrace* w = explorer()) w->setProperty("tourNode", node);
                      },
                      [] {
                          FrmTrace* w = explorer();
                          const int node = w ? w->property("tourNode").toInt() : -1;
                          if (node == -1) return QStringLiteral("no node");
                          w->TvwRecherche_NodeClick(w->itemOf(node));
                          return count("links", w->LstRecherche->topLevelItemCount());
                      }};
        for (const Trace::TraceEntry& link : Trace::TraceLinks(kind)) {
            const QString code = link.code;
            out << Action{QStringLiteral("trace %1 -> %2").arg(kind, code), Goal::Window, 0,
                          [p, road, kind, code] {
                              const bool chosen = reach(p, road) != -1 && chooseLink(explorer(), kind, code);
                              if (FrmTrace* w = explorer()) w->setProperty("tourChosen", chosen);
                          },
                          [] {
                              FrmTrace* w = explorer();
                              if (!w || !w->property("tourChosen").toBool()) return QStringLiteral("no node");
                              const int before = w->explorer.tree.count();
                              w->LstRecherche_DblClick();
                              return count("nodes", w->explorer.tree.count() - before);
                          }};
        }
    }
}

QList<Action> tour(const Picks& p) {
    QList<Action> out;
    wordActions(out, p);
    pickActions(out, p);
    reportActions(out, p);
    traceActions(out, p);
    return out;
}

// ---- One action, in a process of its own ----------------------------------------------

struct Figures {
    QList<double> ms;  // the first run first
    qint64 statements = 0, rows = 0;
    double peakMb = 0;  // the process at its peak during the first run
    QString shown;
    qint64 waitedMs = 0;  // fixed waits asked of the clock during the first run
};

// With QV_SHOT_DIR set, the windows an action opened are saved as pictures,
// to look at them as the user meets them on the large mill.
void shoot(const QString& action, const QList<QPointer<QWidget>>& before) {
    const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
    if (dir.isEmpty()) return;
    QString base = action;
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    QList<QWidget*> tops;
    for (QPointer<QWidget> w : windows())
        if (w && w->isVisible() && !tops.contains(w->window()) &&
            (!before.contains(w) || action.startsWith(QLatin1String("planning: tab ")) || action.startsWith(QLatin1String("trace "))))
            tops << w->window();
    for (int k = 0; k < tops.size(); ++k)
        tops[k]->grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(base).arg(k)));
}

// Not inlined: a profiler collects this call alone (--toggle-collect).
[[gnu::noinline]] Figures measure(const Action& a, int runs, double capMs, const qvtest::WaitsRecorded& clock) {
    Figures f;
    QElapsedTimer total;
    total.start();
    // A run is started only when it should end within the cap.
    for (int i = 0; i < runs && (i == 0 || double(total.elapsed()) + f.ms.last() <= capMs); ++i) {
        const QList<QPointer<QWidget>> before = windows();
        if (a.prepare) a.prepare();
        QApplication::processEvents();
        const qint64 statements = KorvaneData::StatementCount, rows = KorvaneData::RowsRead, waited = clock.waited;
        qvbench::ResetPeakMemory();
        QElapsedTimer t;
        t.start();
        const QString shown = a.run();
        QApplication::processEvents();
        f.ms << double(t.nsecsElapsed()) / 1e6;
        if (i == 0) {
            f.peakMb = qvbench::ResidentMb(true);
            f.statements = KorvaneData::StatementCount - statements;
            f.rows = KorvaneData::RowsRead - rows;
            f.shown = shown;
            f.waitedMs = clock.waited - waited;
            shoot(a.name, before);
        }
        for (QPointer<QWidget> w : windows())
            if (w && !before.contains(w)) delete w.data();
        QApplication::processEvents();
        gUi->inputs.clear();
        gUi->dialogs.clear();
    }
    return f;
}

// The explorer's options (the settings store) a tour runs with: those a new
// workstation gets at its first start, the heaviest a user can tick (every
// link applied to the whole level too), or an empty store (none ticked).
void applySettings(const QString& settings) {
    if (settings == QLatin1String("empty")) return;
    KorvaneData::SplashLoadData();
    if (settings == QLatin1String("heaviest")) {
        KorvaneFunctions::SaveSetting(QStringLiteral("Trace"), QStringLiteral("ApplyLevel"), QStringLiteral("1"));
        KorvaneFunctions::SaveSetting(QStringLiteral("Trace"), QStringLiteral("Develop"), QStringLiteral("1"));
    }
}

// The workstation as its user finds it before any window: the program
// started, its main window shown (the fonts it draws with loaded) and the
// schema's description read by the start-up's check of the site. Those are
// the start-up's costs (startup_bench); a window's first opening is measured
// from there, not charged with them.
std::unique_ptr<QWidget> startWorkstation() {
    KorvaneData::schema::ProjectSchema();
    auto mainWindow = std::make_unique<QLabel>(QStringLiteral("Quiverton"));
    mainWindow->show();
    QApplication::processEvents();
    return mainWindow;
}

int runChild(const QString& name, const QString& target, int runs, double capMs, const QString& settings) {
    QString error;
    if (!qvbench::ConnectTarget(target, &error)) {
        std::fprintf(stderr, "mill_tour: %s\n", qPrintable(error));
        return 1;
    }
    // Its waits counted: a user's action that sleeps a fixed time misses its goal.
    auto recorded = std::make_unique<qvtest::WaitsRecorded>(QDateTime(kToday, QTime(8, 0)));
    const qvtest::WaitsRecorded& waits = *recorded;
    qvtest::ScopedClock clock(std::move(recorded));
    {
        // Never committed: whatever a window writes goes with it.
        KorvaneData::Transaction untouched;
        applySettings(settings);
        const std::unique_ptr<QWidget> mainWindow = startWorkstation();
        // A mill that invoices and watches its tolerances shows every tab of
        // the board.
        if (name.startsWith(QLatin1String("planning: tab ")))
            qvbench::SetSiteOptions({{QStringLiteral("AfficherHorsTolerance"), QStringLiteral("1")}, {QStringLiteral("CeresActive"), QStringLiteral("1")}});
        // A child started by hand (under a profiler) picks its records itself.
        const QList<Action> actions = tour(qEnvironmentVariableIsSet(kPicksVar) ? decodePicks(qgetenv(kPicksVar)) : readPicks());
        const auto a = std::find_if(actions.begin(), actions.end(), [&](const Action& x) { return x.name == name; });
        if (a == actions.end()) {
            std::fprintf(stderr, "mill_tour: no action %s\n", qPrintable(name));
            return 1;
        }
        const Figures f = measure(*a, runs, capMs, waits);
        QStringList ms;
        for (double m : f.ms) ms << QString::number(m, 'f', 1);
        std::printf("FIGURES\t%s\t%lld\t%lld\t%.0f\t%s\t%lld\n", qPrintable(ms.join(',')), static_cast<long long>(f.statements),
                    static_cast<long long>(f.rows), f.peakMb, qPrintable(f.shown), static_cast<long long>(f.waitedMs));
        std::fflush(stdout);
    }
    KorvaneData::Disconnect();
    return 0;
}

// ---- The tour ---------------------------------------------------------------------------

QString engineOf(const QString& target) {
    return target.startsWith(QLatin1String("sqlite:")) ? QStringLiteral("SQLite")
           : target.startsWith(QLatin1String("mysql:")) ? QStringLiteral("MariaDB")
                                                         : QStringLiteral("PostgreSQL");
}

// An action's time goal in ms: a window, tab or trace step 1 s, a list over its
// usual period 5 s, over its widest 10 s.
double timeGoal(const Action& a) { return a.goal == Goal::Window ? 1000 : a.goal == Goal::Report ? 5000 : 10000; }

// The goal holds for the first run as for the median (ms: the slower of the two);
// a fixed wait in the action misses it whatever its time. With a margin below 1
// the time must stay within that share of the goal (a loaded machine's tours
// ask 0.7, so that the goal is met with room to spare).
QString verdict(const Action& a, double ms, qint64 statements, double peakMb, qint64 waitedMs, double margin) {
    QStringList missed;
    if (waitedMs > 0) missed << QStringLiteral("waits %1 ms fixed").arg(waitedMs);
    const qint64 most = a.goal == Goal::Window ? 50 : 100 + 4 * a.days;
    if (const double limit = timeGoal(a) * margin; ms > limit) missed << QStringLiteral("> %1 s").arg(limit / 1000);
    if (peakMb > 150) missed << QStringLiteral("> 150 MB");
    if (statements > most) missed << QStringLiteral("> %1 statements").arg(most);
    return missed.isEmpty() ? QStringLiteral("yes") : QStringLiteral("**no**: ") + missed.join(QStringLiteral(", "));
}

// Several mills toured at once, as workstations of one mill share a server box:
// a tour per target, each in its own process on the same cores, their tables
// printed one after the other once all have ended.
int runAtOnce(const QStringList& options, const QStringList& targets) {
    std::vector<std::unique_ptr<QProcess>> tours;
    for (const QString& target : targets) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), QStringList(options) << target);
        tours.push_back(std::move(p));
    }
    int status = 0;
    for (auto& p : tours) {
        p->waitForFinished(-1);
        std::printf("%s\n", p->readAllStandardOutput().constData());
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) status = 1;
    }
    std::fflush(stdout);
    return status;
}

int runTour(const QStringList& args) {
    int runs = 3;
    double cap = 60, margin = 1;
    QString only, target, settings = QStringLiteral("new");
    QStringList targets, options;
    bool list = false;
    for (int i = 0; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (args[i].startsWith(QLatin1String("--")) && args[i] != QLatin1String("--list") && valued) options << args[i] << args[i + 1];
        if (args[i] == "--runs" && valued) runs = args[++i].toInt();
        else if (args[i] == "--cap" && valued) cap = args[++i].toDouble();
        else if (args[i] == "--margin" && valued) margin = args[++i].toDouble();
        else if (args[i] == "--only" && valued) only = args[++i];
        else if (args[i] == "--settings" && valued) settings = args[++i];
        else if (args[i] == "--list") list = true;
        else targets << args[i];
    }
    if (targets.isEmpty() || runs < 1 || cap <= 0 || margin <= 0 || margin > 1 || !QStringList({"new", "heaviest", "empty"}).contains(settings)) {
        std::fprintf(stderr,
                     "usage: mill_tour [--runs 3] [--cap 60] [--margin 1] [--settings new|heaviest|empty] [--only REGEX] [--list] <target>…\n");
        return 2;
    }
    if (targets.size() > 1 && !list) return runAtOnce(options, targets);
    target = targets.first();
    // On SQLite every action works on one copy of the file, made here.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/mill-tour-XXXXXX"));
    QString childTarget = target;
    if (target.startsWith(QLatin1String("sqlite:"))) {
        const QString file = target.mid(7), copy = scratch.filePath(QStringLiteral("mill.db"));
        if (!QFile::exists(file) || !QFile::copy(file, copy) || (QFile::exists(file + "-wal") && !QFile::copy(file + "-wal", copy + "-wal"))) {
            std::fprintf(stderr, "mill_tour: no copy of %s in %s\n", qPrintable(file), qPrintable(scratch.path()));
            return 1;
        }
        childTarget = QStringLiteral("sqlite:") + copy;
    }
    QString error;
    if (!qvbench::ConnectTarget(childTarget, &error)) {
        std::fprintf(stderr, "mill_tour: %s\n", qPrintable(error));
        return 1;
    }
    if (qvbench::MillIsEmpty()) {
        std::fprintf(stderr, "mill_tour: no mill there (make it with make-mill)\n");
        return 1;
    }
    const Picks picks = readPicks();
    KorvaneData::Disconnect();
    const QRegularExpression filter(only);
    const QString engine = engineOf(target);
    std::printf("mill_tour on %s (%s), runs %d, cap %g s, margin %g, settings %s; picks:", qPrintable(target.section(QLatin1Char('@'), -1)),
                qPrintable(engine), runs, cap, margin, qPrintable(settings));
    for (auto it = picks.constBegin(); it != picks.constEnd(); ++it) std::printf(" %s=%s", qPrintable(it.key()), qPrintable(it.value()));
    std::printf("\n\n");
    if (!list)
        std::printf("| action | engine | first ms | median ms (runs) | statements | rows read | peak MB | goal met | shown |\n"
                    "|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    QStringList missed;
    QString nearest;  // the action nearest its time goal, and its share of it
    double nearestShare = 0;
    for (const Action& a : tour(picks)) {
        if (!filter.match(a.name).hasMatch()) continue;
        if (list) {
            std::printf("%s\n", qPrintable(a.name));
            continue;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPicksVar), QString::fromUtf8(encodePicks(picks)));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", a.name, "--runs", QString::number(runs), "--cap", QString::number(cap), "--settings", settings, childTarget});
        QString row;
        // The cap, and the process's own start.
        if (!child.waitForFinished(int(cap * 1000) + 30000)) {
            child.kill();
            child.waitForFinished();
            row = QStringLiteral("| %1 | %2 | | > %3 s (stopped) | | | | **no**: over the cap | |").arg(a.name, engine).arg(cap + 30);
            missed << a.name;
        } else {
            const QString out = QString::fromUtf8(child.readAllStandardOutput());
            const QString line = out.section(QStringLiteral("FIGURES\t"), 1).section(QLatin1Char('\n'), 0, 0);
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() < 5) {
                row = QStringLiteral("| %1 | %2 | | failed (exit %3) | | | | **no** | |").arg(a.name, engine).arg(child.exitCode());
                missed << a.name;
            } else {
                QList<double> ms;
                for (const QString& m : f[0].split(QLatin1Char(','))) ms << m.toDouble();
                const double first = ms.first();
                std::sort(ms.begin(), ms.end());
                const double median = ms[ms.size() / 2];
                const QString goal = verdict(a, std::max(first, median), f[1].toLongLong(), f[3].toDouble(),
                                             f.size() > 5 ? f[5].toLongLong() : 0, margin);
                if (goal != QLatin1String("yes")) missed << a.name;
                if (const double share = std::max(first, median) / timeGoal(a); share > nearestShare) {
                    nearestShare = share;
                    nearest = a.name;
                }
                const auto msText = [](double v) { return QString::number(v, 'f', v < 100 ? 1 : 0); };
                const QString note = noteOf(a.name);
                const QString shown = note.isEmpty() ? f[4] : f[4].isEmpty() ? note : f[4] + QStringLiteral(": ") + note;
                row = QStringLiteral("| %1 | %2 | %3 | %4 (%5) | %6 | %7 | %8 | %9 | %10 |")
                          .arg(a.name, engine, msText(first), msText(median))
                          .arg(ms.size())
                          .arg(f[1], f[2], f[3], goal, shown);
            }
        }
        std::printf("%s\n", qPrintable(row));
        std::fflush(stdout);
    }
    if (!list) {
        std::printf("\n%lld actions miss their goal on %s\n", static_cast<long long>(missed.size()), qPrintable(engine));
        if (!nearest.isEmpty()) std::printf("nearest its time goal: %s, %.2f of it\n", qPrintable(nearest), nearestShare);
    }
    return 0;
}

// The tables of tours on several engines (their output, one file each) as
// one: a row per action, a cell per engine ("first / median ms (runs),
// statements, rows read, peak"), whether the goal is met on every engine,
// and what was shown. This is the table of bench/README.md. Several tours of
// one engine give its cell the spread of their first openings ("min / median
// / max ms (tours)"); statements, rows read and the highest peak follow, every
// tour's count where they differ. The goal is met when every tour met it.
int mergeTables(const QStringList& files) {
    QStringList engines, order, footers;
    QMap<QString, QMap<QString, QList<QStringList>>> cells;  // action, engine: each tour's cells
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "mill_tour: cannot read %s\n", qPrintable(name));
            return 1;
        }
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String(" actions miss their goal on ")) || line.startsWith(QLatin1String("nearest its time goal: ")) ||
                line.startsWith(QLatin1String("conditions: ")))
                footers << QFileInfo(name).fileName() + QStringLiteral(": ") + line;
            QStringList c = line.split(QStringLiteral(" | "));
            if (c.size() != 9 || !line.startsWith(QLatin1String("| ")) || c[0] == QLatin1String("| action") || c[1] == QLatin1String("---")) continue;
            c[0].remove(0, 2);
            c[8].chop(2);
            if (!order.contains(c[0])) order << c[0];
            if (!engines.contains(c[1])) engines << c[1];
            cells[c[0]][c[1]] << c;
        }
    }
    std::printf("| action | %s | goal met | shown |\n|---|", qPrintable(engines.join(QStringLiteral(" | "))));
    for (qsizetype i = 0; i < engines.size(); ++i) std::printf("---|");
    std::printf("---|---|\n");
    const auto distinct = [](const QList<QStringList>& tours, int column) {
        QStringList seen;
        for (const QStringList& c : tours)
            if (!seen.contains(c[column])) seen << c[column];
        return seen.join(QLatin1Char('/'));
    };
    for (const QString& action : order) {
        QStringList row{action}, missed;
        QString shown;
        for (const QString& engine : engines) {
            const QList<QStringList> tours = cells[action].value(engine);
            if (tours.isEmpty()) {
                row << QString();
                continue;
            }
            const QStringList& c = tours.first();
            if (tours.size() == 1) {
                // Stopped or failed: the median's cell says so.
                QString median = c[3];
                if (const qsizetype runs = median.indexOf(QLatin1String(" (")); runs >= 0) median.insert(runs, QStringLiteral(" ms"));
                row << (c[2].isEmpty() ? QStringLiteral("**%1**").arg(c[3])
                                       : QStringLiteral("%1 / %2, %3 st, %4 rows, %5 MB").arg(c[2], median, c[4], c[5], c[6]));
            } else {
                QList<double> first;
                double peak = 0;
                int stopped = 0;
                for (const QStringList& t : tours) {
                    if (t[2].isEmpty()) ++stopped;
                    else first << t[2].toDouble();
                    peak = std::max(peak, t[6].toDouble());
                }
                std::sort(first.begin(), first.end());
                const auto msText = [](double v) { return QString::number(v, 'f', v < 100 ? 1 : 0); };
                QString cell = first.isEmpty() ? QString()
                                               : QStringLiteral("%1 / %2 / %3 ms (%4)")
                                                     .arg(msText(first.first()), msText(first[first.size() / 2]), msText(first.last()))
                                                     .arg(first.size());
                if (stopped) cell += QStringLiteral(" **%1 stopped or failed**").arg(stopped);
                row << cell + QStringLiteral(", %1 st, %2 rows, %3 MB").arg(distinct(tours, 4), distinct(tours, 5)).arg(peak);
            }
            for (const QStringList& t : tours)
                if (t[7] != QLatin1String("yes")) {
                    const QString why = engine + QLatin1Char(' ') + QString(t[7]).remove(QLatin1String("**no**")).remove(QLatin1String(": "));
                    if (!missed.contains(why)) missed << why;
                }
            if (shown.isEmpty()) shown = c[8];
        }
        row << (missed.isEmpty() ? QStringLiteral("yes") : QStringLiteral("**no**: ") + missed.join(QStringLiteral("; "))) << shown;
        std::printf("| %s |\n", qPrintable(row.join(QStringLiteral(" | "))));
    }
    if (files.size() > engines.size()) {
        std::printf("\n");
        for (const QString& f : footers) std::printf("    %s\n", qPrintable(f));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;
    auto ui = std::make_unique<qvtest::FakeUi>();
    gUi = ui.get();
    KorvaneFunctions::SetUi(std::move(ui));
    // The shipped files (the explorer's trace.dat, the print templates) from the source tree.
    KorvaneFunctions::ShippedPath = QStringLiteral(QV_SHARE_DIR "/");
    App::app::Wire();
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == QLatin1String("--merge")) return mergeTables(args.mid(1));
    if (args.size() >= 2 && args[0] == QLatin1String("--child")) {
        int runs = 3;
        double cap = 60;
        QString settings = QStringLiteral("new");
        for (int i = 2; i + 1 < args.size(); ++i) {
            if (args[i] == "--runs") runs = args[i + 1].toInt();
            if (args[i] == "--cap") cap = args[i + 1].toDouble();
            if (args[i] == "--settings") settings = args[i + 1];
        }
        try {
            return runChild(args[1], args.last(), runs, cap * 1000, settings);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "mill_tour: %s: %s\n", qPrintable(args[1]), e.what());
            return 1;
        }
    }
    return runTour(args);
}
