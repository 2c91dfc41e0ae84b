#pragma once
// "Conso matières premières": the criteria of the consumption and forecast
// reports (a depot, a period of at most 31 days, ticked raw materials), the
// last selection remembered and named selections kept per user.
#include <QDate>
#include <QList>
#include <QWidget>

class CtlListe;
class QAction;
class QCalendarWidget;
class QListWidget;
class QMenu;
class QPushButton;

class FrmMPConso : public QWidget {
    Q_OBJECT
public:
    explicit FrmMPConso(QWidget* parent = nullptr);

    static constexpr int JoursMax = 31;

    CtlListe* CmbDepot;
    QListWidget* LstMP;
    QPushButton* BtnSelectAll;
    QPushButton* BtnUnselectAll;
    QCalendarWidget* MonthViewPeriode;
    QPushButton* BtnOK;
    QPushButton* BtnPrevisions;
    QPushButton* BtnFiltres;
    QPushButton* BtnFermer;
    QMenu* MnuFiltres;
    QAction* CmdEnregSelection;
    QMenu* MnuChargerSelection;
    QMenu* MnuSupprSelection;
    QList<QAction*> CmdCharger;
    QList<QAction*> CmdSuppr;

    QString GetMPSelection() const;
    void SetMPSelection(const QString& selection);
    void RefreshMenu();

    // The selected days; a range longer than 31 days is cut to 31 from its
    // first day.
    void SetPeriode(const QDate& debut, const QDate& fin);
    QDate PeriodeDebut() const { return m_debut; }
    QDate PeriodeFin() const { return m_fin; }

public slots:
    void Form_Load();
    void CmbDepot_Change();
    void BtnOK_Click();
    void BtnPrevisions_Click();
    void BtnSelectAll_Click();
    void BtnUnselectAll_Click();
    void BtnFiltres_Click();
    void CmdEnregSelection_Click();
    void CmdCharger_Click(int index);
    void CmdSuppr_Click(int index);
    void BtnFermer_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runReport(const char* source, bool previsions);
    void calendarChanged();
    void markPeriod(const QDate& ancienDebut, const QDate& ancienFin);

    QDate m_debut, m_fin, m_ancre;
    bool m_nouvelleAncre = false;
};
