#include "shell/TypedWork.h"

#include "base/UiServices.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace KorvaneMain {

TypedWork::TypedWork(QWidget* window) : QObject(window), m_window(window) {
    // Its fields (a derived window's too) and the workspace frame it is shown in are watched once it shows.
    window->installEventFilter(this);
}

void TypedWork::watch(QWidget* field) {
    const auto typed = [this] { m_typed = true; };
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // A date field's and an editable list's own line are watched through them.
        if (!qobject_cast<QAbstractSpinBox*>(line->parentWidget())) connect(line, &QLineEdit::textEdited, this, typed);
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        connect(combo, qOverload<int>(&QComboBox::activated), this, typed);
    } else if (qobject_cast<QPlainTextEdit*>(field) || qobject_cast<QDateTimeEdit*>(field)) {
        field->installEventFilter(this);
    } else if (qobject_cast<QCheckBox*>(field) || qobject_cast<QRadioButton*>(field)) {
        connect(static_cast<QAbstractButton*>(field), &QAbstractButton::clicked, this, typed);
    }
}

bool TypedWork::MayClose() {
    if (!m_typed) return true;
    const bool close = KorvaneFunctions::MsgBox(QStringLiteral("Ce qui a été saisi dans cette fenêtre n'est pas enregistré.\n\n"
                                                               "Fermer la fenêtre sans l'enregistrer ?"),
                                                KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo,
                                                m_window->windowTitle(), 2) == KorvaneFunctions::MsgAnswer::Yes;
    if (close) m_typed = false;
    return close;
}

bool TypedWork::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != m_window && watched != m_frame) {
        // A character, an erasure or a paste; not a move, nor Tab or Escape.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((!key->text().isEmpty() && key->text()[0].isPrint()) || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
            key->matches(QKeySequence::Paste))
            m_typed = true;
    }
    if (watched == m_window && event->type() == QEvent::Show && !m_watching) {
        m_watching = true;
        for (QWidget* field : m_window->findChildren<QWidget*>()) watch(field);
        if ((m_frame = m_window->parentWidget())) m_frame->installEventFilter(this);
    }
    // The title bar's close box: the user's own, asked before the window goes.
    const bool closing = event->type() == QEvent::Close && (watched == m_frame || (watched == m_window && !m_frame));
    if (closing && event->spontaneous() && !MayClose()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace KorvaneMain
