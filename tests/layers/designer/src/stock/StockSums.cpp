// Domain code that reaches a window declared in a Qt Designer file.
#include "stock/FrmStock.h"
