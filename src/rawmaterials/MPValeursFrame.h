#pragma once
// Content of the frame "Valeurs nutritionnelles" of FrmMP: the version strip,
// the value lines grouped by category, "Masquer vides".
#include <QWidget>

class FrmMPHost;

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
    // Form_Load: "Masquer vides" ticked or not (runs its click handler).
    void SetMasquerVides(bool masquer);

private:
    FrmMPHost& m_host;
};
