// ShareHandle: a new counted handle on the state another handle holds, for the
// arena (CTovTempStorage) and the descriptor (CTovTTab) alike.
#pragma once

namespace tmptbl {

// A new handle sharing `source`'s state; null when none can be had (no
// memory, or the count is at its maximum). Reports nothing: the caller
// decides what a missing handle means.
template <typename Handle>
Handle* ShareHandle(const Handle& source) {
  Handle* handle = new Handle(source);
  if (handle != nullptr && handle->state() == nullptr) {
    delete handle;
    return nullptr;
  }
  return handle;
}

}  // namespace tmptbl
