#include "platform/text/TextFold.h"

namespace {

// Unicode's full case folding of `text`. Qt folds one unit for one unit (the simple folding); upper-casing
// first applies the special mappings that grow a letter ("ß" to "SS", "ﬁ" to "FI"), which the simple
// fold then brings down, and that gives the full folding of every letter but three, which upper-casing
// would take elsewhere: capital sharp s folds to "ss" as its small letter does, dotless ı has no folding
// of its own (it is not i), and capital İ folds to "i" with a combining dot above.
QString FullCaseFold(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    const auto foldRun = [&folded](QStringView run) {
        if (!run.isEmpty())
            folded += run.toString().toUpper().toCaseFolded();
    };
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u != u'\u1E9E' && u != u'\u0131' && u != u'\u0130')
            continue;
        foldRun(text.sliced(runStart, i - runStart));
        folded += u == u'\u1E9E' ? QStringLiteral("ss") : u == u'\u0131' ? QStringLiteral("\u0131") : QStringLiteral("i\u0307");
        runStart = i + 1;
    }
    foldRun(text.sliced(runStart));
    return folded;
}

} // namespace

QString FoldCase(QStringView text)
{
    if (FoldsAsAscii(text))
        return text.toString().toLower();
    return FullCaseFold(text).normalized(QString::NormalizationForm_C);
}

bool SameIgnoringCase(QStringView a, QStringView b)
{
    if (FoldsAsAscii(a) && FoldsAsAscii(b))
        return a.compare(b, Qt::CaseInsensitive) == 0;
    return FoldCase(a) == FoldCase(b);
}

bool FoldsAsAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
