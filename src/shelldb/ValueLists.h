#pragma once
// Named value lists (tables liste and liste_element): short lists of free
// values the site keeps itself (drivers, technicians, towns...). The pick
// lists read one by its name with GetList; these are the editor's statements.
#include <QList>
#include <QString>

namespace ShellDb::ValueLists {

struct ListName {
    QString id;    // liste.idliste, as text
    QString name;  // liste.nomliste
};

// Every list, in name order.
QList<ListName> Names();
// Adds a displayed value to the list; the same value may be added twice.
void AddValue(const QString& idliste, const QString& text);
// Removes one row holding the text (displayed or not); nothing when there is none.
void RemoveValue(const QString& idliste, const QString& text);

}  // namespace ShellDb::ValueLists
