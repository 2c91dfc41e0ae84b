/*
 * Turns what the command words reach into lines of text in one shared list that tests compare. The
 * recorders and windows are created by the registry and hold no pointer to a ScopedCommandFakes,
 * so they write to lists at file scope; a test therefore keeps one such object alive at a time.
 * Its constructor empties the recordings, rebuilds the registry and registers the fakes, and its
 * destructor destroys the windows before putting the program's registrations back.
 */
#include "CommandFakes.h"

#include "shell/CommandTables.h"
#include "shell/Commands.h"
#include "shell/Startup.h"
#include "shelldb/DbCommands.h"

#include <QApplication>
#include <QSet>
#include <QShowEvent>
#include <QTabBar>

namespace qvtest {

namespace {

QStringList g_events;
QList<KorvaneMain::ListPrintJob> g_jobs;
QList<KorvaneMain::OrderStatsJob> g_statsJobs;
// QPointer, because a window can be destroyed while still listed here: its entry then turns null
// and the readers skip it.
QList<QPointer<FakeForm>> g_forms;

// The text overloads turn a procedure's arguments into the words of its event. fake() needs one
// for each argument type of the targets, so a target with a new type needs a new overload here.
QString text(qint32 n) { return QString::number(n); }
QString text(const QString& s) { return s; }
QString text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// Also keeps the whole job for jobs(), since the event shows just part of it: mode "m", kind "k"
// and byRepresentative set give "m,k,bycommercial"; an empty kind leaves no stray comma.
QString text(const KorvaneMain::ListPrintJob& job) {
    g_jobs << job;
    return job.mode + (job.kind.isEmpty() ? QString() : QLatin1Char(',') + job.kind) +
           (job.byRepresentative ? QStringLiteral(",bycommercial") : QString());
}
QString text(const KorvaneMain::OrderStatsJob& job) {
    g_statsJobs << job;
    return job.mode;
}

template <typename... A>
void fake(KorvaneMain::Target<A...> target) {
    const QString name = QString::fromLatin1(target.name);
    KorvaneMain::CommandRegistry::add(target, [name](A... args) {
        // Braces evaluate the pack from left to right, so jobs are stored in argument order. A
        // procedure without arguments gives "call:Name()".
        QStringList parts{text(args)...};
        g_events << QStringLiteral("call:") + name + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    });
}

// A window can be the target of several words and stand in both tables: the set keeps one of each.
// Sorting gives a fixed order, which QSet does not.
QStringList formNames() {
    QSet<QString> names;
    for (const auto& e : KorvaneMain::ExecWords())
        if (e.target.startsWith(QLatin1String("Frm"))) names << e.target;
    for (const auto& e : KorvaneMain::AppWords())
        if (e.target.startsWith(QLatin1String("Frm"))) names << e.target;
    QStringList out(names.begin(), names.end());
    out.sort();
    return out;
}

}  // namespace

FakeForm::FakeForm(const QString& name) : m_name(name) {
    setObjectName(name);
    Btns = new QTabBar(this);
    Btns->setObjectName(QStringLiteral("Btns"));
    for (const char* key : {"Facture", "Commande", "Livraison", "FabStock"}) {
        const int i = Btns->addTab(QString::fromLatin1(key));
        Btns->setTabData(i, QString::fromLatin1(key));
    }
    // Connected after the tabs are added: the first addTab makes its tab current and would
    // otherwise log a "tab:Facture" nobody chose.
    connect(Btns, &QTabBar::currentChanged, this, [this](int i) { log(QStringLiteral("tab:") + Btns->tabData(i).toString()); });
    g_forms << this;
    g_events << QStringLiteral("load:") + name;
}

void FakeForm::log(const QString& what) { g_events << what; }

void FakeForm::BtnModifier_Click() {
    log(m_name + QStringLiteral(".BtnModifier_Click"));
    if (closeInModif) close();
}

// Logs before it closes, and gives modifAnswer even when it has closed itself, so a caller can be
// tested against a window that went away during the call.
bool FakeForm::Modif(int id) {
    log(m_name + QStringLiteral(".Modif(%1)").arg(id));
    if (closeInModif) close();
    return modifAnswer;
}

void FakeForm::ModifCommande(int idcommande) { log(m_name + QStringLiteral(".ModifCommande(%1)").arg(idcommande)); }
void FakeForm::ModifProduit(int idproduit) { log(m_name + QStringLiteral(".ModifProduit(%1)").arg(idproduit)); }

bool FakeForm::Import(const QString& file) {
    log(m_name + QStringLiteral(".Import(") + file + QLatin1Char(')'));
    return importAnswer;
}

bool FakeForm::Import(const QString& formulaFile, const QString& workbookFile) {
    log(m_name + QStringLiteral(".Import(") + formulaFile + QLatin1Char(',') + workbookFile + QLatin1Char(')'));
    return importAnswer;
}

void FakeForm::ChargerBL(int idbl) {
    // The property is read at the time of the call, so the event shows whether the caller set the
    // mode beforehand; unset, the line ends in "mode=".
    log(m_name + QStringLiteral(".ChargerBL(%1) mode=").arg(idbl) + property("ModeImpression").toString());
}

bool FakeForm::AfficherInfos(const QString& noclient) {
    log(m_name + QStringLiteral(".AfficherInfos(") + noclient + QLatin1Char(')'));
    return true;
}

bool FakeForm::PluginExec(const QString& argument) {
    log(m_name + QStringLiteral(".PluginExec(") + argument + QLatin1Char(')'));
    return argument.toLower() == QLatin1String("afficher");
}

void FakeForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Leaving them out ties the "show:" lines to the program's own calls.
    if (!event->spontaneous()) log(QStringLiteral("show:") + m_name);
}

