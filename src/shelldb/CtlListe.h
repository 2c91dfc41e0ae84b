#pragma once
// The list control: a drop-down list of (identifier, description) pairs. The
// user sees descriptions; the window reads back the identifier.
//
//   CmbDepot->SetList("depot", "iddepot", "nomdepot", "nomdepot");
//   CmbDepot->AddItemOnTop("0", "[Tous]");
//   CmbDepot->SetID(QString::number(GetDepotDefaultID()));
//   connect(CmbDepot, &CtlListe::Change, this, &FrmX::CmbDepot_Change);
//   qint32 iddepot = CmbDepot->GetID().toInt();
//
// Identifiers are kept as text. Nothing selected: GetID and GetDesc give the
// empty text. The control does not trap: a failed query, a fill of more than
// 32767 rows (overflow, 6) or AddItem before any fill (9) reach the caller.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

class QComboBox;

class CtlListe : public QWidget {
    Q_OBJECT
public:
    explicit CtlListe(QWidget* parent = nullptr);

    void Disable();
    void Enable();
    QString GetDesc() const;
    QString GetID() const;
    // Select the pair whose description (identifier) equals the text, without
    // regard to case; with duplicates the last one ends selected, and Change
    // is raised for each. No pair: the selection stays, no Change, false.
    bool SetDesc(const QString& desc);
    bool SetID(const QString& id);
    bool SetID(qint64 id) { return SetID(QString::number(id)); }
    // Refills from "SELECT idColumn, descColumn FROM table [WHERE condition]
    // [ORDER BY orderBy];". Names are checked; the condition may hold "?"
    // placeholders for the values in params.
    void SetList(const QString& table, const QString& idColumn, const QString& descColumn,
                 const QString& orderBy = QString(), const QString& condition = QString(),
                 const QVariantList& params = {});
    // Refills from the query's first two columns.
    void SetListFromQuery(const QString& query, const QVariantList& params = {});
    void AddItem(const QString& id, const QString& desc);
    void AddItemOnTop(const QString& id, const QString& desc);

    // The drop-down list itself.
    QComboBox* Combo() const { return m_combo; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The selection was set, by the user or by SetDesc/SetID.
    void Change();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool select(const QStringList& texts, const QString& text);
    void checkFilled() const;

    QComboBox* m_combo;
    // Entry p belongs to item p of the drop-down list.
    QStringList m_ids;
    QStringList m_descs;
    bool m_filled = false;
};
