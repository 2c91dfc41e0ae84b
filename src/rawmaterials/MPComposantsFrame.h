#pragma once
// Content of the frame "Composants" of FrmMP: the version strip, the
// component lines of the raw material (current or a dated version), the total.
#include <QWidget>

class FrmMPHost;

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

private:
    FrmMPHost& m_host;
};
