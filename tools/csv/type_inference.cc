// TypeGuess: a candidate is tested only while it is left, and only after a
// look at the text's shape, so that a text column stops costing anything
// after its first value and a number column costs one host read per type.
#include "type_inference.h"

namespace tbltool {
namespace {

// The order of preference; bit k of the candidates is kOrder[k].
constexpr ColumnType kOrder[] = {ColumnType::kInt, ColumnType::kFloat, ColumnType::kDate,
                                 ColumnType::kTime, ColumnType::kTimestamp};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A leading zero before another digit (`007`, `-01.5`): the number would not
// write back as it was read.
bool PaddedWithZero(std::string_view text) {
  const std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  return text.size() > at + 1 && text[at] == '0' && IsDigit(text[at + 1]);
}

// Whether a value of `type` reads `text`, the shape checked first.
bool Reads(ColumnType type, std::string_view text) {
  const NumberForm number = NumberFormOf(text);
  switch (type) {
    case ColumnType::kInt: {
      if (number != NumberForm::kInteger || PaddedWithZero(text)) return false;
      CTovInteger value;
      return ReadValue(type, &value, text.data(), text.size()) == eTovTrue;
    }
    case ColumnType::kFloat: {
      const bool written = text == "inf" || text == "-inf" || text == "nan";
      if (!written && (number == NumberForm::kNone || PaddedWithZero(text))) return false;
      // An integer a float would round (a long identifier) stays text.
      if (number == NumberForm::kInteger) return Reads(ColumnType::kInt, text);
      CTovDouble value;
      return ReadValue(type, &value, text.data(), text.size()) == eTovTrue;
    }
    case ColumnType::kDate: {
      if (text.size() != 10 || text[4] != '-') return false;
      CTovDate value;
      return ReadValue(type, &value, text.data(), text.size()) == eTovTrue;
    }
    case ColumnType::kTime: {
      if (text.size() < 5 || text[2] != ':') return false;
      CTovTime value;
      return ReadValue(type, &value, text.data(), text.size()) == eTovTrue;
    }
    case ColumnType::kTimestamp: {
      if (text.size() < 10 || text[4] != '-') return false;
      CTovTimestamp value;
      return ReadValue(type, &value, text.data(), text.size()) == eTovTrue;
    }
    default:
      return false;
  }
}

}  // namespace

void TypeGuess::See(std::string_view text) {
  if (text.empty() || candidates_ == 0) return;
  seen_ = true;
  // Every candidate reads a text that starts with a digit, a sign or a
  // point, or is one of the words a float writes.
  const char first = text[0];
  if (!IsDigit(first) && first != '-' && first != '+' && first != '.' && text != "inf" &&
      text != "nan") {
    candidates_ = 0;
    return;
  }
  for (std::size_t k = 0; k < std::size(kOrder); ++k) {
    const unsigned bit = 1u << k;
    if ((candidates_ & bit) != 0 && !Reads(kOrder[k], text)) candidates_ &= ~bit;
  }
}

ColumnType TypeGuess::Result() const {
  static_assert((1u << std::size(kOrder)) - 1 == kEveryCandidate);
  if (!seen_) return ColumnType::kText;
  for (std::size_t k = 0; k < std::size(kOrder); ++k) {
    if ((candidates_ & (1u << k)) != 0) return kOrder[k];
  }
  return ColumnType::kText;
}

}  // namespace tbltool
