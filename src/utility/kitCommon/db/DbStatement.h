// A prepared statement and its parameters, whatever the engine. Every failure is a thrown DbException.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>

#include "utility/kitCommon/db/DbLayer.h"
#include "utility/kitCommon/db/DbRecordSet.h"

namespace oxel {

/// All but Prepare and Finalize need the statement prepared. One thread uses a statement at a time.
class DbStatement {
public:
    DbStatement() = default;
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;
    virtual ~DbStatement() = default;

    virtual void Prepare(DbLayer* layer, const WCHAR* sql) = 0;
    virtual void Finalize() noexcept = 0;

    virtual DbStep Execute() = 0;
    /// Executes, and returns the statement's own record set, standing on the first row.
    virtual DbRecordSet* ExecuteQuery() = 0;
    /// Makes the statement ready to run again, also after a failed run. The parameters keep their values.
    virtual void Reset() = 0;

    // Parameters count from 1. Their values are copied; an empty text or blob binds null.
    virtual void BindNull(int index) = 0;
    virtual void BindBlob(int index, const void* data, size_t bytes) = 0;
    virtual void BindText16(int index, const WCHAR* text, size_t characters) = 0;
    virtual void BindText(int index, const char* text, size_t bytes) = 0;

    void Bind(int index, std::span<const uint8_t> blob) { BindBlob(index, blob.data(), blob.size()); }
    void Bind(int index, WStringView text) { BindText16(index, text.data(), text.size()); }
    void Bind(int index, std::string_view text) { BindText(index, text.data(), text.size()); }

    /// An unsigned 32- or 64-bit value is stored as the signed one with the same bits; DbRecord's getters undo that.
    template <std::integral Integer>
    void Bind(int index, Integer value) {
        if constexpr (sizeof(Integer) == sizeof(int64_t)) {
            BindInteger(index, static_cast<int64_t>(value));
        } else {
            BindInteger(index, static_cast<int32_t>(value));
        }
    }

    template <DbReal Real>
    void Bind(int index, const Real& value) {
        BindReal(index, static_cast<double>(value));
    }

    virtual int64_t LastInsertRowId() const = 0;
    /// The number of rows that the connection's last insert, update or delete changed.
    virtual int Changes() const = 0;

private:
    virtual void BindInteger(int index, int64_t value) = 0;
    virtual void BindReal(int index, double value) = 0;
};

}  // namespace oxel
