/*
 * Runs small JSON scripts through ClsJSONScript::Eval and checks the text that comes back. A
 * script is a list whose elements are evaluated in order and their texts joined; in an object, the
 * key names an operation and the value holds its arguments, which may be operations too. Variables
 * stay from one Eval to the next on an instance, while the nesting level has to be back down after
 * each call. Message boxes and prompts go to a fake UI. Unparsable text ends in a box and an empty
 * result, but a value of the wrong kind throws KvError.
 */
#include "FakeUi.h"
#include "base/JsonScript.h"
#include "base/KvError.h"

#include <gtest/gtest.h>

namespace {

QString nested(int lists, const QString& inner) {
    // The outer brackets are the script itself, so the depth is lists + 1: nested(40, ...) has 41
    // lists inside one another and nested(41, ...) has 42.
    return QStringLiteral("[") + QString(lists, '[') + inner + QString(lists, ']') + QStringLiteral("]");
}

}  // namespace

TEST(JsonScript, ScriptOutputs) {
    struct Case {
        const char* script;
        const char* output;
    };
    // Some results are easy to break: a variable set to the empty text counts as unset, so get
    // falls back to its default. "eq" takes A and a as equal, yet "lt" puts A before a. An unknown
    // comparison type takes the false branch, and an unknown operation becomes a <%NAME(...)%> tag
    // with its name in capitals.
    const Case cases[] = {
        {"[{'return':'abc'}]", "abc"},
        {"[{'set':{'name':'x','value':'1'}},{'get':{'name':'x','default':'0'}}]", "1"},
        {"[{'get':{'name':'jamais','default':'0'}}]", "0"},
        {"[{'set':{'name':'x','value':''}},{'get':{'name':'x','default':'vide'}}]", "vide"},
        {"[{'if':{'value1':'A','value2':'a','type':'eq','true':'yes','false':'no'}}]", "yes"},
        {"[{'if':{'value1':'A','value2':'a','type':'lt','true':'yes','false':'no'}}]", "yes"},
        {"[{'if':{'value1':'A','value2':'a','type':'gt','true':'yes','false':'no'}}]", "no"},
        {"[{'if':{'value1':'b','value2':'b','type':'gte','true':'yes','false':'no'}}]", "yes"},
        {"[{'if':{'value1':'c','value2':'b','type':'lte','true':'yes','false':'no'}}]", "no"},
        {"[{'if':{'value1':'b','value2':'b','type':'pareil','true':'yes','false':'no'}}]", "no"},
        {"[{'switch':{'case':'Vrac','default':'autre','items':[{'case':'sac','return':'S'},{'case':'VRAC','return':'V'}]}}]", "V"},
        {"[{'switch':{'case':'big-bag','default':'autre','items':[{'case':'sac','return':'S'}]}}]", "autre"},
        {"[{'Client':{'a':'1','b':'2'}}]", "<%CLIENT(1,2)%>"},
        {"[{'Client':'x'}]", "<%CLIENT(x)%>"},
        {"[{'Prix':{'qte':12.50,'ok':true,'rien':null}}]", "<%PRIX(12.5,true,null)%>"},
        {"['a', null, 'b', [true, false, 1.5]]", "anullbtruefalse1.5"},
        {"[{'return':'x','RETURN':'y'}, 'z']", "xyz"},
        {"[{'return':{'get':{'name':'n','default':'d'}}}]", "d"},
        {"[]", ""},
    };
    for (const Case& c : cases) {
        // A new instance for each case, or the x set by one script would still be there for the
        // next.
        ClsJSONScript script;
        EXPECT_EQ(script.Eval(QString::fromUtf8(c.script)), QString::fromUtf8(c.output)) << c.script;
    }
}

