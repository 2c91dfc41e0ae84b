// The walker: every window that saves, opened as its command opens it and
// filled with values that save, then each editable field and grid cell in
// turn given the values a clerk's hand gives (negative, too large for the
// column, not a number, 31/02, an end before its start, 300 characters, a
// character beyond Windows-1252) and the window's save pressed. What must
// hold, on every engine: at most one box, an information one; no row of any
// table changed; nothing logged or reported as an error. Each try runs inside
// a transaction of the test's, rolled back after it, so the one database of
// the engine stays as it was made; a field that does not take what was typed
// (its length, its validator) refused it there, and the save is not pressed.
//
// A registered window the walker does not drive is listed below with why.
#include "DbFixture.h"
#include "FixedClock.h"
#include "ScopedState.h"
#include "TypeKeys.h"
#include "app/Wiring.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/Connection.h"
#include "data/LockCheck.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/TransactionState.h"
#include "data/schema/SchemaDef.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/CtlDate.h"
#include "shell/StatusBar.h"
#include "shell/WindowProcs.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/RefTables.h"
#include "shell/Saisie.h"
#include "stock/FrmMPBilan.h"
#include "stock/FrmMPConso.h"
#include "stock/MPConso.h"
#include "stock/FrmMarchandise.h"
#include "manufacturing/FabricationCompoFrame.h"
#include "manufacturing/FabricationFormulesFrame.h"
#include "manufacturing/FrmFabrication.h"
#include "formulas/FormuleFrame.h"
#include "formulas/FrmFormule.h"
#include "clients/FrmEchangeMP.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlannings.h"
#include "planning/PlanningsFactureFrame.h"
#include "orders/CommandeClientFrame.h"
#include "orders/CommandeEnteteFrame.h"
#include "orders/CommandeLigneFrame.h"
#include "orders/FrmCommande.h"
#include "manufacturing/FabricationDestinationsFrame.h"
#include "shell/Plugins.h"
#include "terminal/FrmVIv200.h"

#include <QAbstractSpinBox>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <set>

namespace {

enum class Kind { Number, Text, Date };

struct BadValue {
    const char* what;
    QString typed;
    // A value a field may store as typed (a name with blanks around it):
    // only a box that is no information, an error or a stored value its
    // column refuses is a fault.
    bool mayStore = false;
};

// The standard bad values, by what the field takes: each class of what no
// field of that kind holds (a number no column stores, a text that reads as
// no number, a day or a time the calendar or the clock has not).
QList<BadValue> badValues(Kind kind, const QWidget* field = nullptr) {
    switch (kind) {
    case Kind::Number:
        return {{"negative", "-1"},
                {"too large for the column", "99999999999999"},
                {"beyond 32 bits", "2147483648"},
                {"beyond any number", "1e309"},
                {"not a number", "abc"},
                {"a unit after it", "12kg"},
                {"a lone comma", ","},
                {"hexadecimal", "&H10"},
                {"hexadecimal 0x", "0x10"},
                {"NaN", "NaN"},
                {"Arabic-Indic figures", QString::fromUtf8("\u0661\u0662")},
                {"full-width figures", QString::fromUtf8("\uFF11\uFF12")},
                {"two separators", "1,5,1"},
                {"31/02", "31/02/2026"},
                {"300 characters", QString(300, QLatin1Char('9'))},
                {"beyond Windows-1252", QString::fromUtf8("12\u6F22")}};
    case Kind::Text: {
        QList<BadValue> texts{{"300 characters", QString(300, QLatin1Char('x'))},
                              {"beyond Windows-1252", QString::fromUtf8("Bl\u00E9 \u6F22")},
                              {"blanks around", QStringLiteral("  Essai  "), true}};
        // A text of several lines takes blanks, tabs and line breaks as its own.
        if (qobject_cast<const QPlainTextEdit*>(field)) return texts;
        // One line: a name refuses them (its column's domain), another field may keep blanks.
        return texts + QList<BadValue>{{"blanks only", QStringLiteral("   "), true},
                                       {"a TAB", QStringLiteral("Bl\u00E9\tdur"), true},
                                       {"a line break", QStringLiteral("Bl\u00E9\ndur"), true}};
    }
    case Kind::Date: {
        QList<BadValue> dates{{"31/02", "31022026"},
                              {"31/02 typed with slashes", "31/02/2026"},
                              {"year first, a day that does not exist", "2026-02-31"},
                              {"figures in no order", "31-2026-01"}};
        const auto* d = qobject_cast<const QDateTimeEdit*>(field);
        if (d && (d->displayedSections() & QDateTimeEdit::HourSection))
            dates += QList<BadValue>{{"24:00", "160220262400"}, {"23:60", "160220262360"}};
        return dates;
    }
    }
    return {};
}

class WalkerTest;

// Rows of the site a window needs, laid before it is walked.
using Insert = std::function<void(const QString&, const QList<std::pair<QString, QVariant>>&)>;

// A cell of a grid, typed as the window lets a clerk type it (the row's own
// dialog, or the entry its button reads): no when it did not take the value.
struct Cell {
    QString name;
    Kind kind;
    std::function<bool(QWidget* window, qvtest::FakeUi& ui, const QString& value)> type;
    // The cell is stored as it is typed: its typing is the save.
    bool saves = false;
};

// One window walked: how it opens, what a save needs, its save button.
struct Walk {
    const char* form;
    const char* save;
    // Fills the window with values that save.
    std::function<void(QWidget*)> fill;
    // The fields that take a number (the others of their family take text).
    QStringList numbers;
    // A start and its end, given an end before the start.
    QList<std::pair<const char*, const char*>> periods;
    // Answers the dialogs a save opens (queued before each save, dropped after).
    std::function<void(qvtest::FakeUi&)> dialogs;
    // The rows the window needs, laid once before its walk.
    std::function<void(const Insert&)> site = {};
    // Its grids' editable cells.
    QList<Cell> cells = {};
    // Fields that only feed a grid through a button: walked as that grid's cells.
    QStringList entries = {};
    // Which of the window's saves, where it has several.
    const char* part = nullptr;
    // The frame whose fields that save stores, where the window has several.
    const char* frame = nullptr;
    // What a clerk does to save, where no button of the window saves.
    std::function<void(QWidget*, qvtest::FakeUi&)> press = {};
    // What its command does before it shows the window (the record it opens).
    std::function<void(QWidget*)> load = {};

    QString name() const { return QString::fromLatin1(form) + (part ? QStringLiteral("[%1]").arg(QString::fromLatin1(part)) : QString()); }
};

// Opens a dialog (`open`) and answers it with `answer`, which says whether
// the value typed was taken; a script the dialog left unused is dropped.
bool takenInDialog(qvtest::FakeUi& ui, std::function<bool(QDialog&)> answer, const std::function<void()>& open) {
    auto taken = std::make_shared<bool>(false);
    ui.dialogs.push_back([answer = std::move(answer), taken](QDialog& d) { *taken = answer(d); });
    open();
    QApplication::processEvents();
    ui.dialogs.clear();
    return *taken;
}

// The dialog's line field `field` given the value (left first when `leave`,
// as a clerk's Tab does), then its OK: whether the dialog accepted it.
bool typedThenOK(QDialog& d, const char* field, const QString& value, bool leave) {
    auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(field));
    if (!e || !e->isEnabled()) return false;
    e->setText(value);
    if (e->text() != value) return false;
    if (leave) qvtest::LeaveField(e);
    d.findChild<QPushButton*>("BtnOK")->click();
    return d.result() == QDialog::Accepted;
}

// A row's cell typed in the dialog its double click opens, then the dialog's OK.
Cell rowDialogCell(const char* list, int row, const char* field) {
    return {QStringLiteral("%1[%2].%3").arg(QString::fromLatin1(list)).arg(row).arg(QString::fromLatin1(field)), Kind::Number,
            [=](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                auto* l = window->findChild<QTreeWidget*>(QString::fromLatin1(list));
                if (!l || l->topLevelItemCount() <= row) return false;
                return takenInDialog(
                    ui, [=](QDialog& d) { return typedThenOK(d, field, value, true); },
                    [&] {
                        l->setCurrentItem(l->topLevelItem(row));
                        emit l->itemDoubleClicked(l->topLevelItem(row), 0);
                    });
            }};
}

// A value typed in the input box a button opens: taken when the field that
// shows it changed.
Cell inputCell(const char* button, const char* shownIn) {
    return {QStringLiteral("%1→%2").arg(QString::fromLatin1(button), QString::fromLatin1(shownIn)), Kind::Number,
            [=](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                auto* shown = window->findChild<QLineEdit*>(QString::fromLatin1(shownIn));
                const QString before = shown->text();
                ui.inputs.push_back(value);
                window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
                QApplication::processEvents();
                ui.inputs.clear();
                return shown->text() != before;
            }};
}

