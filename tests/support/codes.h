// Test helpers: running a call that may throw one of the library's (or the
// host's) int codes, and keeping both the code and the result.
//
//   Caught<ETovBoolean> got = Catch([&] { return table->Search(*key); });
//   EXPECT_EQ(got, (Caught<ETovBoolean>{40971, eTovFalse}));
//   EXPECT_EQ(CodeOf([&] { table->termSort(); }), 0);
//   ETovBoolean r = CatchCode(&thrown, [&] { return table->Insert(row); });
//
// A thrown code leaves the result value-initialised (false, null, 0), which is
// what a failure result looks like, so the two ways of failing compare alike.
#pragma once

#include <ostream>
#include <type_traits>

namespace tmptbl_test {

// What a call gave: the int code it threw (0 when none) and its result.
template <typename R>
struct Caught {
  int code = 0;
  R result{};
  bool operator==(const Caught&) const = default;
};

template <typename R>
std::ostream& operator<<(std::ostream& out, const Caught<R>& c) {
  return out << "{code " << c.code << ", result " << c.result << "}";
}

// Runs `call` (returning a value) and gives its code and result.
template <typename F>
auto Catch(F&& call) -> Caught<decltype(call())> {
  try {
    return {0, call()};
  } catch (int code) {
    return {code, {}};
  }
}

// Runs `call` (of any result) and gives the code it threw, 0 when none.
template <typename F>
int CodeOf(F&& call) {
  try {
    call();
  } catch (int code) {
    return code;
  }
  return 0;
}

// Runs `call` and returns what it returned; the code goes to *thrown.
template <typename F>
auto CatchCode(int* thrown, F&& call) -> decltype(call()) {
  auto caught = Catch(call);
  *thrown = caught.code;
  return caught.result;
}

}  // namespace tmptbl_test
