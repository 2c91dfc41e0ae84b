#pragma once
// The version strip shared by the component and value frames of FrmMP:
// "En cours" then one button per version date, the shown one in bold, and
// the "..." button with its menu to add or delete a version.
#include "rawmaterials/MPVersions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QWidget;

// The panel both frames lay in their group box: the strip on top, the list
// under it.
namespace RawMaterials {

// Where the panel starts in the group box, below the box's title.
constexpr int PanelTop = 20;

// Two columns, one row selected at a time, a background of its own.
void PreparerListe(QTreeWidget* liste, const QStringList& entetes);
// The panel takes the frame's size and the list the panel's under the strip;
// returns the list's width.
int Placer(QWidget* panel, const QWidget* frame, QTreeWidget* liste);
// The list's background: the version colour while a dated version is shown.
void Colorer(QTreeWidget* liste, const QWidget* panel, bool version);

}  // namespace RawMaterials

class MPVersionStrip {
public:
    // What differs between the frames: the kind of version, the control
    // names and the texts.
    struct Config {
        RawMaterials::Sorte sorte;
        const char* btnVersion;      // every button of the strip
        const char* btnMenu;         // the "..." button
        QString btnMenuTip;
        QString enCoursTip;          // empty for none
        const char* mnu;
        QString mnuTitle;
        const char* cmdAjout;
        const char* cmdSuppr;
        QString dateQuestion;        // asked when a version is added
    };

    // Builds "En cours", the "..." button and the menu on `panel`; a click on a
    // strip button calls `onClick` with its index.
    MPVersionStrip(QWidget* panel, Config config, std::function<void(int)> onClick);

    QPushButton* BtnMenu;
    QMenu* Mnu;
    QAction* CmdAjout;
    QAction* CmdSuppr;
    const QList<QPushButton*>& Boutons() const { return m_boutons; }

    // The date "yyyymmdd" of the version shown, empty for the one in force.
    const QString& Version() const { return m_version; }

    // One button per version of `idmp` (none for 0); the shown date is kept
    // only when `idmp` has a version of that date.
    void Reconstruire(qint32 idmp);
    // The "..." button right after the last strip button.
    void PlacerMenu();
    // The shown version's button in bold, the others plain.
    void MarquerVersion();
    // Shows the version of button `index`; no when there is no such button.
    bool Choisir(int index);
    // The menu under the "..." button, "delete" only for a dated version.
    void OuvrirMenu();
    // Asks the date and copies the version in force to it, then shows it;
    // no when nothing was made. Failures pass up.
    bool Ajouter(qint32 idmp);
    // Deletes the shown dated version; no when none is shown. Failures pass up.
    bool Supprimer(qint32 idmp);

private:
    QPushButton* newButton(int index, const QString& caption, const QString& tag);

    QWidget* m_panel;
    Config m_config;
    std::function<void(int)> m_onClick;
    QList<QPushButton*> m_boutons;
    QString m_version;
};
