/*
 * Turns JSON text into a tree of JsonValue objects by recursive descent, and gives typed access to
 * that tree. ParseJSON starts the work; ReadObject and ReadArray call ReadValue for each item,
 * which hands back to them for nested containers. The readers share one 1-based position passed by
 * reference, and each leaves it where the next must start. Problems inside a container are added
 * to a process-wide error text, and the part already read is still returned, so a caller has to
 * look at GetParserErrors as well as at the result. Numbers go through ConvertNumber, which
 * normalises them to plain decimal text before deriving the double.
 */
#include "base/Json.h"

#include "base/KvError.h"
#include "base/StringBuilder.h"
#include "base/TextUtils.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace KorvaneFunctions {

namespace {

// Raised by DepthGuard as an ordinary KvError, so the enclosing container catches it and reports
// it like a bad value.
constexpr qint32 kOutOfStack = 28;
// Deeper nesting fails like running out of stack would, inside the reader
// instead of crashing the process.
constexpr int kMaxDepth = 512;
// The decimal range: 96-bit whole numbers, at most 28 decimals.
constexpr int kMaxScale = 28;
// Kept as text because two digit strings of equal length compare in numeric order. Its length, 29,
// is also the most digits ConvertNumber accepts before the decimal point.
const QString kMaxDecimal = QStringLiteral("79228162514264337593543950335");

// One error text for the whole process, emptied by each ParseJSON.
QString g_errors;
// Containers currently open, counted across ReadObject and ReadArray together.
int g_depth = 0;

// Counts one nesting level for as long as a container reader runs, whichever way it leaves. It
// must be the reader's first local, outside its try block, so that the error for too deep a level
// goes to the enclosing container.
class DepthGuard {
public:
    DepthGuard() {
        // Tested before counting: a constructor that throws has no destructor run, so raising
        // after the increment would leave the count one too high. 512 levels may be open, the
        // 513th raises.
        if (g_depth >= kMaxDepth) KorvaneFunctions::Raise(kOutOfStack, QStringLiteral("Espace pile insuffisant"));
        ++g_depth;
    }
    ~DepthGuard() { --g_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Positions run from 1 to the length. The loops of the readers end on this test, and a position
// just past the end is a normal state.
bool inside(const QString& text, qint32 pos) { return pos >= 1 && pos <= text.size(); }

// The character at a position; a null character beyond the end.
QChar at(const QString& text, qint32 pos) { return inside(text, pos) ? text.at(pos - 1) : QChar(); }

// A count of -1 takes everything up to the end of the text.
QString mid(const QString& text, qint32 pos, qint32 count = -1) {
    if (pos > text.size()) return QString();
    return text.mid(pos - 1, count);
}

// Each message ends with a line break, so several errors from one parse stay on separate lines.
void addError(const QString& line) { g_errors += line + CrLf; }

// Where a misspelt word ends: the next blank, separator, bracket or quote.
bool endsWord(QChar c) {
    switch (c.unicode()) {
    case ' ': case '\t': case '\r': case '\n': case ',': case ':': case '[': case ']': case '{': case '}':
    case '(': case ')': case '/': case '"': case '\'':
        return true;
    default:
        return false;
    }
}

// Rounds a string of significant digits to `keep` digits, half to even.
// Returns false when nothing is left.
bool roundSignificant(QString& digits, qint64& point, qint64 keep) {
    // Nothing to cut. With keep at 2, "125" becomes "12" (a tie, and 2 is even), "135" becomes
    // "14" (a tie, and 3 is odd), and "1251" becomes "13" because the tail breaks the tie.
    if (digits.size() <= keep) return true;
    // The first digit lies more than one place below the last kept place, so the number is less
    // than a tenth of that unit and rounds to nothing.
    if (keep < 0) {
        digits.clear();
        return false;
    }
    const QChar next = digits.at(keep);
    const bool tail = std::any_of(digits.cbegin() + keep + 1, digits.cend(), [](QChar c) { return c != QLatin1Char('0'); });
    // With keep at 0 there is no digit before the cut; it counts as an even zero, so an exact half
    // rounds down to nothing.
    const bool lastOdd = keep > 0 && (digits.at(keep - 1).unicode() - '0') % 2 == 1;
    digits.truncate(keep);
    if (next > QLatin1Char('5') || (next == QLatin1Char('5') && (tail || lastOdd))) {
        // Carries through trailing nines: "995" kept to 2 digits turns into "00" and then, with no
        // digit left to raise, into "100".
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9')) digits[i--] = QLatin1Char('0');
        if (i >= 0) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        } else {
            digits.prepend(QLatin1Char('1'));
            // The number gained a digit in front, so the decimal point moves one place right to
            // keep its size.
            ++point;
        }
    }
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    return !digits.isEmpty();
}

}  // namespace

// ---- values ---------------------------------------------------------------

JsonValue::JsonValue(JsonDict d) : m_v(std::make_shared<const JsonDict>(std::move(d))) {}
// The container is moved into a shared constant object: copies of the value share it, and it can
// no longer be filled through them. Complete the list or dictionary before wrapping it.
JsonValue::JsonValue(JsonList l) : m_v(std::make_shared<const JsonList>(std::move(l))) {}

// No conversion takes place: the text "true" or the number 1 raises a type mismatch. The other
// typed accessors follow the same rule.
bool JsonValue::toBool() const {
    if (!isBool()) KorvaneFunctions::RaiseTypeMismatch();
    return std::get<bool>(m_v);
}

// The reference points into this value, so it must not outlive it.
const JsonNumber& JsonValue::number() const {
    if (!isNumber()) KorvaneFunctions::RaiseTypeMismatch();
    return std::get<JsonNumber>(m_v);
}

const QString& JsonValue::text() const {
    if (!isText()) KorvaneFunctions::RaiseTypeMismatch();
    return std::get<QString>(m_v);
}

// The reference points into the shared container, and stays good while some value still holds that
// container.
const JsonDict& JsonValue::dict() const {
    if (!isDict()) KorvaneFunctions::RaiseTypeMismatch();
    return *std::get<std::shared_ptr<const JsonDict>>(m_v);
}

const JsonList& JsonValue::list() const {
    if (!isList()) KorvaneFunctions::RaiseTypeMismatch();
    return *std::get<std::shared_ptr<const JsonList>>(m_v);
}

// Gives the scalar kinds as text, with Empty and Null both as a null string. A dictionary or list
// leaves the switch and raises a type mismatch.
QString JsonValue::toText() const {
    switch (kind()) {
    case Kind::Empty:
    case Kind::Null: return QString();
    case Kind::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number: return number().text;
    case Kind::Text: return text();
    case Kind::Dict:
    case Kind::List: break;
    }
    KorvaneFunctions::RaiseTypeMismatch();
}

// A list raises an invalid call, and other kinds that are not a dictionary raise the type mismatch
// of dict(). An absent key raises nothing and gives a default value.
JsonValue JsonValue::member(const QString& key) const {
    if (isList()) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Argument ou appel de procédure incorrect"));
    return dict().item(key);
}

bool JsonDict::exists(const QString& key) const { return m_index.contains(key); }

// Absence gives the same default value as a stored default one would; use exists() to tell them
// apart.
JsonValue JsonDict::item(const QString& key) const {
    const auto found = m_index.constFind(key);
    return found == m_index.cend() ? JsonValue() : m_values[size_t(*found)];
}

// Keys and values sit in two parallel lists in insertion order, and the index maps a key to its
// place in both. A duplicate raises before anything changes, so the first value stays.
void JsonDict::add(const QString& key, JsonValue value) {
    if (exists(key))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::DuplicateKey, QStringLiteral("Cette clé est déjà associée à un élément de cette collection"));
    // The size is taken before the append, so it is the place the new key is about to get: 0 for
    // the first one.
    m_index.insert(key, m_keys.size());
    m_keys.append(key);
    m_values.push_back(std::move(value));
}

