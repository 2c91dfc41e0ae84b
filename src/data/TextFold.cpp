/*
 * Lowering the text first lets the table list the accented letters in lower case only.
 */
#include "data/TextFold.h"

namespace KorvaneData {

QString FoldForLookup(const QString& text, const QString& allowed) {
    static const struct {
        const char16_t* from;
        char16_t to;
    } table[] = {{u"éèêë", u'E'}, {u"îï", u'I'}, {u"àâä", u'A'}, {u"ç", u'C'}, {u"ôö", u'O'}, {u"ùûü", u'U'}, {u"-", u' '}};
    QString out;
    for (QChar c : text.toLower()) {
        QString folded = QString(c).toUpper();
        for (const auto& row : table)
            if (QStringView(row.from).contains(c)) folded = QChar(row.to);
        // An upper case of two characters is dropped: "ß" gives "SS". With capitals and the blank
        // allowed, "Pré-A1" gives "PRE A".
        if (folded.size() == 1 && allowed.contains(folded.at(0))) out += folded;
    }
    return out;
}

}  // namespace KorvaneData
