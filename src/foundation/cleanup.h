// Cleanup: runs a release step when it goes out of scope, on a failure
// return and on a code unwinding past it alike, unless the operation that
// made it succeeded and cancelled it. What an operation builds is then
// released in one place instead of at each failure point and again in its
// handler.
//
//   Cleanup dropStorage([impl] { delete impl->storage; impl->storage = nullptr; });
//   ...
//   if (impl->directory == nullptr) return op.Leave(eTovFalse);  // released
//   dropStorage.Cancel();
//   return op.Leave(eTovTrue);
#pragma once

#include <utility>

namespace tmptbl {

template <typename Release>
class [[nodiscard]] Cleanup {
 public:
  explicit Cleanup(Release release) : release_(std::move(release)) {}
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  ~Cleanup() {
    if (armed_) release_();
  }
  // The operation succeeded: nothing is released.
  void Cancel() { armed_ = false; }

 private:
  Release release_;
  bool armed_ = true;
};

}  // namespace tmptbl
