#pragma once
// "Commerciaux": the sales representatives, one shared window. A list, and
// buttons to add, modify (also a double click) and delete one.
#include "shell/ListEditWindow.h"

class FrmCommercial : public ListEditWindow {
    Q_OBJECT
public:
    explicit FrmCommercial(QWidget* parent = nullptr);

    QTreeWidget* const LstCommerciaux;
};

namespace Clients {
// Registers the clients subsystem's windows with the command registry.
void InstallClientWindows();
}  // namespace Clients
