#pragma once

// The reader programs the tests check output files with (pdfinfo, pdftotext, pdftoppm from poppler-utils).
// A test whose reader is not installed skips that check.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The program's path, empty when it is not installed.
inline QString Tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// What the program printed to its standard output for `args`; empty when it could not run.
inline QString ToolOutput(const char *name, const QStringList &args)
{
    QProcess process;
    process.start(Tool(name), args);
    if (!process.waitForFinished())
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A stand-in for a program of the system: a shell script at `path` that runs `body`.
inline bool WriteShellScript(const QString &path, const QString &body)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    script.write("#!/bin/sh\n" + body.toUtf8());
    script.close();
    return script.setPermissions(script.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}
