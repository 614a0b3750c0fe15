#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The error of the data-exchange code, in the host and inside the plug-ins; it carries only its message.
class EExportImportError : public std::exception {
public:
    explicit EExportImportError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
