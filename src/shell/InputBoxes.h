#pragma once
// Four small modal boxes that ask for one answer each: a choice in a list that
// also takes a typed text, a block of text, a date, a period of two dates.
//
//   QString f = KorvaneMain::InputComboBox("Choisissez la formule", "Formule", "", formules);
//   QVariant t = KorvaneMain::InputFileBox("Intervalles", "Humidité", current);   // null: cancelled
//   if (KorvaneMain::InputDate("Date d'application ?")) use(KorvaneMain::InputDate1);
//   if (KorvaneMain::InputDates("Période", "Impression", d1, d2)) print(InputDate1, InputDate2);
//
// Arguments are values of any kind; an invalid QVariant is an omitted one. An
// omitted title is the application's title. Closing a box by its title bar
// answers as its Annuler button does. Windows are shown through KorvaneFunctions::ShowModal.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace KorvaneMain {

// The answers of the last boxes.
inline QString InputComboText;
inline QVariant InputFileText;  // null when there is none
inline QDateTime InputDate1;
inline QDateTime InputDate2;
// Marks a cancelled date box: 1 January 1000, a date no picker here can hold.
inline const QDateTime NoDate{QDate(1000, 1, 1), QTime(0, 0)};

// The chosen or typed text; the empty text when cancelled.
QString InputComboBox(const QVariant& prompt, const QVariant& title = QVariant(), const QVariant& def = QVariant(),
                      const QVariant& items = QVariant());
// The text of the box (lines separated by "\n"); null when cancelled.
QVariant InputFileBox(const QVariant& prompt, const QVariant& title = QVariant(), const QVariant& def = QVariant());
// Yes when a date was chosen; it is then in InputDate1.
bool InputDate(const QVariant& title = QVariant(), const QVariant& def = QVariant());
// Yes when the period was confirmed; it is then in InputDate1 and InputDate2 (in any order).
bool InputDates(const QVariant& prompt, const QVariant& title = QVariant(), const QVariant& def1 = QVariant(),
                const QVariant& def2 = QVariant());

}  // namespace KorvaneMain
