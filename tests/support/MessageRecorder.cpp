/*
 * Installs itself as the message handler, so each message shown ends in Handle, which records it
 * and picks a result without a user. Scripted answers are used up first, then a default is derived
 * from the offered buttons.
 */
#include "MessageRecorder.h"

#include "platform/db/Database.h"

MessageRecorder::MessageRecorder()
{
    m_previous = SetMessageHandler([this](const MessageRequest &request) { return Handle(request); });
}

MessageRecorder::~MessageRecorder()
{
    // The installed handler captures `this`, so it must be replaced before the object goes. Nested
    // recorders have to be destroyed in reverse order of creation.
    SetMessageHandler(std::move(m_previous));
}

void MessageRecorder::Answer(std::initializer_list<int> results)
{
    for (int r : results)
        m_answers.enqueue(r);
}

MessageRequest MessageRecorder::Last() const
{
    return m_requests.isEmpty() ? MessageRequest() : m_requests.last();
}

bool MessageRecorder::Contains(const QString &instruction) const
{
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [&](const MessageRequest &r) { return r.instruction == instruction; });
}

bool MessageRecorder::ContainsText(const QString &part) const
{
    return std::any_of(m_requests.begin(), m_requests.end(), [&](const MessageRequest &r) {
        return r.instruction.contains(part) || r.content.contains(part);
    });
}

int MessageRecorder::Handle(const MessageRequest &request)
{
    m_requests.append(request);
    if (m_watched && m_watched->InTransaction())
        m_inTransaction << request.instruction;
    // A scripted answer is returned as it is, even if the message does not offer that button.
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    if (request.buttons & mbOK || request.kind == MessageRequest::Plain)
        return mrOk;
    // The order decides, not the bit values: a message offering No and Cancel gets mrCancel, as
    // Cancel stands before No.
    const std::pair<int, int> order[] = {{mbYes, mrYes},     {mbRetry, mrRetry}, {mbIgnore, mrIgnore},
                                         {mbAll, mrAll},     {mbCancel, mrCancel}, {mbNo, mrNo},
                                         {mbAbort, mrAbort}, {mbYesToAll, mrYesToAll},
                                         {mbNoToAll, mrNoToAll}};
    for (const auto &[bit, result] : order) {
        if (request.buttons & bit)
            return result;
    }
    return mrOk;
}
