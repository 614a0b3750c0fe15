/*
 * Reads the registry afresh at each call through a temporary TPreferenceRecClass, and answers with
 * the built-in text when nothing usable is stored.
 */
#include "core/settings/SupportContacts.h"

#include "core/settings/TPrefer.h"

namespace {

QString Setting(const QString &key, const char *fallback)
{
    TPreferenceRecClass preference;
    preference.SetPreferType(0);
    preference.SetKey(key);
    // Spaces alone count as no setting, so the fallback serves then too.
    if (preference.Load() && !preference.PreferValue().trimmed().isEmpty())
        return preference.PreferValue().trimmed();
    return QString::fromLatin1(fallback);
}

} // namespace

QString SupportEmailAddress()
{
    return Setting(QStringLiteral("SupportEmail"), "support@quellmark.example");
}

QString SupportFaxNumber()
{
    return Setting(QStringLiteral("SupportFax"), "(555) 010-0199");
}

QString SupportVoiceMailNumber()
{
    return Setting(QStringLiteral("SupportVoiceMail"), "(555) 010-0142");
}
