/*
 * Shows the stored weighings in a list, lets the operator correct or reanalyse them, and keeps the
 * serial link polled. The constructor builds the widgets and loads the settings; Init then opens
 * the line and starts the timer, whose ticks poll the connection. Most menu handlers follow one
 * path: read the selected row, change the data through a Terminal function, wait, then refill the
 * list. Errors in handlers are reported by their Trap, while PluginExec and RemplirTableau pass
 * theirs to the caller. m_unloading decides whether closing ends the window or merely hides it.
 */
#include "terminal/FrmVIv200.h"

#include "terminal/FrmVIv200Options.h"
#include "terminal/WeighingJournal.h"
#include "terminal/WeighingTable.h"

#include "shell/Commands.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/Plugins.h"
#include "base/Status.h"
#include "shell/PromptedCommands.h"
#include "shell/WindowProcs.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

constexpr int Margin = 8;
constexpr int ListWidth = 800;
constexpr int ListHeight = 320;
constexpr int ButtonHeight = 25;
constexpr int DesignWidth = ListWidth + 2 * Margin;
// One margin above the list, one between list and buttons, one below: 8 + 320 + 8 + 25 + 8 = 369.
constexpr int DesignHeight = Margin + ListHeight + Margin + ButtonHeight + Margin;

QString setting(const QString& key, const QString& def) {
    return KorvaneFunctions::GetINIValue(QStringLiteral("plugins.dat"), QStringLiteral("VIv200"), key, def);
}

// The commands of the window wait before they refill, as the operator expects
// the table to have settled.
void waitBriefly() {
    // processEvents runs whatever is queued, timer ticks included, so handlers take what they need
    // from the selected row before calling this.
    KorvaneFunctions::Pause(500, false);
    QApplication::processEvents();
}


// Positions count from 1, so 1 gives the first image. With no main window, or a position outside
// the list, the icon is empty.
QIcon statusImage(int position) {
    FrmKorvaneMain* main = FrmKorvaneMain::instance();
    if (!main || position < 1 || position > main->ImgLstStatus.size()) return {};
    return QIcon(main->ImgLstStatus.at(position - 1));
}

}  // namespace

