// How the database layer reports a failure.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "platform/WString.h"
#include "platform/abi/Status.h"

namespace oxel {

/// The database engine behind a connection or an exception.
enum class DbKind : uint32_t { Sqlite = 1 };

class DbException : public std::exception {
public:
    DbKind GetKind() const noexcept { return m_kind; }
    Status GetCode() const noexcept { return m_code; }
    const WCHAR* GetMessage() const noexcept { return m_message.c_str(); }
    const char* what() const noexcept override { return "database error"; }

protected:
    DbException(DbKind kind, Status code, WString message)
        : m_kind(kind), m_code(code), m_message(std::move(message)) {}

private:
    DbKind m_kind;
    Status m_code;
    WString m_message;
};

}  // namespace oxel
