/*
 * Checks the JSON reader: ParseJSON turns a text into a tree of JsonValue, and the faults it met
 * are fetched afterwards with GetParserErrors. A faulty text does not throw; it gives what could
 * be read, so the tests look at both the tree and the fault lines. The fault text belongs to the
 * latest parse and has to be read before the next one. Lists count from 1. The value accessors and
 * ConvertNumber do throw, and ErrorOf turns that into an error number to compare.
 */
#include "ErrorOf.h"
#include "base/Json.h"
#include "base/KvError.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <future>

using namespace KorvaneFunctions;

namespace {

// Every fault line ends with this, the last one included; only the "Invalid JSON" message comes
// without it.
const QString kCrLf = QStringLiteral("\r\n");

// Parses on a worker thread and gives up loudly if the reader never returns,
// so a reader that loops fails the run instead of hanging it.
JsonValue parseWithDeadline(const QString& text) {
    // The text is copied into the task. Callers read GetParserErrors on their own thread after
    // this parse, so the fault text must not be kept per thread.
    auto done = std::async(std::launch::async, [text] { return ParseJSON(text); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "ParseJSON did not return for: %s\n", qPrintable(text));
        // Returning or throwing would not help here: the destructor of a future from std::async
        // waits for its task, so a looping reader would still hang the run. _Exit runs no
        // destructors.
        std::_Exit(1);
    }
    return done.get();
}

}  // namespace

TEST(Json, ReplyObject) {
    const JsonValue root = ParseJSON(QStringLiteral(R"({"success": true, "message": "Tournée enregistrée"})"));
    EXPECT_EQ(GetParserErrors(), QString());
    ASSERT_TRUE(root.isDict());
    EXPECT_EQ(root.dict().keys(), QStringList({"success", "message"}));
    EXPECT_TRUE(root.member("success").isBool());
    EXPECT_TRUE(root.member("success").toBool());
    EXPECT_EQ(root.member("message").text(), QStringLiteral("Tournée enregistrée"));
    // Asking for a key that is not there gives the empty value, not a failure and not null.
    EXPECT_TRUE(root.member("absent").isEmpty());
}

TEST(Json, StockArrayWithNestedValues) {
    const JsonValue root = ParseJSON(QStringLiteral(R"([
        {"id": 12, "nom": "Blé", "cellules": [{"no": 1, "stock": 1250.5}, {"no": 2, "stock": 0}]},
        {"id": 13, "nom": "Orge", "cellules": [], "actif": false, "note": null}
    ])"));
    EXPECT_EQ(GetParserErrors(), QString());
    ASSERT_TRUE(root.isList());
    ASSERT_EQ(root.list().count(), 2);
    // item() counts from 1, so this is the "Blé" entry with id 12.
    const JsonDict& ble = root.list().item(1).dict();
    EXPECT_EQ(ble.item("id").number().text, QStringLiteral("12"));
    const JsonList& cells = ble.item("cellules").list();
    ASSERT_EQ(cells.count(), 2);
    EXPECT_DOUBLE_EQ(cells.item(1).member("stock").number().value, 1250.5);
    const JsonDict& orge = root.list().item(2).dict();
    EXPECT_EQ(orge.item("cellules").list().count(), 0);
    EXPECT_FALSE(orge.item("actif").toBool());
    // A key whose value is null stays in the object and can be told from an absent key, which
    // would give the empty value.
    EXPECT_TRUE(orge.item("note").isNull());
}

TEST(Json, NoRootGivesInvalidJson) {
    // Only a list or an object can be the root, so a lone number or a quoted text is refused like
    // plain words.
    for (const char* text : {"", "   ", "bonjour", "42", "\"texte\"", "// rien\n"}) {
        // A fault from an earlier parse must not linger either.
        ParseJSON(QStringLiteral("[1,]"));
        const JsonValue root = ParseJSON(QString::fromUtf8(text));
        EXPECT_TRUE(root.isEmpty()) << text;
        EXPECT_EQ(GetParserErrors(), QStringLiteral("Invalid JSON")) << text;
    }
}

