// Test helper: running a call that may throw one of the library's int codes.
#pragma once

namespace tmptbl_test {

// Runs `call` and returns what it returned; a thrown int code goes to
// *thrown (0 when none was thrown), and the result is then the value-
// initialised one (false, null, 0).
template <typename F>
auto CatchCode(int* thrown, F&& call) -> decltype(call()) {
  *thrown = 0;
  try {
    return call();
  } catch (int code) {
    *thrown = code;
  }
  return {};
}

}  // namespace tmptbl_test
