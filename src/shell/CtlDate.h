#pragma once
// A date (and time) field that never moves a date the user typed. Qt's own
// field changes a day its month does not have as the figures come (31/02
// becomes 28/02; 29 typed before the month and year of a leap year ends as
// 28/02/2028). This one remembers the day, month and year typed: a typed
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

    // The value, with the date as typed; a typed date that does not exist raises the refusal.
    QDateTime dateTime() const;
    QDate date() const;
    QTime time() const;

    // The typed date ("31/02/2026") when the calendar does not have it.
    std::optional<QString> NonexistentDate() const;
    // "« Date de début » : le 31/02/2026 n'existe pas…", from the field's label.
    QString RefusalText() const;
    // The field's name as the user reads it: its label, else its object name.
    QString Caption() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Day, month and year as typed over the field's value; none when nothing was typed.
    std::optional<std::tuple<int, int, int>> typedDate() const;
    void refuseIfNonexistent() const;

    std::map<int, int> m_typed;  // section → the number typed in it
    int m_section = -1;          // the section the figures go to now
    QString m_figures;
    bool m_own = false;  // a change of the field's own (typing, leaving), not the program's
};

// No when a date field of the window holds a typed date that does not
// exist: then one information box names it and it takes the focus. For
// dialogs that check their fields on OK rather than in a trapped save.
bool DatesExist(QWidget* window);

// True when the day is one of the calendar's, within the years a date is
// stored with (100 to 9999).
bool DayExists(int day, int month, int year);

}  // namespace KorvaneMain
