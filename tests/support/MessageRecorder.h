#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include "core/AppMessage.h"

namespace db {
class Database;
}

// Records every message the program shows and answers it from a queue of scripted results. With the
// queue empty a message is answered with its default: mrOk when it offers OK, otherwise the first
// offered of Yes, Retry, Ignore, All, Cancel, No, Abort. Restores the previous handler when destroyed.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void Answer(int result) { m_answers.enqueue(result); }   // the next message gets `result`
    void Answer(std::initializer_list<int> results);

    int Count() const { return int(m_requests.size()); }
    const QList<MessageRequest> &Requests() const { return m_requests; }
    MessageRequest Last() const;   // a default request when none was recorded
    bool Contains(const QString &instruction) const;              // exact instruction
    bool ContainsText(const QString &part) const;                 // in instruction or content
    void Clear() { m_requests.clear(); }
    int PendingAnswers() const { return int(m_answers.size()); }

    // Notes at every message whether the database was inside a write transaction (no copy may be kept
    // waiting on a message box): the instructions of those that were.
    void WatchTransaction(db::Database &database) { m_watched = &database; }
    const QStringList &ShownInTransaction() const { return m_inTransaction; }

private:
    int Handle(const MessageRequest &request);

    QList<MessageRequest> m_requests;
    QQueue<int> m_answers;
    db::Database *m_watched = nullptr;
    QStringList m_inTransaction;
    MessageHandler m_previous;
};
