#pragma once

#include <QString>
#include <stdexcept>

// Exceptions of the record classes: each carries only its message.
class ERecError : public std::runtime_error {
public:
    explicit ERecError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};
class ERecNotFoundError : public ERecError {       // a load found no row
public:
    using ERecError::ERecError;
};
class ERecDeleteFailedError : public ERecError {   // a delete found no row
public:
    using ERecError::ERecError;
};
class ERecDeleteDuplicateError : public ERecError { // the store already holds the key
public:
    using ERecError::ERecError;
};
class ERecRestoreFailedError : public ERecError {  // a restore found no row in the store
public:
    using ERecError::ERecError;
};
class ERecRestoreDuplicateError : public ERecError { // the live table already holds the key
public:
    using ERecError::ERecError;
};
