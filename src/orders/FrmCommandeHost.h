#pragma once
// What the frames of the order window ask of the window itself. The client
// frame, the order frame and the line editor are built apart from
// FrmCommande and reach one another only through this.
#include <QString>

class QPushButton;
class QWidget;

class FrmCommandeHost {
public:
    virtual ~FrmCommandeHost() = default;
    // The order's number as shown (TxtNoInt), empty before it has one.
    virtual QString OrderNumber() const = 0;
    // The client number as typed (TxtNoClient).
    virtual QString ClientNumber() const = 0;
    // Where the focus goes once a client is found: the order's comment.
    virtual QWidget* FieldAfterClient() const = 0;
    // A client was read: the line's invoicing box follows whether it is invoiced.
    virtual void ClientInvoiced(bool invoiced) = 0;

    // The window's procedures; failures pass up to the caller.
    virtual void Resize(bool show) = 0;
    virtual void ListerProduits() = 0;
    virtual void ActiverProduits() = 0;
    virtual void DesactiverProduits() = 0;

    // A line opens in the editor: the header's OK waits until it closes.
    virtual void LineOpened() = 0;
    // The line is closed: the header's OK again, Enter and Escape back on the
    // header's buttons, the editor hidden.
    virtual void LineClosed() = 0;
    // The buttons Enter and Escape press in the window.
    virtual void SetDefaultButton(QPushButton* button) = 0;
    virtual void SetCancelButton(QPushButton* button) = 0;
};