// A row's cell changed in the input box its double click opens: taken when
// the cell changed.
Cell rowInputCell(const char* list, int row, int column) {
    return {QStringLiteral("%1[%2,%3]").arg(QString::fromLatin1(list)).arg(row).arg(column), Kind::Number,
            [=](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                auto* l = window->findChild<QTreeWidget*>(QString::fromLatin1(list));
                if (!l || l->topLevelItemCount() <= row) return false;
                QTreeWidgetItem* it = l->topLevelItem(row);
                const QString before = it->text(column);
                ui.inputs.push_back(value);
                l->setCurrentItem(it);
                emit l->itemDoubleClicked(it, column);
                QApplication::processEvents();
                ui.inputs.clear();
                return it->text(column) != before;
            }};
}

// The row showing `shown` in one of its columns (indented or not), anywhere in the grid.
QTreeWidgetItem* rowShowing(QTreeWidget* l, const QString& shown) {
    for (QTreeWidgetItemIterator it(l); *it; ++it)
        for (int c = 0; c < l->columnCount(); ++c)
            if ((*it)->text(c).trimmed() == shown) return *it;
    return nullptr;
}

// A row's cell stored as soon as the input box its double click opens is
// answered; the row is the one showing `shown`.
Cell storedInputCell(const char* list, const char* shown, int column, Kind kind) {
    return {QStringLiteral("%1[%2]").arg(QString::fromLatin1(list), QString::fromUtf8(shown)), kind,
            [=](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                auto* l = window->findChild<QTreeWidget*>(QString::fromLatin1(list));
                QTreeWidgetItem* it = l ? rowShowing(l, QString::fromUtf8(shown)) : nullptr;
                if (!it) return false;
                ui.inputs.push_back(value);
                l->setCurrentItem(it);
                // The grid may be listed again: what was stored tells.
                emit l->itemDoubleClicked(it, column);
                QApplication::processEvents();
                ui.inputs.clear();
                return true;
            },
            true};
}

// An entry stored by its own button as soon as it is pressed.
Cell storedEntryCell(const char* field, const char* button, Kind kind) {
    return {QStringLiteral("%1→%2").arg(QString::fromLatin1(field), QString::fromLatin1(button)), kind,
            [=](QWidget* window, qvtest::FakeUi&, const QString& value) {
                auto* e = window->findChild<QLineEdit*>(QString::fromLatin1(field));
                e->setText(value);
                if (e->text() != value) return false;
                window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
                QApplication::processEvents();
                return true;
            },
            true};
}

// A grid row taken back into its entries by the grid's remove button, one
// entry retyped, and the row added again by its button.
Cell entryCell(const char* list, const char* remove, const char* field, const char* add, const char* combo = nullptr, const char* choice = nullptr) {
    return {QStringLiteral("%1.%2").arg(QString::fromLatin1(list), QString::fromLatin1(field)), Kind::Number,
            [=](QWidget* window, qvtest::FakeUi&, const QString& value) {
                auto* l = window->findChild<QTreeWidget*>(QString::fromLatin1(list));
                if (!l || l->topLevelItemCount() == 0) return false;
                const int rows = l->topLevelItemCount();
                l->setCurrentItem(l->topLevelItem(0));
                window->findChild<QPushButton*>(QString::fromLatin1(remove))->click();
                if (combo) window->findChild<QComboBox*>(QString::fromLatin1(combo))->setEditText(QString::fromUtf8(choice));
                auto* e = window->findChild<QLineEdit*>(QString::fromLatin1(field));
                e->setText(value);
                if (e->text() != value) return false;
                window->findChild<QPushButton*>(QString::fromLatin1(add))->click();
                QApplication::processEvents();
                return l->topLevelItemCount() == rows;
            }};
}

// Registered windows the walker does not drive, and why.
const std::map<QString, const char*> kNotWalked = {
    {"FrmCommandeStats", "statistics: prints, saves nothing"},
    {"FrmMPStats", "statistics: prints, saves nothing"},
    {"FrmMPConso", "consumption: prints, saves nothing"},
    {"FrmStatsContrat", "statistics: prints, saves nothing"},
    {"FrmStatsLivraison", "statistics: prints, saves nothing"},
    {"FrmTrace", "traceability explorer: reads, saves nothing"},
    {"FrmTraceMP", "traceability report: reads, saves nothing"},
    {"FrmTraceStocks", "traceability report: reads, saves nothing"},
    {"FrmInfoClient", "client information panel: reads, saves nothing"},
    {"FrmKorvaneAbout", "about window: saves nothing"},
    {"FrmKorvaneSupport", "remote support: starts a program, saves nothing"},
    {"FrmKorvaneUpdate", "backups and restores: files, no typed value"},
    {"FrmImport", "import window: reads files, no typed value"},
    {"FrmFormuleImport", "formula import: reads a file, its values are the file's"},
    {"FrmFormuleImportTarif", "price import: reads a workbook, its values are the file's"},
    {"FrmMPChangements", "composition changes: a list with accept and refuse, no typed value"},
    {"FrmSuppr", "deletion window: chooses rows, no typed value"},
    {"FrmFormules", "formula list: opens the formula editor, no typed value"},
    {"FrmSMS", "message log: reads, sends nothing typed"},
    {"FrmImprimerEti", "label printing: copies and dates for the print only, nothing stored"},
    {"FrmImprimerBL", "delivery-note printing: its values are a trip's; walked through the trip editor's printout tests"},
    {"FrmKorvaneOptions", "workstation options: written to the settings files, not to the database"},
};

// Refusals a window gives in its own words with another icon than the
// information one, kept as they are.
bool ownWords(const qvtest::ShownBox& b) {
    static const QStringList texts = {QStringLiteral("Le pourcentage total n'est pas égal à 100% !"),
                                      QStringLiteral("Ce numéro de planning n'existe pas.")};
    return texts.contains(b.text);
}

// Fields where a value below zero is the field's own: a stock adjustment
// takes stock out as well as in.
const std::set<QString> kSigned = {"FrmMP.TxtAjust→BtnAjust"};

// Bad values windows still let through, until every column's domain is
// checked under all windows by the data layer: "window.field ← value". Each
// one is printed with the walk's figures; a new one fails the walk.
const std::set<QString> kKnown = {
    "FrmEchange.TxtHumidite ← 300 characters",
    "FrmEchange.TxtHumidite ← 31/02",
    "FrmEchange.TxtHumidite ← beyond Windows-1252",
    "FrmEchange.TxtHumidite ← beyond any number",
    "FrmEchange.TxtHumidite ← not a number",
    "FrmEchange.TxtImpurete ← 300 characters",
    "FrmEchange.TxtImpurete ← 31/02",
    "FrmEchange.TxtImpurete ← beyond Windows-1252",
    "FrmEchange.TxtImpurete ← beyond any number",
    "FrmEchange.TxtImpurete ← not a number",
    "FrmEchange.TxtPS ← 300 characters",
    "FrmEchange.TxtPS ← 31/02",
    "FrmEchange.TxtPS ← beyond Windows-1252",
    "FrmEchange.TxtPS ← beyond any number",
    "FrmEchange.TxtPS ← not a number",
    "FrmEchange.TxtPoidsBrut ← 300 characters",
    "FrmEchange.TxtPoidsBrut ← 31/02",
    "FrmEchange.TxtPoidsBrut ← beyond Windows-1252",
    "FrmEchange.TxtPoidsBrut ← beyond any number",
    "FrmEchange.TxtPoidsBrut ← not a number",
    "FrmEchange.TxtPoidsBrut ← too large for the column",
    "FrmEchange.TxtQuantite ← negative",
};

class WalkerTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        App::app::Wire();
        shellServices.statusText = [this](const QString& text, int, int) { statuses << text; };
        // A field's refusal is written in the main window's status bar.
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        // Its gauge too: the terminal's window fills its list with it.
        for (const char* key : {"ICON", "MAIN", "PGB"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "11");
        insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Marc"}, {"blcommercial", "BL"}, {"eticommercial", "ETI"},
                                 {"telcommercial", ""}});
        insertRow("client", {{"idclient", 10}, {"noclient", "000010"}, {"nomclient", "Ferme Leroy"}, {"adresse", "1 rue des Blés"},
                             {"codepostal", "35000"}, {"commune", "Rennes"}, {"idcommercial", 3}, {"itineraire", ""}, {"commentaire", ""}});
        insertRow("formule", {{"idformule", 3}, {"nomformule", "VL 18"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 5}, {"nommp", "MAÏS"}, {"afficher", "1"}, {"idstockserie", QVariant()}});
        insertRow("stock_depot", {{"idmp", 5}, {"iddepot", 11}, {"quantitemp", 0}});
        insertRow("marchandise", {{"idmarchandise", 1}, {"nommarchandise", "Blé tendre"}, {"niveaumarchandise", "B"}});
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
        insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 5}, {"codearticle", "B1"}});
        tables.clear();
        for (const KorvaneData::schema::Table& t : KorvaneData::schema::ProjectSchema().tables) tables << t.name;
    }
    void TearDown() override {
        for (const QPointer<QWidget>& w : std::as_const(opened)) delete KorvaneMain::FormFrame(w.data());
        QApplication::processEvents();
        KorvaneMain::MainStatusBar() = savedBar;
        DbTest::TearDown();
    }

    // Every row of every table, as one digest per table.
    std::map<QString, QByteArray> picture() {
        std::map<QString, QByteArray> out;
        for (const QString& table : std::as_const(tables)) {
            QSqlQuery q(KorvaneData::DBConnection());
            if (!q.exec(QStringLiteral("SELECT * FROM ") + table)) continue;
            QStringList rows;
            while (q.next()) {
                QStringList fields;
                for (int i = 0; i < q.record().count(); ++i) fields << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
                rows << fields.join(QChar(0x1F));
            }
            rows.sort();
            out[table] = QCryptographicHash::hash(rows.join(QChar(0x1E)).toUtf8(), QCryptographicHash::Sha1);
        }
        return out;
    }
    static QStringList changed(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after) {
        QStringList out;
        for (const auto& [table, digest] : after)
            if (auto it = before.find(table); it == before.end() || it->second != digest) out << table;
        return out;
    }
    qint64 logSize() const {
        QFile log(KorvaneFunctions::AppLogPath());
        return log.exists() ? log.size() : 0;
    }

    QWidget* open(const Walk& w) {
        QPointer<QWidget> window = KorvaneMain::CommandRegistry::newForm(QString::fromLatin1(w.form));
        if (!window) return nullptr;
        opened << window;
        if (w.load) w.load(window);
        if (!window) return nullptr;
        KorvaneMain::ShowForm(window);
        QApplication::processEvents();
        w.fill(window);
        return window.data();
    }

    // The fields a clerk can type into, by name, with what they take.
    static QList<std::pair<QWidget*, Kind>> fieldsOf(QWidget* window, const Walk& w) {
        QList<std::pair<QWidget*, Kind>> out;
        QWidget* root = w.frame ? window->findChild<QWidget*>(QString::fromLatin1(w.frame)) : window;
        for (QWidget* f : root->findChildren<QWidget*>()) {
            if (f->objectName().isEmpty() || !f->isVisibleTo(window) || !f->isEnabled()) continue;
            if (auto* e = qobject_cast<QLineEdit*>(f)) {
                if (e->isReadOnly() || qobject_cast<QAbstractSpinBox*>(e->parentWidget()) || qobject_cast<QComboBox*>(e->parentWidget())) continue;
                out.append({f, w.numbers.contains(f->objectName()) ? Kind::Number : Kind::Text});
            } else if (auto* c = qobject_cast<QComboBox*>(f)) {
                if (c->isEditable()) out.append({f, w.numbers.contains(f->objectName()) ? Kind::Number : Kind::Text});
            } else if (auto* p = qobject_cast<QPlainTextEdit*>(f)) {
                if (!p->isReadOnly()) out.append({f, Kind::Text});
            } else if (qobject_cast<QDateTimeEdit*>(f)) {
                out.append({f, Kind::Date});
            }
        }
        return out;
    }
    static QString textOf(QWidget* f) {
        if (auto* e = qobject_cast<QLineEdit*>(f)) return e->text();
        if (auto* c = qobject_cast<QComboBox*>(f)) return c->currentText();
        if (auto* p = qobject_cast<QPlainTextEdit*>(f)) return p->toPlainText();
        if (auto* d = qobject_cast<QDateTimeEdit*>(f)) return d->findChild<QLineEdit*>()->text();
        return {};
    }
    // Types the value; no when the field did not take it as typed.
    static bool type(QWidget* f, Kind kind, const QString& value) {
        if (kind == Kind::Date) {
            qvtest::TypeDate(qobject_cast<QDateTimeEdit*>(f), value);
            qvtest::LeaveField(f);
            return true;
        }
        if (auto* e = qobject_cast<QLineEdit*>(f)) e->setText(value);
        else if (auto* c = qobject_cast<QComboBox*>(f)) c->setEditText(value);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(f)) p->setPlainText(value);
        return textOf(f) == value;
    }

    // One save pressed with what the window holds, inside a transaction
    // rolled back after it; what the user met. A long text stored whole in a
    // column that holds it was taken, not let through.
    QString trySave(QWidget* window, const Walk& w, bool longText = false, const std::function<void()>& press = {}) {
        const auto before = picture();
        const qint64 log = logSize();
        ui->boxes.clear();
        KorvaneFunctions::PendingErrorReport.clear();
        QStringList tablesChanged, overflow, oneLine;
        {
            // The save's own actions run inside this one transaction: the
            // row-lock checker would take them for one action (a line stored,
            // then its accounts drawn once the user answers). Locks are the
            // race tests' matter, typed values this test's.
            const KorvaneData::lockcheck::Pause separateActions;
            KorvaneData::Transaction rollback;
            // A cell typed and stored in one step answers its own dialogs.
            if (w.dialogs && !press) w.dialogs(*ui);
            if (press) press();
            else if (w.press) w.press(window, *ui);
            else if (auto* save = window->findChild<QPushButton*>(QString::fromLatin1(w.save))) save->click();
            QApplication::processEvents();
            ui->dialogs.clear();
            // A save whose own transaction failed, and said so, leaves nothing
            // once it is rolled back; a trial the save undid on purpose (the
            // accounts a line would leave) fails no save.
            if (!KorvaneData::TransactionDoomed() || ui->boxes.isEmpty()) tablesChanged = changed(before, picture());
            for (const KorvaneData::schema::Table& t : KorvaneData::schema::ProjectSchema().tables) {
                if (!tablesChanged.contains(t.name)) continue;
                for (const KorvaneData::schema::Column& c : t.columns) {
                    if (c.isText() && c.maxChars() > 0 &&
                        KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LENGTH(%2) > ?").arg(t.name, c.name), {c.maxChars()}) > 0)
                        overflow << t.name + "." + c.name;
                    // A line of text (a name, a code, an address) holds no tab or line break, a name not blanks only.
                    if (c.type != KorvaneData::schema::ColType::Char && c.type != KorvaneData::schema::ColType::VarChar) continue;
                    // Read here: PostgreSQL's case-insensitive columns take no LIKE.
                    const bool name = c.domain.kind == KorvaneData::schema::Domain::Kind::Name;
                    QSqlQuery q(KorvaneData::DBConnection());
                    if (!q.exec(QStringLiteral("SELECT %1 FROM %2").arg(c.name, t.name))) continue;
                    while (q.next()) {
                        const QString v = q.value(0).toString();
                        if (v.contains(QLatin1Char('\t')) || v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')) ||
                            (name && !v.isEmpty() && v.trimmed().isEmpty())) {
                            oneLine << t.name + "." + c.name;
                            break;
                        }
                    }
                }
            }
        }
        QStringList met;
        lastStored = !tablesChanged.isEmpty();
        if (!tablesChanged.isEmpty() && (!longText || !overflow.isEmpty() || !oneLine.isEmpty())) met << "stored in " + tablesChanged.join(", ");
        if (!overflow.isEmpty()) met << "longer than " + overflow.join(", ");
        if (!oneLine.isEmpty()) met << "not one line or blanks only: " + oneLine.join(", ");
        if (ui->boxes.size() > 1) met << QStringLiteral("%1 boxes").arg(ui->boxes.size());
        for (const qvtest::ShownBox& b : std::as_const(ui->boxes))
            if ((b.icon != KorvaneFunctions::MsgIcon::Information && !ownWords(b)) || b.text.startsWith(QStringLiteral("Erreur")))
                met << "box: " + b.text.left(60).replace('\n', ' ');
        if (logSize() != log) met << "logged as an error";
        return met.join("; ");
    }

    QStringList tables;
    QStringList statuses;
    // Whether the last save tried stored anything.
    bool lastStored = false;
    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    KorvaneMain::StatusPanels* savedBar = nullptr;
    QList<QPointer<QWidget>> opened;
    qvtest::ScopedClock clock{std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 0)))};
};

// The receipt window's goods and balance dialogs, answered as a clerk does.
void receiptDialogs(qvtest::FakeUi& ui) {
    ui.dialogs.push_back([](QDialog& d) {
        auto& f = static_cast<FrmMPBilan&>(d);
        f.findChild<QPushButton*>("BtnEnregistrer")->click();
    });
}

