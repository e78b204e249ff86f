// CTovUcStr, the owned wide text, and TovUcStrsize. A string holds a block
// from TovMemoryMalloc with its code units and a terminating zero, or no
// block for no text. The empty text has no block, except in a string that a
// text form was read into (KySqlDataText.h), which keeps its block for the
// next one; Size is 0 either way.
// Invariants: the units are well-formed UTF-16 with no zero before the
// terminator; length_ counts them; the block has room for capacity_ units
// (at least length_) and the terminator; (length_ + 1) * 2 fits in 32 bits, so
// Size never wraps. A failed change keeps the old text.
#include <cstring>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"

namespace {

// Longest text whose Size, (units + 1) * 2, fits in a TovULong.
constexpr std::size_t kMaxUnits = 0x7FFFFFFE;

bool IsHighSurrogate(TovUcChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(TovUcChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code units before the terminator; kMaxUnits + 1 for any longer text.
std::size_t CountUnits(const TovUcChar* text) {
  std::size_t n = 0;
  while (text[n] != 0) {
    if (++n > kMaxUnits) break;
  }
  return n;
}

// Whether `count` units are well-formed UTF-16 (every high surrogate followed
// by a low one, no low one alone) and hold no zero.
bool WellFormed(const TovUcChar* units, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const TovUcChar c = units[k];
    if (c == 0 || IsLowSurrogate(c)) return false;
    if (IsHighSurrogate(c)) {
      if (k + 1 == count || !IsLowSurrogate(units[k + 1])) return false;
      ++k;
    }
  }
  return true;
}

// A new block with a copy of `count` units and the terminator, or null.
TovUcChar* CopyUnits(const TovUcChar* units, std::size_t count) {
  TovUcChar* block = HostTestAccess::NewUnits(count);
  if (block == nullptr) return nullptr;
  std::memcpy(block, units, count * sizeof(TovUcChar));
  block[count] = 0;
  return block;
}

}  // namespace

TovUcChar* HostTestAccess::NewUnits(std::size_t count) {
  return static_cast<TovUcChar*>(TovMemoryMalloc((count + 1) * sizeof(TovUcChar)));
}

void HostTestAccess::Drop(CTovUcStr& text) noexcept {
  TovMemoryFree(text.text_);
  text.text_ = nullptr;
  text.length_ = 0;
  text.capacity_ = 0;
}

// In the block held when the units fit (the source may lie inside it), else
// in a new block.
bool HostTestAccess::Store(CTovUcStr& text, const TovUcChar* source, std::size_t count) {
  if (text.text_ != nullptr && count <= text.capacity_) {
    std::memmove(text.text_, source, count * sizeof(TovUcChar));
    text.text_[count] = 0;
    text.length_ = count;
    return true;
  }
  TovUcChar* block = CopyUnits(source, count);
  if (block == nullptr) return false;
  Drop(text);
  text.text_ = block;
  text.length_ = count;
  text.capacity_ = count;
  return true;
}

// A block grows to twice its room at least, so that texts growing row by row
// take a few blocks, not one each.
TovUcChar* HostTestAccess::Reserve(CTovUcStr& text, std::size_t count) {
  if (count > kMaxUnits) return nullptr;
  if (text.text_ != nullptr && text.capacity_ >= count) return text.text_;
  std::size_t room = text.capacity_ * 2;
  if (room < count) room = count;
  if (room > kMaxUnits) room = kMaxUnits;
  TovUcChar* block = NewUnits(room);
  if (block == nullptr) return nullptr;
  Drop(text);
  text.text_ = block;
  text.capacity_ = room;
  block[0] = 0;
  return block;
}

void HostTestAccess::SetLength(CTovUcStr& text, std::size_t count) noexcept {
  text.text_[count] = 0;
  text.length_ = count;
}

bool HostTestAccess::Adopt(CTovUcStr& text, TovUcChar* block, std::size_t count) {
  if (count > kMaxUnits || !WellFormed(block, count)) {
    TovMemoryFree(block);
    return false;
  }
  Drop(text);
  if (count == 0) {
    TovMemoryFree(block);  // the empty text is held as no text
    return true;
  }
  block[count] = 0;
  text.text_ = block;
  text.length_ = count;
  text.capacity_ = count;
  return true;
}

bool HostTestAccess::Assign(CTovUcStr& text, const TovUcChar* source) {
  if (source == nullptr) return false;
  const std::size_t count = CountUnits(source);
  if (count > kMaxUnits || !WellFormed(source, count)) return false;
  if (count == 0) {
    Drop(text);  // the empty text is held as no text
    return true;
  }
  return Store(text, source, count);
}

bool HostTestAccess::Copy(CTovUcStr& text, const CTovUcStr& source) {
  if (&text == &source) return true;
  if (source.text_ == nullptr) {
    Drop(text);
    return true;
  }
  return Store(text, source.text_, source.length_);
}

std::size_t TovUcStrsize(const TovUcChar* text) {
  kysql::HostEnter(HostOp::kUcStrSize);
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n * sizeof(TovUcChar);
}

CTovUcStr::CTovUcStr() noexcept
    : text_(nullptr), length_(0), capacity_(0), forcedSize_(0), forceSize_(false) {}

CTovUcStr::CTovUcStr(const TovUcChar* text) : CTovUcStr() {
  HostTestAccess::Assign(*this, text);
}

// A copy reports the forced size of its original, as a duplicate should.
CTovUcStr::CTovUcStr(const CTovUcStr& other) : CTovUcStr() {
  forcedSize_ = other.forcedSize_;
  forceSize_ = other.forceSize_;
  HostTestAccess::Copy(*this, other);
}

CTovUcStr::~CTovUcStr() { TovMemoryFree(text_); }

CTovUcStr& CTovUcStr::operator=(const TovUcChar* text) {
  kysql::HostEnter(HostOp::kUcStrCopy);
  HostTestAccess::Assign(*this, text);
  return *this;
}

CTovUcStr& CTovUcStr::operator=(const CTovUcStr& other) {
  kysql::HostEnter(HostOp::kUcStrCopy);
  HostTestAccess::Copy(*this, other);
  return *this;
}

ETovBoolean CTovUcStr::assign(const TovUcChar* text) {
  kysql::HostEnter(HostOp::kUcStrCopy);
  return HostTestAccess::Assign(*this, text) ? eTovTrue : eTovFalse;
}

void CTovUcStr::Clear() {
  kysql::HostEnter(HostOp::kUcStrCopy);
  HostTestAccess::Drop(*this);
}

TovULong CTovUcStr::Size() const {
  kysql::HostEnter(HostOp::kUcStrSize);
  if (forceSize_) return forcedSize_;
  return length_ != 0 ? static_cast<TovULong>((length_ + 1) * sizeof(TovUcChar)) : 0;
}

std::size_t CTovUcStr::Length() const {
  kysql::HostEnter(HostOp::kUcStrSize);
  return length_;
}

ETovBoolean CTovUcStr::getToUcChar(TovUcChar* buffer, TovULong limitBytes) const {
  kysql::HostEnter(HostOp::kUcStrCopy);
  if (buffer == nullptr || limitBytes < sizeof(TovUcChar)) return eTovFalse;
  const std::size_t room = limitBytes / sizeof(TovUcChar) - 1;  // units besides the zero
  std::size_t count = length_;
  if (count > room) {
    count = room;
    if (count != 0 && IsHighSurrogate(text_[count - 1])) --count;  // keep pairs whole
  }
  if (count != 0) std::memcpy(buffer, text_, count * sizeof(TovUcChar));
  buffer[count] = 0;
  return count == length_ ? eTovTrue : eTovFalse;
}

const TovUcChar* CTovUcStr::c_str() const {
  kysql::HostEnter(HostOp::kUcStrCopy);
  return HostTestAccess::Units(*this);
}
