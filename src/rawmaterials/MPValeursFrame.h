#pragma once
// Content of the frame "Valeurs nutritionnelles" of FrmMP: the version strip,
// the value lines grouped by category, "Masquer vides". The frame itself is
// the panel PctVal; ChkMasquerValVides sits on the group box.
#include "rawmaterials/MPVersionStrip.h"

#include <QList>
#include <QWidget>

class FrmMPHost;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTreeWidget;

class MPValeursFrame : public QWidget {
    Q_OBJECT
public:
    // Fills `frame` (the window's FrameValeurs) and lays out its own children
    // when the frame is resized.
    MPValeursFrame(FrmMPHost& host, QWidget* frame);

    // AfficherMP's values step: the version strip rebuilt for the current
    // raw material, then the values listed. Failures pass up.
    void AfficherValeurs();
    // ListerMP's reset: the value of every row emptied, the rows stay.
    void ViderValeurs();
    // Form_Load: "Masquer vides" ticked or not (runs its click handler when
    // the box changes).
    void SetMasquerVides(bool masquer);
    // Every value line under its category, with the shown values; failures pass up.
    void ListerVal();

    // The date "yyyymmdd" of the version shown, empty for the values in force.
    const QString& ValVersion() const { return m_versions.Version(); }

    QCheckBox* ChkMasquerValVides;
    QPushButton* BtnValVersionMenu;
    QTreeWidget* LstVal;
    QMenu* MnuValVersion;
    QAction* CmdValVersionAjout;
    QAction* CmdValVersionSuppr;
    // The version strip: element 0 "En cours", then one per version date.
    const QList<QPushButton*>& BtnValVersion() const { return m_versions.Boutons(); }

public slots:
    void ChkMasquerValVides_Click();
    void LstVal_DblClick();
    void BtnValVersion_Click(int index);
    void BtnValVersionMenu_Click();
    void CmdValVersionAjout_Click();
    void CmdValVersionSuppr_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeControls();

    FrmMPHost& m_host;
    QWidget* m_frame;
    MPVersionStrip m_versions;
};
