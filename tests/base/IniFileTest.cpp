#include "QtPrinters.h"
#include "TempEnv.h"
#include "base/IniFile.h"
#include "base/KvError.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using KorvaneFunctions::IniFile;
using qvtest::TempEnv;

namespace {

class IniFileTest : public qvtest::TempEnvTest {
protected:
    QString path(const QString& name = QStringLiteral("test.dat")) const { return env.root() + name; }
};

}  // namespace

// The file is shared with programs that read it as Windows-1252.
TEST_F(IniFileTest, AccentedTextIsWrittenInWindows1252WithCrLf) {
    ASSERT_TRUE(IniFile::write(path(), QStringLiteral("Matières"), QStringLiteral("Désignation"), QStringLiteral("Blé à 12 € — ok")));
    EXPECT_EQ(TempEnv::readFile(path()), QByteArray("[Mati\xE8res]\r\nD\xE9signation=Bl\xE9 \xE0 12 \x80 \x97 ok\r\n"));
    EXPECT_EQ(IniFile::read(path(), QStringLiteral("MATIÈRES"), QStringLiteral("désignation"), QString()),
              QStringLiteral("Blé à 12 € — ok"));

    // A character the code page lacks becomes "?", not a control byte.
    ASSERT_TRUE(IniFile::write(path(), QStringLiteral("Matières"), QStringLiteral("Nom"), QStringLiteral("Łódź")));
    EXPECT_TRUE(TempEnv::readFile(path()).endsWith("Nom=?\xF3" "d?\r\n"));
}

