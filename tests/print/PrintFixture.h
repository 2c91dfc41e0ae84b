#pragma once
// A print job in a private folder tree, with scripted boxes and printers.
#include "FakePrinters.h"
#include "FakeUi.h"
#include "QtPrinters.h"
#include "TempEnv.h"
#include "print/ClsKorvanePrint.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"

#include <gtest/gtest.h>

namespace qvtest {

class PrintTest : public ::testing::Test {
protected:
    TempEnv env;
    ScopedFakeUi ui;
    ScopedFakePrinters printers;
    ClsKorvanePrint job;

    // A direct start as the list reports make it, without margins unless asked.
    void start(qint16 pagesPerSheet = 1, quint8 orientation = 1, float marginX = 0, float marginY = 0,
               const QString& docKey = QStringLiteral("ListeMP")) {
        job.StartPrintingDirect(docKey, QStringLiteral("A"), QString(), pagesPerSheet, orientation, marginX, marginY);
    }
    // Writes a template under the program's "Printer" folder; returns the name documents give.
    QString writeTemplate(const QString& name, const QByteArray& content) {
        TempEnv::writeFile(env.home() + QStringLiteral("Printer/") + name, content);
        return QStringLiteral("Printer\\") + name;
    }
    QFont arial(double size = 10) { return job.GetFont(QStringLiteral("Arial|") + QString::number(size)); }

    const Print::PrintSheet& sheet(int n) const {
        const auto s = job.sheet(n);
        if (!s) throw std::runtime_error("no such sheet");
        return *s;
    }
    std::vector<const Print::PrintText*> texts(int n) const { return sheet(n).all<Print::PrintText>(); }
    std::vector<const Print::PrintLine*> lines(int n) const { return sheet(n).all<Print::PrintLine>(); }
    // The texts of a sheet, in the order placed.
    QStringList textsOf(int n) const {
        QStringList out;
        for (const auto* t : texts(n)) out << t->text;
        return out;
    }
    const Print::PrintText* findText(int n, const QString& text) const {
        for (const auto* t : texts(n))
            if (t->text == text) return t;
        return nullptr;
    }
    // The text of the first error box, empty when none was shown.
    QString firstError() { return ui->boxes.isEmpty() ? QString() : ui->boxes.first().text; }
};

}  // namespace qvtest