// Comments, blanks and parentheses are passed over wherever a value may stand.
TEST(Json, CommentsAndBlanksBeforeValues) {
    // The awkward ones: a third slash after "//", a lone "/" and "*" inside a line comment, which
    // must neither end it nor open another, and a block comment closed by two stars. Parentheses
    // may be doubled.
    const char* texts[] = {
        "// liste\n/* longue\n   remarque */ \t( [1, 2] )",
        "[ /* un */ 1, // deux\n 2 ]",
        "/// trois barres\n[1, 2]",
        "// chemin a/b et c*d\n[1, 2]",
        "/** doc **/ [1, 2]",
        "\r\n(([1 , 2]))",
    };
    for (const char* text : texts) {
        const JsonValue root = ParseJSON(QString::fromUtf8(text));
        EXPECT_EQ(GetParserErrors(), QString()) << text;
        ASSERT_TRUE(root.isList()) << text;
        ASSERT_EQ(root.list().count(), 2) << text;
        EXPECT_EQ(root.list().item(2).number().text, QStringLiteral("2")) << text;
    }
}

TEST(Json, WhateverFollowsTheRootIsIgnored) {
    // Reading stops at the bracket that closes the root, so the unclosed "{" after it is no fault.
    const JsonValue root = ParseJSON(QStringLiteral("[1] et puis {du texte"));
    EXPECT_EQ(GetParserErrors(), QString());
    EXPECT_EQ(root.list().count(), 1);
}

// The first value stays, the rest of the object is dropped, the fault is reported.
TEST(Json, RepeatedKeyKeepsFirstValue) {
    const JsonValue root = ParseJSON(QStringLiteral(R"({"a": 1, "b": 2, "a": 3, "c": 4})"));
    ASSERT_TRUE(root.isDict());
    // "c" is missing although it is a new key, because the repeated "a" ends the reading of the
    // object.
    EXPECT_EQ(root.dict().keys(), QStringList({"a", "b"}));
    EXPECT_EQ(root.member("a").number().text, QStringLiteral("1"));
    EXPECT_EQ(GetParserErrors(), QStringLiteral("Cette clé est déjà associée à un élément de cette collection: a") + kCrLf);
}

TEST(Json, QuotingStylesOfKeysAndStrings) {
    const char* texts[] = {
        R"({"nom": "Blé", "qte": 3})",
        R"({'nom': 'Blé', 'qte': 3})",
        R"({nom: 'Blé', qte: 3})",
        "{\n  nom\t: \"Blé\"\n  qte : 3\n}",  // commas may be left out
    };
    for (const char* text : texts) {
        const JsonValue root = ParseJSON(QString::fromUtf8(text));
        EXPECT_EQ(GetParserErrors(), QString()) << text;
        ASSERT_TRUE(root.isDict()) << text;
        EXPECT_EQ(root.dict().keys(), QStringList({"nom", "qte"})) << text;
        EXPECT_EQ(root.member("nom").text(), QStringLiteral("Blé")) << text;
        EXPECT_EQ(root.member("qte").number().text, QStringLiteral("3")) << text;
    }
    // Blanks are dropped from keys, even between quotes; keys keep their case.
    const JsonValue root = ParseJSON(QStringLiteral(R"({"mon nom": 1, "Nom": 2, "nom": 3, "a:b": 4})"));
    EXPECT_EQ(GetParserErrors(), QString());
    // The colon in "a:b" stands between quotes and so belongs to the key instead of ending it.
    EXPECT_EQ(root.dict().keys(), QStringList({"monnom", "Nom", "nom", "a:b"}));
    // A quote of the other kind is part of the string.
    EXPECT_EQ(ParseJSON(QStringLiteral(R"(['l"orge', "l'avoine"])")).list().item(2).text(), QStringLiteral("l'avoine"));
}

TEST(Json, Escapes) {
    struct Case {
        const char* json;
        QString expected;
    };
    const Case cases[] = {
        {R"(["a\nb"])", QStringLiteral("a\nb")},
        {R"(["a\tb"])", QStringLiteral("a\tb")},
        {R"(["caf\u00e9"])", QStringLiteral("café")},
        {R"(["caf\u00E9s"])", QStringLiteral("cafés")},
        {R"(["a\/b"])", QStringLiteral("a/b")},
        {R"(["\q"])", QStringLiteral("q")},
        {R"(["\"\\\'"])", QStringLiteral("\"\\'")},
        {R"(["\b\f\r"])", QStringLiteral("\b\f\r")},
        {R"(["\u20ac"])", QStringLiteral("€")},
        {R"(["\u0041BC"])", QStringLiteral("ABC")},
        {R"(["\u4xyz!"])", QString(QChar(4)) + "!"},  // digits stop at the "x"; four characters are passed over
    };
    for (const Case& c : cases) {
        const JsonValue root = ParseJSON(QString::fromUtf8(c.json));
        EXPECT_EQ(GetParserErrors(), QString()) << c.json;
        ASSERT_TRUE(root.isList()) << c.json;
        EXPECT_EQ(root.list().item(1).text(), c.expected) << c.json;
    }
}

