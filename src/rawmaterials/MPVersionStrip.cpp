/*
 * Runs a row of buttons, "En cours" then one per version date, followed by a "..." menu to add or
 * delete a version; it also holds the helpers that prepare, place and tint the list below. The
 * shown version is one date text, empty for the values in force, and each button carries its own
 * date in its Tag. A click only hands the button's index to the owner's callback, which is
 * expected to call Choisir and then relist. After Ajouter or Supprimer returns true, the owner
 * must have the strip rebuilt, as neither touches the buttons.
 */
#include "rawmaterials/MPVersionStrip.h"

#include "data/DateTexts.h"
#include "shell/InputBoxes.h"
#include "base/Platform.h"
#include "shell/WindowProcs.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Sizes of the design, in pixels (15 twips each).
constexpr int PanelLeft = 8;
constexpr int PanelRightMargin = 4 /* 60 twips */, PanelBottomMargin = 5 /* 80 twips */;
constexpr int VersionWidth = 85, VersionHeight = 21;  // 1275 x 315 twips
constexpr int SmallButton = 21;                       // 315 twips
// 21 + 4 = 25: the list starts just under the version buttons.
constexpr int ListTop = VersionHeight + 4;

void setBold(QWidget* w, bool bold) {
    QFont f = w->font();
    if (f.bold() == bold) return;
    f.setBold(bold);
    w->setFont(f);
}

}  // namespace

namespace RawMaterials {

void PreparerListe(QTreeWidget* liste, const QStringList& entetes) {
    liste->setColumnCount(2);
    liste->setHeaderLabels(entetes);
    liste->setRootIsDecorated(false);
    liste->setUniformRowHeights(true);
    liste->setAllColumnsShowFocus(true);
    liste->setSelectionMode(QAbstractItemView::SingleSelection);
    // Otherwise the last column would stretch over the free space and override the width its owner
    // sets.
    liste->header()->setStretchLastSection(false);
    liste->setAutoFillBackground(true);
}

// Returns the list's width so that the caller can share it between the columns. A frame 400 wide
// gives a panel of 400 - 8 - 4 = 388 and a list of 384; frames too small give 0, not a negative
// size.
int Placer(QWidget* panel, const QWidget* frame, QTreeWidget* liste) {
    const int w = std::max(frame->width() - PanelLeft - PanelRightMargin, 0);
    const int h = std::max(frame->height() - PanelTop - PanelBottomMargin, 0);
    panel->setGeometry(PanelLeft, PanelTop, w, h);
    const int listWidth = std::max(w - 4, 0);
    liste->setGeometry(0, ListTop, listWidth, std::max(h - ListTop - 2, 0));
    return listWidth;
}

void Colorer(QTreeWidget* liste, const QWidget* panel, bool version) {
    QPalette p = liste->palette();
    // Without a version the colour is taken from the panel again, which removes the tint left by a
    // version shown before.
    p.setColor(QPalette::Base, version ? QColor(RawMaterials::VersionRed, RawMaterials::VersionGreen, RawMaterials::VersionBlue)
                                       : panel->palette().color(QPalette::Base));
    liste->setPalette(p);
}

}  // namespace RawMaterials

MPVersionStrip::MPVersionStrip(QWidget* panel, Config config, std::function<void(int)> onClick)
    : m_panel(panel), m_config(std::move(config)), m_onClick(std::move(onClick)) {
    // Uses m_config, since the parameter has been moved from. This first button is never removed,
    // so m_boutons.last() is valid everywhere below.
    m_boutons << newButton(0, QStringLiteral("En cours"), QString());
    if (!m_config.enCoursTip.isEmpty()) m_boutons[0]->setToolTip(m_config.enCoursTip);

    BtnMenu = KorvaneMain::Named(new QPushButton(QStringLiteral("..."), panel), m_config.btnMenu);
    BtnMenu->setToolTip(m_config.btnMenuTip);
    // Keeps Enter in a dialog from pressing this button.
    BtnMenu->setAutoDefault(false);
    BtnMenu->setFixedSize(SmallButton, SmallButton);

    Mnu = KorvaneMain::Named(new QMenu(m_config.mnuTitle, panel), m_config.mnu);
    CmdAjout = KorvaneMain::Named(Mnu->addAction(QStringLiteral("Ajouter une version")), m_config.cmdAjout);
    CmdSuppr = KorvaneMain::Named(Mnu->addAction(QStringLiteral("Supprimer cette version")), m_config.cmdSuppr);
}

