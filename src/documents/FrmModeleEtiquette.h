#pragma once
// "Modèles d'étiquettes": the print models, one shared window. A list, and
// buttons to add a model by name and to edit all its columns in the entry
// dialog (also a double click). Models are never deleted.
#include "shell/ListEditWindow.h"

class FrmModeleEtiquette : public ListEditWindow {
    Q_OBJECT
public:
    explicit FrmModeleEtiquette(QWidget* parent = nullptr);

    QTreeWidget* const LstModeles;
};
