// A column's storage class as a compile-time constant, so that a loop over
// one column's rows is made once for each class, its null test and its rule
// chosen before the first row instead of at every row.
//
//   WithClassConstant(column.storageClass, [&](auto k) {
//     constexpr std::uint16_t kClass = decltype(k)::value;
//     ... SlotIsNull(kClass, slot) ...
//   });
#pragma once

#include <cstdint>
#include <type_traits>

#include "storage/descriptor.h"

namespace tmptbl {

template <std::uint16_t kClass>
using ClassConstant = std::integral_constant<std::uint16_t, kClass>;

// Calls f(ClassConstant<k>{}) for the class k that `storageClass` is, and
// gives true; false, without calling f, for a value outside 1 to 9.
template <typename F>
bool WithClassConstant(std::uint16_t storageClass, F&& f) {
  switch (storageClass) {
    case kClassDouble: f(ClassConstant<kClassDouble>{}); return true;
    case kClassYearMonth: f(ClassConstant<kClassYearMonth>{}); return true;
    case kClassDayTime: f(ClassConstant<kClassDayTime>{}); return true;
    case kClassDate: f(ClassConstant<kClassDate>{}); return true;
    case kClassTime: f(ClassConstant<kClassTime>{}); return true;
    case kClassTimestamp: f(ClassConstant<kClassTimestamp>{}); return true;
    case kClassChar: f(ClassConstant<kClassChar>{}); return true;
    case kClassBits: f(ClassConstant<kClassBits>{}); return true;
    case kClassPacked: f(ClassConstant<kClassPacked>{}); return true;
    default: return false;
  }
}

}  // namespace tmptbl
