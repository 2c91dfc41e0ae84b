#include "shell/CtlDate.h"

#include "base/Conflict.h"
#include "base/UiServices.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QValidator>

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

// "2026-01-31", "2026/1/31 10:00": a date typed year first.
const QRegularExpression& yearFirst() {
    static const QRegularExpression keys(QStringLiteral(R"(^([0-9]{4})[-/.]([0-9]{1,2})[-/.]([0-9]{1,2})(?: +([0-9]{1,2})[:.]([0-9]{2}))?$)"));
    return keys;
}

}  // namespace

bool DayExists(int day, int month, int year) {
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && QDate(year, month, day).isValid();
}

CtlDate::CtlDate(QWidget* parent, Kind kind)
    : QDateTimeEdit(kind == DateOnly ? QVariant(QDate(2000, 1, 1)) : QVariant(QDateTime(QDate(2000, 1, 1), QTime(0, 0))),
                    kind == DateOnly ? QMetaType::QDate : QMetaType::QDateTime, parent) {
    if (kind == DateOnly) setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // A value set through the base class, or the calendar's pick, replaces what was typed; not
    // what the field makes of the figures while they come.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_own) forgetTyped();
    });
}

void CtlDate::forgetTyped() {
    m_showsTyped = false;
    m_typed.clear();
    m_widths.clear();
    m_section = -1;
    m_figures.clear();
    m_advanced = false;
    m_keys.clear();
    m_keysFrom = -1;
}

void CtlDate::setDateTime(const QDateTime& value) {
    forgetTyped();
    QDateTimeEdit::setDateTime(value);
}

void CtlDate::setDate(const QDate& value) {
    forgetTyped();
    QDateTimeEdit::setDate(value);
}

void CtlDate::setTime(const QTime& value) {
    forgetTyped();
    QDateTimeEdit::setTime(value);
}

QDateTimeEdit::Section CtlDate::figuresSection(int index) const {
    // The display format's sections in order, quoted text left out.
    const QString format = displayFormat();
    int at = 0;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (QStringLiteral("dMyHhmszaApPt").contains(c)) {
            if (at++ == index) {
                if (c == QLatin1Char('d')) return run <= 2 ? DaySection : NoSection;
                // A month shown by its name takes its number typed as figures.
                if (c == QLatin1Char('M')) return MonthSection;
                if (c == QLatin1Char('y')) return YearSection;
                if (c == QLatin1Char('H') || c == QLatin1Char('h')) return HourSection;
                if (c == QLatin1Char('m')) return MinuteSection;
                return NoSection;
            }
        }
        i += run;
    }
    return NoSection;
}

int CtlDate::nextFiguresSection(int index) const {
    for (int i = index + 1; i < sectionCount(); ++i)
        if (figuresSection(i) != NoSection) return i;
    return -1;
}

void CtlDate::goToSection(int index) {
    if (index < 0) return;
    // Leaving a section has the field take what it holds: still the user's typing.
    const bool own = m_own;
    m_own = true;
    setCurrentSectionIndex(index);
    setSelectedSection(sectionAt(index));
    m_own = own;
}

