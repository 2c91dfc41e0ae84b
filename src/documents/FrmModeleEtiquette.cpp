#include "documents/FrmModeleEtiquette.h"
#include "base/Status.h"

#include "documents/PrintModels.h"

#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "shell/WindowProcs.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

constexpr int Margin = 8;
constexpr int ButtonWidth = 96;
constexpr int ButtonHeight = 25;
constexpr int ListWidth = 480;
constexpr int ListHeight = 240;
constexpr int DesignWidth = ListWidth + 2 * Margin;
constexpr int DesignHeight = Margin + ListHeight + Margin + ButtonHeight + Margin;

// The fields of the entry dialog after the identifier: label, kind, length, flags.
struct Champ {
    const char* label;
    int kind;
    qint16 length;
    const char* flags;
};
const Champ kChamps[] = {
    {"Modèle", Saisie::Text, 64, "noempty"},
    {"Adresse 1", Saisie::Text, 255, "noempty"},
    {"Adresse 2", Saisie::Text, 255, ""},
    {"Adresse 3", Saisie::Text, 255, ""},
    {"Adresse 4", Saisie::Text, 255, ""},
    {"Préfixe BL", Saisie::Text, 20, ""},
    {"Fichier BL", Saisie::Text, 255, "noempty"},
    {"Image BL", Saisie::Text, 255, ""},
    {"Fichier éti vrac", Saisie::Text, 255, "noempty"},
    {"Image éti vrac", Saisie::Text, 255, ""},
    {"Fichier éti big", Saisie::Text, 255, "noempty"},
    {"Image éti big", Saisie::Text, 255, ""},
    {"Fichier éti sac", Saisie::Text, 255, "noempty"},
    {"Image éti sac", Saisie::Text, 255, ""},
    {"Options du modèle", Saisie::MultiLineText, 0, ""},
};

// A confirmation in the status bar (icon 9, five seconds).
void status(const QString& text) {
    qv::StatusText(text, 9, 5000);
}

}  // namespace

FrmModeleEtiquette::FrmModeleEtiquette(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmModeleEtiquette"));
    setWindowTitle(QStringLiteral("Modèles d'étiquettes"));
    setAttribute(Qt::WA_DeleteOnClose);

    LstModeles = qv::Named(new QTreeWidget(this), "LstModeles");
    LstModeles->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Nom du modèle"), QStringLiteral("Nom de la société")});
    LstModeles->setRootIsDecorated(false);
    LstModeles->setUniformRowHeights(true);
    LstModeles->setAllColumnsShowFocus(true);
    LstModeles->setSelectionMode(QAbstractItemView::SingleSelection);
    LstModeles->setGeometry(Margin, Margin, ListWidth, ListHeight);
    const int widths[] = {50, 170, 240};
    for (int i = 0; i < 3; ++i) LstModeles->setColumnWidth(i, widths[i]);
    LstModeles->header()->setSectionsClickable(true);

    BtnAjouter = qv::Named(new QPushButton(QStringLiteral("&Ajouter..."), this), "BtnAjouter");
    BtnModifier = qv::Named(new QPushButton(QStringLiteral("&Modifier..."), this), "BtnModifier");
    BtnSupprimer = qv::Named(new QPushButton(QStringLiteral("&Supprimer"), this), "BtnSupprimer");
    BtnFermer = qv::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    const int y = Margin + ListHeight + Margin;
    int x = Margin;
    for (QPushButton* b : {BtnAjouter, BtnModifier, BtnSupprimer}) {
        b->setGeometry(x, y, ButtonWidth, ButtonHeight);
        b->setAutoDefault(false);
        x += ButtonWidth + 6;
    }
    BtnFermer->setGeometry(Margin + ListWidth - ButtonWidth, y, ButtonWidth, ButtonHeight);
    BtnFermer->setAutoDefault(false);
    resize(DesignWidth, DesignHeight);

    connect(BtnAjouter, &QPushButton::clicked, this, &FrmModeleEtiquette::BtnAjouter_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmModeleEtiquette::BtnModifier_Click);
    connect(BtnSupprimer, &QPushButton::clicked, this, &FrmModeleEtiquette::BtnSupprimer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmModeleEtiquette::BtnFermer_Click);
    connect(LstModeles, &QTreeWidget::itemDoubleClicked, this, &FrmModeleEtiquette::BtnModifier_Click);
    connect(LstModeles->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { KorvaneFunctions::SortListView(LstModeles, column); });

    Form_Load();
}

