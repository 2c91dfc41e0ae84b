#pragma once
// A lenient JSON reader: comments, single quotes, unquoted keys and missing
// commas are accepted, and a fault does not stop the reading. Each fault adds a
// line to one error text, which the caller asks for after ParseJSON.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>
#include <vector>

namespace KorvaneFunctions {

class JsonDict;
class JsonList;

struct JsonNull {};

// A decimal number: its value and its exact decimal text ("." as the point, no
// exponent, no needless zeros, at most 28 decimals).
struct JsonNumber {
    double value = 0;
    QString text = QStringLiteral("0");
};

// One value of the tree. Default-constructed it is the empty value (no value at
// all), which is also what ParseJSON gives when there is no root. Dictionaries
// and lists are shared and never change once read.
class JsonValue {
public:
    enum class Kind { Empty, Null, Bool, Number, Text, Dict, List };

    JsonValue() = default;
    explicit JsonValue(JsonNull) : m_v(JsonNull{}) {}
    explicit JsonValue(bool b) : m_v(b) {}
    explicit JsonValue(JsonNumber n) : m_v(std::move(n)) {}
    explicit JsonValue(QString s) : m_v(std::move(s)) {}
    JsonValue(const char*) = delete;  // would silently become a bool
    explicit JsonValue(JsonDict d);
    explicit JsonValue(JsonList l);

    Kind kind() const { return Kind(m_v.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    bool isDict() const { return kind() == Kind::Dict; }
    bool isList() const { return kind() == Kind::List; }

    // The accessors raise a type mismatch when the value is of another kind.
    bool toBool() const;
    const JsonNumber& number() const;
    const QString& text() const;
    const JsonDict& dict() const;
    const JsonList& list() const;

    // Text form of a plain value: the text itself, the number's decimal text,
    // "true"/"false", the empty text for null and empty. A type mismatch for a
    // dictionary or a list.
    QString toText() const;
    // The member of a dictionary, the empty value when it is missing. Asking a
    // list or a plain value for a member is a failure.
    JsonValue member(const QString& key) const;

private:
    std::variant<std::monostate, JsonNull, bool, JsonNumber, QString, std::shared_ptr<const JsonDict>,
                 std::shared_ptr<const JsonList>>
        m_v;
};

// Text keys compared exactly, each present once, kept in insertion order.
class JsonDict {
public:
    qint32 count() const { return qint32(m_keys.size()); }
    bool exists(const QString& key) const;
    // The empty value when the key is missing.
    JsonValue item(const QString& key) const;
    const QStringList& keys() const { return m_keys; }
    // A key already present is a failure; the dictionary is left unchanged.
    void add(const QString& key, JsonValue value);

private:
    QStringList m_keys;
    std::vector<JsonValue> m_values;
    QHash<QString, qsizetype> m_index;  // key -> position in m_keys
};

// Elements in reading order, positions counted from 1.
class JsonList {
public:
    qint32 count() const { return qint32(m_items.size()); }
    // A position outside 1..count is a failure.
    const JsonValue& item(qint32 position) const;
    void add(JsonValue value) { m_items.push_back(std::move(value)); }

private:
    std::vector<JsonValue> m_items;
};

// Reads a text: a dictionary when it starts (after blanks and comments) with
// "{", a list with "[", the empty value otherwise ("Invalid JSON").
JsonValue ParseJSON(const QString& text);
// The fault lines of the last ParseJSON; empty when it read without fault.
QString GetParserErrors();

// The reading procedures. Positions count characters from 1; each procedure
// advances `pos` past what it read.
void SkipBlanks(const QString& text, qint32& pos);
JsonValue ReadValue(const QString& text, qint32& pos);
JsonValue ReadObject(const QString& text, qint32& pos);
JsonValue ReadArray(const QString& text, qint32& pos);
QString ReadKey(const QString& text, qint32& pos);
QString ReadString(const QString& text, qint32& pos);
JsonValue ReadNumber(const QString& text, qint32& pos);
bool ReadBoolean(const QString& text, qint32& pos);
JsonValue ReadNull(const QString& text, qint32& pos);

// The characters of a number as read, converted in the C locale ("." as the
// decimal point). Raises a type mismatch when they are no number and an overflow
// beyond the decimal range (about 7.9E+28).
JsonNumber ConvertNumber(const QString& characters);

}  // namespace KorvaneFunctions