void CtlDate::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool figure = text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
    if (m_showsTyped) {
        const int key = event->key();
        const bool passes = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return ||
                            key == Qt::Key_Enter || text.isEmpty();
        if (!passes) {
            // The refused text was shown to be mended: the field's own text comes back to take
            // the keys, and figures start the date again from its first section.
            m_showsTyped = false;
            m_own = true;
            lineEdit()->setText(textFromDateTime(QDateTimeEdit::dateTime()));
            m_own = false;
            if (figure) {
                forgetTyped();
                goToSection(nextFiguresSection(-1));
            }
        }
    }
    const bool separator = text.size() == 1 && QStringLiteral("/-.: ").contains(text[0]);
    if (separator && !m_keys.isEmpty()) m_keys += text;
    // The figures are counted here, section by section, whatever the field
    // makes of them meanwhile: Qt's field moves on after "6" in the minutes
    // (no minute starts with 6) and takes the "0" after it for another.
    if (separator) {
        // Right after a section filled itself, or to end the one being typed: the next section.
        const bool after = m_advanced;
        m_advanced = false;
        if (after || (m_section >= 0 && !m_figures.isEmpty())) {
            if (!after) {
                m_section = nextFiguresSection(m_section);
                m_figures.clear();
                goToSection(m_section);
            }
            event->accept();
            return;
        }
    }
    if (!figure) {
        const QDateTime before = QDateTimeEdit::dateTime();
        m_own = true;
        QDateTimeEdit::keyPressEvent(event);
        m_own = false;
        m_section = -1;
        m_advanced = false;
        // Another key than a figure or a separator: what was typed is no longer one text.
        if (!separator) {
            m_keys.clear();
            m_keysFrom = -1;
        }
        // Steered with the arrows or page keys: the field's value is the user's now.
        if (!separator && QDateTimeEdit::dateTime() != before) {
            m_typed.clear();
            m_widths.clear();
        }
        return;
    }
    m_advanced = false;
    if (m_section < 0) {
        m_section = currentSectionIndex();
        // A figure typed on the weekday goes to the day that follows it.
        if (figuresSection(m_section) == NoSection) m_section = nextFiguresSection(m_section);
        m_figures.clear();
        if (m_section >= 0 && m_section != currentSectionIndex()) goToSection(m_section);
        // Typing again from the first section, or into a section picked, starts a new text;
        // figures after a separator go on with it.
        const bool goesOn = !m_keys.isEmpty() && !m_keys.back().isDigit();
        if (!goesOn || m_section == nextFiguresSection(-1)) {
            m_keys.clear();
            m_keysFrom = m_section;
            m_timeBefore = QDateTimeEdit::time();
        }
    }
    m_keys += text;
    const Section section = m_section >= 0 ? figuresSection(m_section) : NoSection;
    if (currentSectionIndex() != m_section && m_section >= 0) goToSection(m_section);
    m_own = true;
    QDateTimeEdit::keyPressEvent(event);
    m_own = false;
    if (section == NoSection) return;
    m_figures += text;
    m_typed[section] = m_figures.toInt();
    m_widths[section] = int(m_figures.size());
    // The section is full: the next one takes the figures that follow.
    if (m_figures.size() >= (section == YearSection ? 4 : 2)) {
        m_section = nextFiguresSection(m_section);
        m_figures.clear();
        m_advanced = true;
        if (m_section >= 0) goToSection(m_section);
        else m_section = -1;
    }
    readYearFirst();
}

void CtlDate::readYearFirst() {
    if (m_keysFrom < 0 || m_keysFrom != nextFiguresSection(-1)) return;
    const QRegularExpressionMatch m = yearFirst().match(m_keys);
    if (!m.hasMatch()) return;
    // The sections took the figures day first: what was typed replaces them.
    m_typed = {{YearSection, m.captured(1).toInt()}, {MonthSection, m.captured(2).toInt()}, {DaySection, m.captured(3).toInt()}};
    m_widths = {{YearSection, 4}, {MonthSection, 2}, {DaySection, 2}};
    if (displayedSections() & HourSection) {
        const bool timed = m.hasCaptured(4);
        m_typed[HourSection] = timed ? m.captured(4).toInt() : m_timeBefore.hour();
        m_typed[MinuteSection] = timed ? m.captured(5).toInt() : m_timeBefore.minute();
    }
}

void CtlDate::focusOutEvent(QFocusEvent* event) {
    m_own = true;
    QDateTimeEdit::focusOutEvent(event);
    // The day and time as typed, where Qt moved them to others.
    if (const auto typed = typedDate(); typed && !typedOutOfOrder()) {
        const auto [day, month, year] = *typed;
        if (DayExists(day, month, year) && QDateTimeEdit::date() != QDate(year, month, day)) QDateTimeEdit::setDate(QDate(year, month, day));
    }
    if (typedTimeExists()) {
        const auto [hour, minute] = typedTime();
        if (QDateTimeEdit::time() != QTime(hour, minute)) QDateTimeEdit::setTime(QTime(hour, minute));
    }
    m_own = false;
    showTyped();
}

void CtlDate::focusInEvent(QFocusEvent* event) {
    m_own = true;
    QDateTimeEdit::focusInEvent(event);
    m_own = false;
    // Qt's field writes its value's text again as it takes the focus (the refusal's box gives it back).
    showTyped();
}