FrmVIv200::FrmVIv200(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmVIv200"));

    LstPesees = KorvaneMain::Named(new QTreeWidget(this), "LstPesees");
    LstPesees->setHeaderLabels({QStringLiteral("N° pesée"), QStringLiteral("Code formule"), QStringLiteral("N° lot"),
                                QStringLiteral("Nom MP"), QStringLiteral("Quantité"), QStringLiteral("Pesée"),
                                QStringLiteral("Date & heure"), QStringLiteral("Statut")});
    LstPesees->setRootIsDecorated(false);
    LstPesees->setUniformRowHeights(true);
    LstPesees->setAllColumnsShowFocus(true);
    LstPesees->setSelectionMode(QAbstractItemView::SingleSelection);
    LstPesees->setContextMenuPolicy(Qt::CustomContextMenu);
    LstPesees->setGeometry(Margin, Margin, ListWidth, ListHeight);
    // In the order of the header labels; together they take 780 of the 800 pixels of ListWidth.
    const int widths[] = {65, 85, 55, 150, 65, 60, 120, 180};
    for (int i = 0; i < 8; ++i) LstPesees->setColumnWidth(i, widths[i]);

    const int y = Margin + ListHeight + Margin;
    ChkPeseesEnreg = KorvaneMain::Named(new QCheckBox(QStringLiteral("&Masquer les pesées correctement enregistrées"), this), "ChkPeseesEnreg");
    ChkPeseesEnreg->setGeometry(Margin, y, 320, ButtonHeight);
    BtnOptions = KorvaneMain::Named(new QPushButton(QStringLiteral("&Options..."), this), "BtnOptions");
    BtnFonctions = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fonctions..."), this), "BtnFonctions");
    BtnFonctions->setToolTip(QStringLiteral("Effacer les pesées déjà enregistrées"));
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("X"), this), "BtnFermer");
    // The buttons are placed from right to left, each from the x of its neighbour, so this one
    // must come first: 783, then 677, then 571.
    BtnFermer->setGeometry(Margin + ListWidth - ButtonHeight, y, ButtonHeight, ButtonHeight);
    BtnFonctions->setGeometry(BtnFermer->x() - 6 - 100, y, 100, ButtonHeight);
    BtnOptions->setGeometry(BtnFonctions->x() - 6 - 100, y, 100, ButtonHeight);
    for (QPushButton* b : {BtnOptions, BtnFonctions, BtnFermer}) b->setAutoDefault(false);

    MnuFonctions = KorvaneMain::Named(new QMenu(QStringLiteral("Fonctions"), this), "MnuFonctions");
    // Adds a menu entry under the given object name and connects it to a member handler.
    auto entry = [this](const char* name, const QString& caption, void (FrmVIv200::*handler)()) {
        QAction* a = KorvaneMain::Named(MnuFonctions->addAction(caption), name);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto separator = [this](const char* name) { KorvaneMain::Named(MnuFonctions->addSeparator(), name); };
    CmdEffacerEnreg = entry("CmdEffacerEnreg", QStringLiteral("&Effacer pesées enregistrées"), &FrmVIv200::CmdEffacerEnreg_Click);
    CmdAnalyseErreurs =
        entry("CmdAnalyseErreurs", QStringLiteral("Analyser à &nouveau les erreurs"), &FrmVIv200::CmdAnalyseErreurs_Click);
    separator("Separateur1");
    CmdEffacerPesee = entry("CmdEffacerPesee", QStringLiteral("Effacer la &pesée"), &FrmVIv200::CmdEffacerPesee_Click);
    CmdEffacerFormule =
        entry("CmdEffacerFormule", QStringLiteral("Effacer la &formule complète"), &FrmVIv200::CmdEffacerFormule_Click);
    CmdEffacerTout = entry("CmdEffacerTout", QStringLiteral("&Tout effacer"), &FrmVIv200::CmdEffacerTout_Click);
    separator("Separateur2");
    CmdModifNoLot = entry("CmdModifNoLot", QStringLiteral("Modifier n° de &lot"), &FrmVIv200::CmdModifNoLot_Click);
    separator("Separateur3");
    CmdAnalyseNouvelles =
        entry("CmdAnalyseNouvelles", QStringLiteral("&Analyser les nouvelles pesées"), &FrmVIv200::CmdAnalyseNouvelles_Click);
    separator("Separateur4");
    CmdImportPesees =
        entry("CmdImportPesees", QStringLiteral("&Importer un fichier de pesées"), &FrmVIv200::CmdImportPesees_Click);

    TmrInput = KorvaneMain::Named(new QTimer(this), "TmrInput");
    resize(DesignWidth, DesignHeight);

    connect(BtnOptions, &QPushButton::clicked, this, &FrmVIv200::BtnOptions_Click);
    connect(BtnFonctions, &QPushButton::clicked, this, &FrmVIv200::BtnFonctions_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmVIv200::BtnFermer_Click);
    // clicked is not emitted by setChecked, so ticking the box at the end of the constructor does
    // not refill the list before the window is shown.
    connect(ChkPeseesEnreg, &QCheckBox::clicked, this, &FrmVIv200::ChkPeseesEnreg_Click);
    connect(LstPesees, &QTreeWidget::itemDoubleClicked, this, &FrmVIv200::LstPesees_DblClick);
    // The position arrives in the coordinates of the viewport, not of the tree with its header, so
    // it is mapped from there.
    connect(LstPesees, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MnuFonctions->popup(LstPesees->viewport()->mapToGlobal(at)); });
    connect(TmrInput, &QTimer::timeout, this, &FrmVIv200::TmrInput_Timer);

    ChkPeseesEnreg->setChecked(true);
    // Comes last because it sets the interval of TmrInput, which must exist by then. The timer is
    // not started here; Init does that.
    Form_Load();
}

FrmVIv200::~FrmVIv200() {
    // The frame is deleted with deleteLater, since this window is still its child while the
    // destructor runs. Without such a parent the cast gives null and nothing more happens.
    closePort();
    // Unloaded from inside the workspace: its empty frame goes too.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->deleteLater();
}

void FrmVIv200::Form_Load() {
    Trap("FrmVIv200.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        setWindowTitle(setting(QStringLiteral("Title"), QStringLiteral("VIv200")));
        // This copy stays in use for the life of the window; the options dialog writes the file
        // and does not touch it.
        m_settings = Terminal::ReadTerminalSettings();
        TmrInput->setInterval(m_settings.interval);
    });
}

