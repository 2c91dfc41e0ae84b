#pragma once
// "Ajout/modification de composant": one raw material of a composition (name,
// percentage, kilograms), the dialog of a batch's lines (FrmFabricationMP)
// and of an order line's (FrmCommandeMP). Its .ui holds the rows of both: a
// batch's line adds its cell and, under /debugfab, its weighed quantity; an
// order line's its own price. The rows of the other kind stay hidden.
#include "ui_MPLineDialog.h"

#include <QDialog>

class MPLineDialog : public QDialog, public Ui::MPLineDialog {
    Q_OBJECT
public:
    enum class Kind { Batch, OrderLine };

    // `name`: the dialog's given name, also that of its procedures' traps.
    MPLineDialog(const char* name, Kind kind, QWidget* parent);

public slots:
    void TxtPourcent_LostFocus();
    void TxtQuantite_LostFocus();
    void BtnAnnuler_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The composition's kilograms, which turn a percentage into kilograms.
    virtual qint32 compositionKilograms() const = 0;
    // On leaving the raw material's name.
    virtual void nameLeft() {}
    // "Name.procedure", the source a procedure's trap reports.
    QByteArray trapName(const char* procedure) const;

private:
    Kind m_kind;
};