// Positions start at 1: a list of three accepts 1 to 3, and 0 or 4 raises.
const JsonValue& JsonList::item(qint32 position) const {
    if (position < 1 || position > count())
        KorvaneFunctions::RaiseOutOfRange();
    return m_items[size_t(position - 1)];
}

// ---- numbers --------------------------------------------------------------

JsonNumber ConvertNumber(const QString& characters) {
    // Whole and decimal digits may each be missing, but not both: ".5" and "5." pass, while an
    // empty string, "." and "e5" raise.
    static const QRegularExpression form(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?)([0-9]+))?$"));
    const QRegularExpressionMatch m = form.match(characters);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Nombre incorrect"));

    // The value is 0.<digits> x 10^point.
    QString digits = m.captured(2) + m.captured(3);
    // "0.00125" gives the digits "000125" with point 1; removing three leading zeros leaves "125"
    // and point -2, which is 0.125 x 10^-2.
    qint64 point = m.capturedLength(2);
    qint64 exponent = 0;
    // Capped at each digit so that a very long exponent cannot overflow; the cap is already far
    // outside the range handled below.
    for (QChar c : m.capturedView(5)) exponent = std::min<qint64>(exponent * 10 + (c.unicode() - '0'), 1'000'000'000);
    point += m.captured(4) == QLatin1String("-") ? -exponent : exponent;

    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0')) ++lead;
    digits.remove(0, lead);
    point -= lead;
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);

    JsonNumber n;
    // Keeping point + 28 digits leaves at most 28 after the decimal point. Zero, or a number
    // rounded away entirely, returns before the sign is applied, so "-0" and "0" give the same
    // result.
    if (digits.isEmpty() || !roundSignificant(digits, point, point + kMaxScale)) return n;

    const auto overflow = [] { KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité")); };
    // Must come before the text is built, since a huge exponent would otherwise ask for that many
    // padding zeros.
    if (point > kMaxDecimal.size()) overflow();
    // Padding to 29 digits makes the string comparison valid: "8e28" has the digit "8" and point
    // 29, becomes 8 followed by 28 zeros, and overflows.
    if (point == kMaxDecimal.size() && digits.left(point).leftJustified(point, QLatin1Char('0')) > kMaxDecimal)
        overflow();

    QString text;
    if (point <= 0)
        text = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
    else if (digits.size() <= point)
        text = digits + QString(point - digits.size(), QLatin1Char('0'));
    else
        text = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    if (m.captured(1) == QLatin1String("-")) text.prepend(QLatin1Char('-'));
    n.text = text;
    // Read from the normalised text, not from the input, so the double and the text stand for the
    // same rounded number. The C locale fixes the point as decimal sign.
    n.value = QLocale::c().toDouble(text);
    return n;
}

