#include "platform/report/PageSnapshot.h"

#include <algorithm>

namespace rpt {

QList<QList<TextRun>> SnapshotPage::RunLines() const
{
    QList<TextRun> runs = Texts;
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun &a, const TextRun &b) { return a.Y < b.Y; });
    QList<QList<TextRun>> lines;
    for (const TextRun &run : runs) {
        if (lines.isEmpty() || run.Y - lines.last().first().Y > 0.01)
            lines.append(QList<TextRun>());
        lines.last().append(run);
    }
    for (auto &line : lines)
        std::stable_sort(line.begin(), line.end(), [](const TextRun &a, const TextRun &b) { return a.X < b.X; });
    return lines;
}

QStringList SnapshotPage::TextLines(const QString &separator) const
{
    QStringList result;
    for (const auto &line : RunLines()) {
        QStringList parts;
        for (const TextRun &run : line)
            parts << run.Text;
        result << parts.join(separator);
    }
    return result;
}

const TextRun *SnapshotPage::Find(const QString &text) const
{
    for (const TextRun &run : Texts)
        if (run.Text == text)
            return &run;
    return nullptr;
}

} // namespace rpt
