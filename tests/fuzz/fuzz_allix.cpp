// The formulation program's formula file: recognised by its first line, then
// read record by record; a quantity that is no number is a normal end.
#include "FuzzSupport.h"
#include "formulas/AllixFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)Formulas::EstFichierAllix(bytes);
    qvfuzz::Outcome([&] {
        for (const Formulas::AllixFormule& f : Formulas::LireAllix(bytes)) {
            KorvaneFunctions::Single total = 0;
            for (const Formulas::AllixComposant& c : f.composants) {
                (void)Formulas::CleTri(c.quantite);
                total += c.quantite;
            }
            (void)Formulas::TotalArrondi(total);
        }
    });
    return 0;
}
