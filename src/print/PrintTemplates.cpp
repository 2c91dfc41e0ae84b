// The print job's variables, coordinate texts, font descriptions and the
// text sections of template files.
#include "print/ClsKorvanePrint.h"

#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"

using KorvaneFunctions::Single;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Error number GetFont raises for a font size that is not above zero.
constexpr qint32 kInvalidTemplateValue = 380;

QString numberedKey(const char* key, int n) { return QString::fromLatin1(key) + QString::number(n); }

}  // namespace

// Names and values sit in two parallel lists matched by index, so every insertion and removal must
// touch both. The order matters because ReplaceVariables substitutes in list order.
void ClsKorvanePrint::AddVariable(const QString& name, const QString& value) {
    Trap("ClsKorvanePrint.AddVariable", Propagate, {name, value}, [&] {
        if (name.isEmpty()) return;
        // A redefined variable moves to the end of the replacement order.
        const qsizetype i = m_VarNames.indexOf(name);
        if (i >= 0) {
            m_VarNames.removeAt(i);
            m_VarValues.removeAt(i);
        }
        m_VarNames.append(name);
        m_VarValues.append(value);
    });
}

// An unknown name gives an empty string, which the caller cannot tell from a variable defined as
// empty.
QString ClsKorvanePrint::GetVariable(const QString& name) const {
    return Trap("ClsKorvanePrint.GetVariable", Propagate, {name}, [&] {
        const qsizetype i = m_VarNames.indexOf(name);
        return i >= 0 ? m_VarValues.at(i) : QString();
    });
}

QString ClsKorvanePrint::ReplaceVariables(const QString& text) const {
    // A list's cells seldom name a variable or an escape: kept as they are.
    if (!text.contains(QLatin1Char('#')) && !text.contains(QLatin1Char('\\'))) return text;
    return Trap("ClsKorvanePrint.ReplaceVariables", Propagate, {text}, [&] {
        // A plain substitution in list order, which templates rely on: with NUM
        // defined before NUM2, "#NUM2" is NUM's value followed by 2.
        QString t = text;
        // A value may itself name a variable that stands later in the list: with A = "#B" followed
        // by B = "x", "#A" ends as "x". In the reverse order "#B" would remain. The loop stops as
        // soon as no "#" is left to replace.
        for (qsizetype i = 0; i < m_VarNames.size() && t.contains(QLatin1Char('#')); ++i)
            t.replace(QLatin1Char('#') + m_VarNames.at(i), m_VarValues.at(i));
        // The escapes are converted after the variables, so those that arrive inside a variable's
        // value are converted too.
        t.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
        t.replace(QLatin1String("\\t"), QLatin1String("\t"));
        return t;
    });
}

void ClsKorvanePrint::ParseVariables(const QString& file, const QString& section) {
    Trap("ClsKorvanePrint.ParseVariables", Propagate, {file, section}, [&] {
        // The leading "0" turns a missing Count into 0 instead of an empty text, and leaves a
        // plain number unchanged: "12" is read as "012".
        const qint16 count = KorvaneFunctions::CInt(QStringLiteral("0") + GetINIValue(file, section, QStringLiteral("Count"), QString()));
        // A gap in the numbering does no harm: AddVariable ignores an empty name and the loop runs
        // on to Count.
        for (int n = 1; n <= count; ++n)
            AddVariable(GetINIValue(file, section, numberedKey("Var", n), QString()),
                        GetINIValue(file, section, numberedKey("Val", n), QString()));
    });
}

// Reads "x|y|width|height". Variables are replaced before the split, so one value holding "|" can
// supply several fields. A field that is not numeric counts as 0, and fields beyond the fourth are
// ignored. "10|20+5|50|8" gives x 10, y 25, width 50 and height 8.
PrintCoords ClsKorvanePrint::GetCoord(const QString& text) const {
    return Trap("ClsKorvanePrint.GetCoord", Propagate, {text}, [&] {
        const QStringList fields = ReplaceVariables(text).split(QLatin1Char('|'));
        Single v[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            QString f = i < fields.size() ? fields.at(i) : QString();
            const qsizetype plus = f.indexOf(QLatin1Char('+'));
            if (plus >= 0) {
                // Sums are whole numbers: "123,6+5" is 124 + 5. Only five
                // characters after the "+" count.
                const qint16 a = KorvaneFunctions::CInt(Decimales(f.left(plus)));
                const qint16 b = KorvaneFunctions::CInt(Decimales(f.mid(plus + 1, 5)));
                // Added in 32 bits so that the range check sees the true sum: 30000+10000 gives
                // 40000 and raises the overflow error instead of wrapping.
                const qint32 sum = qint32(a) + qint32(b);
                if (sum < -32768 || sum > 32767) KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
                f = QString::number(sum);
            }
            f = Decimales(f);
            v[i] = KorvaneFunctions::IsNumeric(f) ? KorvaneFunctions::CSng(f) : Single(0);
        }
        return PrintCoords{v[0], v[1], v[2], v[3]};
    });
}

// Reads "family|size|bold|italic|underline", where only "1" switches a style on. Missing trailing
// fields are padded as empty, so "Arial|10|1" is 10 point bold, neither italic nor underlined.
QFont ClsKorvanePrint::GetFont(const QString& text) const {
    return Trap("ClsKorvanePrint.GetFont", Propagate, {text}, [&] {
        QStringList f = ReplaceVariables(text).split(QLatin1Char('|'));
        while (f.size() < 5) f.append(QString());
        // The size is rounded before it is checked, so 0.00001 becomes 0 and is refused like a
        // size of zero.
        const double size = KorvaneFunctions::Round(KorvaneFunctions::CDbl(Decimales(f.at(1))), 4);
        if (!(size > 0)) KorvaneFunctions::Raise(kInvalidTemplateValue, QStringLiteral("Valeur de propriété non valide"));
        QFont font(f.at(0));
        font.setPointSizeF(size);
        font.setBold(f.at(2) == QLatin1String("1"));
        font.setItalic(f.at(3) == QLatin1String("1"));
        font.setUnderline(f.at(4) == QLatin1String("1"));
        return font;
    });
}

void ClsKorvanePrint::ParseText(const QString& file, const QString& section) {
    Trap("ClsKorvanePrint.ParseText", Propagate, {file, section}, [&] {
        // Read first: a text section needs a Font with a size even when every
        // text has its own.
        const QFont sectionFont = GetFont(GetINIValue(file, section, QStringLiteral("Font"), QString()));
        // Texts are numbered from 1 without a gap: the first empty Str ends the section, even if
        // higher numbers follow.
        for (int n = 1;; ++n) {
            const QString str = GetINIValue(file, section, numberedKey("Str", n), QString());
            if (str.isEmpty()) break;
            const QString alignText = GetINIValue(file, section, numberedKey("Align", n), QString()).toLower();
            // The text was put in lower case above, so "Right" and "RIGHT" both match. Anything
            // else, a missing Align included, means left.
            const qint32 align = alignText == QLatin1String("right") ? 1 : alignText == QLatin1String("center") ? 2 : 0;
            const PrintCoords c = GetCoord(GetINIValue(file, section, numberedKey("Coord", n), QString()));
            const QString fontText = GetINIValue(file, section, numberedKey("Font", n), QString());
            // The section's font stands in only when the text names none; a Font entry of its own
            // must be complete, as it takes no size or style from the section.
            const QFont font = fontText.isEmpty() ? sectionFont : GetFont(fontText);
            AddText(str, font, c.x, c.y, c.width, c.height, align, true, 0);
        }
    });
}
