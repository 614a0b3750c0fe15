#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The texts of the field_description being read.
class TDataDescRecStringClass {
public:
    QString FieldID;
    QString FieldName;
    QString DataType;
    QString MaxLength;
    QString Precision;

    void Clear();
};

// One field description with the field's current value.
class TDataDescRecClass {
public:
    TDataDescRecClass() = default;
    explicit TDataDescRecClass(const TDataDescRecStringClass &texts);

    std::int32_t FieldID = 0;     // 0 when the text is not an integer
    QString FieldName;
    QString DataType;
    std::uint16_t MaxLength = 0;  // the integer's low 16 bits; 0 when the text is not an integer
    float Precision = 0.0f;       // 0 when absent or not a number
    bool HasValue = false;
    QString Value;
    bool IsDetail = false;

    // Numeric readings of the description texts, as the transfer file's readers take them.
    static std::int32_t ReadFieldID(const QString &text);
    static std::uint16_t ReadMaxLength(const QString &text);
    static float ReadPrecision(const QString &text);
};

// Owning list in document order; the field with id n addresses item n - 1.
class TDataDescListClass {
public:
    int Count() const { return int(m_items.size()); }
    // Nothing (nullptr) outside 0 .. Count() - 1.
    TDataDescRecClass *Items(int index) const;
    // The description a field's id attribute addresses, or nullptr when the id is out of range.
    // Checked before the arithmetic: a file may carry any id, down to the lowest int.
    TDataDescRecClass *ById(int id) const { return id >= 1 && id <= Count() ? Items(id - 1) : nullptr; }
    void Add(std::unique_ptr<TDataDescRecClass> item);
    // Empties the values: only the detail fields' when detailOnly is set, else all of them.
    void ClearValues(bool detailOnly);

private:
    std::vector<std::unique_ptr<TDataDescRecClass>> m_items;
};