TEST(Json, ElementsSeparatedByBlanksOnly) {
    // A line break, a tab or a space is enough between elements, whatever their kinds: two
    // numbers, a text, an object, a list, a boolean and null make the seven.
    const JsonValue root = ParseJSON(QStringLiteral("[1 2\n'trois'\t{a:4} [5] true null]"));
    EXPECT_EQ(GetParserErrors(), QString());
    const JsonList& list = root.list();
    ASSERT_EQ(list.count(), 7);
    EXPECT_EQ(list.item(3).text(), QStringLiteral("trois"));
    EXPECT_EQ(list.item(4).member("a").number().text, QStringLiteral("4"));
    EXPECT_EQ(list.item(5).list().count(), 1);
    EXPECT_TRUE(list.item(6).toBool());
    EXPECT_TRUE(list.item(7).isNull());
}

// Cut-off texts keep what was read and say where the text ended.
TEST(Json, CutOffTexts) {
    // The text has 32 characters and the message repeats the last 20, which start at the closing
    // quote of "deux". The shorter texts below are repeated whole.
    const QString longText = QStringLiteral(R"(["un", "deux", "trois", "quatre")");
    JsonValue root = ParseJSON(longText);
    ASSERT_EQ(root.list().count(), 4);
    EXPECT_EQ(root.list().item(4).text(), QStringLiteral("quatre"));
    EXPECT_EQ(GetParserErrors(), QStringLiteral("Missing ']': ") + longText.right(20) + kCrLf);

    root = ParseJSON(QStringLiteral("[true"));
    EXPECT_EQ(root.list().count(), 1);
    EXPECT_EQ(GetParserErrors(), QStringLiteral("Missing ']': [true") + kCrLf);

    // A number at the very end is the empty value.
    root = ParseJSON(QStringLiteral("[1, 2"));
    ASSERT_EQ(root.list().count(), 2);
    EXPECT_EQ(root.list().item(1).number().text, QStringLiteral("1"));
    // The cut-off 2 still takes its place in the list, so the count is 2 although its value is
    // lost.
    EXPECT_TRUE(root.list().item(2).isEmpty());
    EXPECT_EQ(GetParserErrors(), QStringLiteral("Missing ']': [1, 2") + kCrLf);

    // The string without its closing quote is kept and gets no fault of its own; only the missing
    // brace is reported.
    root = ParseJSON(QStringLiteral(R"({"a": "texte coupé)"));
    EXPECT_EQ(root.member("a").text(), QStringLiteral("texte coupé"));
    EXPECT_EQ(GetParserErrors(), QStringLiteral(R"(Missing '}': {"a": "texte coupé)") + kCrLf);
}

TEST(Json, NullIsNotTheEmptyText) {
    const JsonValue root = ParseJSON(QStringLiteral(R"({"a": null, "b": ""})"));
    EXPECT_EQ(GetParserErrors(), QString());
    // Null, the empty text and the empty value of an absent key are three different things to a
    // caller.
    EXPECT_TRUE(root.member("a").isNull());
    EXPECT_FALSE(root.member("a").isText());
    EXPECT_TRUE(root.member("b").isText());
    EXPECT_EQ(root.member("b").text(), QString());
}

// Each fault gives exactly its line; what was read before it stays.
TEST(Json, FaultLines) {
    struct Case {
        const char* json;
        const char* errors;  // lines, each followed by CR LF
        int count;           // entries read
    };
    // "Nombre incorrect" ends the reading, while the "Invalid" faults let it go on, so [ture, 1]
    // counts 2. Capitalised words are tried as numbers. In a list the message shows what is left
    // of the text: only "]" for 1..2, whose characters were already passed, but the whole word for
    // TRUE. In an object it shows the key. Positions count from 1: in {"a" 1} the 1 is the sixth
    // character.
    const Case cases[] = {
        {R"({"a": Null})", "Nombre incorrect: a", 0},
        {R"([1, TRUE])", "Nombre incorrect: TRUE]", 1},
        {R"([1, True, 2])", "Nombre incorrect: True, 2]", 1},
        {R"([1, 2,])", "Nombre incorrect: ]", 2},
        {R"([1..2])", "Nombre incorrect: ]", 0},
        {R"([1, +])", "Nombre incorrect: ]", 1},
        {R"({"a" 1})", "Invalid Key at position 6 : a", 1},
        {R"({"a": 1,})", "Missing '}': {\"a\": 1,}", 2},
        {R"({"a": 1)", "Missing '}': {\"a\": 1", 1},
        // inside an object the faulty word starts the next key
        {R"({"a": nul, "b": 1})", "Invalid null value at position 7 : nul, \"b\": 1}", 2},
        {R"([nul])", "Invalid null value at position 2 : nul]", 1},
        {R"([ture, 1])", "Invalid Boolean at position 2 : ture, 1]", 2},
    };
    for (const Case& c : cases) {
        const JsonValue root = parseWithDeadline(QString::fromUtf8(c.json));
        QString expected;
        // The table leaves out the line ends, so each line gets its CR LF back before the
        // comparison.
        for (const QString& line : QString::fromUtf8(c.errors).split(kCrLf)) expected += line + kCrLf;
        EXPECT_EQ(GetParserErrors(), expected) << c.json;
        ASSERT_FALSE(root.isEmpty()) << c.json;
        EXPECT_EQ(root.isDict() ? root.dict().count() : root.list().count(), c.count) << c.json;
    }
}

// A misspelt word inside an array is reported once and passed over; reading
// goes on with what follows it.
TEST(Json, MisspeltWordInArrayEnds) {
    // The misspelt words still take a place: "nul" becomes the empty value, "tru" and "fals" both
    // become false, so four entries remain and the 3 keeps its position.
    const JsonValue root = parseWithDeadline(QStringLiteral("[nul, tru, 3, fals]"));
    const JsonList& list = root.list();
    ASSERT_EQ(list.count(), 4);
    EXPECT_TRUE(list.item(1).isEmpty());
    EXPECT_FALSE(list.item(2).toBool());
    EXPECT_EQ(list.item(3).number().text, QStringLiteral("3"));
    EXPECT_FALSE(list.item(4).toBool());
    EXPECT_EQ(GetParserErrors(), QStringLiteral("Invalid null value at position 2 : nul, tru, 3, fals]\r\n"
                                                "Invalid Boolean at position 7 : tru, 3, fals]\r\n"
                                                "Invalid Boolean at position 15 : fals]\r\n"));
    // The same at the very end of a cut-off text.
    parseWithDeadline(QStringLiteral("[[nu"));
    // Two lists were open when the text ended, and each reports its own missing bracket with the
    // same end of text.
    EXPECT_EQ(GetParserErrors(), QStringLiteral("Invalid null value at position 3 : nu\r\n"
                                                "Missing ']': [[nu\r\n"
                                                "Missing ']': [[nu\r\n"));
}

// Very deep nesting must fail inside the reader, not overflow the stack.
TEST(Json, DeepNestingIsAFaultNotACrash) {
    const QString text = QString(200000, '[');
    // The root is still a list: the fault deep inside does not throw away the levels around it.
    const JsonValue root = parseWithDeadline(text);
    EXPECT_TRUE(root.isList());
    EXPECT_TRUE(GetParserErrors().contains(QStringLiteral("Espace pile insuffisant: ")));

    // Objects need the same protection as lists, and here the message names the key being read.
    // The exact limit is left open: 6000 levels must be refused and the 100 below must pass.
    const QString objects = QStringLiteral("{a:").repeated(6000);
    parseWithDeadline(objects);
    EXPECT_TRUE(GetParserErrors().contains(QStringLiteral("Espace pile insuffisant: a")));

    // Reasonable depths read normally.
    const JsonValue deep = ParseJSON(QString(100, '[') + QString(100, ']'));
    EXPECT_EQ(GetParserErrors(), QString());
    EXPECT_TRUE(deep.isList());
}

// Numbers are read with "." whatever the workstation's settings.
TEST(Json, NumbersInTheCLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // With nullptr, setlocale only asks for the current setting. The answer is copied because a
    // later setlocale call may overwrite the string it points to.
    const std::string savedC = std::setlocale(LC_NUMERIC, nullptr);
    // Where this locale is not installed the call changes nothing, and only the Qt default set
    // above puts the reader to the test.
    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");  // where installed

    const JsonValue root = ParseJSON(QStringLiteral("[12.5, -3, 1e3, 0.10, 2E-2, -0, +7, .5, 5., 1250.75]"));
    EXPECT_EQ(GetParserErrors(), QString());
    // The number's text is rewritten in plain form, not kept as typed: 1e3 becomes 1000, 0.10
    // loses its last zero, -0 loses its sign, and .5 and 5. are completed or shortened.
    const QStringList texts = {"12.5", "-3", "1000", "0.1", "0.02", "0", "7", "0.5", "5", "1250.75"};
    const double values[] = {12.5, -3, 1000, 0.1, 0.02, 0, 7, 0.5, 5, 1250.75};
    ASSERT_EQ(root.list().count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(root.list().item(i + 1).number().text, texts[i]);
        EXPECT_DOUBLE_EQ(root.list().item(i + 1).number().value, values[i]);
    }

    // Both settings belong to the whole process, so they are put back for the tests that run after
    // this one.
    std::setlocale(LC_NUMERIC, savedC.c_str());
    QLocale::setDefault(saved);
}

TEST(Json, ConvertNumberLimits) {
    struct Case {
        const char* characters;
        const char* text;  // nullptr: a failure
        qint32 error;
    };
    // The largest size is 2^96 - 1, and one more overflows. Below 1, 28 decimals are kept: ...15
    // and ...25 are exact halves and both go to the even ...2, while ...051 is above the half and
    // goes up to ...1. An exponent too big for 32 bits must still give overflow, or 0 when
    // negative, and not wrap around.
    const Case cases[] = {
        {"79228162514264337593543950335", "79228162514264337593543950335", 0},
        {"-79228162514264337593543950335", "-79228162514264337593543950335", 0},
        {"79228162514264337593543950336", nullptr, KorvaneFunctions::Err::Overflow},
        {"1e29", nullptr, KorvaneFunctions::Err::Overflow},
        {"1e999999999999", nullptr, KorvaneFunctions::Err::Overflow},
        {"1e-999999999999", "0", 0},
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002", 0},  // 28 decimals, half to even
        {"0.00000000000000000000000000025", "0.0000000000000000000000000002", 0},
        {"0.000000000000000000000000000051", "0.0000000000000000000000000001", 0},
        {"0.99999999999999999999999999999", "1", 0},
        {"", nullptr, KorvaneFunctions::Err::TypeMismatch},
        {"+", nullptr, KorvaneFunctions::Err::TypeMismatch},
        {".", nullptr, KorvaneFunctions::Err::TypeMismatch},
        {"1.2.3", nullptr, KorvaneFunctions::Err::TypeMismatch},
        {"1e", nullptr, KorvaneFunctions::Err::TypeMismatch},
        {"e5", nullptr, KorvaneFunctions::Err::TypeMismatch},
        {"--1", nullptr, KorvaneFunctions::Err::TypeMismatch},
        {"1-2", nullptr, KorvaneFunctions::Err::TypeMismatch},
    };
    for (const Case& c : cases) {
        JsonNumber n;
        // An error of 0 means that ConvertNumber returned normally, and only then is the text in n
        // compared.
        const qint32 error = qvtest::ErrorOf([&] { n = ConvertNumber(QString::fromLatin1(c.characters)); });
        EXPECT_EQ(error, c.error) << c.characters;
        if (c.text) {
            EXPECT_EQ(n.text, QString::fromLatin1(c.text)) << c.characters;
        }
    }
}

TEST(Json, ValueAccessorsRefuseOtherKinds) {
    const JsonValue root = ParseJSON(QStringLiteral("[1, 'a']"));
    // 0 is out of range because items count from 1, and 3 is one past the two items.
    EXPECT_EQ(qvtest::ErrorOf([&] { root.list().item(0); }), KorvaneFunctions::Err::OutOfRange);
    EXPECT_EQ(qvtest::ErrorOf([&] { root.list().item(3); }), KorvaneFunctions::Err::OutOfRange);
    // Asking a list for a member is an invalid call, whereas reading a text as a number, or a list
    // as text, is a type mismatch. Callers can tell the two apart by the number.
    EXPECT_EQ(qvtest::ErrorOf([&] { root.member("success"); }), KorvaneFunctions::Err::InvalidCall);
    EXPECT_EQ(qvtest::ErrorOf([&] { root.list().item(2).number(); }), KorvaneFunctions::Err::TypeMismatch);
    EXPECT_EQ(qvtest::ErrorOf([&] { root.toText(); }), KorvaneFunctions::Err::TypeMismatch);
    // toText() converts where it can: a number gives its text and null gives the empty text, so
    // its result alone does not show that the value was null.
    EXPECT_EQ(root.list().item(1).toText(), QStringLiteral("1"));
    EXPECT_EQ(JsonValue(JsonNull{}).toText(), QString());
}