void FrmModeleEtiquette::Form_Load() {
    Trap("FrmModeleEtiquette.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Lister();
    });
}

void FrmModeleEtiquette::Lister() {
    Trap("FrmModeleEtiquette.Lister", Propagate, {}, [&] {
        const QList<KorvaneAppPrint::LigneModele> rows = KorvaneAppPrint::ListerModeles();
        // The list keeps what it showed when the table cannot be read.
        LstModeles->clear();
        LstModeles->setSortingEnabled(false);
        QIcon icon;
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance(); main && main->ImgLstToolbar.size() > 16)
            icon = QIcon(main->ImgLstToolbar.at(16));
        for (const KorvaneAppPrint::LigneModele& m : rows) {
            auto* item = new QTreeWidgetItem(LstModeles, {QString::number(m.idmodeleeti), m.nommodele, m.adresse1});
            item->setIcon(0, icon);
        }
        if (LstModeles->topLevelItemCount() > 0) LstModeles->setCurrentItem(LstModeles->topLevelItem(0));
    });
}

void FrmModeleEtiquette::BtnAjouter_Click() {
    Trap("FrmModeleEtiquette.BtnAjouter_Click", Report, {}, [&] {
        const QString reponse =
            qv::InputBox(QStringLiteral("Saisissez le nom de fichier de la nouvelle étiquette, formé seulement de lettres"))
                .value_or(QString());
        if (KorvaneAppPrint::AjouterModele(reponse))
            status(QStringLiteral("Modèle ajouté !"));
        // Also after an empty answer; a name the table refuses leaves the list as it was.
        Lister();
    });
}

void FrmModeleEtiquette::BtnModifier_Click() {
    Trap("FrmModeleEtiquette.BtnModifier_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstModeles->currentItem();
        if (LstModeles->topLevelItemCount() == 0 || !item) return;
        const std::optional<QStringList> modele = KorvaneAppPrint::LireModele(item->text(0).toInt());
        if (!modele) return KorvaneFunctions::DoBeep();

        Saisie dlg(this);
        dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, modele->at(0));
        int n = 1;
        for (const Champ& c : kChamps) {
            dlg.Add(QString::fromUtf8(c.label), c.kind, modele->value(n++), c.length, QString::fromLatin1(c.flags), QVariant(), 3);
        }
        dlg.SetFocusField(dlg.Control(2));
        qv::ShowModal(dlg);
        if (dlg.OK() && !dlg.Value(2).toString().isEmpty() && !dlg.Value(3).toString().isEmpty()) {
            QStringList valeurs;
            for (qint16 i = 2; i <= 16; ++i) valeurs << dlg.Value(i).toString();
            // The options are read line by line at CR LF.
            QString& options = valeurs.last();
            options.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            KorvaneAppPrint::ModifierModele(modele->at(0).toInt(), valeurs);
            status(QStringLiteral("Modèle d'étiquette modifié !"));
        }
        Lister();
    });
}

void FrmModeleEtiquette::BtnSupprimer_Click() {
    // Models are never deleted: documents and representatives name them.
}

void FrmModeleEtiquette::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}

QSize FrmModeleEtiquette::sizeHint() const {
    return {DesignWidth, DesignHeight};
}

void FrmModeleEtiquette::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_sized) return;
    m_sized = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->adjustSize();
}

void FrmModeleEtiquette::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(event);
}
