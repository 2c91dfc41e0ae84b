/*
 * Runs a script held as JSON and gives the text it produces. Eval parses the script and walks the
 * top-level list; an object or a nested list goes to ExecCommand, which hands each key of an
 * object to command together with its parameters. Those go back through ExecCommand, so a
 * parameter may itself be a command, run only when it is asked for. Results are joined without a
 * separator. Variables and nesting depth belong to the instance, so a variable set in one Eval can
 * be read in the next.
 */
#include "base/JsonScript.h"

#include "base/KvError.h"
#include "base/StringBuilder.h"
#include "base/UiServices.h"

using namespace KorvaneFunctions;

namespace {

// The depth is tested before it is raised, so depths 0 to 40 run and the next one gives the error
// text.
constexpr qint32 kMaxNesting = 40;

// The parameter object of a command; a command given anything else cannot read it.
const JsonDict& paramsOf(const JsonValue& params) {
    if (!params.isDict()) KorvaneFunctions::RaiseTypeMismatch();
    return params.dict();
}

}  // namespace

QString ClsJSONScript::Eval(const QString& script) {
    const JsonValue root = ParseJSON(script);
    const QString errors = GetParserErrors();
    if (!errors.isEmpty() || root.isEmpty()) {
        KorvaneFunctions::MsgBox(errors, KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Parser Error"));
        return QString();
    }
    // A dictionary read without fault gets past the check above and raises a type mismatch here
    // instead of showing the box.
    const JsonList& elements = root.list();  // a script is a list of commands
    ClsStringBuilder out;
    for (qint32 i = 1; i <= elements.count(); ++i) {
        const JsonValue& e = elements.item(i);
        if (e.isNull())
            out.Append(QStringLiteral("null"));
        else if (e.isText())
            out.Append(e.text());
        else if (e.isNumber() || e.isBool())
            KorvaneFunctions::RaiseTypeMismatch();
        else
            out.Append(ExecCommand(e));
    }
    return out.toString();
}

QString ClsJSONScript::ExecCommand(const JsonValue& value) {
    if (m_nesting > kMaxNesting) return QStringLiteral("ERROR: Nesting level exceeded.");
    ++m_nesting;
    // The destructor lowers the depth on every way out, a thrown failure included; otherwise a
    // failed script would leave the instance closer to its limit for the next one.
    struct Leave {
        qint32& level;
        ~Leave() { --level; }
    } leave{m_nesting};

    switch (value.kind()) {
    case JsonValue::Kind::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonValue::Kind::Null: return QStringLiteral("null");
    case JsonValue::Kind::Text: return value.text();
    case JsonValue::Kind::List: {
        ClsStringBuilder out;
        const JsonList& list = value.list();
        for (qint32 i = 1; i <= list.count(); ++i) out.Append(ExecCommand(list.item(i)));
        return out.toString();
    }
    case JsonValue::Kind::Dict: {
        ClsStringBuilder out;
        const JsonDict& dict = value.dict();
        // Several keys in one object are several commands, run in insertion order.
        for (const QString& key : dict.keys()) out.Append(command(key, dict.item(key)));
        return out.toString();
    }
    case JsonValue::Kind::Number: return value.number().text;  // always with "." as the point
    // A missing parameter arrives here as the empty value and so reads as the empty text.
    case JsonValue::Kind::Empty: break;
    }
    return QString();
}

QString ClsJSONScript::param(const JsonValue& params, const QString& name) {
    return ExecCommand(paramsOf(params).item(name));
}

// Command names ignore case, but parameter names must be in lower case, since JsonDict compares
// its keys exactly.
QString ClsJSONScript::command(const QString& key, const JsonValue& params) {
    const QString name = key.toLower();
    if (name == QLatin1String("alert")) {
        const QString message = param(params, QStringLiteral("message"));
        KorvaneFunctions::MsgBox(message, KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, param(params, QStringLiteral("title")));
        return QString();
    }
    if (name == QLatin1String("input")) {
        const QString prompt = param(params, QStringLiteral("prompt"));
        const QString title = param(params, QStringLiteral("title"));
        return KorvaneFunctions::InputBox(prompt, title, param(params, QStringLiteral("default"))).value_or(QString());
    }
    if (name == QLatin1String("switch")) {
        const QString wanted = param(params, QStringLiteral("case")).toLower();
        const JsonValue items = paramsOf(params).item(QStringLiteral("items"));
        if (!items.isEmpty()) {
            const JsonList& list = items.list();
            // Cases are evaluated one by one up to the first match; commands inside later items,
            // or inside the default, then do not run.
            for (qint32 i = 1; i <= list.count(); ++i) {
                const JsonValue& item = list.item(i);
                if (param(item, QStringLiteral("case")).toLower() == wanted)
                    return ExecCommand(paramsOf(item).item(QStringLiteral("return")));
            }
        }
        return param(params, QStringLiteral("default"));
    }
    if (name == QLatin1String("set")) {
        const QString variable = param(params, QStringLiteral("name"));
        // The value is evaluated before the insert, so a value that reads this same variable still
        // sees its former content.
        m_variables.insert(variable, param(params, QStringLiteral("value")));
        return QString();
    }
    if (name == QLatin1String("get")) {
        const QString variable = param(params, QStringLiteral("name"));
        const auto stored = m_variables.constFind(variable);
        const QString found = ExecCommand(stored == m_variables.cend() ? JsonValue() : JsonValue(*stored));
        // A variable holding the empty text counts like one that was not set: both give the
        // default.
        return found.isEmpty() ? param(params, QStringLiteral("default")) : found;
    }
    if (name == QLatin1String("if")) {
        const QString a = param(params, QStringLiteral("value1"));
        const QString b = param(params, QStringLiteral("value2"));
        const QString type = param(params, QStringLiteral("type")).toLower();
        // "eq" ignores case, while the ordering tests compare texts by character code, so "10" is
        // less than "9". An unknown type leaves this false and runs the "false" branch.
        bool holds = false;
        if (type == QLatin1String("eq"))
            holds = a.compare(b, Qt::CaseInsensitive) == 0;
        else if (type == QLatin1String("gt"))
            holds = a.compare(b) > 0;
        else if (type == QLatin1String("lt"))
            holds = a.compare(b) < 0;
        else if (type == QLatin1String("gte"))
            holds = a.compare(b) >= 0;
        else if (type == QLatin1String("lte"))
            holds = a.compare(b) <= 0;
        return param(params, holds ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (name == QLatin1String("return")) return ExecCommand(params);

    // Anything else is a marker for the template stage: <%NAME(arguments)%>.
    QString arguments;
    if (params.isDict()) {
        QStringList texts;
        const JsonDict& args = params.dict();
        // Only the values reach the marker: {"field": {"a": "x", "b": "y"}} gives <%FIELD(x,y)%>.
        // A list in place of the dictionary is joined without commas.
        for (const QString& k : args.keys()) texts << ExecCommand(args.item(k));
        arguments = texts.join(QLatin1Char(','));
    } else {
        arguments = ExecCommand(params);
    }
    return QStringLiteral("<%") + key.toUpper() + QLatin1Char('(') + arguments + QStringLiteral(")%>");
}
