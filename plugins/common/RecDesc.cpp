/*
 * Turns the texts gathered for a field description into typed values and keeps the descriptions in
 * an owning list. The string class is filled first and then passed to the TDataDescRecClass
 * constructor, whose readers turn unreadable numbers into 0. The same list items also carry the
 * current values, which ClearValues resets between records.
 */
#include "plugins/common/RecDesc.h"

void TDataDescRecStringClass::Clear()
{
    FieldID.clear();
    FieldName.clear();
    DataType.clear();
    MaxLength.clear();
    Precision.clear();
}

TDataDescRecClass::TDataDescRecClass(const TDataDescRecStringClass &texts)
    : FieldID(ReadFieldID(texts.FieldID)),
      FieldName(texts.FieldName),
      DataType(texts.DataType),
      MaxLength(ReadMaxLength(texts.MaxLength)),
      Precision(ReadPrecision(texts.Precision))
{
}

std::int32_t TDataDescRecClass::ReadFieldID(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

std::uint16_t TDataDescRecClass::ReadMaxLength(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // 65537 gives 1 and -1 gives 65535.
    return ok ? static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu) : 0;
}

float TDataDescRecClass::ReadPrecision(const QString &text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok ? value : 0.0f;
}

TDataDescRecClass *TDataDescListClass::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[std::size_t(index)].get();
}

void TDataDescListClass::Add(std::unique_ptr<TDataDescRecClass> item)
{
    // Null items are dropped because ClearValues dereferences its items unchecked.
    if (item)
        m_items.push_back(std::move(item));
}

void TDataDescListClass::ClearValues(bool detailOnly)
{
    for (auto &item : m_items) {
        // Values from outside the detail part stay, ready for the next detail line.
        if (detailOnly && !item->IsDetail)
            continue;
        item->Value.truncate(0); // keeps its room for the next value
        item->HasValue = false;
    }
}
