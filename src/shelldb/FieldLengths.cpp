/*
 * Keeps typed text within the length of the column it is saved to. LimitFields looks up the
 * lengths in the schema and stores them as a property on the controls, limiting typing directly
 * where a line edit exists. ColumnLimit and FieldLengthsFit later read that property, so
 * LimitFields has to run first; FitsColumn asks the schema itself and needs no preparation.
 */
#include "shelldb/FieldLengths.h"

#include "data/schema/SchemaDef.h"
#include "base/KvError.h"
#include "shell/FieldValidation.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ShellDb {

namespace {

const char* const LengthProperty = "ColumnLength";

void tooLong(QWidget* field, int n) { KorvaneMain::ErreurPerso(field, QStringLiteral("Ce texte ne peut dépasser %1 caractères.").arg(n)); }

QString textOf(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
    return QString();
}

}  // namespace

void LimitFields(QWidget* window, std::initializer_list<FieldColumn> fields) {
    for (const FieldColumn& f : fields) {
        auto* w = window->findChild<QWidget*>(QLatin1String(f.field));
        const int n = KorvaneData::schema::ColumnLength(QLatin1String(f.table), QLatin1String(f.column));
        // Raised in the middle of the loop: fields listed earlier keep the limits already set.
        if (!w || n == 0)
            KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("LimitFields : %1 -> %2.%3").arg(QLatin1String(f.field),
                                                                                             QLatin1String(f.table), QLatin1String(f.column)));
        w->setProperty(LengthProperty, n);
        QLineEdit* line = qobject_cast<QLineEdit*>(w);
        // A combo box that is not editable has no line edit, so it gets the property alone.
        if (auto* c = qobject_cast<QComboBox*>(w)) line = c->lineEdit();
        // QLineEdit's limit is a 32-bit count; a text column is larger than any
        // typing. A window's own shorter limit stays.
        if (line && n < line->maxLength()) line->setMaxLength(n);
    }
}

// A missing property converts to 0.
int ColumnLimit(const QWidget* field) { return field->property(LengthProperty).toInt(); }

bool FieldLengthsFit(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QVariant n = w->property(LengthProperty);
        // Text of exactly n characters fits. Widgets without the property are passed over.
        if (!n.isValid() || textOf(w).size() <= n.toInt()) continue;
        tooLong(w, n.toInt());
        return false;
    }
    return true;
}

bool FitsColumn(QWidget* field, const QString& text, const char* table, const char* column) {
    const int n = KorvaneData::schema::ColumnLength(QLatin1String(table), QLatin1String(column));
    // A length of 0 means the schema gives no limit, so the text is accepted.
    if (n == 0 || text.size() <= n) return true;
    tooLong(field, n);
    return false;
}

}  // namespace ShellDb