TEST_F(IniFileTest, ReadsAsTheProfileFunctionsDo) {
    TempEnv::writeFile(path(),
                       "Orpheline=avant toute section\r\n"
                       "[Main]\r\n"
                       "  Nom  =  Valeur avec blancs  \r\n"
                       "nom=seconde\r\n"
                       "Guillemets=\"  entre guillemets  \"\r\n"
                       "Simple='x'\r\n"
                       "Seul=\"\r\n"
                       "Vide=\r\n"
                       ";Commentaire=non\r\n"
                       "SansEgal\r\n"
                       "Url=http://a/?x=1&y=2\n"  // LF alone is read too
                       "[main]\r\n"
                       "Autre=seconde section\r\n"
                       "[Fin]\r\n"
                       "Cle=1");
    IniFile ini(path());
    struct Case {
        const char* section;
        const char* key;
        std::optional<QString> expected;
    } cases[] = {
        {"Main", "NOM", QStringLiteral("Valeur avec blancs")},   // blanks trimmed, case ignored
        {"MAIN", "nom", QStringLiteral("Valeur avec blancs")},   // the first key wins
        {"Main", "Guillemets", QStringLiteral("  entre guillemets  ")},
        {"Main", "Simple", QStringLiteral("x")},
        {"Main", "Seul", QStringLiteral("\"")},
        {"Main", "Vide", QString()},
        {"Main", "Url", QStringLiteral("http://a/?x=1&y=2")},
        {" Fin ", " cle ", QStringLiteral("1")},                 // names asked with blanks, last line without end
        {"Main", "Autre", std::nullopt},                         // only the first [Main] is searched
        {"Main", ";Commentaire", std::nullopt},
        {"Main", "SansEgal", std::nullopt},
        {"Main", "Orpheline", std::nullopt},
        {"Absente", "Nom", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(ini.value("Absente", "Nom", "défaut"), "défaut");
    EXPECT_EQ(ini.sectionNames(), QStringList({"Main", "Fin"}));

    const QList<KorvaneFunctions::IniEntry> main = ini.section("main");
    QStringList keys;
    for (const auto& e : main) keys << e.key;
    EXPECT_EQ(keys, QStringList({"Nom", "nom", "Guillemets", "Simple", "Seul", "Vide", "Url"}));
    EXPECT_EQ(main[0].value, "Valeur avec blancs");
}

// Blanks inside a header's brackets are no part of the section's name, as
// for keys: the section is read, listed and written under its bare name, and
// writing to it never adds a second header.
TEST_F(IniFileTest, BlanksInsideSectionBracketsAreDropped) {
    TempEnv::writeFile(path(), "[ Main ]\r\nA=1\r\n[\tAutre \t]\r\nB=2\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.sectionNames(), QStringList({"Main", "Autre"}));
    const struct {
        const char* section;
        const char* key;
        std::optional<QString> expected;
    } cases[] = {
        {"Main", "A", QStringLiteral("1")},
        {" main ", "a", QStringLiteral("1")},
        {"Autre", "B", QStringLiteral("2")},
        {"Main", "B", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(ini.section("Autre").value(0).value, "2");

    ini.setValue("Main", "A", "11");
    ini.setValue("MAIN", "C", "3");
    ini.setValue(" autre", "B", "22");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(TempEnv::readFile(path()), QByteArray("[ Main ]\r\nA=11\r\nC=3\r\n[\tAutre \t]\r\nB=22\r\n"));
}

// The original read through a 255-character buffer: 254 characters and the NUL.
TEST_F(IniFileTest, ValuesAreCutAt254Characters) {
    QString longValue;
    for (int i = 0; i < 300; ++i) longValue += QChar(u'a' + i % 26);
    ASSERT_TRUE(IniFile::write(path(), "S", "Long", longValue));
    EXPECT_EQ(IniFile::read(path(), "S", "Long", QString()), longValue.left(254));
    EXPECT_EQ(IniFile::read(path(), "S", "Absente", longValue), longValue.left(254));
    // The whole-section read is not bound by that buffer.
    EXPECT_EQ(IniFile::readSection(path(), "S").value(0).value, longValue);
}

// Hand-written files keep their comments, spacing and line ends.
TEST_F(IniFileTest, WritingChangesOnlyTheLineConcerned) {
    TempEnv::writeFile(path(),
                       "; r\xE9glages de l'atelier\r\n"
                       "[Main]\r\n"
                       "A = 1\r\n"
                       "B=2\r\n"
                       "b=doublon\r\n"
                       "\r\n"
                       "[Autre]\n"
                       "C=3");
    IniFile ini(path());
    ini.setValue("main", "b", "22");           // first occurrence, in place
    ini.setValue("Main", "A", "x");            // keeps "A =" as written
    ini.setValue("MAIN", "Nouvelle", "n");     // end of the section, before the blank line
    ini.setValue("autre", "D", "4");           // after a last line that had no line end
    ini.setValue("Neuve", "K", "é");           // new section at the end
    ini.setValue("Neuve", "Ligne", "a\r\nb");  // a line break cannot start another key
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(TempEnv::readFile(path()), QByteArray("; r\xE9glages de l'atelier\r\n"
                                                    "[Main]\r\n"
                                                    "A =x\r\n"
                                                    "B=22\r\n"
                                                    "b=doublon\r\n"
                                                    "Nouvelle=n\r\n"
                                                    "\r\n"
                                                    "[Autre]\n"
                                                    "C=3\r\n"
                                                    "D=4\r\n"
                                                    "\r\n"
                                                    "[Neuve]\r\n"
                                                    "K=\xE9\r\n"
                                                    "Ligne=a b\r\n"));
    EXPECT_EQ(IniFile::read(path(), "Main", "B", QString()), "22");
}

// Names the file cannot hold without changing other keys: a line break ends
// the line, a key line that starts with "[" reads back as a section header
// (and would hide the section of that name further down). Refused, the file
// stays as it was.
TEST_F(IniFileTest, NamesThatWouldBreakTheFileAreRefused) {
    const QByteArray before = "[Main]\r\n[DB1]\r\nPass=secret\r\n";
    const struct {
        const char* section;
        const char* key;
    } cases[] = {
        {"Main", "[DB1]"},   {"Main", "  [DB1"},           {"Main", "K\r\n[DB1]\r\nPass"},
        {"Main\n[DB1", "K"}, {"Neuve\r\n[DB1]", "Pass"}, {"Main", "a\rb"},
    };
    for (const auto& c : cases) {
        TempEnv::writeFile(path(), before);
        IniFile ini(path());
        try {
            ini.setValue(QString::fromUtf8(c.section), QString::fromUtf8(c.key), "x]");
            ADD_FAILURE() << "accepted: [" << c.section << "] " << c.key;
        } catch (const KorvaneFunctions::KvError& e) {
            EXPECT_EQ(e.number(), KorvaneFunctions::Err::InvalidCall);
        }
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(TempEnv::readFile(path()), before) << c.key;
        EXPECT_EQ(IniFile::read(path(), "DB1", "Pass", QString()), "secret");
    }
    // A key with "[" further in, or "]" in a section name, is written and read back.
    ASSERT_TRUE(IniFile::write(path(), "Main", "Clé[1]", "v1"));
    ASSERT_TRUE(IniFile::write(path(), "Lot]2", "K", "v2"));
    EXPECT_EQ(IniFile::read(path(), "Main", "Clé[1]", QString()), "v1");
    EXPECT_EQ(IniFile::read(path(), "Lot]2", "K", QString()), "v2");
    EXPECT_EQ(IniFile::read(path(), "DB1", "Pass", QString()), "secret");
}

TEST_F(IniFileTest, FileWithLfLineEndsGetsLfLines) {
    TempEnv::writeFile(path(), "[S]\nA=1\n");
    ASSERT_TRUE(IniFile::write(path(), "S", "B", "2"));
    ASSERT_TRUE(IniFile::write(path(), "T", "C", "3"));
    EXPECT_EQ(TempEnv::readFile(path()), QByteArray("[S]\nA=1\nB=2\n\n[T]\nC=3\n"));
}

TEST_F(IniFileTest, MissingFileIsCreatedOnlyWhenItsFolderExists) {
    ASSERT_TRUE(IniFile::write(path("neuf.dat"), "S", "K", "V"));
    EXPECT_EQ(TempEnv::readFile(path("neuf.dat")), QByteArray("[S]\r\nK=V\r\n"));
    EXPECT_FALSE(IniFile::write(path("absent/neuf.dat"), "S", "K", "V"));
    EXPECT_FALSE(QFileInfo::exists(path("absent")));
}

// A text editor's byte-order mark: the file is read in the encoding it names
// (the mark is no part of the first section's name) and a change is written
// back in it, mark kept, every other line as it was.
TEST_F(IniFileTest, AByteOrderMarkIsReadAndWrittenInItsEncoding) {
    const QString text = QStringLiteral("[Databases]\r\nCount=1\r\nDB1=sqlite://%DATA%\\blé.db\r\n[DB1]\r\nName=Base de l'usine €\r\n");
    const struct {
        const char* name;
        QByteArray bom;
        QStringConverter::Encoding encoding;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF", QStringConverter::Utf8},
        {"UTF-16 LE", "\xFF\xFE", QStringConverter::Utf16LE},
        {"UTF-16 BE", "\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = [&c](const QString& t) { return QByteArray(QStringEncoder(c.encoding).encode(t)); };
        TempEnv::writeFile(path(), c.bom + encoded(text));
        {
            IniFile ini(path());
            EXPECT_TRUE(ini.refusal().isEmpty()) << ini.refusal().toStdString();
            EXPECT_EQ(ini.sectionNames(), QStringList({"Databases", "DB1"}));
            EXPECT_EQ(ini.value("Databases", "Count"), "1");
            EXPECT_EQ(ini.value("Databases", "DB1"), "sqlite://%DATA%\\blé.db");
            EXPECT_EQ(ini.value("DB1", "Name"), "Base de l'usine €");
            ini.setValue("DB1", "Name", "Łódź");
            ini.setValue("DB1", "User", "meunier");
            ASSERT_TRUE(ini.save());
        }
        EXPECT_EQ(TempEnv::readFile(path()),
                  c.bom + encoded(QString(text).replace("Base de l'usine €", "Łódź") + QStringLiteral("User=meunier\r\n")));
        EXPECT_EQ(IniFile(path()).value("DB1", "Name"), "Łódź");
    }
}

// A mark the reader does not take, or bytes that are not of the encoding the
// mark names: refused with the encoding named, read as empty, never rewritten.
TEST_F(IniFileTest, AnEncodingThatCannotBeReadIsRefusedByName) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;
    } cases[] = {
        {"UTF-32", QByteArray("\xFF\xFE\x00\x00[\x00\x00\x00", 8), "UTF-32"},
        {"UTF-8 invalide", QByteArray("\xEF\xBB\xBF[DB1]\r\nPass=\xE9t\xE9\r\n"), "UTF-8"},
        {"UTF-16 coupé", QByteArray("\xFF\xFE[\x00" "D\x00" "B", 7), "UTF-16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempEnv::writeFile(path(), c.bytes);
        IniFile ini(path());
        EXPECT_TRUE(ini.refusal().contains(QString::fromUtf8(c.said))) << ini.refusal().toStdString();
        EXPECT_TRUE(ini.refusal().contains(path())) << ini.refusal().toStdString();
        EXPECT_TRUE(ini.sectionNames().isEmpty());
        ini.setValue("DB1", "Pass", "x");
        EXPECT_FALSE(ini.save());
        EXPECT_EQ(TempEnv::readFile(path()), c.bytes);
    }
}
