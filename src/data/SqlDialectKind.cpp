/*
 * Answers MySQL on every call, without consulting any connection or setting.
 */
#include "data/SqlDialectKind.h"

namespace KorvaneData {

SqlDialectKind CurrentDialectKind() { return SqlDialectKind::MySQL; }

}  // namespace KorvaneData
