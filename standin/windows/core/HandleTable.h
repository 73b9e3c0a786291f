// The process's handle table: what a HANDLE stands for. For the stand-in's own sources.
#pragma once

#include <memory>

#include <windows.h>

namespace oxel::standin {

/// Anything that a HANDLE can name. It lives until its last handle is closed and the last call on it has returned.
class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;
};

/// A new handle on the object; null with ERROR_TOO_MANY_OPEN_FILES when the table is full.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);

/// The object behind an open handle, or null. A closed handle does not come to name the next object opened.
std::shared_ptr<KernelObject> FindObject(HANDLE handle);

/// Closes the handle; false with ERROR_INVALID_HANDLE when it is not open. Success keeps the last error.
bool RemoveHandle(HANDLE handle);

/// The object behind the handle; null with ERROR_INVALID_HANDLE when it is not open or of another kind.
template <class Object>
std::shared_ptr<Object> ObjectOf(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<Object>(FindObject(handle));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return object;
}

/// As `RemoveHandle`, for the close calls that take one kind of handle only.
template <class Object>
bool RemoveHandleOf(HANDLE handle) {
    return ObjectOf<Object>(handle) && RemoveHandle(handle);
}

}  // namespace oxel::standin
