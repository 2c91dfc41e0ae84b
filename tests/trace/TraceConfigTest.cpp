// The explorer's configuration: the shipped trace.dat (every kind with its
// fields and links, the print keys) and the reading rules on small files.
#include "FakeUi.h"
#include "TempEnv.h"
#include "base/KvError.h"
#include "trace/TraceConfig.h"
#include "trace/TraceKinds.h"

#include <QSet>
#include <QStringEncoder>

namespace {

using Trace::TraceEntry;

class TraceConfigTest : public qvtest::TempEnvTest {
protected:
    // A trace.dat of the data folder, found before the shipped one; Windows-1252 like the shipped one.
    void site(const QString& text) {
        QStringEncoder cp1252("windows-1252");
        qvtest::TempEnv::writeFile(env.data() + "trace.dat", cp1252(text));
    }
    qvtest::ScopedFakeUi ui;
};

// The shipped file offers the searchable kinds, with fields and links for
// each of the 29 kinds: the 76 search pairs and the 99 links.
TEST_F(TraceConfigTest, ShippedFileCoversEveryKind) {
    const QList<TraceEntry> kinds = Trace::TraceKindList();
    ASSERT_EQ(kinds.size(), 22);
    const qint32 def = Trace::TraceDefault("List");
    ASSERT_GE(def, 1);
    ASSERT_LE(def, kinds.size());
    EXPECT_EQ(kinds.at(def - 1).code, "fab");
    QSet<QString> listed;
    for (const TraceEntry& k : kinds) {
        EXPECT_NE(Trace::FindKind(k.code), nullptr) << k.code.toStdString();
        EXPECT_FALSE(k.caption.isEmpty());
        listed.insert(k.code);
    }
    int fields = 0, links = 0;
    for (const Trace::KindInfo& k : Trace::Kinds()) {
        SCOPED_TRACE(k.kind);
        const QList<TraceEntry> f = Trace::TraceFields(k.kind);
        // A kind is searchable exactly when the list offers it; its first field is the identifier.
        EXPECT_EQ(!f.isEmpty(), listed.contains(k.kind));
        if (!f.isEmpty()) {
            EXPECT_EQ(f.first().code, "id");
            const qint32 d = Trace::TraceDefault(k.kind);
            EXPECT_GE(d, 1);
            EXPECT_LE(d, f.size());
        }
        const QList<TraceEntry> l = Trace::TraceLinks(k.kind);
        EXPECT_EQ(l.isEmpty(), QString(k.kind) == "fabricant");
        QSet<QString> codes;
        for (const TraceEntry& e : l) {
            EXPECT_FALSE(e.caption.isEmpty());
            EXPECT_FALSE(e.code.isEmpty());
            codes.insert(e.code);
        }
        EXPECT_EQ(codes.size(), l.size());  // no link offered twice
        fields += f.size();
        links += l.size();
    }
    EXPECT_EQ(fields, 76);
    EXPECT_EQ(links, 99);
    // The accented captions come through the Windows-1252 file.
    EXPECT_EQ(kinds.at(1).caption, "Entrées MP");

    const Trace::TracePrintSettings p = Trace::ReadTracePrintSettings(true);
    EXPECT_EQ(p.orientation, 1);
    EXPECT_EQ(p.indent, 4);
    EXPECT_EQ(p.headerFont, (Trace::TraceFont{"Arial", 10, true, false, false}));
    EXPECT_EQ(p.font, (Trace::TraceFont{"Arial", 8, false, false, false}));
    EXPECT_EQ(p.marginLeft, 10);
    EXPECT_EQ(p.marginTop, 10);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Numbered keys stop at the first gap; an entry without "|" has no code;
// Default: absent or not a number → 1, "0" → none.
TEST_F(TraceConfigTest, NumberedKeysAndDefaults) {
    site(QString("[List]\r\nItem1=Lots|fab\r\nItem2=Bons\r\nItem4=Clients|client\r\nDefault=abc\r\n"
         "[fab]\r\nStr1=Numéro|id|x\r\nDefault=0\r\nCmd1=Matières|fabmptout\r\n"
         "[mp]\r\nDefault=2\r\n"));
    EXPECT_EQ(Trace::TraceKindList(), QList<TraceEntry>({{"Lots", "fab"}, {"Bons", ""}}));
    EXPECT_EQ(Trace::TraceDefault("List"), 1);
    EXPECT_EQ(Trace::TraceDefault("fab"), 0);
    EXPECT_EQ(Trace::TraceDefault("mp"), 2);
    EXPECT_EQ(Trace::TraceDefault("client"), 1);
    EXPECT_EQ(Trace::TraceFields("fab"), QList<TraceEntry>({{"Numéro", "id"}}));
    EXPECT_EQ(Trace::TraceLinks("fab"), QList<TraceEntry>({{"Matières", "fabmptout"}}));
    EXPECT_TRUE(Trace::TraceFields("mp").isEmpty());
}

// A print setting missing or malformed fails before anything is printed; the
// margins are needed only by the preview; True/False read as yes/no.
TEST_F(TraceConfigTest, PrintSettings) {
    const QString fonts = "PrintHeaderFont=Liberation Sans|11,5|True|False|1\r\nPrintFont=Liberation Serif|9|0|1|0\r\n";
    site(QString("[General]\r\nPrintOrientation=2\r\n") + fonts);
    const Trace::TracePrintSettings p = Trace::ReadTracePrintSettings(false);
    EXPECT_EQ(p.orientation, 2);
    EXPECT_EQ(p.indent, 4);  // absent: 4 mm
    EXPECT_EQ(p.headerFont, (Trace::TraceFont{"Liberation Sans", 11.5, true, false, true}));
    EXPECT_EQ(p.font, (Trace::TraceFont{"Liberation Serif", 9, false, true, false}));
    EXPECT_THROW(Trace::ReadTracePrintSettings(true), KorvaneFunctions::KvError);  // no Margin

    struct Case {
        const char* name;
        QString general;
    };
    const QList<Case> faults = {
        {"no header font", "PrintFont=Arial|8|0|0|0\r\nMargin=10|10\r\n"},
        {"four parts", "PrintHeaderFont=Arial|8|0|0\r\nPrintFont=Arial|8|0|0|0\r\nMargin=10|10\r\n"},
        {"size", "PrintHeaderFont=Arial|grand|0|0|0\r\nPrintFont=Arial|8|0|0|0\r\nMargin=10|10\r\n"},
        {"indent", QString("PrintIndent=x\r\n") + fonts + "Margin=10|10\r\n"},
        {"orientation", QString("PrintOrientation=paysage\r\n") + fonts + "Margin=10|10\r\n"},
        {"one margin", fonts + "Margin=10\r\n"},
    };
    for (const Case& c : faults) {
        site(QString("[General]\r\n") + c.general);
        EXPECT_THROW(Trace::ReadTracePrintSettings(true), KorvaneFunctions::KvError) << c.name;
    }
}

}  // namespace