void CtlDate::showTyped() {
    // A date refused shows what was typed, not the figures Qt read into another day, so the clerk can mend it.
    std::optional<QString> typed = NonexistentDate();
    if (!typed) return;
    // Read into the sections: the time with the date, as the field showed them while typed.
    if (*typed != m_keys && (displayedSections() & HourSection) && !typed->contains(QLatin1Char(':'))) {
        const auto [hour, minute] = typedTime();
        *typed += QStringLiteral(" %1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    }
    // Neither the field's validator nor its reading of the text may make another date of it.
    QLineEdit* line = lineEdit();
    const QSignalBlocker quiet(line);
    const QValidator* validator = line->validator();
    line->setValidator(nullptr);
    line->setText(*typed);
    line->selectAll();
    line->setValidator(validator);
    m_showsTyped = true;
}

std::optional<std::tuple<int, int, int>> CtlDate::typedDate() const {
    if (m_typed.empty()) return std::nullopt;
    const QDate shown = QDateTimeEdit::date();
    auto part = [&](Section s, int otherwise) {
        const auto it = m_typed.find(s);
        return it == m_typed.end() ? otherwise : it->second;
    };
    int year = part(YearSection, shown.year());
    // A year typed with two figures is this century's.
    if (const auto w = m_widths.find(YearSection); w != m_widths.end() && w->second <= 2) year += 2000;
    return std::tuple{part(DaySection, shown.day()), part(MonthSection, shown.month()), year};
}

std::pair<int, int> CtlDate::typedTime() const {
    const QTime shown = QDateTimeEdit::time();
    const auto hour = m_typed.find(HourSection), minute = m_typed.find(MinuteSection);
    return {hour == m_typed.end() ? shown.hour() : hour->second, minute == m_typed.end() ? shown.minute() : minute->second};
}

bool CtlDate::typedTimeExists() const {
    if (!m_typed.count(HourSection) && !m_typed.count(MinuteSection)) return false;
    const auto [hour, minute] = typedTime();
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

bool CtlDate::typedOutOfOrder() const {
    static const QRegularExpression separators(QStringLiteral("[/\\-.: ]+"));
    if (m_keysFrom < 0 || !m_keys.contains(separators)) return false;
    // Year first, read as such.
    if (m_keysFrom == nextFiguresSection(-1) && yearFirst().match(m_keys).hasMatch()) return false;
    int section = m_keysFrom;
    for (const QString& group : m_keys.split(separators, Qt::SkipEmptyParts)) {
        if (section < 0) return true;
        if (group.size() > (figuresSection(section) == YearSection ? 4 : 2)) return true;
        section = nextFiguresSection(section);
    }
    return false;
}

std::optional<QString> CtlDate::NonexistentDate() const {
    const auto typed = typedDate();
    if (!typed) return std::nullopt;
    // Shown as typed: the figures it was read into are not the clerk's.
    if (typedOutOfOrder()) return m_keys;
    const auto [day, month, year] = *typed;
    const bool timeTyped = m_typed.count(HourSection) || m_typed.count(MinuteSection);
    const bool dayExists = DayExists(day, month, year);
    if (dayExists && (!timeTyped || typedTimeExists())) return std::nullopt;
    // Typed with its separators from the first section: shown as typed.
    if (m_keysFrom == nextFiguresSection(-1) && m_keys.contains(QRegularExpression(QStringLiteral("[^0-9]")))) return m_keys;
    QString shown = QStringLiteral("%1/%2/%3").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0'));
    // The time with it when the time is what the clock has not.
    if (dayExists) {
        const auto [hour, minute] = typedTime();
        shown += QStringLiteral(" %1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    }
    return shown;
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
    if (typedOutOfOrder())
        return QStringLiteral("« ") + Caption() + QStringLiteral(" » : le ") + m_keys +
               QStringLiteral(" ne se lit pas comme une date.\n\nSaisissez le jour, le mois puis l'année (31/01/2026 ou 31012026).");
    return QStringLiteral("« ") + Caption() + QStringLiteral(" » : le ") + NonexistentDate().value_or(QString()) +
           QStringLiteral(" n'existe pas dans le calendrier.\n\nSaisissez une date qui existe (jour/mois/année") +
           (displayedSections() & (HourSection | MinuteSection) ? QStringLiteral(", heure de 00:00 à 23:59).") : QStringLiteral(")."));
}

void CtlDate::refuseIfNonexistent() const {
    // A change handler reading the field while the figures come is no save.
    if (m_own) return;
    if (NonexistentDate()) throw KorvaneFunctions::Refusal(kDateInexistante, RefusalText());
}

QDateTime CtlDate::dateTime() const {
    refuseIfNonexistent();
    QDateTime value = QDateTimeEdit::dateTime();
    // Read before the field was left: the day and time as typed all the same.
    if (const auto typed = typedDate(); typed && !m_own && !NonexistentDate()) {
        value.setDate(QDate(std::get<2>(*typed), std::get<1>(*typed), std::get<0>(*typed)));
        if (typedTimeExists()) value.setTime(QTime(typedTime().first, typedTime().second));
    }
    return value;
}

QDate CtlDate::date() const { return dateTime().date(); }

QTime CtlDate::time() const { return dateTime().time(); }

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