// Can be called again: closePort first drops any earlier line. The timer starts only once line and
// connection both exist, so a tick finds a complete pair.
QString FrmVIv200::Init() {
    const bool started = Trap("FrmVIv200.Init", Report, {}, [&] {
        closePort();
        // Only the port number and device come from this new reading. The line parameters and the
        // settings given to the connection are those Form_Load stored in m_settings.
        const Terminal::TerminalSettings port = Terminal::ReadTerminalSettings();
        m_line = std::make_unique<Terminal::SerialTerminalLine>(Terminal::TerminalDevice(port.commPort, port.device),
                                                                m_settings.settings);
        m_connection = std::make_unique<Terminal::TerminalConnection>(*m_line, m_settings);
        TmrInput->start();
        QDir().mkpath(KorvaneFunctions::AppPath + QStringLiteral("Logs/"));
        return true;
    });
    // m_unloading has to be set before close, otherwise closeEvent would refuse and just hide the
    // window. The deletion is deferred because this method still has to return.
    if (!started) {
        // A line that does not open leaves nothing listening.
        m_unloading = true;
        closePort();
        KorvaneMain::FormFrame(this)->close();
        deleteLater();
    }
    return QString();
}

// Undoes Init in reverse: no more ticks, then the connection, then the line it was built on. Every
// step does nothing when already done, so the close button, closeEvent and the destructor can each
// call it.
void FrmVIv200::closePort() {
    TmrInput->stop();
    m_connection.reset();
    m_line.reset();
}

void FrmVIv200::TmrInput_Timer() {
    // Without a connection a tick does nothing.
    if (m_connection) m_connection->Poll();
}

// The text is folded before it is compared, and an empty command means the same as afficher. An
// unknown command gives false without any effect; an error goes on to the caller. The Terminal
// functions are called directly here, so unlike the menu entries these commands neither wait nor
// refill the list.
bool FrmVIv200::PluginExec(const QString& command) {
    return Trap("FrmVIv200.PluginExec", Propagate, {command}, [&] {
        const QString c = KorvaneMain::FoldCommand(command);
        if (c.isEmpty() || c == QLatin1String("afficher")) afficher();
        else if (c == QLatin1String("options")) BtnOptions_Click();
        else if (c == QLatin1String("effacerenreg")) Terminal::EffacerPeseesEnregistrees();
        else if (c == QLatin1String("forcerenvoilistemp")) Terminal::ForcerRenvoiListeMP();
        else if (c == QLatin1String("forcerenvoi10dernfab")) Terminal::ForcerRenvoiFabrications(10);
        else if (c == QLatin1String("forcerenvoi20dernfab")) Terminal::ForcerRenvoiFabrications(20);
        else if (c == QLatin1String("forcerenvoi50dernfab")) Terminal::ForcerRenvoiFabrications(50);
        else if (c == QLatin1String("numeropeseeplusun")) Terminal::NumeroPeseePlusUn();
        else return false;
        return true;
    });
}

void FrmVIv200::afficher() {
    KorvaneMain::ShowForm(this);
    // Lets the window paint itself before the list is filled.
    QApplication::processEvents();
    RemplirTableau();
}

namespace {
// Counted from 0, the place of "Statut" among the eight header labels; it has to follow if columns
// are added or moved.
constexpr int ColStatut = 7;
}  // namespace

void FrmVIv200::RemplirTableau() {
    Trap("FrmVIv200.RemplirTableau", Propagate, {}, [&] {
        // Deletes the items, so any row pointer taken before a refill is invalid afterwards and
        // the selection is gone.
        LstPesees->clear();
        const QList<Terminal::LignePesee> rows = Terminal::ListePesees(ChkPeseesEnreg->isChecked());
        int added = 0;
        for (const Terminal::LignePesee& r : rows) {
            auto* item = new QTreeWidgetItem(
                LstPesees, {QString::number(r.intpesee), QString::number(r.noformule), QString::number(r.nolot), r.nommp,
                            QString::number(r.quantite), QString::number(r.quantitepesee), r.dateheure,
                            Terminal::TexteStatut(r.statut)});
            // The formula's key is kept out of sight on column 0. CmdEffacerFormule_Click and
            // CmdModifNoLot_Click read it back; the visible "Code formule" column holds noformule,
            // another value.
            item->setData(0, Qt::UserRole, r.intformule);
            item->setData(ColStatut, Qt::UserRole, r.statut);  // what the lot change is decided from
            item->setIcon(0, statusImage(Terminal::IconeStatut(r.statut)));
            // Counted before dividing, so four rows give 25, 50, 75 and 100. The conversion to
            // double avoids whole-number division, and with no rows the loop is not entered, so
            // nothing is divided by zero.
            double percent = double(++added) / double(rows.size()) * 100.0;
            KorvaneFunctions::StatusProgress(percent);
        }
        // Puts the progress back to 0, also when the list is empty.
        double zero = 0;
        KorvaneFunctions::StatusProgress(zero);
    });
}