// Makes a button but neither places nor shows it. The index must equal its position in m_boutons,
// because Choisir looks it up there.
QPushButton* MPVersionStrip::newButton(int index, const QString& caption, const QString& tag) {
    auto* b = KorvaneMain::Named(new QPushButton(caption, m_panel), m_config.btnVersion);
    b->setProperty("Index", index);
    b->setProperty("Tag", tag);
    b->setAutoDefault(false);
    b->setFixedSize(VersionWidth, VersionHeight);
    // The lambda keeps the strip's address, so the strip must not be copied or moved once built.
    // With the panel as context, the connection ends with the panel.
    QObject::connect(b, &QPushButton::clicked, m_panel, [this, b] { m_onClick(b->property("Index").toInt()); });
    return b;
}

void MPVersionStrip::Reconstruire(qint32 idmp) {
    while (m_boutons.size() > 1) delete m_boutons.takeLast();
    bool trouvee = false;
    // Id 0 means no raw material and leaves "En cours" alone.
    const QStringList dates = idmp ? RawMaterials::Versions(m_config.sorte, idmp) : QStringList();
    for (const QString& date : dates) {
        QPushButton* precedent = m_boutons.last();
        QPushButton* b =
            newButton(int(m_boutons.size()), KorvaneData::StrToFormat(date, QStringLiteral("dd/mm/yyyy")), date);
        // Each button follows the one before: 0, then 85 + 4 = 89, then 178. With two dates the
        // menu button lands at 267.
        b->move(precedent->x() + precedent->width() + 4, 0);
        // A new widget joins the end of the tab chain, after the list; this puts it back beside
        // its neighbour.
        QWidget::setTabOrder(precedent, b);
        // A child added to a panel already on screen stays hidden until shown.
        b->show();
        m_boutons << b;
        if (date == m_version) trouvee = true;
    }
    PlacerMenu();
    // Another raw material keeps the shown date only when it has a version of that date.
    if (!trouvee) m_version.clear();
}

void MPVersionStrip::PlacerMenu() {
    QPushButton* dernier = m_boutons.last();
    BtnMenu->move(dernier->x() + dernier->width() + 4, 0);
}

void MPVersionStrip::MarquerVersion() {
    // An empty version matches the empty Tag of "En cours", so that button turns bold without a
    // special case.
    for (QPushButton* b : m_boutons) setBold(b, b->property("Tag").toString() == m_version);
}

// Changes the version only; the bold mark and the rows follow when the owner relists.
bool MPVersionStrip::Choisir(int index) {
    if (index < 0 || index >= m_boutons.size()) return false;
    m_version = m_boutons.at(index)->property("Tag").toString();
    return true;
}

void MPVersionStrip::OuvrirMenu() {
    // The values in force cannot be deleted, only a dated version.
    CmdSuppr->setEnabled(!m_version.isEmpty());
    Mnu->popup(BtnMenu->mapToGlobal(QPoint(0, BtnMenu->height())));
}

bool MPVersionStrip::Ajouter(qint32 idmp) {
    if (!idmp) return false;
    if (!KorvaneMain::InputDate(m_config.dateQuestion, KorvaneFunctions::SysClock().today())) return false;
    // InputDate leaves its answer in the shared InputDate1, so it is read at once. The text has
    // the same form as the Tags, which lets the rebuild recognise it.
    const QString date = KorvaneData::DateToStr(KorvaneMain::InputDate1, 8);
    // Always a copy of the version in force, whichever version is shown.
    if (!RawMaterials::CreerVersion(m_config.sorte, idmp, date)) return false;
    // Set only after the creation succeeded; a refusal or a cancelled date keeps the version
    // shown.
    m_version = date;
    return true;
}

bool MPVersionStrip::Supprimer(qint32 idmp) {
    if (m_version.isEmpty() || !idmp) return false;
    // m_version keeps the deleted date until Reconstruire fails to find it and clears it.
    RawMaterials::SupprimerVersion(m_config.sorte, idmp, m_version);
    return true;
}