// ---- reader ---------------------------------------------------------------

JsonValue ParseJSON(const QString& text) {
    // Errors belong to the latest parse: fetch them with GetParserErrors before parsing again.
    g_errors.clear();
    g_depth = 0;
    qint32 pos = 1;
    SkipBlanks(text, pos);
    try {
        const QChar c = at(text, pos);
        // The top level must be an object or an array; a lone number or string is refused. Reading
        // stops at the end of that container, and what follows it is not looked at.
        if (c == QLatin1Char('{')) return ReadObject(text, pos);
        if (c == QLatin1Char('[')) return ReadArray(text, pos);
    } catch (const KorvaneFunctions::KvError&) {
        return JsonValue();
    }
    g_errors = QStringLiteral("Invalid JSON");
    return JsonValue();
}

QString GetParserErrors() { return g_errors; }

void SkipBlanks(const QString& text, qint32& pos) {
    bool slash = false, comment = false, longComment = false;
    while (inside(text, pos)) {
        const QChar c = at(text, pos);
        switch (c.unicode()) {
        case '\r':
        case '\n':
            // A line end closes a line comment but leaves a block comment open.
            if (!longComment) slash = comment = false;
            break;
        case '\t': case ' ': case '(': case ')':
            break;
        case '/':
            if (longComment) {
                if (slash) slash = comment = longComment = false;
            } else if (comment) {
                // a line comment runs to the end of its line, whatever it holds
            } else if (slash) {
                comment = true;
                slash = false;
            } else {
                slash = true;
            }
            break;
        case '*':
            if (longComment) {
                slash = true;  // so that "**/" closes it too
                break;
            }
            if (comment) break;
            if (slash) {
                comment = longComment = true;
                slash = false;
            } else {
                slash = true;
            }
            break;
        default:
            if (!comment) return;
        }
        ++pos;
    }
}

