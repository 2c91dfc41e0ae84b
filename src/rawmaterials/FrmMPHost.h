#pragma once
// What the frames of the raw-material window ask of the window itself. The
// stock, component and value frames are built apart from FrmMP and reach the
// list, the card and the window's default button only through this.
#include <QString>

class QPushButton;

class FrmMPHost {
public:
    virtual ~FrmMPHost() = default;
    // The selected raw material: the selected row's key of LstMP after "MP";
    // 0 when the list is empty.
    virtual qint32 IDMPCourant() const = 0;
    // The name box of the card (TxtNomMP), as typed.
    virtual QString NomMPCourant() const = 0;
    // The window's procedures; failures pass up to the caller.
    virtual void ListerMP() = 0;
    virtual void AfficherMP() = 0;
    virtual void RafraichirMP() = 0;
    // The button Enter presses in the window; nullptr for none.
    virtual void SetDefaultButton(QPushButton* button) = 0;
    virtual QPushButton* DefaultButton() const = 0;
};
