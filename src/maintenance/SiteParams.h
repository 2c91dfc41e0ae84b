#pragma once
// The site settings of table parametre that carry a description, as the
// options window shows and edits them, by kind (typeparam).
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace Maintenance {

struct SiteParamRow {
    QString name;   // nomparam
    QString label;  // descparam
    QString kind;   // typeparam, compared as text
    QString shown;  // the value as the column "Valeur" shows it
};

// The stored value as shown for its kind. A whole or decimal value that is
// neither empty nor a number fails (type mismatch).
QString ShownSiteValue(const QString& kind, const QString& stored);

// Rows in idparam order, handed to add one by one: a faulty row stops the
// reading there with an error, the rows before it already handed over.
void ReadSiteParams(const std::function<void(const SiteParamRow&)>& add);

struct SiteParamEdit {
    QString shown;
    QString stored;
};
// What an entry confirmed in the dialog shows and stores, by kind.
SiteParamEdit EditedSiteValue(const QString& kind, const QVariant& entered);

}  // namespace Maintenance

namespace Maintenance {
// A shown date (and time) read back for the date field; 1 January 2000 when
// the text is no date.
QDateTime ShownSiteDate(const QString& shown);
}