// Chooses the reader by the first character without consuming it. An unknown character falls to
// ReadNumber, which collects nothing, so ConvertNumber raises and the enclosing container reports
// it.
JsonValue ReadValue(const QString& text, qint32& pos) {
    SkipBlanks(text, pos);
    switch (at(text, pos).unicode()) {
    case '{': return ReadObject(text, pos);
    case '[': return ReadArray(text, pos);
    case '"':
    case '\'': return JsonValue(ReadString(text, pos));
    case 't':
    case 'f': return JsonValue(ReadBoolean(text, pos));
    case 'n': return ReadNull(text, pos);
    default: return ReadNumber(text, pos);
    }
}

// Reads pairs until the closing brace, the end of the text or an error. On an error the pairs read
// so far are returned, and the position stays where reading stopped.
JsonValue ReadObject(const QString& text, qint32& pos) {
    DepthGuard depth;
    JsonDict dict;
    SkipBlanks(text, pos);
    if (at(text, pos) != QLatin1Char('{')) {
        addError(QStringLiteral("Invalid Object at position %1 : %2").arg(pos).arg(mid(text, pos)));
        return JsonValue(std::move(dict));
    }
    ++pos;
    for (;;) {
        SkipBlanks(text, pos);
        const QChar c = at(text, pos);
        if (c == QLatin1Char('}')) {
            ++pos;
            break;
        }
        // The comma is passed over when present but not required between pairs.
        if (c == QLatin1Char(',')) {
            ++pos;
            SkipBlanks(text, pos);
        } else if (!inside(text, pos)) {
            addError(QStringLiteral("Missing '}': ") + text.right(20));
            break;
        }
        // Declared outside the try block so that the message can name the key. For {"a":1,"a":2}
        // the second add raises, the error names "a", and the result keeps 1.
        QString key;
        try {
            key = ReadKey(text, pos);
            JsonValue value = ReadValue(text, pos);
            dict.add(key, std::move(value));
        } catch (const KorvaneFunctions::KvError& e) {
            addError(e.description() + QStringLiteral(": ") + key);
            break;
        }
    }
    return JsonValue(std::move(dict));
}

// Works like ReadObject, with items in place of pairs. Commas are optional here too: "[1 2]" gives
// two items.
JsonValue ReadArray(const QString& text, qint32& pos) {
    DepthGuard depth;
    JsonList list;
    SkipBlanks(text, pos);
    if (at(text, pos) != QLatin1Char('[')) {
        addError(QStringLiteral("Invalid Array at position %1 : %2").arg(pos).arg(mid(text, pos, 20)));
        return JsonValue(std::move(list));
    }
    ++pos;
    for (;;) {
        SkipBlanks(text, pos);
        const QChar c = at(text, pos);
        if (c == QLatin1Char(']')) {
            ++pos;
            break;
        }
        if (c == QLatin1Char(',')) {
            ++pos;
            SkipBlanks(text, pos);
        } else if (!inside(text, pos)) {
            addError(QStringLiteral("Missing ']': ") + text.right(20));
            break;
        }
        try {
            // The position is on a significant character here, so an unchanged position after
            // ReadValue means that nothing was consumed.
            const qint32 start = pos;
            list.add(ReadValue(text, pos));
            // A misspelt true, false or null leaves the position on it: once
            // reported, the word is passed over so the array does not read it again.
            if (pos == start && inside(text, pos)) {
                // Moves at least one character, which guarantees progress. "[tru, 1]" reports the
                // word once, stops at the comma and gives the items false and 1.
                do ++pos;
                while (inside(text, pos) && !endsWord(at(text, pos)));
            }
        } catch (const KorvaneFunctions::KvError& e) {
            addError(e.description() + QStringLiteral(": ") + mid(text, pos, 20));
            break;
        }
    }
    return JsonValue(std::move(list));
}

