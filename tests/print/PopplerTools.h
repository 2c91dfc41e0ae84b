#pragma once
// The poppler command-line tools that read a PDF back as a viewer shows it.
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace qvtest {

inline bool havePoppler() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() && !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

// The tool's standard output; a test failure and an empty text when it fails.
inline QString runPoppler(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The value of one field of pdfinfo ("Pages", "Page size"...), empty when missing.
inline QString pdfInfo(const QString& pdf, const QString& field) {
    for (const QString& line : runPoppler("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith(field + ":")) return line.mid(field.size() + 1).trimmed();
    return {};
}

// The PDF's first page drawn by pdftoppm at a resolution, as a PNG file named
// stem + ".png"; its path, empty (and a test failure) when it is not drawn.
inline QString pdfFirstPagePng(const QString& pdf, int dpi, const QString& stem) {
    runPoppler("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-png", "-singlefile", pdf, stem});
    const QString png = stem + ".png";
    return QFileInfo::exists(png) ? png : QString();
}

// The pages of a PDF as pdftotext lays them out, blanks squeezed, one list of
// non-empty lines per page.
inline QList<QStringList> pdfTextPages(const QString& pdf) {
    static const QRegularExpression spaces("[ \\x{00A0}]+");
    QList<QStringList> pages;
    for (const QString& page : runPoppler("pdftotext", {"-layout", pdf, "-"}).split('\f')) {
        QStringList lines;
        for (const QString& line : page.split('\n'))
            if (const QString l = QString(line).replace(spaces, " ").trimmed(); !l.isEmpty()) lines << l;
        if (!lines.isEmpty()) pages << lines;
    }
    return pages;
}

}  // namespace qvtest
