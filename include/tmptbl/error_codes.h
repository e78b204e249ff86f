// tmptbl/error_codes.h: the int error codes the library raises, by name.
//
// A failure that carries a code asks the host's CheckGlobalAccount(0):
// non-zero throws the code as an int, zero makes the call return its failure
// result (false, 0, -1 or null). No other value is ever thrown. Header-only:
// the library exports its three classes and nothing else.
#pragma once

// Memory is missing: the host allocator gave none, or a structure that should
// hold allocated memory has none.
inline constexpr int kTovNoMemory = 40968;  // 0xA008
// An argument is out of range or missing.
inline constexpr int kTovBadArgument = 40971;  // 0xA00B
// A relational operator or projection has no usable operand or result.
inline constexpr int kTovNoOperand = 40972;  // 0xA00C
// A column cannot be stored: an unusable column type or storage class.
inline constexpr int kTovColumnNotStorable = 2560;  // 0xA00
// A character key and its column cannot be brought to one collation.
inline constexpr int kTovCollationConflict = 14248;  // 0x37A8

// The name of a code ("NoMemory", ...), or "unknown" for a value the library
// never raises.
inline constexpr const char* TovErrorName(int code) {
  switch (code) {
    case kTovNoMemory: return "NoMemory";
    case kTovBadArgument: return "BadArgument";
    case kTovNoOperand: return "NoOperand";
    case kTovColumnNotStorable: return "ColumnNotStorable";
    case kTovCollationConflict: return "CollationConflict";
    default: return "unknown";
  }
}

// A one-line meaning of a code, for messages.
inline constexpr const char* TovErrorMeaning(int code) {
  switch (code) {
    case kTovNoMemory: return "memory is missing: the host allocator gave none";
    case kTovBadArgument: return "an argument is out of range or missing";
    case kTovNoOperand: return "a relational operator has no usable operand";
    case kTovColumnNotStorable: return "a column type cannot be stored";
    case kTovCollationConflict: return "a text key and its column have no common collation";
    default: return "not an error code of the library";
  }
}
