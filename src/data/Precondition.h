#pragma once
// What a window's action was decided from. The window reads the rows it shows
// and the values of them that enable the action (a load present, weighed, not
// on a note; a requirement of the client), and hands them to the action; the
// action reads them again in its transaction, once it holds the owner's lock,
// before it writes. When another workstation changed them meanwhile, nothing
// is written and the user is told what changed (KorvaneData::RefusAutrePoste).
//
//   // the window, when it fills itself:
//   decided = Planning::LireLignesClient(idclient, trip).decided;
//   // the action, in its transaction:
//   LockRow("planning", "idplanning", trip);
//   decided.Recheck(" Le bon de livraison n'a pas été créé.");
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace KorvaneData {

class Precondition {
public:
    // Reads `sql` now and keeps its rows; `changed` is what the user is told
    // when they read otherwise later ("Un autre poste vient de …").
    Precondition& Read(const QString& sql, const QVariantList& params, const QString& changed);
    // Keeps a value the window computed from rows it read itself (`sql`, read
    // again, must give this one value).
    Precondition& Value(const QString& sql, const QVariantList& params, const QVariant& value, const QString& changed);

    // Reads each again, in order: the first whose rows differ raises the
    // refusal, its text followed by `suite`. Inside the action's transaction,
    // after its lock.
    void Recheck(const QString& suite = QString()) const;
    // The sentence of the first read that differs now, "" when none does.
    QString Changed() const;

    bool IsEmpty() const { return m_reads.isEmpty(); }
    // The rows of the nth read, as read (each row's values as text).
    const QList<QStringList>& Rows(int n) const { return m_reads.at(n).rows; }
    // What each read checks (its SQL), for the catalogue of actions.
    QStringList Describe() const;

private:
    struct Item {
        QString sql;
        QVariantList params;
        QList<QStringList> rows;
        QString changed;
    };
    static QList<QStringList> readRows(const QString& sql, const QVariantList& params);
    QList<Item> m_reads;
};

}  // namespace KorvaneData
