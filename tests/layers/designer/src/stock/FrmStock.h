#pragma once
// A window whose controls are declared in FrmStock.ui: its widgets come with
// the header uic makes.
#include "ui_FrmStock.h"

class FrmStock : public QDialog, public Ui::FrmStock {};
