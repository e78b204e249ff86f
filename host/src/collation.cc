// TovUcCiStrcmpB and the collations it knows:
//   0 (kTovCollationBinary): code-unit order;
//   1 (kTovCollationCaseInsensitive): code-unit order after simple case
//     folding of ASCII and Latin-1: A-Z and U+00C0-U+00DE (not U+00D7, the
//     multiplication sign) fold to the letter 0x20 above; U+0178 folds to
//     U+00FF. U+00B5 (micro) and U+00DF (sharp s) stay as they are, so the
//     folding never leaves Latin-1 and needs no table.
// Any other identifier compares in code-unit order, as collation 0. A null text sorts before every text.
// It runs in the innermost loop of sorts: no memory, no setup per call.
#include "collation.h"

#include "host_controls.h"

namespace {

inline TovUcChar Fold(TovUcChar c) {
  if (c < u'A') return c;
  if (c <= u'Z') return static_cast<TovUcChar>(c + 0x20);
  if (c < 0xC0) return c;
  if (c <= 0xDE && c != 0xD7) return static_cast<TovUcChar>(c + 0x20);
  if (c == 0x178) return 0xFF;
  return c;
}

int CompareBinary(const TovUcChar* a, const TovUcChar* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int CompareFolded(const TovUcChar* a, const TovUcChar* b) {
  for (;; ++a, ++b) {
    const TovUcChar ca = *a, cb = *b;
    if (ca == cb) {
      if (ca == 0) return 0;
      continue;
    }
    const TovUcChar fa = Fold(ca), fb = Fold(cb);
    if (fa != fb) return static_cast<int>(fa) - static_cast<int>(fb);
  }
}

}  // namespace

int kysql::Collate(TovULong collation, const TovUcChar* a, const TovUcChar* b) noexcept {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  if (collation == kTovCollationCaseInsensitive) return CompareFolded(a, b);
  return CompareBinary(a, b);
}

int TovUcCiStrcmpB(TovULong collation, const TovUcChar* a, const TovUcChar* b) {
  kysql::HostEnter(HostOp::kStrcmp);
  return kysql::Collate(collation, a, b);
}

// Each code unit (folded under collation 1) as one to three bytes, the way
// UTF-8 writes a code point: below 0x80 one byte, below 0x800 two, else
// three. Byte order is then unit order, and no unit's bytes begin another's,
// so a key cut anywhere never orders two texts opposite to their units; a
// shorter key is a beginning of a longer one exactly when the text is, and
// then sorts first, as the shorter text does. ASCII text takes a byte a
// character, so that a short key tells most texts apart. A null text has the
// empty key. Counted, never made to throw: the library calls it as a pure
// function.
TovULong TovUcSortKey(TovULong collation, const TovUcChar* text, unsigned char* key, TovULong capacity) {
  kysql::CountCall(HostOp::kSortKey);
  if (collation != kTovCollationBinary && collation != kTovCollationCaseInsensitive) return kTovNoSortKey;
  if (text == nullptr) return 0;
  const bool fold = collation == kTovCollationCaseInsensitive;
  TovULong length = 0;
  auto put = [&](unsigned byte) {
    if (length < capacity) key[length] = static_cast<unsigned char>(byte);
    ++length;
  };
  for (const TovUcChar* p = text; *p != 0; ++p) {
    const unsigned unit = fold ? Fold(*p) : *p;
    if (unit < 0x80) {
      put(unit);
    } else if (unit < 0x800) {
      put(0xC0 | unit >> 6);
      put(0x80 | (unit & 0x3F));
    } else {
      put(0xE0 | unit >> 12);
      put(0x80 | (unit >> 6 & 0x3F));
      put(0x80 | (unit & 0x3F));
    }
  }
  return length;
}
