/*
 * Lists the nutritional values of the window's current raw material, either those in force or
 * those of a dated version, and lets the user edit a value, hide empty lines and add or delete
 * versions. The version strip alone holds the version shown; listing and editing both read it
 * through ValVersion(). A new raw material goes through AfficherValeurs, which settles the strip
 * before the list is read. Choosing a version or ticking the box only relists, while adding or
 * deleting a version makes the host redraw the raw material. Listing passes its failures up, and
 * the click handlers that call it report them.
 */
#include "rawmaterials/MPValeursFrame.h"

#include "rawmaterials/FrmMPHost.h"
#include "rawmaterials/MPVersions.h"
#include "base/ErrorHandler.h"
#include "shell/ListUtils.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QEvent>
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
constexpr int ValeurColumn = 70;
constexpr int CheckWidth = 100, CheckRightMargin = 8 /* 120 twips */;

// Prefix of a value row's key: idval 12 is stored as "Val12", and LstVal_DblClick cuts the same
// prefix off to get 12 back.
const QString kVal = QStringLiteral("Val");

}  // namespace

MPValeursFrame::MPValeursFrame(FrmMPHost& host, QWidget* frame)
    : QWidget(frame),
      m_host(host),
      m_frame(frame),
      m_versions(this,
                 {RawMaterials::Sorte::Val, "BtnValVersion", "BtnValVersionMenu", QStringLiteral("Ajouter une version"),
                  QString(), "MnuValVersion", QStringLiteral("Menu valeurs nutritionnelles"), "CmdValVersionAjout",
                  "CmdValVersionSuppr",
                  QStringLiteral("Selectionnez une date d'application pour les nouvelles valeurs. "
                                 "Les valeurs de la version courante seront recopiées.")},
                 [this](int index) { BtnValVersion_Click(index); }) {
    setObjectName(QStringLiteral("PctVal"));

    // The strip creates and keeps these four; the members are second pointers to the same objects.
    // They stay valid because a rebuild of the strip deletes only version buttons.
    BtnValVersionMenu = m_versions.BtnMenu;
    MnuValVersion = m_versions.Mnu;
    CmdValVersionAjout = m_versions.CmdAjout;
    CmdValVersionSuppr = m_versions.CmdSuppr;

    LstVal = KorvaneMain::Named(new QTreeWidget(this), "LstVal");
    RawMaterials::PreparerListe(LstVal, {QStringLiteral("Nom"), QStringLiteral("%")});

    // Child of the frame, not of this panel, because it sits in the band above PanelTop where the
    // panel does not reach.
    ChkMasquerValVides = KorvaneMain::Named(new QCheckBox(QStringLiteral("Masquer vides"), frame), "ChkMasquerValVides");
    // At least 100 pixels, more when the caption needs it: a hint of 112 gives 112, a hint of 90
    // gives 100.
    ChkMasquerValVides->setFixedWidth(std::max(CheckWidth, ChkMasquerValVides->sizeHint().width()));

    // A change of the box, by the user or by the window at opening, runs the handler.
    connect(ChkMasquerValVides, &QCheckBox::toggled, this, &MPValeursFrame::ChkMasquerValVides_Click);
    connect(BtnValVersionMenu, &QPushButton::clicked, this, &MPValeursFrame::BtnValVersionMenu_Click);
    connect(CmdValVersionAjout, &QAction::triggered, this, &MPValeursFrame::CmdValVersionAjout_Click);
    connect(CmdValVersionSuppr, &QAction::triggered, this, &MPValeursFrame::CmdValVersionSuppr_Click);
    connect(LstVal, &QTreeWidget::itemDoubleClicked, this, [this] { LstVal_DblClick(); });

    // No layout manages the frame, so its resize events drive the placing; the direct call below
    // covers the size it already has.
    frame->installEventFilter(this);
    placeControls();
}

bool MPValeursFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame && event->type() == QEvent::Resize) placeControls();
    // The event is only observed: the base filter lets it go on to the frame.
    return QWidget::eventFilter(watched, event);
}

// The panel and the list take the frame's size; "Masquer vides" at the frame's top right.
void MPValeursFrame::placeControls() {
    const int listWidth = RawMaterials::Placer(this, m_frame, LstVal);
    LstVal->setColumnWidth(1, ValeurColumn);
    // The name column takes what the value column leaves: a list 300 wide gives 300 - 70 - 28 =
    // 202, and one under 98 gives 0.
    LstVal->setColumnWidth(0, std::max(listWidth - ValeurColumn - 28, 0));
    const int checkWidth = ChkMasquerValVides->width();
    ChkMasquerValVides->setGeometry(m_frame->width() - checkWidth - CheckRightMargin, 0, checkWidth, PanelTop - 2);
    m_versions.PlacerMenu();
}

