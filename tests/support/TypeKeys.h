#pragma once
// Keys typed into a widget as the user types them: each character pressed and
// released with its text, so that the widget's own editing runs (a date
// field's sections, a line's validator).
#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

namespace qvtest {

inline void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c == u'/' ? Qt::Key_Slash : c == u' ' ? Qt::Key_Space : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A date typed over a date field from its first section, figures only (the
// field moves from section to section as each fills): "31022026".
inline void TypeDate(QDateTimeEdit* field, const QString& figures) {
    field->setFocus();
    field->setCurrentSectionIndex(0);
    field->setSelectedSection(field->sectionAt(0));
    TypeKeys(field, figures);
}

// The field loses the focus, as when the user clicks elsewhere.
inline void LeaveField(QWidget* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

}  // namespace qvtest
