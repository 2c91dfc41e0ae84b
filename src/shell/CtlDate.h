#pragma once
// A date (and time) field that never moves a date the user typed. Qt's own
// field changes a day its month does not have as the figures come (31/02
// becomes 28/02; 29 typed before the month and year of a leap year ends as
// 28/02/2028; 24:00 became 02:00, 23:60 23:06). This one remembers the
// day, month, year, hour and minute typed: a typed
// date that exists is the field's value once the user leaves the field, and
// reading the field while the typed date does not exist raises a refusal
// naming the field, so the save that reads it shows one information box and
// writes nothing.
//
// Windows hold it by its own type, so that their reads go through the check:
//   KorvaneMain::CtlDate* DtpDebut = Named(new CtlDate(this, CtlDate::DateOnly), "DtpDebut");
#include <QDateTimeEdit>
#include <map>
#include <optional>

namespace KorvaneMain {

class CtlDate : public QDateTimeEdit {
    Q_OBJECT
public:
    enum Kind { DateAndTime, DateOnly };
    explicit CtlDate(QWidget* parent = nullptr, Kind kind = DateAndTime);

    // A value the program gives replaces what was typed.
    void setDateTime(const QDateTime& value);
    void setDate(const QDate& value);
    void setTime(const QTime& value);

    // The value, with the date as typed; a typed date that does not exist raises the refusal.
    QDateTime dateTime() const;
    QDate date() const;
    QTime time() const;

    // The typed date ("31/02/2026", "16/12/2026 24:00") when the calendar or the clock does not have it.
    std::optional<QString> NonexistentDate() const;
    // "« Date de début » : le 31/02/2026 n'existe pas…", from the field's label;
    // "… : le 2026-31-01 ne se lit pas jour/mois/année…" for figures typed in another order.
    QString RefusalText() const;
    // The field's name as the user reads it: its label, else its object name.
    QString Caption() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Day, month and year as typed over the field's value; none when nothing was typed.
    std::optional<std::tuple<int, int, int>> typedDate() const;
    // Hour and minute as typed over the field's value.
    std::pair<int, int> typedTime() const;
    bool typedTimeExists() const;
    // Keys typed with separators in groups the field's sections cannot hold
    // in its order ("2026-01-31" in a day-first field): read as sections they
    // make another date, so the field takes none and shows what was typed.
    bool typedOutOfOrder() const;
    // A date typed year first as figures with separators ("2026-01-31",
    // "2026-01-31 10:00"): read as the clerk means it.
    void readYearFirst();
    void refuseIfNonexistent() const;
    void forgetTyped();
    // What the section at `index` of the display format holds: a day, month,
    // year, hour or minute typed as figures (a month shown by its name
    // too); NoSection for a weekday, which no figure is typed into.
    Section figuresSection(int index) const;
    // The next section after `index` that takes figures; -1 when none.
    int nextFiguresSection(int index) const;
    void goToSection(int index);
    // Puts what was typed in the field's text when the date it makes does not exist.
    void showTyped();

    std::map<int, int> m_typed;  // section → the number typed in it
    std::map<int, int> m_widths;  // section → how many figures were typed in it
    int m_section = -1;          // the section index the figures go to now, counted here
    QString m_figures;
    bool m_advanced = false;  // the last figure filled its section: a separator typed now is no move
    bool m_own = false;  // a change of the field's own (typing, leaving), not the program's
    QString m_keys;       // figures and separators as typed, from the section m_keysFrom
    int m_keysFrom = -1;
    bool m_showsTyped = false;  // the field's text is the refused date as typed, not Qt's
    QTime m_timeBefore;  // the field's time before the keys (Qt's field moves it while they come)
};

// No when a date field of the window holds a typed date that does not
// exist: then one information box names it and it takes the focus. For
// dialogs that check their fields on OK rather than in a trapped save.
bool DatesExist(QWidget* window);

// True when the day is one of the calendar's, within the years a date is
// stored with (100 to 9999).
bool DayExists(int day, int month, int year);

}  // namespace KorvaneMain
