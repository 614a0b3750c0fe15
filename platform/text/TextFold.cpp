#include "platform/text/TextFold.h"

QString FoldCase(QStringView text)
{
    if (FoldsAsAscii(text))
        return text.toString().toLower();
    // Qt's own folding is the simple one-for-one mapping; upper-casing first applies the special
    // mappings that grow a letter ("ß" to "SS", "ﬁ" to "FI"), which the fold then brings down.
    return text.toString().toUpper().toCaseFolded().normalized(QString::NormalizationForm_C);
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
