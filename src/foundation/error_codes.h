// The int error codes the library raises; no other value is ever thrown.
#pragma once

namespace tmptbl {

// Memory is missing: the host allocator gave none, or a structure that should
// hold allocated memory has none.
inline constexpr int kNoMemory = 40968;  // 0xA008
// An argument is out of range or missing.
inline constexpr int kBadArgument = 40971;  // 0xA00B
// A relational operator has no usable operand or result.
inline constexpr int kNoOperand = 40972;  // 0xA00C
// A column cannot be stored: an unusable column type or storage class.
inline constexpr int kColumnNotStorable = 2560;  // 0xA00
// A character key and its column cannot be brought to one collation.
inline constexpr int kCollationConflict = 14248;  // 0x37A8

}  // namespace tmptbl
