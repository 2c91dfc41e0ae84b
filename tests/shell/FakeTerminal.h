#pragma once
// A plug-in window as the shell sees one: Init answers what the test says.
#include <QString>
#include <QWidget>

class FakeTerminal : public QWidget {
    Q_OBJECT
public:
    static inline int inits = 0;
    static inline QString answer;
    FakeTerminal() { setObjectName("FrmVIv200"); }
public slots:
    QString Init() {
        ++inits;
        return answer;
    }
};
