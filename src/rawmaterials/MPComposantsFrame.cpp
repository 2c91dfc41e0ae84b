/*
 * Shows the component lines of the host's current raw material with their percentages and total,
 * and lets the user edit them and their versions. Reads and writes of lines pass CompoVersion(),
 * so what is edited belongs to the version on display. Edits go to the database at once and the
 * display is then read again: adding or removing a line or a version goes through the host's
 * AfficherMP, while choosing a version or changing a percentage or its marker calls
 * ListerComposants alone. That method passes failures up, and the handlers that call it report
 * them.
 */
#include "rawmaterials/MPComposantsFrame.h"

#include "rawmaterials/FrmMPHost.h"
#include "rawmaterials/MPVersions.h"
#include "base/ErrorHandler.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"

#include <QAction>
#include <algorithm>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using KorvaneMain::KeyRole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Sizes of the design, in pixels (15 twips each).
using RawMaterials::PanelTop;
constexpr int ComposantsSmallButton = 21;  // 315 twips
constexpr int PourcentColumn = 70;
constexpr int ComposantsLabelWidth = 80, LabelRightMargin = 8 /* 120 twips */;

// Column 1 keeps the component's own name (the text may carry the marker).
constexpr int NameRole = Qt::UserRole + 2;

const QString kCompo = QStringLiteral("Compo");


}  // namespace

MPComposantsFrame::MPComposantsFrame(FrmMPHost& host, QWidget* frame)
    : QWidget(frame),
      m_host(host),
      m_frame(frame),
      m_versions(this,
                 {RawMaterials::Sorte::Compo, "BtnCompoVersion", "BtnCompoVersionMenu",
                  QStringLiteral("Ajouter une version de composition de formule"),
                  QStringLiteral("Afficher la composition en cours d'application"), "MnuCompoVersion",
                  QStringLiteral("Menu composants"), "CmdCompoVersionAjout", "CmdCompoVersionSuppr",
                  QStringLiteral("Selectionnez une date d'application pour la nouvelle composition. "
                                 "La composition de la version courante sera recopiée.")},
                 [this](int index) { BtnCompoVersion_Click(index); }) {
    setObjectName(QStringLiteral("PctCompo"));

    // m_versions was built in the initialiser list, so its controls exist by now. These members
    // only point to them and give the window's code direct access.
    BtnCompoVersionMenu = m_versions.BtnMenu;
    MnuCompoVersion = m_versions.Mnu;
    CmdCompoVersionAjout = m_versions.CmdAjout;
    CmdCompoVersionSuppr = m_versions.CmdSuppr;
    BtnAjoutCompo = KorvaneMain::Named(new QPushButton(QStringLiteral("+"), this), "BtnAjoutCompo");
    BtnAjoutCompo->setToolTip(QStringLiteral("Ajouter un composant"));
    BtnSupprCompo = KorvaneMain::Named(new QPushButton(QStringLiteral("-"), this), "BtnSupprCompo");
    BtnSupprCompo->setToolTip(QStringLiteral("Supprimer ce composant"));
    BtnPourcentCompo = KorvaneMain::Named(new QPushButton(QStringLiteral("%"), this), "BtnPourcentCompo");
    BtnPourcentCompo->setToolTip(QStringLiteral("Afficher le pourcentage sur les étiquettes"));
    for (QPushButton* b : {BtnAjoutCompo, BtnSupprCompo, BtnPourcentCompo}) {
        // In a dialog, Qt makes push buttons auto-default, and the Enter key could then press one
        // of them; this turns that off.
        b->setAutoDefault(false);
        b->setFixedSize(ComposantsSmallButton, ComposantsSmallButton);
    }

    LstCompo = KorvaneMain::Named(new QTreeWidget(this), "LstCompo");
    RawMaterials::PreparerListe(LstCompo, {QStringLiteral("%"), QStringLiteral("Nom")});
    LstCompo->setColumnWidth(0, PourcentColumn);

    // The label's parent is the frame and not this panel, because it sits in the strip above the
    // panel. placeControls therefore positions it in the frame's coordinates.
    LabelPourcent = KorvaneMain::Named(new QLabel(frame), "LabelPourcent");
    LabelPourcent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelPourcent->setFixedWidth(ComposantsLabelWidth);

    connect(BtnCompoVersionMenu, &QPushButton::clicked, this, &MPComposantsFrame::BtnCompoVersionMenu_Click);
    connect(CmdCompoVersionAjout, &QAction::triggered, this, &MPComposantsFrame::CmdCompoVersionAjout_Click);
    connect(CmdCompoVersionSuppr, &QAction::triggered, this, &MPComposantsFrame::CmdCompoVersionSuppr_Click);
    connect(BtnAjoutCompo, &QPushButton::clicked, this, &MPComposantsFrame::BtnAjoutCompo_Click);
    connect(BtnSupprCompo, &QPushButton::clicked, this, &MPComposantsFrame::BtnSupprCompo_Click);
    connect(BtnPourcentCompo, &QPushButton::clicked, this, &MPComposantsFrame::BtnPourcentCompo_Click);
    // The signal's item and column are dropped: the handler works on the list's current item.
    connect(LstCompo, &QTreeWidget::itemDoubleClicked, this, [this] { LstCompo_DblClick(); });

    // The panel has to follow a widget it does not own the code of, so it watches the frame's
    // events. The direct call after this gives the first layout without waiting for a resize.
    frame->installEventFilter(this);
    placeControls();
}

