#include "shell/CtlDate.h"

#include "base/Conflict.h"
#include "base/UiServices.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>

namespace KorvaneMain {

namespace {

// The error number a refused date carries; never shown (a refusal shows no number).
constexpr qint32 kDateInexistante = 3198;

QString plainCaption(QString text) {
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

}  // namespace

bool DayExists(int day, int month, int year) {
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && QDate(year, month, day).isValid();
}

CtlDate::CtlDate(QWidget* parent, Kind kind)
    : QDateTimeEdit(kind == DateOnly ? QVariant(QDate(2000, 1, 1)) : QVariant(QDateTime(QDate(2000, 1, 1), QTime(0, 0))),
                    kind == DateOnly ? QMetaType::QDate : QMetaType::QDateTime, parent) {
    if (kind == DateOnly) setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // A value the program sets replaces what was typed.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (m_own) return;
        m_typed.clear();
        m_section = -1;
    });
}

void CtlDate::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool figure = text.size() == 1 && text[0].isDigit();
    const Section section = currentSection();
    const QDate before = QDateTimeEdit::date();
    m_own = true;
    QDateTimeEdit::keyPressEvent(event);
    m_own = false;
    if (!figure) {
        m_section = -1;
        // Steered with the arrows or page keys: the field's date is the user's now.
        if (QDateTimeEdit::date() != before) m_typed.clear();
        return;
    }
    if (section != DaySection && section != MonthSection && section != YearSection) return;
    if (section != m_section) {
        m_section = section;
        m_figures.clear();
    }
    m_figures += text;
    m_typed[section] = m_figures.toInt();
    // The field went on to the next section: a figure there starts a number of its own.
    if (currentSection() != section) m_section = -1;
}

void CtlDate::focusOutEvent(QFocusEvent* event) {
    m_own = true;
    QDateTimeEdit::focusOutEvent(event);
    // The day as typed, where Qt moved it to another of the month's.
    if (const auto typed = typedDate()) {
        const auto [day, month, year] = *typed;
        if (DayExists(day, month, year) && QDateTimeEdit::date() != QDate(year, month, day)) setDate(QDate(year, month, day));
    }
    m_own = false;
}

std::optional<std::tuple<int, int, int>> CtlDate::typedDate() const {
    if (m_typed.empty()) return std::nullopt;
    const QDate shown = QDateTimeEdit::date();
    auto part = [&](Section s, int otherwise) {
        const auto it = m_typed.find(s);
        return it == m_typed.end() ? otherwise : it->second;
    };
    return std::tuple{part(DaySection, shown.day()), part(MonthSection, shown.month()), part(YearSection, shown.year())};
}

std::optional<QString> CtlDate::NonexistentDate() const {
    const auto typed = typedDate();
    if (!typed) return std::nullopt;
    const auto [day, month, year] = *typed;
    if (DayExists(day, month, year)) return std::nullopt;
    return QStringLiteral("%1/%2/%3").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0'));
}

QString CtlDate::Caption() const {
    if (const QVariant c = property("caption"); c.isValid()) return c.toString();
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        for (QFormLayout* form : p->findChildren<QFormLayout*>())
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<CtlDate*>(this))))
                return plainCaption(label->text());
        if (p->isWindow()) break;
    }
    for (QLabel* label : window()->findChildren<QLabel*>())
        if (label->buddy() == this) return plainCaption(label->text());
    return objectName();
}

QString CtlDate::RefusalText() const {
    return QStringLiteral("« ") + Caption() + QStringLiteral(" » : le ") + NonexistentDate().value_or(QString()) +
           QStringLiteral(" n'existe pas dans le calendrier.\n\nSaisissez une date qui existe (jour/mois/année).");
}

void CtlDate::refuseIfNonexistent() const {
    // A change handler reading the field while the figures come is no save.
    if (m_own) return;
    if (NonexistentDate()) throw KorvaneFunctions::Refusal(kDateInexistante, RefusalText());
}

QDateTime CtlDate::dateTime() const {
    refuseIfNonexistent();
    QDateTime value = QDateTimeEdit::dateTime();
    // Read before the field was left: the day as typed all the same.
    if (const auto typed = typedDate(); typed && !m_own && !NonexistentDate()) value.setDate(QDate(std::get<2>(*typed), std::get<1>(*typed), std::get<0>(*typed)));
    return value;
}

QDate CtlDate::date() const { return dateTime().date(); }

QTime CtlDate::time() const {
    refuseIfNonexistent();
    return QDateTimeEdit::time();
}

bool DatesExist(QWidget* window) {
    for (CtlDate* field : window->findChildren<CtlDate*>()) {
        if (!field->NonexistentDate()) continue;
        KorvaneFunctions::MsgBox(field->RefusalText(), KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK);
        field->setFocus();
        return false;
    }
    return true;
}

}  // namespace KorvaneMain
