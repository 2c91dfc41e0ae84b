#pragma once
// What the frames of the batch window ask of the window itself. The formula,
// composition and destination frames are built apart from FrmFabrication and
// reach the batch and one another only through this.
#include <QtGlobal>

class FrmFabricationHost {
public:
    virtual ~FrmFabricationHost() = default;
    // The batch's number as shown (TxtNoInt), its kilograms as typed
    // (TxtQuantite); 0 where the text is not a whole number.
    virtual qint32 BatchNumber() const = 0;
    virtual qint32 BatchQuantity() const = 0;
    // Whether the kilograms are a number; when not, says so on TxtQuantite.
    virtual bool QuantityIsValid() = 0;
    // Once a line is weighed or taken out of stock (Verrouille).
    virtual bool Locked() const = 0;

    // The window's procedures; failures pass up to the caller.
    virtual void ActiverControles() = 0;
    // The formulas changed: the composition is made again from them, the
    // designation and the share left follow.
    virtual void FormulesChanged() = 0;
};