bool MPComposantsFrame::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: it is passed on, and the frame still handles its own resize.
    if (watched == m_frame && event->type() == QEvent::Resize) placeControls();
    return QWidget::eventFilter(watched, event);
}

// The frame's resize rules: the panel and the list take the frame's size, the
// three buttons stay right-aligned with the list, the total at the frame's
// top right.
void MPComposantsFrame::placeControls() {
    const int listWidth = RawMaterials::Placer(this, m_frame, LstCompo);
    // The name column takes what the percentage column leaves, less 28 pixels: a list 300 wide
    // gives 300 - 70 - 28 = 202. The lower bound of 0 avoids a negative width when the frame is
    // very narrow.
    LstCompo->setColumnWidth(1, std::max(listWidth - LstCompo->columnWidth(0) - 28, 0));
    // Placed from right to left, each button starting from the position of the one before, so the
    // order of these three lines matters. With a list 300 wide they land at 279, 255 and 231.
    BtnPourcentCompo->move(listWidth - BtnPourcentCompo->width(), 0);
    BtnSupprCompo->move(BtnPourcentCompo->x() - BtnSupprCompo->width() - 3, 0);
    BtnAjoutCompo->move(BtnSupprCompo->x() - BtnAjoutCompo->width() - 3, 0);
    LabelPourcent->setGeometry(m_frame->width() - LabelPourcent->width() - LabelRightMargin, 0, LabelPourcent->width(),
                               PanelTop - 2);
    m_versions.PlacerMenu();
}

void MPComposantsFrame::AfficherComposants() {
    // The versions are rebuilt before the lines are listed, because the list is read for the
    // version CompoVersion() gives.
    m_versions.Reconstruire(m_host.IDMPCourant());
    ListerComposants();
}

void MPComposantsFrame::ViderComposants() { LstCompo->clear(); }

