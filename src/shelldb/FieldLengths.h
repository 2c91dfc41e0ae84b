#pragma once
// Entry fields take at most what the column they are saved to holds (from the
// schema description), so that a text saved on one engine reads the same on
// another: one-line fields and editable combo boxes get it as their maximum
// length; multi-line fields, which have none, are checked when the window saves.
#include <QString>
#include <initializer_list>

class QWidget;

namespace ShellDb {

struct FieldColumn {
    const char* field;  // the control's objectName
    const char* table;
    const char* column;
};

// Sets the limits of the window's fields (a one-line field's own shorter
// maximum length stays). A field the window lacks, or a
// column holding no text, is a fault (error 5): the list is the window's own.
void LimitFields(QWidget* window, std::initializer_list<FieldColumn> fields);

// The length of the column the field was limited to; 0 when it was not.
int ColumnLimit(const QWidget* field);

// A text typed elsewhere (an input box) for the column: false, with the field
// message on `field`, when it is longer than the column.
bool FitsColumn(QWidget* field, const QString& text, const char* table, const char* column);

// The first limited field whose text is longer than its column gets the field
// message and false; true when every one fits.
bool FieldLengthsFit(QWidget* window);

}  // namespace ShellDb
