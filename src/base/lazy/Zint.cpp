// zint, opened on the first barcode drawn.
#include "base/LazyLibrary.h"

#include <zint.h>

namespace {
// Built on the first call and kept for the rest of the run, so the four wrappers below share one
// library object. Each wrapper bears the name and signature of the zint function it calls and
// hands its arguments on unchanged.
KorvaneFunctions::LazyLibrary& zintLibrary() {
    static KorvaneFunctions::LazyLibrary zint(QV_SONAME_ZINT);
    return zint;
}
}  // namespace

zint_symbol* ZBarcode_Create() {
    QV_LAZY_REAL(zintLibrary(), ZBarcode_Create);
    return real();
}

void ZBarcode_Delete(zint_symbol* symbol) {
    QV_LAZY_REAL(zintLibrary(), ZBarcode_Delete);
    real(symbol);
}

int ZBarcode_Encode(zint_symbol* symbol, const unsigned char* source, int length) {
    QV_LAZY_REAL(zintLibrary(), ZBarcode_Encode);
    return real(symbol, source, length);
}

int ZBarcode_Buffer_Vector(zint_symbol* symbol, int rotate_angle) {
    QV_LAZY_REAL(zintLibrary(), ZBarcode_Buffer_Vector);
    return real(symbol, rotate_angle);
}
