/*
 * Holds what the batch and order-line dialogs share: the fields, the choice of visible rows and
 * the reactions to focus. The event filter selects a field's text on entry and, on exit, calls the
 * handler that tidies the value or converts a percentage into kilograms. Derived dialogs supply
 * the total through compositionKilograms and may react to the name through nameLeft.
 */
#include "manufacturing/MPLineDialog.h"

#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "manufacturing/EditedMPLine.h"
#include "shell/ListUtils.h"

#include <QEvent>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

MPLineDialog::MPLineDialog(const char* name, Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind) {
    setObjectName(QString::fromLatin1(name));
    setupUi(this);
    const bool batch = kind == Kind::Batch;
    const QList<QWidget*> batchRows{LblCellule, CmbNoCellule, BtnNoCellule, LblPesee, TxtPesee};
    const QList<QWidget*> orderRows{LblPrix, TxtPrix, LblEuro};
    // The list hidden is that of the other kind: a batch hides the order rows.
    for (QWidget* w : batch ? orderRows : batchRows) w->hide();
    connect(BtnAnnuler, &QPushButton::clicked, this, &MPLineDialog::BtnAnnuler_Click);
    // The fourth field, cell or price, has no exit handler; it is watched only for the selection
    // on entry.
    for (QWidget* w : QList<QWidget*>{CmbNomMP, TxtPourcent, TxtQuantite, batch ? static_cast<QWidget*>(CmbNoCellule) : TxtPrix})
        w->installEventFilter(this);
}

// Returns a temporary: constData() on it holds only until the end of the calling statement, which
// covers the whole Trap call.
QByteArray MPLineDialog::trapName(const char* procedure) const {
    return objectName().toLatin1() + '.' + procedure;
}

bool MPLineDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* c = qobject_cast<QComboBox*>(watched)) KorvaneMain::SelectAllText(c);
        else if (auto* t = qobject_cast<QLineEdit*>(watched)) KorvaneMain::SelectAllText(t);
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == CmbNomMP) nameLeft();
        else if (watched == TxtPourcent) TxtPourcent_LostFocus();
        else if (watched == TxtQuantite) TxtQuantite_LostFocus();
    }
    // The filter only observes, and the base class decides whether the event goes on to the field.
    return QDialog::eventFilter(watched, event);
}

void MPLineDialog::TxtPourcent_LostFocus() {
    Trap(trapName("TxtPourcent_LostFocus").constData(), Report, {TxtPourcent->text()}, [&] {
        TxtPourcent->setText(KorvaneFunctions::Decimales(TxtPourcent->text()));
        // A batch's kilograms are worked out in single precision.
        if (const auto r = Manufacturing::PourcentEnKg(TxtPourcent->text(), compositionKilograms(), m_kind == Kind::Batch)) {
            TxtQuantite->setText(r->quantite);
            TxtPourcent->setText(r->pourcent);
        }
    });
}

void MPLineDialog::TxtQuantite_LostFocus() {
    Trap(trapName("TxtQuantite_LostFocus").constData(), Report, {TxtQuantite->text()},
         [&] { TxtQuantite->setText(Manufacturing::ArrondirKg(TxtQuantite->text())); });
}

void MPLineDialog::BtnAnnuler_Click() { reject(); }
