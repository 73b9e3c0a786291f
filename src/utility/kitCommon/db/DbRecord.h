// The typed column values of a record set's current row. Every failure is a thrown DbException.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "utility/kitCommon/db/DbException.h"

namespace oxel {

class DbRecordSet;

/// A column, by its index from 0 or by its name.
using DbColumn = std::variant<int, WStringView>;

enum class DbFieldType { Unknown = 0, Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

/// A floating-point number, or an object that converts itself to and from one.
template <class T>
concept DbReal = !std::integral<T> && std::constructible_from<double, T> && std::constructible_from<T, double>;

/// Pointers and spans stay valid until the record set moves or the column is read in another form.
class DbRecord {
public:
    DbRecord() = default;
    DbRecord(const DbRecord&) = delete;
    DbRecord& operator=(const DbRecord&) = delete;
    virtual ~DbRecord() = default;

    virtual void SetRecordSet(DbRecordSet* recordSet) noexcept = 0;

    virtual const WCHAR* GetFieldName(int index) const = 0;
    virtual int GetFieldIndex(WStringView name) const = 0;
    virtual int GetFieldCount() const = 0;
    virtual DbFieldType GetFieldType(DbColumn column) const = 0;
    bool IsNull(DbColumn column) const { return GetFieldType(column) == DbFieldType::Null; }

    // A null column gives a null pointer or an empty span.
    virtual const char* GetText(DbColumn column) const = 0;
    virtual const WCHAR* GetText16(DbColumn column) const = 0;
    virtual std::span<const uint8_t> GetBlob(DbColumn column) const = 0;

    // A null text and an empty blob leave the destination as it was.
    void GetText(DbColumn column, std::string& text) const { AssignUnlessNull(text, GetText(column)); }
    void GetText16(DbColumn column, WString& text) const { AssignUnlessNull(text, GetText16(column)); }
    virtual void GetBlob(DbColumn column, std::vector<uint8_t>& blob) const = 0;

    // A value that is too wide for the type keeps its low bits.
    virtual int64_t GetInt64(DbColumn column) const = 0;
    int32_t GetInt32(DbColumn column) const { return static_cast<int32_t>(GetInt64(column)); }
    int16_t GetInt16(DbColumn column) const { return static_cast<int16_t>(GetInt64(column)); }
    int8_t GetInt8(DbColumn column) const { return static_cast<int8_t>(GetInt64(column)); }
    uint64_t GetUInt64(DbColumn column) const { return static_cast<uint64_t>(GetInt64(column)); }
    uint32_t GetUInt32(DbColumn column) const { return static_cast<uint32_t>(GetInt64(column)); }
    uint16_t GetUInt16(DbColumn column) const { return static_cast<uint16_t>(GetInt64(column)); }
    uint8_t GetUInt8(DbColumn column) const { return static_cast<uint8_t>(GetInt64(column)); }
    bool GetBool(DbColumn column) const { return GetInt32(column) != 0; }

    virtual double GetDouble(DbColumn column) const = 0;
    float GetFloat(DbColumn column) const { return static_cast<float>(GetDouble(column)); }

    template <DbReal Real>
    void Get(DbColumn column, Real& value) const {
        value = static_cast<Real>(GetDouble(column));
    }

private:
    template <class Char>
    static void AssignUnlessNull(std::basic_string<Char>& destination, const Char* text) {
        if (text != nullptr) {
            destination = text;
        }
    }
};

}  // namespace oxel