void MPValeursFrame::AfficherValeurs() {
    // Must come before the listing: the rebuild may clear the shown version when this raw material
    // has none of that date, and ListerVal reads the version left.
    m_versions.Reconstruire(m_host.IDMPCourant());
    ListerVal();
}

void MPValeursFrame::ViderValeurs() {
    // Header rows and value rows are all top-level items, so one flat loop reaches them; names and
    // keys are kept.
    for (int i = 0; i < LstVal->topLevelItemCount(); ++i) LstVal->topLevelItem(i)->setText(1, QString());
}

void MPValeursFrame::SetMasquerVides(bool masquer) { ChkMasquerValVides->setChecked(masquer); }

void MPValeursFrame::ListerVal() {
    Trap("FrmMP.ListerVal", Propagate, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        // Without a current raw material the rows already listed stay, since this returns before
        // the clear.
        if (!idmp) return;
        m_versions.MarquerVersion();
        LstVal->clear();
        QList<RawMaterials::LigneVal> lignes = RawMaterials::ListeValeurs(idmp, ValVersion());
        if (ChkMasquerValVides->isChecked()) lignes = RawMaterials::SansValeursVides(lignes);
        QFont gras = LstVal->font();
        gras.setBold(true);
        for (const RawMaterials::LigneVal& l : lignes) {
            auto* item = new QTreeWidgetItem(LstVal);
            item->setText(0, l.texte);
            // A category is an ordinary row, bold and without a key, and the lines under it are
            // not its children. The missing key is what makes a double click on it do nothing.
            if (l.entete) {
                item->setFont(0, gras);
            } else {
                item->setData(0, KeyRole, kVal + QString::number(l.idval));
                item->setText(1, l.valeur);
            }
        }
        RawMaterials::Colorer(LstVal, this, !ValVersion().isEmpty());
    });
}

void MPValeursFrame::ChkMasquerValVides_Click() {
    Trap("FrmMP.ChkMasquerValVides_Click", Report, {ChkMasquerValVides->isChecked()}, [&] {
        // Saved before relisting, so the choice is kept even if the listing fails.
        KorvaneFunctions::SaveSetting(QStringLiteral("MP"), QStringLiteral("MasquerValVides"),
                                      ChkMasquerValVides->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        ListerVal();
    });
}

void MPValeursFrame::LstVal_DblClick() {
    // Read outside the trap because its text and key are also passed as the error context; it may
    // be null, hence the tests there and below.
    QTreeWidgetItem* item = LstVal->currentItem();
    Trap("FrmMP.LstVal_DblClick", Report, {item ? item->text(0) : QString(), item ? item->data(0, KeyRole) : QVariant()}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        // A category header names no value line.
        if (!idmp || !item || item->data(0, KeyRole).toString().isEmpty()) return;
        const qint32 idval = item->data(0, KeyRole).toString().mid(kVal.size()).toInt();
        const std::optional<QString> reponse =
            KorvaneFunctions::InputBox(QStringLiteral("Entrez une valeur (0 pour supprimer) :"), QStringLiteral("Modifier une valeur"),
                         KorvaneFunctions::Decimales(item->text(1)));
        // No answer leaves the value as it is.
        if (!reponse) return;
        QString nouvelle;
        // The list is not rebuilt: a value removed while empty values are hidden stays, empty.
        if (RawMaterials::ChangerValeur(idmp, ValVersion(), idval, *reponse, &nouvelle) != RawMaterials::ChangementVal::Aucun)
            item->setText(1, nouvelle);
    });
}

void MPValeursFrame::BtnValVersion_Click(int index) {
    Trap("FrmMP.BtnValVersion_Click", Report, {index}, [&] {
        // Only the list is reloaded. Rebuilding the strip from here would delete the button whose
        // click is still being handled.
        if (m_versions.Choisir(index)) ListerVal();
    });
}

void MPValeursFrame::BtnValVersionMenu_Click() {
    m_versions.OuvrirMenu();
}

void MPValeursFrame::CmdValVersionAjout_Click() {
    Trap("FrmMP.CmdValVersionAjout_Click", Report, {}, [&] {
        // Ajouter has already made the new date the shown one, so the rebuild within AfficherMP
        // finds it and keeps it selected.
        if (m_versions.Ajouter(m_host.IDMPCourant())) m_host.AfficherMP();
    });
}

void MPValeursFrame::CmdValVersionSuppr_Click() {
    Trap("FrmMP.CmdValVersionSuppr_Click", Report, {}, [&] {
        // The strip still holds the deleted date at this point; the rebuild no longer finds it
        // among the versions and falls back to the values in force.
        if (m_versions.Supprimer(m_host.IDMPCourant())) m_host.AfficherMP();
    });
}