// What a field of a reference editor's entry dialog takes: a number where the
// dialog or its column's domain asks for one.
Kind kindOfEntry(const RawMaterials::RefTable& t, int field) {
    if (field <= int(t.fields.size()) && t.fields[field - 1].flags.contains(QLatin1String("numeric"))) return Kind::Number;
    const KorvaneData::schema::Table* table = KorvaneData::schema::ProjectSchema().table(t.table);
    for (const RawMaterials::Binding& b : t.bindings) {
        const KorvaneData::schema::Column* c = table && b.field == field ? table->column(b.column) : nullptr;
        if (c && (c->domain.kind == KorvaneData::schema::Domain::Kind::Whole || c->domain.kind == KorvaneData::schema::Domain::Kind::Number))
            return Kind::Number;
    }
    return Kind::Text;
}

// The entry dialog's empty line fields given values that save, but `skip`.
void fillEntry(Saisie& s, const RawMaterials::RefTable& t, int skip) {
    for (int i = 1; i <= s.FieldCount(); ++i) {
        // A list that must hold a choice takes its first one.
        for (QComboBox* c : {s.Cmb(i), s.CmbDropDown(i)})
            if (c && c->isEnabled() && c->currentText().isEmpty() && c->count() > 0) c->setCurrentIndex(0);
        if (QPlainTextEdit* m = s.TxtML(i); m && i != skip && m->isEnabled() && m->toPlainText().isEmpty()) m->setPlainText(QStringLiteral("Essai"));
        QLineEdit* e = s.Txt(i);
        if (i == skip || !e || !e->isEnabled() || !e->text().isEmpty()) continue;
        // A truck's one compartment holds a whole number of kg.
        if (i <= int(t.fields.size()) && t.fields[i - 1].label.startsWith(QStringLiteral("Capacités"))) e->setText(QStringLiteral("12000"));
        else e->setText(kindOfEntry(t, i) == Kind::Number ? QStringLiteral("1") : QStringLiteral("Essai"));
    }
}

// The OK of an entry dialog; a dialog its refusal keeps open is cancelled.
bool confirmEntry(Saisie& s) {
    s.findChild<QPushButton*>("BtnOK")->click();
    const bool taken = !s.isVisible();
    if (!taken) s.findChild<QPushButton*>("BtnAnnuler")->click();
    return taken;
}

// Each reference editor: a row added through the shared entry dialog, each of
// its line fields in turn given the bad values of its column's domain.
QList<Walk> referenceEditorWalks() {
    static std::list<QByteArray> names;
    QList<Walk> out;
    for (const RawMaterials::RefTable& t : RawMaterials::Editors()) {
        names.push_back(t.form.toLatin1());
        QList<Cell> cells;
        for (int i = 1; i <= int(t.fields.size()); ++i) {
            if (t.fields[i - 1].key || t.fields[i - 1].type != RawMaterials::Text) continue;
            cells.append({QStringLiteral("Saisie.Txt(%1)").arg(i), kindOfEntry(t, i),
                          [t, i](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                              return takenInDialog(
                                  ui,
                                  [t, i, value](QDialog& d) {
                                      auto& s = static_cast<Saisie&>(d);
                                      QLineEdit* e = s.Txt(i);
                                      if (!e || !e->isEnabled()) return false;
                                      e->setText(value);
                                      fillEntry(s, t, i);
                                      return e->text() == value && confirmEntry(s);
                                  },
                                  [window] { window->findChild<QPushButton*>("BtnAjouter")->click(); });
                          },
                          true});
        }
        out.append(Walk{names.back().constData(), "BtnAjouter", [](QWidget*) {}, {}, {},
                        [t](qvtest::FakeUi& ui) {
                            ui.dialogs.push_back([t](QDialog& d) {
                                auto& s = static_cast<Saisie&>(d);
                                fillEntry(s, t, 0);
                                confirmEntry(s);
                            });
                        },
                        {}, cells});
    }
    return out;
}

// A list window whose rows are each typed in the shared entry dialog its add
// button opens: the dialog's empty fields given values that save (a text,
// a list's first choice), `skip` left as it was typed.
void fillDialog(Saisie& s, int skip) {
    for (int i = 1; i <= s.FieldCount(); ++i) {
        for (QComboBox* c : {s.Cmb(i), s.CmbDropDown(i)})
            if (c && c->isEnabled() && c->currentText().isEmpty() && c->count() > 0) c->setCurrentIndex(0);
        QLineEdit* e = s.Txt(i);
        if (i != skip && e && e->isEnabled() && !e->isReadOnly() && e->text().isEmpty()) e->setText(QStringLiteral("Essai"));
    }
}

// The entry dialog's line field `i`, typed in the dialog `button` opens.
Cell dialogCell(const char* button, int i, Kind kind) {
    return {QStringLiteral("%1→Saisie.Txt(%2)").arg(QString::fromLatin1(button)).arg(i), kind,
            [=](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                return takenInDialog(
                    ui,
                    [i, value](QDialog& d) {
                        auto& s = static_cast<Saisie&>(d);
                        QLineEdit* e = s.Txt(i);
                        if (!e || !e->isEnabled()) return false;
                        e->setText(value);
                        fillDialog(s, i);
                        return e->text() == value && confirmEntry(s);
                    },
                    [=] { window->findChild<QPushButton*>(QString::fromLatin1(button))->click(); });
            },
            true};
}

// Each of the entry dialog's line fields `fields`, typed in a new row.
Walk entryDialogWalk(const char* form, QList<std::pair<int, Kind>> fields, std::function<void(const Insert&)> site,
                     std::function<void(QWidget*)> fill = [](QWidget*) {}, QList<Cell> more = {}) {
    QList<Cell> cells;
    for (const auto& [i, kind] : fields) cells.append(dialogCell("BtnAjouter", i, kind));
    return Walk{form, "BtnAjouter", std::move(fill), {}, {},
                [](qvtest::FakeUi& ui) {
                    ui.dialogs.push_back([](QDialog& d) {
                        auto& s = static_cast<Saisie&>(d);
                        fillDialog(s, 0);
                        confirmEntry(s);
                    });
                },
                std::move(site), cells + more};
}

// The planning board's invoicing tab, note 40's line picked.
void pickNoteToInvoice(QWidget* w) {
    auto* f = static_cast<FrmPlannings*>(w);
    f->Btns->setCurrentIndex(4);
    QApplication::processEvents();
    QTreeWidget* l = f->Facture()->LstFactures;
    l->clearSelection();
    if (l->topLevelItemCount() == 0) return;
    l->setCurrentItem(l->topLevelItem(0));
    l->topLevelItem(0)->setSelected(true);
}

// The price of a delivery note's line, typed in the input box the
// invoicing grid's double click opens, stored and the note sent at once.
void invoiceAtPrice(QWidget* w, qvtest::FakeUi& ui, const QString& price) {
    pickNoteToInvoice(w);
    QTreeWidget* l = static_cast<FrmPlannings*>(w)->Facture()->LstFactures;
    if (l->topLevelItemCount() == 0) return;
    ui.inputs.push_back(price);
    emit l->itemDoubleClicked(l->topLevelItem(0), 0);
    QApplication::processEvents();
    ui.inputs.clear();
}