void MPComposantsFrame::ListerComposants() {
    Trap("FrmMP.ListerComposants", Propagate, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        // Without a current raw material the method returns before it touches the list or the
        // total.
        if (!idmp) return;
        m_versions.MarquerVersion();
        LstCompo->clear();
        const QList<RawMaterials::LigneCompo> lignes = RawMaterials::LignesCompo(idmp, CompoVersion());
        for (const RawMaterials::LigneCompo& l : lignes) {
            auto* item = new QTreeWidgetItem(LstCompo);
            item->setData(0, KeyRole, kCompo + QString::number(l.idcompo));
            item->setText(0, RawMaterials::TextePourcent(l.pourcentcompo));
            item->setText(1, l.afficherPourcent ? l.nomcompo + QStringLiteral(" (%)") : l.nomcompo);
            // The name without the marker is kept apart from the displayed text.
            // BtnPourcentCompo_Click compares the two to tell whether the marker is on, and the
            // percentage prompt uses this one.
            item->setData(1, NameRole, l.nomcompo);
            if (l.afficherPourcent) {
                QFont f = LstCompo->font();
                f.setBold(true);
                item->setFont(0, f);
                item->setFont(1, f);
            }
        }
        // Selecting the first line gives the buttons a line to act on at once. A caller that wants
        // another line selected must do so after this method returns.
        if (LstCompo->topLevelItemCount() > 0) LstCompo->setCurrentItem(LstCompo->topLevelItem(0));
        RawMaterials::Colorer(LstCompo, this, !CompoVersion().isEmpty());

        // The total is computed from the lines just listed and not from a second query, so it
        // always matches them. Its colour is decided from the formatted text, that is, from the
        // figure the user sees: black when TotalComplet accepts it, red otherwise.
        const QString total = RawMaterials::TexteTotal(RawMaterials::TotalCompo(lignes));
        LabelPourcent->setText(total);
        QPalette lp = LabelPourcent->palette();
        lp.setColor(QPalette::WindowText, RawMaterials::TotalComplet(total) ? QColor(Qt::black) : QColor(255, 0, 0));
        LabelPourcent->setPalette(lp);
    });
}

qint32 MPComposantsFrame::selectedComponent() const {
    const QTreeWidgetItem* item = LstCompo->currentItem();
    if (!item) return 0;
    // "Compo12" loses its five-letter prefix and gives 12. With no current item the result is 0,
    // which the delete and percentage-marker handlers take as nothing to do.
    return item->data(0, KeyRole).toString().mid(kCompo.size()).toInt();
}

void MPComposantsFrame::BtnCompoVersion_Click(int index) {
    Trap("FrmMP.BtnCompoVersion_Click", Report, {index}, [&] {
        if (m_versions.Choisir(index)) ListerComposants();
    });
}

void MPComposantsFrame::BtnCompoVersionMenu_Click() {
    m_versions.OuvrirMenu();
}

void MPComposantsFrame::CmdCompoVersionAjout_Click() {
    Trap("FrmMP.CmdCompoVersionAjout_Click", Report, {}, [&] {
        // The host redisplays the card because the set of versions has changed: ListerComposants
        // alone would not rebuild the version controls.
        if (m_versions.Ajouter(m_host.IDMPCourant())) m_host.AfficherMP();
    });
}

void MPComposantsFrame::CmdCompoVersionSuppr_Click() {
    Trap("FrmMP.CmdCompoVersionSuppr_Click", Report, {}, [&] {
        if (m_versions.Supprimer(m_host.IDMPCourant())) m_host.AfficherMP();
    });
}