// Returns the key with the position just past its colon. Quotes are optional, so {a:1} is read as
// well, and a colon inside quotes belongs to the key.
QString ReadKey(const QString& text, qint32& pos) {
    SkipBlanks(text, pos);
    bool inDouble = false, inSingle = false;
    QString key;
    while (inside(text, pos)) {
        const QChar c = at(text, pos);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A reference to the flag of the quote kind just met, so one toggle serves both kinds.
            bool& flag = c == QLatin1Char('"') ? inDouble : inSingle;
            flag = !flag;
            ++pos;
            if (!flag) {
                SkipBlanks(text, pos);
                // After a closing quote the next significant character must be the colon. It is
                // not consumed here: the next pass of the loop does that and returns.
                if (at(text, pos) != QLatin1Char(':')) {
                    addError(QStringLiteral("Invalid Key at position %1 : %2").arg(pos).arg(key));
                    return key;
                }
            }
        } else if (c == QLatin1Char(':')) {
            ++pos;
            if (!inDouble && !inSingle) return key;
            key += c;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char(' ')) {
            ++pos;
        } else {
            key += c;
            ++pos;
        }
    }
    return key;
}

// The opening quote decides which one closes the string; the other kind is plain text inside it.
// An unclosed string returns what was read without an error, and the container then reports its
// missing bracket.
QString ReadString(const QString& text, qint32& pos) {
    SkipBlanks(text, pos);
    const QChar quote = at(text, pos);
    ++pos;
    ClsStringBuilder out;
    while (inside(text, pos)) {
        const QChar c = at(text, pos);
        if (c == QLatin1Char('\\')) {
            ++pos;
            const QChar e = at(text, pos);
            switch (e.unicode()) {
            case '"': case '\\': case '/': case '\'': out.Append(QString(e)); ++pos; break;
            case 'b': out.Append(QStringLiteral("\b")); ++pos; break;
            case 'f': out.Append(QStringLiteral("\f")); ++pos; break;
            case 'n': out.Append(QStringLiteral("\n")); ++pos; break;
            case 'r': out.Append(QStringLiteral("\r")); ++pos; break;
            case 't': out.Append(QStringLiteral("\t")); ++pos; break;
            case 'u': {
                ++pos;
                // Up to four hex digits; reading stops at the first other character.
                ushort code = 0;
                for (QChar h : mid(text, pos, 4)) {
                    const int d = h.unicode() < 128 ? QStringLiteral("0123456789abcdef").indexOf(h.toLower()) : -1;
                    if (d < 0) break;
                    code = ushort(code * 16 + d);
                }
                out.Append(QString(QChar(code)));
                pos += 4;
                break;
            }
            default:
                break;  // the backslash is dropped; the character is read as it stands
            }
        } else if (c == quote) {
            ++pos;
            break;
        } else {
            out.Append(QString(c));
            ++pos;
        }
    }
    return out.toString();
}

// Collects any run of number characters and leaves their order to ConvertNumber, so "1-2" is taken
// whole and raises there.
JsonValue ReadNumber(const QString& text, qint32& pos) {
    SkipBlanks(text, pos);
    static const QString numberChars = QStringLiteral("+-0123456789.eE");
    QString characters;
    while (inside(text, pos) && numberChars.contains(at(text, pos))) {
        characters += at(text, pos);
        ++pos;
    }
    // Reaching the end of the text means the container is not closed: the digits are not
    // converted, and the container reports the missing bracket on its next pass.
    if (!inside(text, pos)) return JsonValue();
    return JsonValue(ConvertNumber(characters));
}

// Matches lower case exactly. On a misspelt word it reports, returns false and leaves the position
// unchanged, which is the sign ReadArray uses to pass over the word.
bool ReadBoolean(const QString& text, qint32& pos) {
    if (mid(text, pos, 4) == QLatin1String("true")) {
        pos += 4;
        return true;
    }
    if (mid(text, pos, 5) == QLatin1String("false")) {
        pos += 5;
        return false;
    }
    addError(QStringLiteral("Invalid Boolean at position %1 : %2").arg(pos).arg(mid(text, pos)));
    return false;
}

// A real null gives a JsonNull value, distinct from the default value returned for a misspelt one.
// The position is left unchanged on failure, as in ReadBoolean.
JsonValue ReadNull(const QString& text, qint32& pos) {
    if (mid(text, pos, 4) == QLatin1String("null")) {
        pos += 4;
        return JsonValue(JsonNull{});
    }
    addError(QStringLiteral("Invalid null value at position %1 : %2").arg(pos).arg(mid(text, pos)));
    return JsonValue();
}

}  // namespace KorvaneFunctions