// Raises instead of returning null, so callers use the row without a test; their Trap reports the
// message to the operator.
QTreeWidgetItem* FrmVIv200::selectedRow() const {
    QTreeWidgetItem* row = LstPesees->currentItem();
    if (!row) KorvaneFunctions::Raise(KorvaneFunctions::Err::ObjectNotSet, QStringLiteral("Aucune pesée sélectionnée"));
    return row;
}

void FrmVIv200::BtnFonctions_Click() {
    // Opens the menu at the lower left corner of the button.
    MnuFonctions->popup(BtnFonctions->mapToGlobal(QPoint(0, BtnFonctions->height())));
}

void FrmVIv200::BtnOptions_Click() {
    Trap("FrmVIv200.BtnOptions_Click", Report, {}, [&] {
        FrmVIv200Options options(this);
        KorvaneFunctions::ShowModal(options);
    });
}

void FrmVIv200::BtnFermer_Click() {
    // Set before close so that closeEvent lets the window go.
    m_unloading = true;
    closePort();
    QWidget* frame = KorvaneMain::FormFrame(this);
    frame->close();
    // A window that is its own frame is deleted here, and later rather than at once, because the
    // button's click signal is still being delivered.
    if (frame == this) deleteLater();
}

void FrmVIv200::ChkPeseesEnreg_Click() {
    Trap("FrmVIv200.ChkPeseesEnreg_Click", Report, {}, [&] {
        // Lets the box show its new state before the refill.
        QApplication::processEvents();
        RemplirTableau();
    });
}

void FrmVIv200::LstPesees_DblClick() {
    Trap("FrmVIv200.LstPesees_DblClick", Report, {}, [&] {
        const QTreeWidgetItem* row = LstPesees->currentItem();
        // Column 2 is the lot number, which is what ModifFabrication is opened with. A double
        // click without a current row or with a lot that is no number is ignored.
        if (!row || !KorvaneFunctions::IsNumeric(row->text(2))) return;
        KorvaneMain::ModifFabrication(KorvaneFunctions::CLng(row->text(2)));
    });
}

void FrmVIv200::CmdEffacerEnreg_Click() {
    Trap("FrmVIv200.CmdEffacerEnreg_Click", Report, {}, [&] {
        Terminal::EffacerPeseesEnregistrees();
        waitBriefly();
        RemplirTableau();
    });
}

// Differs from CmdAnalyseNouvelles_Click by the call that comes before the analysis and the extra
// wait between the two.
void FrmVIv200::CmdAnalyseErreurs_Click() {
    Trap("FrmVIv200.CmdAnalyseErreurs_Click", Report, {}, [&] {
        Terminal::RemettreErreursEnAttente();
        waitBriefly();
        Terminal::AnalysePesees();
        waitBriefly();
        RemplirTableau();
    });
}

void FrmVIv200::CmdEffacerPesee_Click() {
    Trap("FrmVIv200.CmdEffacerPesee_Click", Report, {}, [&] {
        // An empty list ends the command silently; a filled list without a selection is reported
        // by selectedRow.
        if (LstPesees->topLevelItemCount() == 0) return;
        // The weighing number is read back from the text of column 0.
        Terminal::EffacerPesee(KorvaneFunctions::CLng(selectedRow()->text(0)));
        waitBriefly();
        RemplirTableau();
    });
}

void FrmVIv200::CmdEffacerFormule_Click() {
    Trap("FrmVIv200.CmdEffacerFormule_Click", Report, {}, [&] {
        if (LstPesees->topLevelItemCount() == 0) return;
        Terminal::EffacerFormule(selectedRow()->data(0, Qt::UserRole).toInt());
        waitBriefly();
        RemplirTableau();
        KorvaneFunctions::StatusText(QStringLiteral("Formule supprimée !"), KorvaneFunctions::IconOK, 5000);
    });
}

