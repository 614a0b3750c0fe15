#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace db {
class Session;
class Database;
} // namespace db

// The frame of a helper program that acts as another copy on a data folder (its first argument):
// an engine session with the data database connected, the body run on it, an engine error printed
// as "error <code> <message>" (exit 1). Fewer than minArgs arguments print the usage (exit 2).
int RunHelper(int argc, char **argv, int minArgs, const char *usage,
              const std::function<int(db::Session &, db::Database &, const QStringList &args, QTextStream &out)> &body);

// Says "ready" and waits to be killed.
[[noreturn]] void ReadyUntilKilled(QTextStream &out);
