// The reader of the files that come in: lines cut by the format's own line
// ends across the reading blocks, the code page and its byte-order mark, and
// what a file is refused for, each naming its line.
#include "data/IncomingFile.h"

#include <gtest/gtest.h>

namespace {

using KorvaneData::IncomingFile;
using KorvaneData::IncomingFormat;
using KorvaneData::LineEnds;

IncomingFormat format(LineEnds ends) {
    IncomingFormat f;
    f.file = QStringLiteral("essai.txt");
    f.ends = ends;
    f.longestLine = 100;
    return f;
}

// The lines read, or the refusal's text.
QString read(const QByteArray& bytes, IncomingFormat f) {
    IncomingFile reader(f);
    QStringList lines;
    try {
        reader.ForEachLine(bytes, [&](QByteArrayView l) { lines << reader.Text(l); });
    } catch (const KorvaneData::FileRefused& e) {
        return QStringLiteral("refused %1: %2").arg(e.line()).arg(e.description());
    }
    return lines.join(QLatin1Char('|'));
}

}  // namespace

TEST(IncomingFileTest, LinesEndAsTheFormatSays) {
    const struct {
        LineEnds ends;
        QByteArray bytes;
        const char* expected;  // lines joined by "|", or the start of a refusal
    } cases[] = {
        {LineEnds::Cr, "a\r\nb\rc\r\n", "a|b|c"},
        {LineEnds::Cr, "a\r\nb", "a|b"},                       // the last line needs no end
        {LineEnds::Cr, "a\r\nb\nc\r\n", "a|b\nc"},             // a LF past the first line end is text
        {LineEnds::Cr, "a\nb\nc\n", "refused 1: "},            // LF line ends
        {LineEnds::Cr, "abc", "refused 0: "},                  // no line end at all
        {LineEnds::Cr, "", ""},                                // empty: no line
        {LineEnds::Cr, "a\r\n\r\nb\r\n", "a||b"},              // an empty line is a line
        {LineEnds::CrOrLf, "a\nb\r\nc\rd", "a|b|c|d"},
        {LineEnds::CrLf, "a\r\nb\r\n", "a|b"},
        {LineEnds::CrLf, "a\rb\r\n", "refused 1: "},           // CR alone before any line end
        {LineEnds::CrLf, "a\r\nb\rc\r\n", "a|b\rc"},
        {LineEnds::Cr, "\xEF\xBB\xBFh\xC3\xA9\r\n", "h\u00e9"},         // UTF-8 after its mark
        {LineEnds::Cr, "h\xE9\x80\r\n", "h\u00e9\u20ac"},              // Windows-1252 without one
        {LineEnds::Cr, "\xFF\xFEh\x00\r\x00\n\x00", "refused 0: "},      // UTF-16
        {LineEnds::Cr, QByteArray(101, 'x') + "\r\n", "refused 1: "},   // longer than any line of the format
        {LineEnds::Cr, "a\r\n" + QByteArray(101, 'x'), "refused 2: "},
    };
    for (const auto& c : cases) {
        const QString got = read(c.bytes, format(c.ends));
        const QString expected = QString::fromUtf8(c.expected);
        if (expected.startsWith(QLatin1String("refused")))
            EXPECT_TRUE(got.startsWith(expected)) << c.bytes.toStdString() << " → " << got.toStdString();
        else
            EXPECT_EQ(got, expected) << c.bytes.toStdString();
    }
    EXPECT_EQ(read("a\nb\n", format(LineEnds::Cr)),
              QString::fromUtf8("refused 1: Le fichier « essai.txt » est refusé, ligne 1 : ses lignes finissent par LF, ce format les "
                                "finit par CR LF ou CR. Rien n'a été enregistré."));
}

// A line end cut by a block's end is one line end; a line past a block is
// read whole; the lines are counted from 1 all the way.
TEST(IncomingFileTest, ReadsAcrossTheBlocks) {
    constexpr qsizetype Block = 64 * 1024;
    for (LineEnds ends : {LineEnds::Cr, LineEnds::CrLf, LineEnds::CrOrLf})
        for (qsizetype cr : {Block - 2, Block - 1, Block, Block + 1}) {
            const QByteArray file = "h\r\n" + QByteArray(cr - 3, 'x') + "\r\nnext\r\n" + QByteArray(3 * Block, 'y') + "\r\nlast";
            IncomingFormat f = format(ends);
            f.longestLine = 4 * Block;
            IncomingFile reader(f);
            QList<qsizetype> sizes;
            reader.ForEachLine(file, [&](QByteArrayView l) { sizes << l.size(); });
            EXPECT_EQ(sizes, (QList<qsizetype>{1, cr - 3, 4, 3 * Block, 4})) << "CR at " << cr;
            EXPECT_EQ(reader.Line(), 5);
        }
}

// Numbers as a clerk types them: the same grammar for a file, but an exponent.
TEST(IncomingFileTest, NumbersAsTyped) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5},   {" -0.3 ", -0.3}, {"+7", 7},        {",5", 0.5},         {"1\u00a0000", 1000},
        {"&H10", {}},   {"1e3", {}},      {"1E3", {}},      {"12,5,1", {}},   {"", {}},            {"abc", {}},
        {"12%", {}},    {"0x10", {}},     {"inf", {}},      {"- 5", {}},      {"1 000", 1000},     {"5-", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneData::NumberText(QString::fromUtf8(c.text)), c.value) << c.text;
}

// A value outside its column: the file, the line, the field and what it takes.
TEST(IncomingFileTest, ValuesThroughTheirColumns) {
    IncomingFile reader(format(LineEnds::Cr));
    QStringList refusals;
    reader.ForEachLine(QByteArray("x\r\n"), [&](QByteArrayView) {
        const auto refusal = [&](const std::function<void()>& f) {
            try {
                f();
            } catch (const KorvaneData::FileRefused& e) {
                refusals << e.description();
            }
        };
        EXPECT_EQ(reader.Number("-2,5", "Solde", "echange_client", "quantiteechange", 1000), -2500);
        refusal([&] { reader.Number("&H10", "Solde", "echange_client", "quantiteechange", 1000); });
        refusal([&] { reader.Number("3000000", "Solde", "echange_client", "quantiteechange", 1000); });
        refusal([&] { reader.Field(QString(14, u'1'), "N° client", "client", "noclient"); });
        EXPECT_EQ(reader.Field(QString(13, u'1'), "N° client", "client", "noclient"), QString(13, u'1'));
    });
    EXPECT_EQ(refusals,
              QStringList({QString::fromUtf8("Le fichier « essai.txt » est refusé, ligne 1 : champ « Solde », la valeur « &H10 » est refusée ; "
                                             "il accepte un nombre de -2\u00a0147\u00a0483,648 à 2\u00a0147\u00a0483,647. Rien n'a été enregistré."),
                           QString::fromUtf8("Le fichier « essai.txt » est refusé, ligne 1 : champ « Solde », la valeur « 3000000 » est refusée ; "
                                             "il accepte un nombre de -2\u00a0147\u00a0483,648 à 2\u00a0147\u00a0483,647. Rien n'a été enregistré."),
                           QString::fromUtf8("Le fichier « essai.txt » est refusé, ligne 1 : champ « N° client », la valeur « 11111111111111 » "
                                             "est refusée ; il accepte un texte d'au plus 13 caractères. Rien n'a été enregistré.")}));
}