void MPComposantsFrame::BtnAjoutCompo_Click() {
    Trap("FrmMP.BtnAjoutCompo_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (!idmp) return;
        Saisie dlg(window());
        // Fields are numbered from 1 in the order they are added: 2 is the component and 3 the
        // percentage in the calls to CmbDropDown and Value below. The identifier in field 1 is for
        // display only; AjouterLigneCompo is not given it.
        dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, RawMaterials::ProchainIdLigneCompo(CompoVersion()), 0,
                QString(), QVariant(), 3);
        dlg.Add(QStringLiteral("Composant"), Saisie::DropDownList, QString(), 0, QStringLiteral("mustexist noempty"),
                RawMaterials::NomsComposants(), 3);
        dlg.Add(QStringLiteral("Pourcentage"), Saisie::Text, QString(), 10, QStringLiteral("numeric noempty"), QVariant(), 3);
        dlg.Resize(400);
        dlg.SetFocusField(dlg.CmbDropDown(2));
        // Saved with the dialog open: a refused percentage keeps what was typed.
        bool added = false;
        // The function returns true whether or not a line was added, so the dialog closes in both
        // cases and the flag tells them apart afterwards. It is captured by reference, which holds
        // because ShowModal returns before the flag goes out of scope.
        dlg.SetSave([&] {
            added = RawMaterials::AjouterLigneCompo(idmp, CompoVersion(), dlg.Value(2).toString(), dlg.Value(3).toString());
            return true;
        });
        KorvaneFunctions::ShowModal(dlg);
        if (!dlg.OK()) return;
        const QString nom = dlg.Value(2).toString();
        if (added)
            KorvaneFunctions::StatusText(QStringLiteral("Composant ajouté !"), KorvaneFunctions::IconOK, 5000);
        else if (!RawMaterials::ComposantExiste(nom))
            // The dialog offered only the components there when it opened.
            KorvaneFunctions::MsgBox(RawMaterials::MessageComposantSupprime(), KorvaneFunctions::MsgIcon::Information);
        // Runs even when nothing was added, so that the window shows what the database holds now.
        m_host.AfficherMP();
    });
}

void MPComposantsFrame::LstCompo_DblClick() {
    // Fetched outside the Trap so that the line's text and key can be passed along with the
    // handler's name; with no current line, empty values take their place.
    const QTreeWidgetItem* item = LstCompo->currentItem();
    Trap("FrmMP.LstCompo_DblClick", Report, {item ? item->text(0) : QString(), item ? item->data(0, KeyRole) : QVariant()},
         [&] {
             const qint32 idmp = m_host.IDMPCourant();
             if (!idmp || !item) return;
             // A value refused is said, and asked again as typed.
             KorvaneFunctions::InputBoxUntilTaken(QStringLiteral("Entrez une valeur en pourcentage :"), item->data(1, NameRole).toString(),
                                                  item->text(0), [&](const QString& reponse) {
                                                      // Returning true ends the prompt once the percentage
                                                      // has been written.
                                                      RawMaterials::ChangerPourcentCompo(idmp, CompoVersion(), selectedComponent(), reponse);
                                                      return true;
                                                  });
             ListerComposants();
         });
}

void MPComposantsFrame::BtnSupprCompo_Click() {
    Trap("FrmMP.BtnSupprCompo_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        const qint32 idcompo = selectedComponent();
        if (!idmp || !idcompo) return;
        RawMaterials::SupprimerLigneCompo(idmp, CompoVersion(), idcompo);
        m_host.AfficherMP();
    });
}

// Turns "percentage shown on labels" on or off for the selected line.
void MPComposantsFrame::BtnPourcentCompo_Click() {
    Trap("FrmMP.BtnPourcentCompo_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        const qint32 idcompo = selectedComponent();
        if (!idmp || !idcompo) return;
        // Shown: its name followed by " (%)".
        const QTreeWidgetItem* item = LstCompo->currentItem();
        // The last argument is the state now on screen, not the one wanted: "Sel (%)" against the
        // name "Sel" gives true, "Sel" against "Sel" gives false.
        RawMaterials::BasculerAfficherPourcent(idmp, CompoVersion(), idcompo, item->text(1) != item->data(1, NameRole).toString());
        // This clears the list and deletes the item read above, so that pointer must not be used
        // from here on. The line is found again by the key built from idcompo.
        ListerComposants();
        // The same line stays selected.
        for (int i = 0; i < LstCompo->topLevelItemCount(); ++i)
            if (LstCompo->topLevelItem(i)->data(0, KeyRole).toString() == kCompo + QString::number(idcompo))
                LstCompo->setCurrentItem(LstCompo->topLevelItem(i));
    });
}
