#pragma once
// Content of the frame "Composants" of FrmMP: the version strip, the
// component lines of the raw material (current or a dated version), the total.
// The frame itself is the panel PctCompo; LabelPourcent sits on the group box.
#include "rawmaterials/MPVersionStrip.h"

#include <QList>
#include <QWidget>

class FrmMPHost;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

class MPComposantsFrame : public QWidget {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameComposants) and lays out its own
    // children when the frame is resized.
    MPComposantsFrame(FrmMPHost& host, QWidget* frame);

    // AfficherMP's composition step: the version strip rebuilt for the
    // current raw material, then ListerComposants. Failures pass up.
    void AfficherComposants();
    // ListerMP's reset: LstCompo emptied.
    void ViderComposants();
    // The shown composition and its total; failures pass up.
    void ListerComposants();

    // The date "yyyymmdd" of the version shown, empty for the composition in force.
    const QString& CompoVersion() const { return m_versions.Version(); }

    QPushButton* BtnCompoVersionMenu;
    QPushButton* BtnAjoutCompo;
    QPushButton* BtnSupprCompo;
    QPushButton* BtnPourcentCompo;
    QTreeWidget* LstCompo;
    QLabel* LabelPourcent;
    QMenu* MnuCompoVersion;
    QAction* CmdCompoVersionAjout;
    QAction* CmdCompoVersionSuppr;
    // The version strip: element 0 "En cours", then one per version date.
    const QList<QPushButton*>& BtnCompoVersion() const { return m_versions.Boutons(); }

public slots:
    void BtnCompoVersion_Click(int index);
    void BtnCompoVersionMenu_Click();
    void CmdCompoVersionAjout_Click();
    void CmdCompoVersionSuppr_Click();
    void BtnAjoutCompo_Click();
    void LstCompo_DblClick();
    void BtnSupprCompo_Click();
    void BtnPourcentCompo_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeControls();
    // The selected line's component, 0 when none.
    qint32 selectedComponent() const;

    FrmMPHost& m_host;
    QWidget* m_frame;
    MPVersionStrip m_versions;
};