// A trip of one truck with a 1000 kg order line of the site's client loaded
// in its first compartment, and its delivery note: trip, order and note `n`,
// truck n + 1, line and load n * 10.
void tripSite(const Insert& row, int n) {
    row("camion", {{"idcamion", n + 1}, {"nomcamion", "Renault"}, {"nbcases", 1}, {"capacites", "12000"}, {"vidangeintegrale", "0"},
                   {"affichercamion", "1"}});
    row("commande", {{"idcommande", n}, {"idclient", 10}, {"datecommande", "202612010800"}, {"datesouhaitee", "202612160000"},
                     {"datelimite", ""}, {"commentairecommande", ""}, {"statutcommande", "0"}});
    row("commande_produit", {{"idproduit", n * 10}, {"idcommande", n}, {"nomproduit", "VL 18"}, {"quantitecommandee", 1000},
                             {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", ""}, {"statutproduit", "2"},
                             {"statutenvoi", ""}, {"iddepot", 11}});
    row("planning", {{"idplanning", n}, {"idcamion", n + 1}, {"iddepot", 11}, {"nomchauffeur", "Marc"}, {"dateheureplanning", "202612150730"},
                     {"statutplanning", "0"}, {"statuttrace", "0"}, {"statutfact", "0"}, {"statutvidange", "0"}, {"statutenvoiplanning", "0"}});
    row("commande_planning", {{"idcommandeplanning", n * 10}, {"idplanning", n}, {"idproduit", n * 10}, {"nocase", 1}, {"nettcase", "N"},
                              {"ordrechargement", 0}, {"ordrelivraison", 0}});
    row("bl", {{"idbl", n}, {"idclient", 10}, {"idplanning", n}, {"fichierbl", ""}, {"fichiereti", ""}, {"dateheurebl", "202612140800"},
               {"facture", "0"}, {"sms", "0"}});
}

Walk invoicingWalk() {
    Walk w{"FrmPlannings", "", pickNoteToInvoice, {}, {}, {},
           [](const Insert& row) {
               // The invoicing tab shows where an accounting program takes the notes.
               KorvaneData::Execute(QStringLiteral("UPDATE parametre SET valeurparam = '1' WHERE nomparam = 'CeresActive'"));
               tripSite(row, 40);
           },
           {{QStringLiteral("LstFactures[0]"), Kind::Number,
             [](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                 invoiceAtPrice(window, ui, value);
                 return true;
             },
             true}},
           {}, nullptr, "FrameFacture"};
    w.press = [](QWidget* window, qvtest::FakeUi& ui) { invoiceAtPrice(window, ui, QStringLiteral("212,5")); };
    return w;
}

// The trip editor's row showing load `load`; -1 when none.
int loadRow(FrmPlanning* f, int load) {
    for (int r = 0; r < f->Grid->rowCount(); ++r)
        if (f->Grid->cell(r, Planning::ColIdCommandePlanning).text == QString::number(load)) return r;
    return -1;
}

// A load's field typed in the details dialog its grid cell's double click
// opens, stored by the dialog's OK.
Cell loadDetailsCell(int load, int column, const char* field) {
    return {QStringLiteral("LstPlanning[%1,%2]→%3").arg(load).arg(column).arg(QString::fromLatin1(field)), Kind::Number,
            [=](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                auto* f = static_cast<FrmPlanning*>(window);
                const int row = loadRow(f, load);
                if (row < 0) return false;
                return takenInDialog(
                    ui, [=](QDialog& d) { return typedThenOK(d, field, value, false); },
                    [&] {
                        f->LstPlanning->selectRow(row);
                        emit f->LstPlanning->doubleClicked(f->Grid->index(row, column - 1));
                    });
            },
            true};
}

// The trip editor on trip 50: its header given another driver and saved by
// its OK; each load field of its details dialog; the load moved to the trip
// the clerk names.
Walk tripEditorWalk() {
    Walk w{"FrmPlanning", "BtnOK",
           [](QWidget* window) {
               static_cast<FrmPlanning*>(window)->CmbChauffeur->setEditText(QStringLiteral("Paul"));
           },
           {},
           {},
           {},
           [](const Insert& row) { tripSite(row, 50); },
           {loadDetailsCell(500, Planning::ColPesee, "TxtQuantitePesee"),
            loadDetailsCell(500, Planning::ColOrdreChargement, "TxtOrdreChargement"),
            loadDetailsCell(500, Planning::ColOrdreLivraison, "TxtOrdreLivraison"),
            {QStringLiteral("BtnDeplacer→CmdAutrePlanning→InputBox"), Kind::Number,
             [](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                 auto* f = static_cast<FrmPlanning*>(window);
                 const int row = loadRow(f, 500);
                 if (row < 0) return false;
                 f->LstPlanning->selectRow(row);
                 f->LstPlanning_MouseUp(1, 0, 0, 0);
                 f->BtnDeplacer->click();
                 f->MnuCases->close();
                 ui.inputs.push_back(value);
                 f->CmdAutrePlanning->trigger();
                 QApplication::processEvents();
                 ui.inputs.clear();
                 return true;
             },
             true}}};
    // Opened on its trip, as the board opens it.
    w.load = [](QWidget* window) { static_cast<FrmPlanning*>(window)->Modif(50); };
    return w;
}

// A label model: its name typed in the input box its add button opens, then
// each of its fields in the entry dialog its edit button opens.
Walk labelModelWalk() {
    QList<Cell> cells = {{QStringLiteral("BtnAjouter→InputBox"), Kind::Text,
                          [](QWidget* window, qvtest::FakeUi& ui, const QString& value) {
                              ui.inputs.push_back(value);
                              window->findChild<QPushButton*>("BtnAjouter")->click();
                              QApplication::processEvents();
                              ui.inputs.clear();
                              return true;
                          },
                          true}};
    for (int i = 2; i <= 15; ++i) cells.append(dialogCell("BtnModifier", i, Kind::Text));
    return Walk{"FrmModeleEtiquette", "BtnAjouter", [](QWidget*) {}, {}, {},
                [](qvtest::FakeUi& ui) { ui.inputs.push_back(QStringLiteral("Essai")); },
                [](const Insert& row) {
                    row("modele_eti", {{"idmodeleeti", 92}, {"nommodele", "Modèle B"}, {"adresse1", "Moulin"}, {"fichierbl", "bl.rpt"},
                                       {"fichieretivrac", "vrac.rpt"}, {"fichieretibig", "big.rpt"}, {"fichieretisac", "sac.rpt"}});
                },
                cells};
}

const QList<Walk>& walks() {
    static const QList<Walk> all = {
        {"FrmContrat", "BtnOK",
         [](QWidget* w) {
             w->findChild<QLineEdit*>("TxtNoClient")->setText("000010");
             w->findChild<QComboBox*>("CmbFormule")->setCurrentText("VL 18");
             w->findChild<QLineEdit*>("TxtQuantite")->setText("1000");
             w->findChild<QLineEdit*>("TxtPrix")->setText("250,50");
             w->findChild<QLineEdit*>("TxtTonnage")->setText("500");
         },
         {"TxtQuantite", "TxtPrix", "TxtTonnage"},
         {{"DtpDebut", "DtpFin"}},
         {}},
        {"FrmEchange", "BtnOK",
         [](QWidget* w) {
             w->findChild<QLineEdit*>("TxtNoClient")->setText("000010");
             w->findChild<QComboBox*>("CmbMP")->setCurrentText("MAÏS");
             w->findChild<QLineEdit*>("TxtQuantite")->setText("1000");
             w->findChild<QLineEdit*>("TxtPrix")->setText("180");
             w->findChild<QLineEdit*>("TxtPoidsBrut")->setText("1000");
         },
         {"TxtQuantite", "TxtPrix", "TxtPoidsBrut", "TxtHumidite", "TxtImpurete", "TxtPS"},
         {},
         {}},
        {"FrmBoni", "BtnOK",
         [](QWidget* w) {
             w->findChild<QLineEdit*>("TxtNoClient")->setText("000010");
             w->findChild<QComboBox*>("CmbMP")->setCurrentText("MAÏS");
             w->findChild<QLineEdit*>("TxtQuantite")->setText("1000");
         },
         {"TxtQuantite"},
         {},
         {}},
        {"FrmClient", "BtnOK",
         [](QWidget* w) {
             w->findChild<QLineEdit*>("TxtNoClient")->setText("000020");
             w->findChild<QLineEdit*>("TxtNom")->setText("GAEC du Lac");
         },
         {},
         {},
         {}},
        {"FrmMPEntree", "BtnOK",
         [](QWidget* w) {
             auto* mp = w->findChild<QComboBox*>("CmbNomMP");
             mp->setEditText("mais");
             QMetaObject::invokeMethod(w, "CmbNomMP_LostFocus");
             w->findChild<QComboBox*>("CmbNoCellule")->setEditText("3");
             w->findChild<QLineEdit*>("TxtQuantite")->setText("1000");
             w->findChild<QComboBox*>("CmbNettoyage")->setCurrentIndex(3);
             auto* goods = w->findChild<QLineEdit*>("TxtMarchandise");
             goods->setText("Blé tendre");
             goods->setProperty("Tag", "1");
         },
         {"TxtQuantite"},
         {},
         receiptDialogs},
        // A new order's header, for the client of the site.
        {"FrmCommande", "BtnOKCommande",
         [](QWidget* w) {
             auto* f = static_cast<FrmCommande*>(w);
             f->Client()->TxtNoClient->setText("000010");
         },
         {},
         {},
         {},
         {},
         {},
         {},
         "entête"},
        // A stored order line of 1000 kg of one formula at 100 %, opened in
        // the line editor and given another silo: a new line is stored before
        // its accounts are chosen, in a transaction of its own.
        {"FrmCommande", "BtnOKProduit",
         [](QWidget* w) {
             auto* f = static_cast<FrmCommande*>(w);
             f->ModifCommande(30);
             f->Entete()->LstProduits->setCurrentItem(f->Entete()->LstProduits->topLevelItem(0));
             f->Entete()->BtnModifProduit->click();
             f->Ligne()->TxtSiloLivraison->setText("S9");
         },
         {"TxtQuantite", "TxtQuantiteSac", "TxtPrix", "TxtQuantitePesee"},
         {},
         {},
         [](const Insert& row) {
             row("formule", {{"idformule", 4}, {"nomformule", "Aliment A"}, {"fabricable", "1"}, {"afficher", "1"}});
             row("formule_compo", {{"idformulecompo", 41}, {"idformule", 4}});
             row("formule_mp", {{"idformulecompo", 41}, {"idmp", 5}, {"pourcentmp", 100}});
             row("commande", {{"idcommande", 30}, {"idclient", 10}, {"datecommande", "202612140900"}, {"datesouhaitee", "202612150000"},
                              {"datelimite", ""}, {"commentairecommande", ""}, {"statutcommande", "0"}});
             row("commande_produit", {{"idproduit", 300}, {"idcommande", 30}, {"nomproduit", "Aliment A"}, {"quantitecommandee", 1000},
                                      {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", "S2"}, {"statutproduit", "0"}, {"iddepot", 11}});
             row("commande_formule", {{"idproduit", 300}, {"idformulecompo", 41}, {"pourcentformule", 100}, {"quantiteformule", 0}});
             row("commande_mp", {{"idproduit", 300}, {"idmp", 5}, {"pourcentmp", 100}, {"quantitecommandemp", 1000}});
         },
         {inputCell("BtnModifQuantite", "TxtQuantite"), entryCell("LstFormules", "BtnSupprFormule", "TxtPourcent", "BtnAjoutFormule"),
          entryCell("LstFormules", "BtnSupprFormule", "TxtKg", "BtnAjoutFormuleKg"), rowDialogCell("LstCompo", 0, "TxtPourcent"),
          rowDialogCell("LstCompo", 0, "TxtQuantite")},
         {"CmbFormule", "TxtPourcent", "TxtKg"},
         "ligne",
         "FrameProduit"},
        // A new batch: 1000 kg of one formula at 100 %.
        {"FrmFabrication", "BtnOK",
         [](QWidget* w) {
             auto* f = static_cast<FrmFabrication*>(w);
             f->TxtQuantite->setText("1000");
             f->Formules()->CmbFormule->setEditText("Aliment B");
             f->Formules()->TxtPourcent->setText("100");
             f->Formules()->BtnAjoutFormule->click();
         },
         {"TxtQuantite"},
         {},
         {},
         [](const Insert& row) {
             row("formule", {{"idformule", 6}, {"nomformule", "Aliment B"}, {"fabricable", "1"}, {"afficher", "1"}});
             row("formule_compo", {{"idformulecompo", 61}, {"idformule", 6}});
             row("formule_mp", {{"idformulecompo", 61}, {"idmp", 5}, {"pourcentmp", 100}});
         },
         {entryCell("LstFormules", "BtnSupprFormule", "TxtPourcent", "BtnAjoutFormule", "CmbFormule", "Aliment B"),
          rowDialogCell("LstCompo", 0, "TxtPourcent"), rowDialogCell("LstCompo", 0, "TxtQuantite")},
         {"CmbFormule", "TxtPourcent"}},
        // A new formula of one raw material at 100 %.
        {"FrmFormule", "BtnOK",
         [](QWidget* w) {
             FormuleFrame* p = static_cast<FrmFormule*>(w)->Pane;
             p->TxtNomFormule->setText("Aliment C");
             p->CmbNomMP->setEditText("MAÏS");
             p->TxtQuantite->setText("100");
             p->BtnAjout->click();
         },
         {},
         {},
         {},
         {},
         {rowInputCell("LstComposants", 0, 1), entryCell("LstComposants", "BtnSuppr", "TxtQuantite", "BtnAjout", "CmbNomMP", "MAÏS")},
         {"CmbNomMP", "TxtQuantite"}},
        // The raw material's card, given another invoicing code; its analysis
        // values and components, stored as each is typed; its stock adjustment.
        {"FrmMP", "BtnOK",
         [](QWidget* w) {
             auto* f = static_cast<FrmMP*>(w);
             if (QTreeWidgetItem* it = rowShowing(f->LstMP, "MAÏS")) f->LstMP->setCurrentItem(it);
             QApplication::processEvents();
             f->TxtCodeFacture->setText("F5");
         },
         {"TxtDensite", "TxtQuantiteResiduelle", "TxtQuantiteSac"},
         {},
         {},
         [](const Insert& row) {
             row("compo", {{"idcompo", 1}, {"nomcompo", "Protéine"}});
             row("mp_compo", {{"idmp", 5}, {"idcompo", 1}, {"pourcentcompo", 10}});
             row("val", {{"idval", 1}, {"diminutifval", "H"}, {"nomval", "Humidité"}, {"catval", "0"}});
             row("mp_val", {{"idmp", 5}, {"idval", 1}, {"quantiteval", "12"}});
         },
         {storedInputCell("LstVal", "H", 1, Kind::Text), storedInputCell("LstCompo", "Protéine", 0, Kind::Number),
          storedEntryCell("TxtAjust", "BtnAjust", Kind::Number)},
         {"TxtAjust", "CmbChangerCellule"},
         nullptr,
         "FrameMP"},
    };
    static const QList<Walk> withEditors = all + referenceEditorWalks() + QList<Walk>{
        // A new sales representative: its name and phone typed, its
        // delivery-note and label models chosen among the site's.
        entryDialogWalk("FrmCommercial", {{2, Kind::Text}, {5, Kind::Text}},
                        [](const Insert& row) {
                            row("modele_eti", {{"idmodeleeti", 91}, {"nommodele", "Modèle A"}, {"fichierbl", "bl.rpt"}, {"fichieretivrac", "vrac.rpt"},
                                               {"fichieretibig", "big.rpt"}, {"fichieretisac", "sac.rpt"}});
                        }),
        // A new cereal: its name and invoicing code.
        entryDialogWalk("FrmEchangeMP", {{2, Kind::Text}, {3, Kind::Text}}, {}),
        // A cereal's components, opened as its list opens them: a raw material
        // added with its article code, and a stored one's code retyped.
        entryDialogWalk(
            "FrmEchangeCompo", {{4, Kind::Text}},
            [](const Insert& row) { row("mp", {{"idmp", 7}, {"nommp", "AVOINE"}, {"afficher", "1"}, {"idstockserie", QVariant()}}); },
            [](QWidget* w) {
                auto* f = static_cast<FrmEchangeCompo*>(w);
                f->IDEchangeMP = 1;
                f->NomEchangeMP = QStringLiteral("Blé");
                f->Lister();
            },
            {storedInputCell("LstMP", "MAÏS", 2, Kind::Text)}),
        // A value added to a list.
        {"FrmListes", "BtnAjout", [](QWidget* w) { w->findChild<QLineEdit*>("TxtAjout")->setText(QStringLiteral("Essai")); }, {}, {}, {}},
        labelModelWalk(),
        invoicingWalk(),
        tripEditorWalk(),
    };
    return withEditors;
}

// An input box walked: how a clerk reaches it, and what it takes. A value
// refused is said in one information box and asked again as it was typed.
struct PromptWalk {
    const char* name;
    Kind kind;
    std::function<void()> open;
    // Classes that are the box's own (a list's separators).
    QStringList own = {};
    // The rows the way to the box needs, laid once before its walk.
    std::function<void(const Insert&)> site = {};
    // An answer kept outside the database (the workstation's settings): whether
    // it was kept as typed, taken away again.
    std::function<bool(const QString&)> keptAs = {};
};

// The input box a command word opens.
std::function<void()> askedByWord(const char* word) {
    return [=] {
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
    };
}

// The input box a window's button (or its menu's command) opens, on a fresh
// window closed after it.
std::function<void()> askedByButton(const char* form, const char* button) {
    return [=] {
        QPointer<QWidget> w = KorvaneMain::CommandRegistry::newForm(QString::fromLatin1(form));
        if (!w) return;
        KorvaneMain::ShowForm(w);
        QApplication::processEvents();
        if (auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button))) b->click();
        else if (auto* a = w->findChild<QAction*>(QString::fromLatin1(button))) a->trigger();
        QApplication::processEvents();
        if (w) delete KorvaneMain::FormFrame(w.data());
    };
}

const QList<PromptWalk>& promptWalks() {
    static const QList<PromptWalk> all = {
        {"apercubonlivraison", Kind::Number, askedByWord("apercubonlivraison")},
        {"imprimerbonlivraison", Kind::Number, askedByWord("imprimerbonlivraison")},
        {"apercubonfabrication", Kind::Number, askedByWord("apercubonfabrication")},
        {"imprimerbonfabrication", Kind::Number, askedByWord("imprimerbonfabrication")},
        {"apercuplanning", Kind::Number, askedByWord("apercuplanning")},
        {"imprimerplanninglivraison", Kind::Number, askedByWord("imprimerplanninglivraison")},
        {"modifplanning", Kind::Number, askedByWord("modifplanning")},
        {"modiffab", Kind::Number, askedByWord("modiffab")},
        {"modiffabs", Kind::Number, askedByWord("modiffabs"), {"a lone comma", "two separators"}},
        {"modifcommande", Kind::Number, askedByWord("modifcommande")},
        {"modifproduit", Kind::Number, askedByWord("modifproduit")},
        {"FrmBoni.BtnModifier", Kind::Number, askedByButton("FrmBoni", "BtnModifier")},
        {"FrmContrat.BtnModifier", Kind::Number, askedByButton("FrmContrat", "BtnModifier")},
        {"FrmEchange.BtnModifier", Kind::Number, askedByButton("FrmEchange", "BtnModifier")},
        {"FrmMPEntree.BtnModifier", Kind::Number, askedByButton("FrmMPEntree", "BtnModifier")},
        {"FrmFabrication.BtnModifier", Kind::Number, askedByButton("FrmFabrication", "BtnModifier")},
        {"FrmFabrication.CmdDestProduitID", Kind::Number, askedByButton("FrmFabrication", "CmdDestProduitID")},
        {"FrmMP.BtnAjoutMP", Kind::Text, askedByButton("FrmMP", "BtnAjoutMP")},
        // Batch 80 gives 3000 kg to order line 800: its quantity changed on the destination row.
        {"FrmFabrication.BtnChangeQuantite", Kind::Number,
         [] {
             QPointer<QWidget> w = KorvaneMain::CommandRegistry::newForm(QStringLiteral("FrmFabrication"));
             auto* f = qobject_cast<FrmFabrication*>(w.data());
             if (!f) return;
             KorvaneMain::ShowForm(f);
             f->Modif(80);
             QApplication::processEvents();
             QTreeWidget* dest = f->Destinations()->LstDest;
             if (dest->topLevelItemCount() > 0) {
                 dest->setCurrentItem(dest->topLevelItem(0));
                 f->Destinations()->BtnChangeQuantite->click();
                 QApplication::processEvents();
             }
             if (w) delete KorvaneMain::FormFrame(w.data());
         },
         {},
         [](const Insert& row) {
             row("commande", {{"idcommande", 80}, {"idclient", 10}, {"datecommande", "202612010800"}, {"datesouhaitee", "202612160000"},
                              {"datelimite", ""}, {"commentairecommande", ""}, {"statutcommande", "0"}});
             row("commande_produit", {{"idproduit", 800}, {"idcommande", 80}, {"nomproduit", "VL 18"}, {"quantitecommandee", 3000},
                                      {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", ""}, {"statutproduit", "1"}, {"iddepot", 11}});
             row("fab", {{"idfab", 80}, {"nomfab", "Fab 80"}, {"quantitefab", 5000}, {"quantitedest", 3000}});
             row("commande_fab", {{"idproduit", 800}, {"idfab", 80}, {"quantite", 3000}});
         }},
        // A consumption filter saved under the name typed, in the workstation's settings.
        {"FrmMPConso.CmdEnregSelection", Kind::Text,
         [] {
             QPointer<QWidget> w = KorvaneMain::CommandRegistry::newForm(QStringLiteral("FrmMPConso"));
             auto* f = qobject_cast<FrmMPConso*>(w.data());
             if (!f) return;
             KorvaneMain::ShowForm(f);
             QApplication::processEvents();
             f->CmdEnregSelection->trigger();
             QApplication::processEvents();
             if (w) delete KorvaneMain::FormFrame(w.data());
         },
         {},
         {},
         [](const QString& typed) {
             for (const auto& [name, selection] : Stock::SavedConsoSelections())
                 if (name == typed) {
                     Stock::DeleteConsoSelection(name);
                     return true;
                 }
             return false;
         }},
        // A weighing of the mixer terminal waiting for its analysis: its lot number changed from the terminal's window.
        {"VIv200.CmdModifNoLot", Kind::Number,
         [] {
             KorvaneMain::Exec(QStringLiteral("ide afficher"));
             QApplication::processEvents();
             QPointer<FrmVIv200> f = qobject_cast<FrmVIv200*>(KorvaneMain::GetFrmByName(QStringLiteral("VIv200")));
             if (!f) return;
             for (int i = 0; i < f->LstPesees->topLevelItemCount(); ++i)
                 if (f->LstPesees->topLevelItem(i)->text(0) == QLatin1String("901")) f->LstPesees->setCurrentItem(f->LstPesees->topLevelItem(i));
             f->CmdModifNoLot->trigger();
             QApplication::processEvents();
             if (f) delete KorvaneMain::FormFrame(f.data());
         },
         {},
         [](const Insert& row) {
             row("pesee_melangeuse", {{"intpesee", 901}, {"intformule", 9001}, {"dateheure", "202612140930"}, {"noformule", 7}, {"nomp", 5},
                                      {"nolot", 57}, {"quantite", 600}, {"quantitepesee", 598}, {"statut", "0"}});
         }},
    };
    return all;
}

// Input boxes of the sources the walk does not reach, by the first words
// their call writes, and why.
const std::map<QString, const char*> kPromptsNotWalked = {
    {"Commande à exécuter : ", "a command line run as typed: nothing stored"},
    {"Nom d'utilisateur pour la connexion à « %1 » :",
     "asked before any database, only where no login window is installed (the program asks user and password in its own): the connection tests"},
    // An export's send is recorded on a connection of its own, outside the walk's rolled-back
    // transaction: the next value would meet a note already sent. The exchanges' tests give
    // each of the four its column's classes through the export itself.
    {"Indiquer le code facturation ", "asked inside an invoicing export: the exchanges' tests give it the classes"},
    {"Indiquer le code article facturation pour la matière première ", "asked inside an invoicing export: the exchanges' tests"},
    {"Indiquer le code article facturation pour la céréale ", "asked inside an invoicing export: the exchanges' tests"},
    {"Indiquer le code facturation pour l'espèce céréale ", "asked inside an invoicing export: the exchanges' tests"},
    {"InvoicingExports.cpp: prompt", "the invoicing codes' box, asked with the four prompts above"},
    {"Saisissez un commentaire pour cette sauvegarde :", "free text of any length, sent encoded with the backup's notice: nothing stored"},
    {"JsonScript.cpp: prompt", "a script's own question: its answer goes to the script"},
    {"UiServices.cpp: prompt", "the input box asked again as typed, itself"},
};

// Input boxes whose words are built where they are asked: the words a clerk meets.
const std::map<QString, QStringList> kPromptsBuilt = {
    {"FrmCompte.cpp: m_textes.invite",
     {"Entrez le numéro de boni :", "Entrez le numéro de contrat :", "Entrez le numéro d'échange :"}},
    {"PromptedCommands.cpp: prompt", {"Entrez les numéros de fabrication séparés par des virgules :"}},
};

// Every input box the sources open, by the first words written as its call's
// first argument (else "file: that argument").
QStringList promptsInSources() {
    static const QRegularExpression call(QStringLiteral(R"(\b(?:InputBox|InputBoxUntilTaken|InputRecordNumber|AskNumber|askCode)\s*\(([^;]*))"));
    static const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\("((?:[^"\\]|\\.)*)"\))re"));
    QStringList out;
    QDirIterator it(QStringLiteral(QV_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const QString args = m.next().captured(1);
            // The functions' own definitions.
            if (args.trimmed().startsWith(QLatin1String("const QString"))) continue;
            int depth = 0, end = 0;
            for (; end < args.size(); ++end) {
                const QChar c = args[end];
                if (c == u'(') ++depth;
                else if (c == u')' && --depth < 0) break;
                else if (c == u',' && depth == 0) break;
            }
            const QString first = args.left(end);
            if (const auto l = literal.match(first); l.hasMatch()) out << l.captured(1);
            else out << QFileInfo(path).fileName() + QStringLiteral(": ") + first.trimmed();
        }
    }
    out.removeDuplicates();
    return out;
}

TEST_P(WalkerTest, EveryWindowThatSavesRefusesWhatAClerksHandGives) {
    // Every registered window is walked or listed with its reason.
    std::set<QString> walked;
    for (const Walk& w : walks()) walked.insert(QString::fromLatin1(w.form));
    for (const QString& name : KorvaneMain::CommandRegistry::names()) {
        if (!name.startsWith(QLatin1String("Frm")) || walked.count(name) || kNotWalked.count(name)) continue;
        ADD_FAILURE() << name.toStdString() << ": neither walked nor listed with a reason";
    }

    int windows = 0, fields = 0, tries = 0, refusedAtField = 0, refused = 0, storedAsTyped = 0;
    QStringList faults, known;
    const auto walkStarted = std::chrono::steady_clock::now();
    for (const Walk& w : walks()) {
        SCOPED_TRACE(w.name().toStdString());
        const auto windowStarted = std::chrono::steady_clock::now();
        const int triesBefore = tries;
        if (w.site) w.site([this](const QString& table, const QList<std::pair<QString, QVariant>>& values) { insertRow(table, values); });
        QPointer<QWidget> window = open(w);
        ASSERT_TRUE(window);
        // The values given save: the walk's refusals are the bad values'.
        const QString base = trySave(window, w);
        ASSERT_TRUE(base.startsWith("stored")) << "the window's good values do not save: " << base.toStdString() << " | " << statuses.join(" | ").toStdString() << " | " << bar->panelText("MAIN").toStdString();
        ++windows;
        delete KorvaneMain::FormFrame(window.data());
        window = open(w);
        // Each field, then each cell, given each bad value that fits it.
        QList<std::pair<QString, Kind>> list;
        for (const auto& [f, k] : fieldsOf(window, w))
            if (!w.entries.contains(f->objectName())) list.append({f->objectName(), k});
        for (const Cell& c : w.cells) list.append({c.name, c.kind});
        for (const auto& [name, kind] : list) {
            ++fields;
            const Cell* cell = nullptr;
            for (const Cell& c : w.cells)
                if (c.name == name) cell = &c;
            QList<BadValue> values = badValues(kind, cell ? nullptr : window->findChild<QWidget*>(name));
            for (const auto& [start, end] : w.periods)
                if (name == QLatin1String(end)) values.append(BadValue{"an end before its start", QStringLiteral("01012026")});
            for (const BadValue& v : values) {
                if (QLatin1String(v.what) == QLatin1String("negative") && kSigned.count(w.name() + "." + name)) continue;
                ++tries;
                const QString key = QStringLiteral("%1.%2 ← %3").arg(w.name(), name, QString::fromLatin1(v.what));
                QWidget* field = cell ? window.data() : window->findChild<QWidget*>(name);
                if (!field) continue;
                if (QLatin1String(v.what) == QLatin1String("an end before its start")) {
                    for (const auto& [start, end] : w.periods)
                        if (name == QLatin1String(end)) {
                            auto* s = window->findChild<QDateTimeEdit*>(QString::fromLatin1(start));
                            qvtest::TypeDate(s, "02012026");
                            qvtest::LeaveField(s);
                        }
                }
                const bool longText = v.mayStore || (kind == Kind::Text && QLatin1String(v.what) == QLatin1String("300 characters"));
                if (cell && cell->saves) {
                    // Typed and stored in one step: what the typing met is what the save met.
                    bool taken = false;
                    const QString met = trySave(window, w, longText, [&] { taken = cell->type(window, *ui, v.typed); });
                    if (!met.isEmpty()) (kKnown.count(key) ? known : faults) << key + ": " + met;
                    else if (lastStored) ++storedAsTyped;
                    else if (taken) ++refused;
                    else ++refusedAtField;
                    delete KorvaneMain::FormFrame(window.data());
                    window = open(w);
                    continue;
                }
                ui->boxes.clear();
                const qint64 log = logSize();
                const bool taken = cell ? cell->type(window, *ui, v.typed) : type(field, kind, v.typed);
                // What typing it met: a cell's dialog refuses as the fields do.
                QStringList typing;
                for (const qvtest::ShownBox& b : std::as_const(ui->boxes))
                    if ((b.icon != KorvaneFunctions::MsgIcon::Information && !ownWords(b)) || b.text.startsWith(QStringLiteral("Erreur")))
                        typing << "box while typing: " + b.text.left(60).replace('\n', ' ');
                if (logSize() != log) typing << "logged as an error while typing";
                if (!typing.isEmpty()) {
                    (kKnown.count(key) ? known : faults) << key + ": " + typing.join("; ");
                } else if (!taken) {
                    ++refusedAtField;
                } else {
                    const QString met = trySave(window, w, longText);
                    if (met.isEmpty()) ++(lastStored ? storedAsTyped : refused);
                    else (kKnown.count(key) ? known : faults) << key + ": " + met;
                    // A date refused stays in its field as typed, for the clerk to mend, not as Qt read its figures.
                    if (QWidget* f = window ? window->findChild<QWidget*>(name) : nullptr; kind == Kind::Date && f && met.isEmpty() && !lastStored) {
                        static const QRegularExpression noFigure(QStringLiteral("[^0-9]"));
                        const QString shown = textOf(f);
                        if (!QString(shown).remove(noFigure).startsWith(QString(v.typed).remove(noFigure)))
                            faults << key + ": refused, the field shows « " + shown + " »";
                    }
                }
                // A fresh window for the next value: a save that went through cleared this one.
                delete KorvaneMain::FormFrame(window.data());
                window = open(w);
            }
        }
        std::cout << "[walker]   " << w.name().toStdString() << ": " << tries - triesBefore << " bad values, "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - windowStarted).count() << " s\n";
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - walkStarted).count();
    std::cout << "[walker] " << qvtest::DbKindName(kind()) << ": windows walked " << windows << ", fields " << fields
              << ", bad values tried " << tries << ", refused by the field " << refusedAtField << ", refused on saving " << refused
              << ", stored as typed " << storedAsTyped << ", let through " << faults.size() + known.size() << " (known " << known.size() << "), " << seconds << " s\n";
    for (const QString& f : std::as_const(known)) std::cout << "[walker]   known: " << f.toStdString() << "\n";
    for (const QString& f : std::as_const(faults)) std::cout << "[walker]   NEW: " << f.toStdString() << "\n";
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();

    // The input boxes: each given each bad value of what it takes, then cancelled.
    static const Walk none{"", "", [](QWidget*) {}, {}, {}, {}};
    int prompts = 0, promptTries = 0, promptRefused = 0, promptStored = 0;
    QStringList promptFaults;
    for (const PromptWalk& p : promptWalks()) {
        ++prompts;
        if (p.site) p.site([this](const QString& table, const QList<std::pair<QString, QVariant>>& values) { insertRow(table, values); });
        for (const BadValue& v : badValues(p.kind)) {
            if (p.own.contains(QString::fromLatin1(v.what))) continue;
            ++promptTries;
            const QString key = QStringLiteral("%1 ← %2").arg(QString::fromLatin1(p.name), QString::fromLatin1(v.what));
            const qsizetype asked = ui->prompts.size();
            ui->inputs.clear();
            ui->inputs.push_back(v.typed);
            ui->inputs.push_back(std::nullopt);
            // A refusal may be written where the window writes its fields' (the status bar).
            bar->setPanelText(QStringLiteral("MAIN"), QString());
            const qsizetype said = statuses.size();
            const QString met = trySave(nullptr, none, v.mayStore || p.kind == Kind::Text, p.open);
            ui->inputs.clear();
            const qsizetype times = ui->prompts.size() - asked;
            if (!met.isEmpty()) promptFaults << key + ": " + met;
            else if (times == 0) promptFaults << key + ": not asked";
            else if (p.keptAs && p.keptAs(v.typed)) ++promptStored;
            // Blanks only are nothing typed: the box's OK is its cancel.
            else if (times == 1 && ui->boxes.isEmpty() && !lastStored && v.typed.trimmed().isEmpty()) ++promptRefused;
            else if (lastStored) ++promptStored;
            else if (times >= 2 && ui->inputDefaults.value(asked + 1) == v.typed &&
                     (ui->boxes.size() == 1 || statuses.size() > said || !bar->panelText(QStringLiteral("MAIN")).isEmpty()))
                ++promptRefused;
            else promptFaults << key + (ui->boxes.isEmpty() ? QStringLiteral(": dropped without a word") : QStringLiteral(": not asked again as typed"));
        }
    }
    // Every input box of the sources was met by the walk, or is listed with why.
    QStringList metWords = ui->prompts + ui->inputTitles;
    auto met = [&](const QString& words) {
        return std::any_of(metWords.begin(), metWords.end(), [&](const QString& m) { return m.startsWith(words); });
    };
    int promptsInCode = 0;
    for (const QString& words : promptsInSources()) {
        ++promptsInCode;
        if (kPromptsNotWalked.count(words)) continue;
        if (const auto built = kPromptsBuilt.find(words); built != kPromptsBuilt.end()) {
            for (const QString& w : built->second)
                if (!met(w)) ADD_FAILURE() << w.toStdString() << ": an input box neither walked nor listed with a reason";
            continue;
        }
        if (!met(words)) ADD_FAILURE() << words.toStdString() << ": an input box neither walked nor listed with a reason";
    }
    std::cout << "[walker] " << qvtest::DbKindName(kind()) << ": input boxes in the code " << promptsInCode << ", asked by command words and buttons "
              << prompts << ", bad values tried " << promptTries << ", refused and asked again as typed " << promptRefused
              << ", stored as typed " << promptStored << ", let through " << promptFaults.size() << "\n";
    for (const QString& f : std::as_const(promptFaults)) std::cout << "[walker]   NEW: " << f.toStdString() << "\n";
    EXPECT_TRUE(promptFaults.isEmpty()) << promptFaults.join("\n").toStdString();
}

QV_DB_TEST_SUITE(WalkerTest);

}  // namespace
