#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Error codes the program tests by number. SQLite results are mapped onto them; anything else gets a
// code of this layer's own, above 20000, so it never collides with these.
namespace ErrorCode {
constexpr int DuplicateKey = 9729;     // UNIQUE / PRIMARY KEY violation; message names the index
constexpr int FileMissing = 11010;     // table or data file does not exist
constexpr int Corrupt = 8965;          // file is damaged or not a database
constexpr int Locked = 10258;          // another copy holds what was asked for (exclusive open, busy)
constexpr int ReadOnly = 10253;        // the file can only be read
constexpr int General = 20001;         // any other engine failure
constexpr int Misuse = 20002;          // a call the layer does not allow in the current state
constexpr int RequiredField = 20003;   // a required (NOT NULL) column was left empty
constexpr int IoError = 20004;         // the operating system refused a read or write (disk full, I/O)
constexpr int NoSuchField = 20005;     // a field name the row does not have
constexpr int RecordDeleted = 20006;   // the row being posted was deleted by someone else
constexpr int NoSuchIndex = 20007;     // an index name the table does not have
constexpr int AccessDenied = 20008;    // a file of the data folder cannot be opened for writing (lock file)
} // namespace ErrorCode

// True for the engine codes that mean a damaged file (the set start-up answers with a repair).
bool IsCorruptionCode(int code);

// The engine exception: a numeric code and the message text callers embed in their own messages.
class EngineError : public std::runtime_error {
public:
    EngineError(int code, const QString &message);
    int Code() const { return m_code; }
    QString Message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

} // namespace db
