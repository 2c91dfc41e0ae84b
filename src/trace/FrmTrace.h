#pragma once
// The traceability explorer: a kind, a field and a value to search, the hits
// as a tree that grows by following named links from any node, the selected
// node's links and detail sheet, and the tree printed or previewed. A new
// window per command; the tree lives in TraceExplorer, the view is drawn
// from it after each change.
#include "trace/TraceExplorer.h"
#include "trace/TraceWindows.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace KorvaneMain {
class CtlDate;
}

class FrmTrace : public QWidget {
    Q_OBJECT
public:
    explicit FrmTrace(QWidget* parent = nullptr);

    QComboBox* CmbType;
    QComboBox* CmbChamp;
    QLabel* LblEgal;
    QComboBox* CmbRecherche;
    QPushButton* BtnRechercher;
    QCheckBox* ChkLimit;
    QCheckBox* ChkDate;
    KorvaneMain::CtlDate* DtpDebut;
    QLabel* LblFin;
    KorvaneMain::CtlDate* DtpFin;
    QCheckBox* ChkTermines;
    QFrame* Line1;
    QFrame* Line2;
    QTreeWidget* TvwRecherche;
    QTreeWidget* LstRecherche;
    QCheckBox* ChkApplyLevel;
    QCheckBox* ChkDevelop;
    QTreeWidget* LstDetails;
    QPushButton* BtnPreview;
    QPushButton* BtnPrint;
    QPushButton* BtnFermer;

    // The tree and the state its procedures share.
    ::Trace::TraceExplorer explorer;
    // The searches and links the window runs (not owned); a test puts its own
    // in their place.
    Trace::TraceCatalogue* catalogue = &m_catalogues;
    // The kind codes of CmbType's entries and the field codes of CmbChamp's.
    QStringList kindCodes, fieldCodes;

    // The node of a tree item, -1 for none.
    int nodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemOf(int node) const { return node >= 0 ? m_items.value(node) : nullptr; }
    // Tree items made since the window opened: a step makes those of the
    // nodes it added, whatever the size of the tree.
    qint64 itemsDrawn = 0;
    // Follows the current link from node.
    void Trace(int node);
    int GetNodeLevel(int node) const { return explorer.GetNodeLevel(node); }
    // The side-bar label of the window.
    QString sideBarLabel() const;

public slots:
    // Presets the search and runs it; failures are passed up.
    void DefRecherche(const QString& kind, const QString& field, const QString& value);
    void BtnRechercher_Click();
    void CmbType_Click();
    void CmbChamp_Click();
    void ChkDate_Click();
    void ChkApplyLevel_Click();
    void ChkDevelop_Click();
    void TvwRecherche_NodeClick(QTreeWidgetItem* item);
    void TvwRecherche_DblClick();
    void TvwRecherche_KeyUp(int keyCode, int shift);
    void LstRecherche_DblClick();
    void LstDetails_ItemClick(QTreeWidgetItem* item);
    void BtnPrint_Click();
    void BtnPreview_Click();
    void BtnFermer_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void CmbRecherche_GotFocus();
    // Reads the options of the window into the explorer.
    void syncOptions();
    // Brings the view up to the tree, with updates off: the items of what
    // changed since the last time.
    void DrawTree();
    QTreeWidgetItem* newItem(int node);
    // The insertions and removals the changes would cost the view.
    int viewChanges(const QList<::Trace::TreeChange>& changes) const;
    // Drops item and those under it from the items by node.
    void forget(QTreeWidgetItem* item);
    // A node added unread reads and draws its rows when it is opened.
    void TvwRecherche_Expand(QTreeWidgetItem* item);
    // Selects entry index (-1 none) of a combo and runs its click.
    void selectKind(int index);
    void selectField(int index);
    void linkItem(const QString& key, const QString& text, int icon);

    ::Trace::TraceCatalogues m_catalogues;
    QList<QTreeWidgetItem*> m_items;  // by node
    bool m_drawing = false;
    bool m_shown = false;
};