TEST(JsonScript, VariablesLastAsLongAsTheInstance) {
    ClsJSONScript script;
    EXPECT_EQ(script.Eval("[{'set':{'name':'depot','value':'Nord'}}]"), QString());
    EXPECT_EQ(script.Eval("[{'get':{'name':'depot'}}]"), QStringLiteral("Nord"));
    EXPECT_EQ(script.Eval("[{'get':{'name':'Depot','default':'?'}}]"), QStringLiteral("?")) << "names are exact";
    ClsJSONScript other;
    EXPECT_EQ(other.Eval("[{'get':{'name':'depot','default':'aucun'}}]"), QStringLiteral("aucun"));
}

TEST(JsonScript, AlertAndInputUseTheBoxes) {
    qvtest::ScopedFakeUi ui;
    ui->inputs.push_back(QStringLiteral("Dupont"));
    // The second prompt gets no answer; it must add nothing to the output, hence the empty "[]",
    // and since it has no default this is not confused with one.
    ui->inputs.push_back(std::nullopt);
    ClsJSONScript script;
    const QString out = script.Eval(
        "[{'alert':{'message':'Attention','title':'Contrôle'}},"
        "'[', {'input':{'prompt':'Nom ?','title':'Client','default':'X'}}, ']',"
        "'[', {'input':{'prompt':'Ville ?'}}, ']']");
    EXPECT_EQ(out, QStringLiteral("[Dupont][]"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("Attention"));
    EXPECT_EQ(ui->boxes[0].title, QStringLiteral("Contrôle"));
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(ui->prompts, QStringList({"Nom ?", "Ville ?"}));
}

TEST(JsonScript, FaultyScriptShowsParserError) {
    qvtest::ScopedFakeUi ui;
    ClsJSONScript script;
    for (const char* text : {"pas du json", "[{'return':'a'}, 'b'"}) {
        // Emptied at the start of the round, not at the end, so that the last script's box is
        // still there for the check after the loop.
        ui->boxes.clear();
        EXPECT_EQ(script.Eval(QString::fromUtf8(text)), QString()) << text;
        ASSERT_EQ(ui->boxes.size(), 1) << text;
        EXPECT_EQ(ui->boxes[0].title, QStringLiteral("Parser Error"));
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Exclamation);
        EXPECT_EQ(ui->boxes[0].text, KorvaneFunctions::GetParserErrors());
    }
    // The quoted script is exactly 20 characters long, the most the parser repeats, so it appears
    // whole.
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("Missing ']': [{'return':'a'}, 'b'\r\n"));
}

// 41 nested evaluations are allowed; the 42nd gives the message in its place.
TEST(JsonScript, NestingLimit) {
    ClsJSONScript script;
    EXPECT_EQ(script.Eval(nested(40, "'x'")), QStringLiteral("x"));
    EXPECT_EQ(script.Eval(nested(41, "'x'")), QStringLiteral("ERROR: Nesting level exceeded."));
    EXPECT_EQ(script.Eval(nested(60, "'x'")), QStringLiteral("ERROR: Nesting level exceeded."));
    EXPECT_EQ(script.Eval(nested(40, "'x'")), QStringLiteral("x")) << "the level goes back down";
}

// Wrong kinds are failures for the caller; they must not leave the nesting level raised.
TEST(JsonScript, WrongKindsFail) {
    ClsJSONScript script;
    // The wrong kinds are, in order: a bare number, a bare boolean, an object where the script's
    // list belongs, a text as the arguments of alert, and a text as the items of switch.
    for (const char* text : {"[1]", "[true]", "{'return':'a'}", "[{'alert':'texte'}]", "[{'switch':{'items':'x'}}]"}) {
        try {
            script.Eval(QString::fromUtf8(text));
            ADD_FAILURE() << "no failure for " << text;
        } catch (const KorvaneFunctions::KvError& e) {
            EXPECT_EQ(e.number(), KorvaneFunctions::Err::TypeMismatch) << text;
        }
    }
    // Depth 41 uses up the whole allowance, so a single level left behind by the failures above
    // would turn this "x" into the nesting message.
    EXPECT_EQ(script.Eval(nested(40, "'x'")), QStringLiteral("x"));
}