ScopedCommandFakes::ScopedCommandFakes(bool withBuiltIns) {
    g_events.clear();
    g_jobs.clear();
    g_statsJobs.clear();
    KorvaneMain::CommandRegistry::clear();
    KorvaneMain::InstallCommands();
    ShellDb::InstallDatabaseCommands();
    // registerAll leaves a window alone when the registry already has it, so the shell's two must
    // go first for fakes to take their place.
    if (!withBuiltIns) {
        KorvaneMain::CommandRegistry::remove(QStringLiteral("FrmImport"));
        KorvaneMain::CommandRegistry::remove(QStringLiteral("FrmListes"));
    }
    registerAll();
}

ScopedCommandFakes::~ScopedCommandFakes() {
    // Before the registry is cleared, as the windows are unloaded through it.
    closeAll();
    KorvaneMain::CommandRegistry::clear();
    KorvaneMain::InstallCommands();
    ShellDb::InstallDatabaseCommands();
}

QStringList& ScopedCommandFakes::events() { return g_events; }
QList<KorvaneMain::ListPrintJob>& ScopedCommandFakes::jobs() { return g_jobs; }
QList<KorvaneMain::OrderStatsJob>& ScopedCommandFakes::statsJobs() { return g_statsJobs; }

QList<FakeForm*> ScopedCommandFakes::forms() const {
    QList<FakeForm*> out;
    for (const auto& f : g_forms)
        if (f) out << f;
    return out;
}

void ScopedCommandFakes::closeAll() {
    for (const auto& f : g_forms)
        if (f) KorvaneMain::CommandRegistry::unloadForm(f);
    g_forms.clear();
    // The deferred deletions run now, so no window outlives its test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Handles what the closing and the deletions have posted, so that it does not run in the next
    // test.
    QApplication::processEvents();
}

void ScopedCommandFakes::registerAll() {
    // Windows already registered are kept, which lets a test call this again and get back just
    // those it removed. The procedures below are registered without that check.
    for (const QString& form : formNames())
        if (!KorvaneMain::CommandRegistry::has(form))
            KorvaneMain::CommandRegistry::addForm(form, [form] { return new FakeForm(form); });
    using namespace KorvaneMain::targets;
    fake(VerifierBase), fake(ReparerBase), fake(OptimiserBase), fake(Sauvegarde), fake(CheckNewVersion), fake(VNC);
    fake(ChangeLog), fake(ChangerFond), fake(LigneDeCommande), fake(OpenDefaultDrive), fake(CloseDefaultDrive);
    fake(Eteindre), fake(Redemarrer), fake(Veille), fake(Motus), fake(ShowSQLConsole), fake(ShowUserManager);
    fake(Download), fake(ExecProgram), fake(ExecCloseBase), fake(ExecSQLCmd), fake(Son);
    fake(CorrigerPbCommandes), fake(CorrigerAutoIncrement), fake(CeresImportSoldesCereales),
        fake(ProjectionImportSoldesCereales), fake(CeresImportClientFile), fake(TransfererClientsOrnu),
        fake(CalcFabToutesConformes), fake(CleanStocks), fake(StocksExcel), fake(ExportListeClients),
        fake(ChangeNumerosClients), fake(SuiviSMS);
    fake(ImprimerStocks), fake(ImprimerBonFabrication), fake(ImprimerPlanningLivraison), fake(ImprimerListeProduits),
        fake(ImprimerListeFabrications), fake(ImprimerListeFormules), fake(ImprimerListeContrats), fake(ImprimerListeBL),
        fake(ImprimerListeClients), fake(ImprimerStatsCommandes);
}

}  // namespace qvtest
