#pragma once
// The client-number box of the contract, exchange, bonus and order windows
// (and the traceability search): recognising a number while it is typed,
// finding a client from part of its number or name, and the status-bar line
// when the mouse passes over the box.
#include "clients/ClientRecord.h"

class QLineEdit;
class QWidget;

namespace Clients {

// From the box's change handler. A number of LongueurNoClient digits is looked
// up: the status bar tells who it is, nextControl takes the focus, the
// summary goes to the comment panel when showComment, and a "!" line of the
// comment turns the box red. An unknown number beeps and blinks the box. The
// client found, or the empty record.
InfosClient Client_Change(QLineEdit* box, QWidget* nextControl, bool showComment);

}  // namespace Clients

namespace Clients {

// From the search button beside the box: one client matching the text (by
// number, or by part of its name) writes its number into the box; none or
// several open the search by name.
void Client_Cherche(QLineEdit* box, QWidget* nextControl);
void Client_MouseMove(QLineEdit* box);

}  // namespace Clients
