// Domain code that reaches a widget through two project headers.
#include "reports/Totals.h"
