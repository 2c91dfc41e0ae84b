#pragma once
// "Options": the workstation switches, the site's extra settings of
// options.dat, the printer and copies of each document kind, and the site
// settings of the database (written one at a time, as each is edited).
#include <QList>
#include <QIcon>
#include <QMap>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;

class FrmKorvaneOptions : public QWidget {
    Q_OBJECT
public:
    explicit FrmKorvaneOptions(QWidget* parent = nullptr);

    QTabBar* Btns;
    QGroupBox* FrameGeneral;
    QWidget* PctGeneral;
    QCheckBox* ChkAutoPosForm;
    QCheckBox* ChkInternetAutoConnect;
    QCheckBox* ChkFlash;
    QCheckBox* ChkDesactivePlugins;
    QCheckBox* ChkMultiInstance;
    QCheckBox* ChkCP;
    // Templates (instance 0) of the extra rows, kept hidden.
    QLabel* LblTxt;
    QLineEdit* Txt;
    QCheckBox* Chk;
    // Instances 1…Count of the extra rows, by row number.
    QMap<int, QLabel*> LblTxts;
    QMap<int, QLineEdit*> Txts;
    QMap<int, QCheckBox*> Chks;
    QGroupBox* FrameSite;
    QTreeWidget* LstSite;
    QGroupBox* FrameImpression;
    QTreeWidget* LstPrinters;
    QPushButton* BtnFermer;
    QPushButton* BtnOK;

    // The main window's status icon of that number, or the shipped picture.
    static QIcon StatusIcon(int number);

    // One step of the extra rows below their template, in pixels.
    static constexpr int RowStep = 24;

public slots:
    void Form_Load();
    void Btns_Click();
    void LstPrinters_DblClick();
    void LstSite_DblClick();
    void BtnOK_Click();
    void BtnFermer_Click();

private:
    void fillSiteList();
};

namespace Maintenance {
void InstallOptionsWindow();
}
