#pragma once
// "A propos...": product name, version, copyright, credits, the list of
// changes and the maker's web site.
#include <QWidget>

class QLabel;
class QPushButton;

class FrmKorvaneAbout : public QWidget {
    Q_OBJECT
public:
    explicit FrmKorvaneAbout(QWidget* parent = nullptr);

    // The maker's web site the link opens.
    static QString MakerSite();
    // "Version " + major "." minor revision (2, 90, 31 give "Version 2.9031").
    static QString VersionLine(int major, int minor, int revision);
    // The four credit lines, CR LF between them, none after the last.
    static QString CreditText();

    QLabel* Image1;
    QLabel* LblTitle;
    QLabel* LblVersion;
    QLabel* LblCopyright;
    QLabel* LblTexte;
    QLabel* BtnLink;
    QPushButton* BtnChangelog;
    QPushButton* BtnFermer;

public slots:
    void Form_Load();
    void BtnChangelog_Click();
    void BtnLink_Click();
    void BtnLink_MouseMove();
    void Form_MouseMove();
    void BtnFermer_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

namespace Maintenance {
void InstallAboutWindow();
}
