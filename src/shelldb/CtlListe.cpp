/*
 * Pairs a combo box with two parallel text lists, so that the user picks a description and the
 * window reads back the identifier. A fill empties all three, runs the query, loads the rows and
 * leaves nothing selected; later additions put the new pair at the same end of both lists and of
 * the box. One position therefore indexes all three, and reading or selecting a pair rests on
 * that.
 */
#include "shelldb/CtlListe.h"

#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "shell/ListUtils.h"

#include <QComboBox>
#include <QResizeEvent>

namespace {
constexpr int kMaxRows = 32767;  // the positions are 16-bit
}

CtlListe::CtlListe(QWidget* parent) : QWidget(parent) {
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("CmbListe"));
    m_combo->setEditable(false);
    setFocusProxy(m_combo);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A pick by the user, even of the item already shown.
    connect(m_combo, &QComboBox::activated, this, [this] { emit Change(); });
    resize(m_combo->sizeHint().width(), m_combo->sizeHint().height());
}

QSize CtlListe::sizeHint() const { return m_combo->sizeHint(); }
QSize CtlListe::minimumSizeHint() const { return m_combo->minimumSizeHint(); }

// The list fills the control's width; the control is one line high.
void CtlListe::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_combo->setGeometry(0, 0, width(), m_combo->sizeHint().height());
    // The control takes the list's height again when a layout or caller gives it another. The
    // resize brings one more event, which finds the heights equal and stops there.
    if (height() != m_combo->height()) resize(width(), m_combo->height());
}

void CtlListe::Disable() {
    QPalette p = m_combo->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    p.setColor(QPalette::Button, palette().color(QPalette::Window));
    m_combo->setPalette(p);
    m_combo->setEnabled(false);
}

void CtlListe::Enable() {
    QPalette p = m_combo->palette();
    p.setColor(QPalette::Base, KorvaneFunctions::ColorFromLong(KorvaneFunctions::SysColorWindow));
    m_combo->setPalette(p);
    m_combo->setEnabled(true);
}

QString CtlListe::GetDesc() const {
    const int i = m_combo->currentIndex();
    // With nothing selected the index is -1, which the test turns into the empty text.
    return i >= 0 && i < m_descs.size() ? m_descs[i] : QString();
}

QString CtlListe::GetID() const {
    const int i = m_combo->currentIndex();
    return i >= 0 && i < m_ids.size() ? m_ids[i] : QString();
}

bool CtlListe::select(const QStringList& texts, const QString& text) {
    const QString wanted = text.toLower();
    bool found = false;
    for (int p = 0; p < texts.size(); ++p) {
        // The scan goes on after a match: for "b" in ("A", "b", "B") position 1 then position 2 is
        // selected, and Change is raised twice.
        if (texts[p].toLower() != wanted) continue;
        m_combo->setCurrentIndex(p);
        // Raised by hand, because the combo's activated signal answers only to the user, not to
        // setCurrentIndex.
        emit Change();
        found = true;
    }
    return found;
}

bool CtlListe::SetDesc(const QString& desc) { return select(m_descs, desc); }
bool CtlListe::SetID(const QString& id) { return select(m_ids, id); }

void CtlListe::SetList(const QString& table, const QString& idColumn, const QString& descColumn,
                       const QString& orderBy, const QString& condition, const QVariantList& params) {
    // Names cannot be bound as "?" parameters, so table and columns go through CheckIdentifier
    // before they join the text.
    QString sql = QStringLiteral("SELECT ") + KorvaneData::CheckIdentifier(idColumn) + QStringLiteral(", ") +
                  KorvaneData::CheckIdentifier(descColumn) + QStringLiteral(" FROM ") + KorvaneData::CheckIdentifier(table).toLower();
    if (!condition.isEmpty()) sql += QStringLiteral(" WHERE ") + condition;
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    sql += QLatin1Char(';');
    SetListFromQuery(sql, params);
}

void CtlListe::SetListFromQuery(const QString& query, const QVariantList& params) {
    m_combo->clear();
    m_ids.clear();
    m_descs.clear();
    // Set before the query runs: after a failed or oversized fill the list is empty, yet AddItem
    // is accepted.
    m_filled = true;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(query, params);
    const int rows = rs.RecordCount();
    // Tested before any row is read, so a refused fill leaves both lists empty; 32767 rows pass,
    // 32768 do not.
    if (rows > kMaxRows) KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
    m_ids.reserve(rows);
    m_descs.reserve(rows);
    for (; !rs.Eof(); rs.MoveNext()) {
        m_ids << KorvaneData::ValueText(rs.Field(0));
        m_descs << KorvaneData::ValueText(rs.Field(1));
    }
    KorvaneData::CloseRs(rs);
    {
        const QSignalBlocker quiet(m_combo);
        m_combo->addItems(m_descs);
        KorvaneMain::SizeFromLongestTexts(m_combo);
        m_combo->setCurrentIndex(-1);  // nothing selected after a fill
    }
}

void CtlListe::checkFilled() const {
    if (!m_filled) KorvaneFunctions::RaiseOutOfRange();
}

void CtlListe::AddItem(const QString& id, const QString& desc) {
    checkFilled();
    const QSignalBlocker quiet(m_combo);
    const int current = m_combo->currentIndex();
    m_ids << id;
    m_descs << desc;
    m_combo->addItem(desc);
    // Adding to an empty combo selects its first item; putting the index back keeps "nothing
    // selected" as it was.
    m_combo->setCurrentIndex(current);
}

void CtlListe::AddItemOnTop(const QString& id, const QString& desc) {
    checkFilled();
    const QSignalBlocker quiet(m_combo);
    const int current = m_combo->currentIndex();
    m_ids.prepend(id);
    m_descs.prepend(desc);
    m_combo->insertItem(0, desc);
    // Everything moved down one place, so the same pair stays selected: 2 becomes 3, while -1
    // stays -1.
    m_combo->setCurrentIndex(current >= 0 ? current + 1 : -1);
}
