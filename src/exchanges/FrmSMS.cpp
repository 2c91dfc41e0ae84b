/*
 * Shows the log of sent SMS in a list, with a search box and a delivery icon on each row. The
 * constructor builds and connects the widgets, then ends with Form_Load, which fills the list
 * through Lister; the search button and Enter run Lister again. Lister passes its errors up to the
 * calling handler, which reports them. The window keeps no copy of the messages beside the rows,
 * so a double click reads the text back from the cells.
 */
#include "exchanges/FrmSMS.h"

#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/UiServices.h"
#include "exchanges/SmsSending.h"
#include "shell/CommandRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/StatusBar.h"
#include "shell/WindowProcs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using KorvaneMain::Named;

namespace {

constexpr int IconRole = Qt::UserRole;
// The order also fixes the header labels, the widths array and the strings of each row in Lister;
// a column added here needs the same place in all three.
enum Column { ColId, ColNom, ColNumero, ColTexte, ColDate };

// The main window's image list is tried first; without a main window, or when that list is too
// short, the icon comes from a file. The number is padded to two digits and the key loses its
// first character and its capitals: number 3 with key "XAbc" gives Icons/Status/03-abc.png.
QIcon statusIcon(int number) {
    if (FrmKorvaneMain* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > number)
        return QIcon(main->ImgLstStatus.at(number));
    const QString path = KorvaneFunctions::GetFilePath(QStringLiteral("Icons/Status/%1-%2.png")
                                                           .arg(number, 2, 10, QLatin1Char('0'))
                                                           .arg(KorvaneMain::StatusIconKeys().value(number).mid(1).toLower()),
                                                       false);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

}  // namespace

FrmSMS::FrmSMS(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmSMS"));
    setWindowTitle(QStringLiteral("SMS"));
    LblRecherche = Named(new QLabel(QStringLiteral("Rechercher :"), this), "LblRecherche");
    TxtRecherche = Named(new QLineEdit(this), "TxtRecherche");
    BtnRecherche = Named(new QPushButton(QStringLiteral("OK"), this), "BtnRecherche");
    LstSMS = Named(new QTreeWidget(this), "LstSMS");
    LstSMS->setRootIsDecorated(false);
    LstSMS->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Nom"), QStringLiteral("Numéro"), QStringLiteral("Texte"),
                             QStringLiteral("Date")});
    const int widths[] = {70, 190, 110, 300, 110};
    for (int column = ColId; column <= ColDate; ++column) LstSMS->header()->resizeSection(column, widths[column]);
    // A header emits sectionClicked only when its sections are clickable, and LstSMS_ColumnClick
    // depends on that signal.
    LstSMS->header()->setSectionsClickable(true);
    BtnFermer = Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");

    auto* search = new QHBoxLayout;
    search->addWidget(LblRecherche);
    search->addWidget(TxtRecherche, 1);
    search->addWidget(BtnRecherche);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BtnFermer);
    auto* main = new QVBoxLayout(this);
    main->addLayout(search);
    main->addWidget(LstSMS, 1);
    main->addLayout(bottom);

    // Enter in the search box searches; Escape closes.
    connect(TxtRecherche, &QLineEdit::returnPressed, this, &FrmSMS::BtnRecherche_Click);
    connect(BtnRecherche, &QPushButton::clicked, this, &FrmSMS::BtnRecherche_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmSMS::BtnFermer_Click);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &FrmSMS::BtnFermer_Click);
    connect(LstSMS, &QTreeWidget::itemDoubleClicked, this, &FrmSMS::LstSMS_DblClick);
    connect(LstSMS->header(), &QHeaderView::sectionClicked, this, &FrmSMS::LstSMS_ColumnClick);
    Form_Load();
}

// The exact text is compared, so an empty or unknown state gets the blank icon.
int FrmSMS::IconeSuivi(const QString& suivi) {
    if (suivi == QLatin1String("1")) return KorvaneFunctions::IconOK;
    if (suivi == QLatin1String("2")) return KorvaneFunctions::IconWait1;
    if (suivi == QLatin1String("3")) return KorvaneFunctions::IconError1;
    return KorvaneFunctions::IconBlank;
}

void FrmSMS::Form_Load() {
    Trap("FrmSMS.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Lister();
    });
}

QString FrmSMS::GetNom(const QString& dest) { return Exchanges::GetNom(dest); }

void FrmSMS::Lister() {
    Trap("FrmSMS.Lister", Propagate, {}, [&] {
        LstSMS->clear();
        // The list is already cleared here, so when no result comes back it stays empty instead of
        // showing the previous search.
        const std::optional<QList<Exchanges::LigneJournal>> lignes = Exchanges::ListeSMS(TxtRecherche->text());
        if (!lignes) return;
        for (const Exchanges::LigneJournal& l : *lignes) {
            // Passing the tree as parent appends the row and gives the tree ownership, so clear()
            // also deletes it.
            auto* item = new QTreeWidgetItem(LstSMS, {QString::number(l.idsms), l.nom, l.numero, l.texte, l.date});
            const int icone = IconeSuivi(l.suivi);
            item->setData(ColId, IconRole, icone);
            item->setIcon(ColId, statusIcon(icone));
        }
    });
}

void FrmSMS::BtnRecherche_Click() {
    Trap("FrmSMS.BtnRecherche_Click", Report, {}, [&] { Lister(); });
}

void FrmSMS::BtnFermer_Click() { close(); }

void FrmSMS::LstSMS_DblClick() {
    Trap("FrmSMS.LstSMS_DblClick", Report, {}, [&] {
        QTreeWidgetItem* item = LstSMS->currentItem();
        // The current item can be unselected, for example after a Ctrl+click; nothing is shown
        // then.
        if (!item || !item->isSelected()) return;
        // A row without a name is titled with its number.
        const QString qui = item->text(ColNom).isEmpty() ? item->text(ColNumero) : item->text(ColNom);
        KorvaneFunctions::MsgBox(item->text(ColTexte), KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::OK, QStringLiteral("SMS envoyé à ") + qui);
    });
}

void FrmSMS::LstSMS_ColumnClick(int column) { KorvaneMain::SortListView(LstSMS, column); }

namespace Exchanges {

void InstallSmsWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmSMS"), [] { return new FrmSMS; });
    InstallSmsCommands();
}

}  // namespace Exchanges
