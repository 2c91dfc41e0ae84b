/*
 * Edits the options in three panes: general switches with extra rows described by options.dat, the
 * site's settings, and the printer and copies of each kind of document. The constructor builds the
 * fixed widgets, then Form_Load reads the stored values into them and adds the rows. General and
 * printer changes stay in the widgets until BtnOK_Click writes them, whereas a site setting is
 * saved as soon as its dialog is accepted. Closing with BtnFermer therefore drops the former and
 * keeps the latter. The row number in options.dat links the widgets Form_Load creates to the
 * settings BtnOK_Click saves.
 */
#include "maintenance/FrmKorvaneOptions.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "data/Connection.h"
#include "data/SiteSettings.h"
#include "maintenance/OptionsFiles.h"
#include "maintenance/SiteParams.h"
#include "print/Printers.h"
#include "shell/CommandRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/MainState.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "shell/StatusBar.h"
#include "shell/WindowProcs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using KorvaneFunctions::GetSetting;
using KorvaneFunctions::Report;
using KorvaneFunctions::SaveSetting;
using KorvaneFunctions::Trap;
using KorvaneMain::Named;

namespace {

// Hidden data kept on column 0 of the list rows. The rows are filled with Qt::UserRole written out
// and read back through KeyRole, so the two must stay equal.
constexpr int KeyRole = Qt::UserRole;
constexpr int KindRole = Qt::UserRole + 1;
constexpr int StoredRole = Qt::UserRole + 2;  // the value as read, which an edit is decided from

// Ties a check box to its setting. The box is a pointer to member, so one constant table serves
// any instance through this->*box; def is the value handed to GetSetting as the default.
struct Switch {
    QCheckBox* FrmKorvaneOptions::*box;
    const char* section;
    const char* key;
    const char* def;
};
// Form_Load and BtnOK_Click both walk this table, so a new line is loaded and saved without
// further code. Its box must exist before Form_Load runs, and a switch that takes effect at once
// also needs its variable set in BtnOK_Click.
const Switch kSwitches[] = {
    {&FrmKorvaneOptions::ChkAutoPosForm, "Main", "AutoPosForm", "1"},
    {&FrmKorvaneOptions::ChkInternetAutoConnect, "Main", "InternetAutoConnect", "1"},
    {&FrmKorvaneOptions::ChkFlash, "Main", "FlashOnError", "1"},
    {&FrmKorvaneOptions::ChkDesactivePlugins, "Plugins", "Disabled", "0"},
    {&FrmKorvaneOptions::ChkMultiInstance, "Main", "MultiInstance", "0"},
    {&FrmKorvaneOptions::ChkCP, "Database", "LoadPostalCode", "1"},
};

// A flat list: no expand marks at the left, and the focus frame spans the whole row.
QTreeWidget* reportList(QWidget* parent, const char* name, const QStringList& columns) {
    auto* list = Named(new QTreeWidget(parent), name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setAllColumnsShowFocus(true);
    return list;
}

// The stored form of a tick, for the fixed switches and the options.dat check boxes alike.
QString onOff(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

FrmKorvaneOptions::FrmKorvaneOptions(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmKorvaneOptions"));
    setWindowTitle(QStringLiteral("Options"));

    Btns = Named(new QTabBar(this), "Btns");
    for (const auto& [caption, key] : {std::pair{"Général", "FrameGeneral"}, {"Site", "FrameSite"}, {"Impression", "FrameImpression"}}) {
        const int at = Btns->addTab(QString::fromUtf8(caption));
        // The tab carries the object name of its frame; Btns_Click shows the frame whose name
        // equals it.
        Btns->setTabData(at, QString::fromLatin1(key));
    }

    FrameGeneral = Named(new QGroupBox(QStringLiteral("Général"), this), "FrameGeneral");
    PctGeneral = Named(new QWidget(FrameGeneral), "PctGeneral");
    // Its controls stand at fixed places, each as wide as its caption: the
    // second column starts past the widest box of the first.
    auto box = [&](const char* name, const char* caption, int y) {
        auto* b = Named(new QCheckBox(QString::fromUtf8(caption), PctGeneral), name);
        // The width follows the caption in the current font, which is why the second column is
        // placed only once all boxes exist.
        b->setGeometry(8, y, b->sizeHint().width(), 22);
        return b;
    };
    ChkAutoPosForm = box("ChkAutoPosForm", "Positionnement automatique des fenêtres", 8);
    ChkInternetAutoConnect = box("ChkInternetAutoConnect", "Connexion auto à Internet", 8);
    ChkDesactivePlugins = box("ChkDesactivePlugins", "Désactiver les modules additionnels", 32);
    ChkFlash = box("ChkFlash", "Flash sur les erreurs", 32);
    ChkCP = box("ChkCP", "Utiliser la liste des codes postaux", 56);
    ChkMultiInstance = box("ChkMultiInstance", "Autoriser plusieurs instances du logiciel", 80);
    int second = 0;
    // A widest box at x 8 and 240 wide has its right edge at 247, so the second column starts at
    // 263.
    for (QCheckBox* b : {ChkAutoPosForm, ChkDesactivePlugins, ChkCP, ChkMultiInstance}) second = std::max(second, b->geometry().right() + 16);
    for (QCheckBox* b : {ChkInternetAutoConnect, ChkFlash}) b->move(second, b->y());
    // The pane is never narrower than 528: with the second column at 263 and its widest box 180
    // wide, 443 gives way to 528 and the minimum width becomes 536.
    const int right = std::max({second + ChkInternetAutoConnect->width(), second + ChkFlash->width(), 528});
    PctGeneral->setMinimumWidth(right + 8);
    // LblTxt, Txt and Chk are templates for the options.dat rows: Form_Load copies their geometry,
    // moved down. They stay hidden, as at y 92 they would lie over ChkMultiInstance, which reaches
    // down to 101.
    LblTxt = Named(new QLabel(PctGeneral), "LblTxt");
    LblTxt->setGeometry(8, 92, 200, 22);
    Txt = Named(new QLineEdit(PctGeneral), "Txt");
    Txt->setGeometry(212, 92, right - 212, 22);
    Chk = Named(new QCheckBox(QStringLiteral("-"), PctGeneral), "Chk");
    Chk->setGeometry(8, 92, right - 8, 22);
    LblTxt->hide();
    Txt->hide();
    Chk->hide();
    auto* g = new QVBoxLayout(FrameGeneral);
    g->addWidget(PctGeneral, 1);

    FrameSite = Named(new QGroupBox(QStringLiteral("Site"), this), "FrameSite");
    LstSite = reportList(FrameSite, "LstSite", {QStringLiteral("Option"), QStringLiteral("Valeur")});
    LstSite->header()->resizeSection(0, 320);
    (new QVBoxLayout(FrameSite))->addWidget(LstSite);

    FrameImpression = Named(new QGroupBox(QStringLiteral("Impression"), this), "FrameImpression");
    LstPrinters = reportList(FrameImpression, "LstPrinters",
                             {QStringLiteral("Document"), QStringLiteral("Imprimante"), QStringLiteral("Nb copies")});
    LstPrinters->header()->resizeSection(0, 200);
    LstPrinters->header()->resizeSection(1, 220);
    (new QVBoxLayout(FrameImpression))->addWidget(LstPrinters);

    BtnFermer = Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnOK = Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnFermer);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Btns);
    main->addWidget(FrameGeneral, 1);
    main->addWidget(FrameSite, 1);
    main->addWidget(FrameImpression, 1);
    main->addLayout(buttons);
    // Room for the switches and a good part of the site settings.
    resize(std::max(640, PctGeneral->minimumWidth() + 40), 560);

    // This signal may come before the bar has changed its current tab, and Btns_Click reads the
    // current index, so the index is set first.
    connect(Btns, &QTabBar::tabBarClicked, this, [this](int index) {
        Btns->setCurrentIndex(index);
        Btns_Click();
    });
    connect(LstPrinters, &QTreeWidget::itemDoubleClicked, this, &FrmKorvaneOptions::LstPrinters_DblClick);
    connect(LstSite, &QTreeWidget::itemDoubleClicked, this, &FrmKorvaneOptions::LstSite_DblClick);
    connect(BtnOK, &QPushButton::clicked, this, &FrmKorvaneOptions::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmKorvaneOptions::BtnFermer_Click);
    // Needs the templates' geometry, the lists and the tabs, so it runs after all of them are
    // built.
    Form_Load();
}

// Meant to run once for each window: it adds widgets and list rows without removing earlier ones,
// so a second call would double them.
void FrmKorvaneOptions::Form_Load() {
    Trap("FrmKorvaneOptions.Form_Load", Report, {}, [&] {
        using namespace Maintenance;
        KorvaneMain::InitForm(this);
        for (const Switch& s : kSwitches)
            (this->*s.box)->setChecked(Ticked(GetSetting(QString::fromLatin1(s.section), QString::fromLatin1(s.key), QString::fromLatin1(s.def))));
        // Without a connection for the postal codes the box is greyed, but BtnOK_Click still saves
        // its tick as loaded.
        ChkCP->setEnabled(!KorvaneData::CPConnectionString.trimmed().isEmpty());

        const int count = DatCount(QStringLiteral("options.dat"), QStringLiteral("Options"));
        // Rows count from 1, and the same number keys the widget maps that BtnOK_Click looks up.
        for (int i = 1; i <= count; ++i) {
            const OptionRow row = ReadOptionRow(i);
            // The offset comes from the row number, not from the widgets made so far: row 2 stands
            // at y 92 plus twice RowStep, and a row of a kind handled by neither branch leaves a
            // gap.
            const int dy = RowStep * i;
            // Kind "0" is a text with its label, kind "4" a check box; other kinds get no widget
            // and are not saved.
            if (row.kind == QLatin1String("0")) {
                auto* label = new QLabel(row.label, PctGeneral);
                label->setObjectName(QStringLiteral("LblTxt_%1").arg(i));
                label->setGeometry(LblTxt->geometry().translated(0, dy));
                auto* text = new QLineEdit(GetSetting(QStringLiteral("Options"), row.key, row.def), PctGeneral);
                text->setObjectName(QStringLiteral("Txt_%1").arg(i));
                text->setGeometry(Txt->geometry().translated(0, dy));
                label->show();
                text->show();
                LblTxts.insert(i, label);
                Txts.insert(i, text);
            } else if (row.kind == QLatin1String("4")) {
                auto* check = new QCheckBox(row.label, PctGeneral);
                check->setObjectName(QStringLiteral("Chk_%1").arg(i));
                check->setGeometry(Chk->geometry().translated(0, dy));
                check->setChecked(Ticked(CheckRowValue(row)));
                check->show();
                Chks.insert(i, check);
            }
        }
        // These children are placed by hand, with no layout to measure them. The template's bottom
        // is 113, so without rows the height is 121, and each row adds RowStep.
        PctGeneral->setMinimumHeight(Txt->geometry().bottom() + RowStep * count + 8);

        for (const DocumentKind& kind : ReadDocumentKinds()) {
            auto* item = new QTreeWidgetItem(LstPrinters, {kind.label, kind.printer, kind.copies});
            // The key is not displayed; BtnOK_Click needs it to save the row.
            item->setData(0, Qt::UserRole, kind.key);
            item->setIcon(0, FrmKorvaneOptions::StatusIcon(KorvaneFunctions::IconPrint));
        }
        // The frame is chosen before the site's settings are read, so an error raised there finds
        // the other panes filled and only one frame shown.
        Btns_Click();
        fillSiteList();
    });
}

// Adds a row for each site setting it is given. It does not clear the list, so a caller that
// refills must do that first.
void FrmKorvaneOptions::fillSiteList() {
    Maintenance::ReadSiteParams([&](const Maintenance::SiteParamRow& row) {
        // Names must be unique, since a row is saved by its name. The comparison is
        // case-sensitive: "Abc" and "abc" count as two.
        for (int i = 0; i < LstSite->topLevelItemCount(); ++i)
            if (LstSite->topLevelItem(i)->data(0, KeyRole).toString() == row.name)
                KorvaneFunctions::Raise(35602, QStringLiteral("La clé n'est pas unique dans la collection"));
        auto* item = new QTreeWidgetItem(LstSite, {row.label, row.shown});
        item->setData(0, Qt::UserRole, row.name);
        // The kind picks the field of the edit dialog, and the stored value is kept apart from the
        // shown text because SaveSiteValue is given it back.
        item->setData(0, KindRole, row.kind);
        item->setData(0, StoredRole, row.stored);
        item->setIcon(0, FrmKorvaneOptions::StatusIcon(KorvaneFunctions::IconSearch));
    });
}

void FrmKorvaneOptions::Btns_Click() {
    Trap("FrmKorvaneOptions.Btns_Click", Report, {}, [&] {
        const QString key = Btns->tabData(Btns->currentIndex()).toString();
        // Goes through all descendants, so no widget inside the panes may have an object name
        // starting with "Frame" unless it is a page: it would be hidden.
        for (QWidget* w : findChildren<QWidget*>()) {
            if (w->objectName().left(5) != QLatin1String("Frame")) continue;
            w->setVisible(w->objectName() == key);
        }
    });
}

// Changes only the list row; the printer and copies are stored by BtnOK_Click.
void FrmKorvaneOptions::LstPrinters_DblClick() {
    Trap("FrmKorvaneOptions.LstPrinters_DblClick", Report, {}, [&] {
        if (LstPrinters->topLevelItemCount() == 0) return;
        QTreeWidgetItem* row = LstPrinters->currentItem();
        if (!row) return;
        // The empty first choice stands for a row without a printer name.
        QStringList choices{QString()};
        choices << Print::SysPrinters().deviceNames();
        Saisie dlg(this);
        // Fields are numbered from 1 in the order they are added: 2 is the printer and 3 the
        // copies, in SetFocusField, in the check and in the values read back.
        dlg.Add(QStringLiteral("Document"), Saisie::ReadOnlyText, row->text(0));
        dlg.Add(QStringLiteral("Imprimante"), Saisie::EditableList, row->text(1), 0, QStringLiteral("mustexist"), choices);
        dlg.Add(QStringLiteral("Nb copies"), Saisie::Text, row->text(2), 0, QStringLiteral("noempty numeric"));
        dlg.SetFocusField(dlg.Control(2));
        // A number of copies is a whole number from 1: said in the dialog, which keeps what was typed.
        dlg.SetCheck([&]() -> std::optional<SaisieRefusal> {
            if (KorvaneFunctions::WholeEntry(dlg.Value(3).toString(), 1)) return std::nullopt;
            return SaisieRefusal{3, SaisieRefusal::Custom,
                                 KorvaneFunctions::TypedRefusalText(QStringLiteral("Nb copies"), QStringLiteral("un nombre entier à partir de 1"),
                                                                    dlg.Value(3).toString())};
        });
        KorvaneFunctions::ShowModal(dlg);
        // The copies are tested again after the dialog, so the row takes only a number WholeEntry
        // accepts.
        if (dlg.OK() && KorvaneFunctions::WholeEntry(dlg.Value(3).toString(), 1)) {
            row->setText(1, dlg.Value(2).toString());
            row->setText(2, dlg.Value(3).toString());
            KorvaneFunctions::StatusText(QStringLiteral("Imprimante modifiée !"), KorvaneFunctions::IconOK, 5000);
        }
    });
}

// Edits one site setting and saves it at once, without waiting for BtnOK_Click.
void FrmKorvaneOptions::LstSite_DblClick() {
    Trap("FrmKorvaneOptions.LstSite_DblClick", Report, {}, [&] {
        if (LstSite->topLevelItemCount() == 0) return;
        QTreeWidgetItem* row = LstSite->currentItem();
        if (!row) return;
        const QString kind = row->data(0, KindRole).toString();
        const QString shown = row->text(1);
        Saisie dlg(this);
        // The kind decides the field: "1" a tick shown as "Oui" when set, "3" and "4" a required
        // number, "5" and "6" a date, and the rest free text on several lines.
        if (kind == QLatin1String("1")) dlg.Add(row->text(0), Saisie::CheckBox, shown == QLatin1String("Oui") ? 1 : 0);
        else if (kind == QLatin1String("3") || kind == QLatin1String("4"))
            dlg.Add(row->text(0), Saisie::Text, shown, 0, QStringLiteral("numeric noempty"));
        else if (kind == QLatin1String("5")) dlg.Add(row->text(0), Saisie::Date, Maintenance::ShownSiteDate(shown), 8);
        else if (kind == QLatin1String("6")) dlg.Add(row->text(0), Saisie::Date, Maintenance::ShownSiteDate(shown), 12);
        else dlg.Add(row->text(0), Saisie::MultiLineText, shown);
        dlg.SetFocusField(dlg.Control(1));
        KorvaneFunctions::ShowModal(dlg);
        if (!dlg.OK()) return;
        // Turns the answer into two forms: the one to store and the one the list shows.
        const Maintenance::SiteParamEdit edit = Maintenance::EditedSiteValue(kind, dlg.Value(1));
        try {
            // The value as read goes along with the new one, so that a value changed meanwhile by
            // another workstation can be refused.
            Maintenance::SaveSiteValue(row->data(0, KeyRole).toString(), row->data(0, StoredRole).toString(), edit.stored);
        } catch (...) {
            // Refused (another workstation's value) or failed: the list shows what is stored, for the next edit to start from.
            LstSite->clear();
            // The list must be empty by now: against the old rows, the first name read again would
            // be raised as a duplicate.
            fillSiteList();
            // Clearing the list has deleted the item row points to, so the method must leave here
            // and not reach the updates below.
            throw;
        }
        row->setText(1, edit.shown);
        // Without this, a second edit of the same row would start from the value before the first.
        row->setData(0, StoredRole, edit.stored);
    });
}

void FrmKorvaneOptions::BtnOK_Click() {
    Trap("FrmKorvaneOptions.BtnOK_Click", Report, {}, [&] {
        using namespace Maintenance;
        // The variables change at once for the running program. This one is the reverse of its
        // box: ticked means false here but "1" in the setting.
        KorvaneMain::AutoPosFormOff = !ChkAutoPosForm->isChecked();
        KorvaneMain::InternetAutoConnectOn = ChkInternetAutoConnect->isChecked();
        KorvaneMain::FlashOnErrorOn = ChkFlash->isChecked();
        // All switches are written, changed or not.
        for (const Switch& s : kSwitches)
            SaveSetting(QString::fromLatin1(s.section), QString::fromLatin1(s.key), onOff(this->*s.box));

        // The file is read again, so its row numbers must be those Form_Load saw. A row whose
        // widget is not in the map for its kind is skipped.
        const int count = DatCount(QStringLiteral("options.dat"), QStringLiteral("Options"));
        for (int i = 1; i <= count; ++i) {
            const OptionRow row = ReadOptionRow(i);
            if (row.kind == QLatin1String("0") && Txts.contains(i))
                SaveSetting(QStringLiteral("Options"), row.key, Txts.value(i)->text());
            else if (row.kind == QLatin1String("4") && Chks.contains(i))
                SaveSetting(QStringLiteral("Options"), row.key, onOff(Chks.value(i)));
        }
        for (int i = 0; i < LstPrinters->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = LstPrinters->topLevelItem(i);
            // The values follow the order key, label, printer, copies; the key comes from the
            // hidden data and the rest from the columns.
            SaveDocumentKind({row->data(0, KeyRole).toString(), row->text(0), row->text(1), row->text(2)});
        }
        // Reached only when no save has raised an error.
        close();
    });
}

void FrmKorvaneOptions::BtnFermer_Click() {
    Trap("FrmKorvaneOptions.BtnFermer_Click", Report, {}, [&] { close(); });
}

// Takes the picture from the main window's list when there is one, otherwise from the icon file.
QIcon FrmKorvaneOptions::StatusIcon(int number) {
    if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) {
        const QPixmap p = main->ImgLstStatus.value(number);
        if (!p.isNull()) return QIcon(p);
    }
    // The number is padded to two digits and the key loses its first letter and its capitals: 8
    // with a key like "KSearch" gives Icons/Status/08-search.png.
    const QString path = KorvaneFunctions::GetFilePath(QStringLiteral("Icons/Status/%1-%2.png")
                                                           .arg(number, 2, 10, QLatin1Char('0'))
                                                           .arg(KorvaneMain::StatusIconKeys().value(number).mid(1).toLower()),
                                                       false);
    // Without a file the icon is empty and the row shows its text alone.
    return path.isEmpty() ? QIcon() : QIcon(path);
}

namespace Maintenance {

// Makes the window available to the registry by name; each call of the factory builds a fresh one,
// which reads the settings anew.
void InstallOptionsWindow() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmKorvaneOptions"), [] { return new FrmKorvaneOptions; });
}

}  // namespace Maintenance
