#pragma once
// The window of a reference table (FrmCompo, FrmDepot, FrmVal, ...): the list
// of every row and the buttons "&Ajouter...", "&Modifier...", "&Supprimer",
// the table's own buttons and "&Fermer". What it shows and writes comes from
// the table's description (RefTables.h).
#include "rawmaterials/RefTables.h"

#include <QList>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FrmRefTable : public QWidget {
    Q_OBJECT
public:
    explicit FrmRefTable(const RawMaterials::RefTable& table, QWidget* parent = nullptr);

    const RawMaterials::RefTable& table() const { return m_table; }

    QTreeWidget* Lst;
    QPushButton* BtnAjouter;
    QPushButton* BtnModifier = nullptr;  // none in the EAN quantity codes
    QPushButton* BtnSupprimer;
    QPushButton* BtnFermer;
    QList<QPushButton*> ExtraButtons;

public slots:
    void Form_Load();
    void Lister();
    void BtnAjouter_Click();
    void BtnModifier_Click();
    void BtnSupprimer_Click();
    void BtnFermer_Click();
    void Lst_ColumnClick(int column);
    void Lst_DblClick();

    // The size the columns need: the workspace frame takes it.
    QSize sizeHint() const override { return m_designSize; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QByteArray source(const char* procedure) const;
    // The row shown by a list item, and the selected one (null when none).
    const RawMaterials::Row* rowOf(const QTreeWidgetItem* item) const;
    const RawMaterials::Row* selectedRow() const;
    void runDialog(bool adding);
    void runExtra(int index);

    const RawMaterials::RefTable& m_table;
    QSize m_designSize;
    bool m_sorted = false;
    QList<RawMaterials::Row> m_rows;
};

namespace RawMaterials {

// Registers the reference editors' windows under their names, for the command words.
void InstallReferenceEditors();

}  // namespace RawMaterials