void FrmVIv200::CmdEffacerTout_Click() {
    Trap("FrmVIv200.CmdEffacerTout_Click", Report, {}, [&] {
        if (LstPesees->topLevelItemCount() == 0) return;
        // Any answer other than Yes, closing the box included, leaves the weighings alone.
        if (KorvaneFunctions::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer toutes les pesées ?"), KorvaneFunctions::MsgIcon::Question,
                       KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Supprimer")) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        Terminal::EffacerToutesPesees();
        waitBriefly();
        RemplirTableau();
        KorvaneFunctions::StatusText(QStringLiteral("Pesées supprimées !"), KorvaneFunctions::IconOK, 5000);
    });
}

// Asks for a lot number, starting from the one shown in the row, and applies it to the whole
// formula rather than to the single weighing.
void FrmVIv200::CmdModifNoLot_Click() {
    Trap("FrmVIv200.CmdModifNoLot_Click", Report, {}, [&] {
        if (LstPesees->topLevelItemCount() == 0) return;
        const QTreeWidgetItem* row = selectedRow();
        // A lot number refused is said, and asked again as typed.
        std::optional<qint32> lot;
        const std::optional<QString> answer = KorvaneFunctions::InputBoxUntilTaken(
            QStringLiteral("Entrez le numéro de lot de cette formule :"), QStringLiteral("Modifier n° de lot"), row->text(2), [&](const QString& typed) {
                // The parsed number leaves the callback through lot; the returned value decides
                // whether the question is asked again.
                lot = KorvaneFunctions::WholeEntry(typed);
                if (!lot)
                    KorvaneFunctions::MsgBox(KorvaneFunctions::TypedRefusalText(QStringLiteral("Numéro de lot"),
                                                                                QStringLiteral("un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647"), typed),
                                             KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK);
                return lot.has_value();
            });
        // Without an answer nothing is changed. The test of lot also covers a refused entry
        // followed by a cancel, where it is empty.
        if (!answer || !lot) return;
        // The last argument tells whether the row is already registered. It compares the raw
        // status stored beside the column, not the text TexteStatut made for display.
        Terminal::ModifierNoLot(row->data(0, Qt::UserRole).toInt(), *lot,
                                row->data(ColStatut, Qt::UserRole).toString() == Terminal::StatutEnregistree());
        waitBriefly();
        RemplirTableau();
    });
}

void FrmVIv200::CmdAnalyseNouvelles_Click() {
    Trap("FrmVIv200.CmdAnalyseNouvelles_Click", Report, {}, [&] {
        Terminal::AnalysePesees();
        waitBriefly();
        RemplirTableau();
    });
}

void FrmVIv200::CmdImportPesees_Click() {
    Trap("FrmVIv200.CmdImportPesees", Report, {}, [&] {
        const QString file = KorvaneFunctions::Ui().openFileName(
            {QString(), QString(), QString(), QStringLiteral("Fichiers de pesées (*.pes);;Tous les fichiers (*)")});
        // An empty name means no file was chosen.
        if (file.isEmpty()) return;
        Terminal::ImporterFichierPesees(file);
    });
}

// The children sit at fixed positions, so the preferred size is the size they were laid out for.
QSize FrmVIv200::sizeHint() const {
    return {DesignWidth, DesignHeight};
}

// Two ways out: after BtnFermer_Click or a failed Init the event is accepted and the line closed;
// otherwise it is refused, since an accepted event would close the window.
void FrmVIv200::closeEvent(QCloseEvent* event) {
    if (m_unloading) {
        closePort();
        QWidget::closeEvent(event);
        return;
    }
    // The close box only hides the window: the link keeps listening.
    event->ignore();
    // Hides the frame around the window as well, so no empty frame stays in the workspace.
    KorvaneMain::FormFrame(this)->hide();
}

void FrmVIv200::keyPressEvent(QKeyEvent* event) {
    // BtnFermer is the window's cancel button.
    if (event->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(event);
}

namespace Terminal {

void InstallTerminalPlugin() {
    // The window is created only when the shell calls the function, without a parent. Building it
    // does not open the line; that waits for Init.
    KorvaneMain::RegisterPlugin(QStringLiteral("VIv200"), [] { return new FrmVIv200; });
}

}  // namespace Terminal
