// Model values: building host values from them and back, decoding them from
// program bytes, and their order.
#include "model_value.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace tmptbl_fuzz {
namespace {

// Turns program bytes into typed values and gives those values their order, identity and hash. A
// value that is not null is built as a host object and read back before it is returned, so the
// model holds what the host kept and not what the bytes asked for. Order and identity are separate
// notions here: CompareValues follows sort order, while SameValue, Identity and RowHash go by the
// exact bits of a number. A type code without a case of its own falls to the day-time interval in
// every switch that builds, reads or orders values, so a new type needs a case in each.
int Sign(std::int64_t r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

// Doubles in total order: NaN after every number and equal to NaN; -0 == +0.
int CompareNumbers(double a, double b) {
  // Both < and > are false for NaN, so without this step it would tie with every number and the
  // order would not be transitive. Here (NaN, 1.5) gives 1, (1.5, NaN) gives -1 and (NaN, NaN)
  // gives 0.
  const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
  if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
  return a < b ? -1 : (a > b ? 1 : 0);
}

template <typename T>
int CompareOrdered(T a, T b) {
  // Compared, not subtracted: the difference of two 64-bit extremes would overflow.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Bit by bit; of a value and its own extension, the shorter first.
int CompareBits(const ModelValue& a, const ModelValue& b) {
  const std::uint32_t n = a.bitCount < b.bitCount ? a.bitCount : b.bitCount;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Bit 0 is the top bit of byte 0. Bit 10 is in byte 1, shifted down by 7 - 2 = 5.
    const int x = (a.bits[i / 8] >> (7 - i % 8)) & 1, y = (b.bits[i / 8] >> (7 - i % 8)) & 1;
    if (x != y) return x < y ? -1 : 1;
  }
  return CompareOrdered(a.bitCount, b.bitCount);
}

// An interval as a signed quantity: negative only with sign 1 and a
// magnitude that is not zero.
double SignedSeconds(const ModelValue& v) { return v.sign == 1 && v.number != 0 ? -v.number : v.number; }
std::int64_t SignedMonths(const ModelValue& v) {
  // The magnitude is widened before it is negated; as an unsigned 32-bit 1 it would turn into
  // 4294967295. Any sign other than 1 counts as positive.
  return v.sign == 1 && v.major != 0 ? -static_cast<std::int64_t>(v.major) : v.major;
}

// Case pairs and umlauts are here so that texts of different code units can still be equal under a
// collation that ignores case.
const char16_t kLetters[] = {u'a', u'A', u'b', u'B', u'\u00E4', u'\u00C4', u'\u00DF', u'z', u' ', u'0'};

// A text of `length` letters (a surrogate pair now and then) from `in`.
std::u16string Letters(ByteSource& in, std::size_t length) {
  std::u16string s;
  // The size is tested before each append, so a pair in last place overshoots by one: a length of
  // 3 can give 4 code units. Each pass adds at least one unit, so the loop also ends on an
  // exhausted source, which yields only 'a'.
  while (s.size() < length) {
    const unsigned c = in.Pick(sizeof kLetters / sizeof kLetters[0] + 1);
    if (c == sizeof kLetters / sizeof kLetters[0]) {
      s += u"\U0001F600";  // a pair: two code units
    } else {
      s += kLetters[c];
    }
  }
  return s;
}

std::u16string DecodeText(ByteSource& in) {
  // Weights out of 128: 6 empty, 6 around 250 units, 2 in the thousands, 1 near the block limit,
  // and the other 113 at most a few letters. An exhausted source picks 0, the empty text.
  const unsigned kind = in.Pick(128);
  if (kind < 6) return u"";
  if (kind < 12) {  // past the 255 characters a key keeps without memory
    // One input byte seeds the whole filling, so a long text costs the input only its kind, seed
    // and length bytes.
    SeededBytes fill(in.Byte());
    return Letters(fill, 250 + in.Pick(20));
  }
  if (kind < 14) {  // long enough to fill arena blocks quickly
    SeededBytes fill(in.Byte());
    return Letters(fill, 1000 + 100 * in.Pick(60));
  }
  if (kind < 15) {  // near and past a block's row area (30,714 code units fit)
    SeededBytes fill(in.Byte());
    // Lengths asked for run from 30,700 to 30,731, so they fall on both sides of the limit.
    return Letters(fill, 30700 + in.Pick(32));
  }
  return Letters(in, in.Pick(5));
}

std::vector<std::uint8_t> BitBytes(ByteSource& in, std::uint32_t bitCount) {
  std::vector<std::uint8_t> bytes((bitCount + 7) / 8);
  for (auto& b : bytes) b = in.Byte();
  // Clears the unused low bits of the last byte. For 20 bits, 20 % 8 is 4 and the mask is 0xF0.
  // CompareBits never looks at those bits, but SameValue and Identity compare whole bytes and
  // would tell equal bit strings apart.
  if (bitCount % 8 != 0) bytes.back() &= static_cast<std::uint8_t>(0xFF << (8 - bitCount % 8));
  return bytes;
}

double DecodeNumber(ByteSource& in) {
  static const double kNumbers[] = {0.0, -0.0, 1.5, -1.5, 2.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    DBL_MAX, -DBL_MAX, DBL_MIN, 4.9e-324, 9.223372036854775807e18,
                                    -9.223372036854775808e18, 1e308};
  // About a quarter of the numbers are raw bit patterns, which can be denormals or NaNs of any
  // payload; the rest come from the table of edge cases.
  if (in.Pick(4) == 0) {
    std::uint64_t bits = in.U64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  return kNumbers[in.Pick(sizeof kNumbers / sizeof kNumbers[0])];
}

std::int64_t DecodeInteger(ByteSource& in) {
  // Mostly values at or next to the limits of the integer widths. The last one, 2^53 + 1, cannot
  // be held exactly by a double, so a detour through one would show.
  static const std::int64_t kIntegers[] = {0, 1, -1, 2, 3, -3, 127, -128, 32767, -32769,
                                           std::numeric_limits<std::int64_t>::max(),
                                           std::numeric_limits<std::int64_t>::min(),
                                           2147483647, -2147483648LL, 9007199254740993LL};
  if (in.Pick(5) == 0) return static_cast<std::int64_t>(in.U64());
  return kIntegers[in.Pick(sizeof kIntegers / sizeof kIntegers[0])];
}

double DecodeTimeOfDay(ByteSource& in) {
  static const double kTimes[] = {0.0, -0.0, 0.5, 43200.0, 86399.999, 86400.0, -1.0};
  return kTimes[in.Pick(sizeof kTimes / sizeof kTimes[0])];
}

void DecodeDate(ByteSource& in, ModelValue* v) {
  static const std::uint32_t kYears[] = {1, 2000, 2024, 9999, 0, 10000};
  v->major = kYears[in.Pick(6)];
  // Month times 32 plus day. The month runs to 13 and the day to 31 whatever the month, so
  // impossible dates come up too: February 31 is 2 * 32 + 31 = 95.
  v->minor = static_cast<std::uint16_t>((1 + in.Pick(13)) * 32 + 1 + in.Pick(31));
}

void DecodeZone(ByteSource& in, ModelValue* v) {
  static const double kZones[] = {0.0, 3600.0, 50400.0, 50401.0};
  // All three picks are made even when there is no zone, so the number of bytes read does not
  // depend on the choice. SetTime ignores the other two fields then.
  v->zone = in.Pick(2) == 0;
  v->zoneMagnitude = kZones[in.Pick(4)];
  v->zoneSign = in.Pick(3);
}

// A time of `v`'s components; null when the host refuses them.
void SetTime(const ModelValue& v, CTovTime* time) {
  // The zone is set only on a time the host accepted. Whether the zone itself was taken is not
  // looked at here; FromHost finds out through hasZone.
  if (time->setTimeOfDay(v.number) == eTovTrue && v.zone) time->setZone(v.zoneMagnitude, v.zoneSign);
}

}  // namespace

HostValue NewHostValue(TovLong type) {
  switch (type) {
    case kTovTypeInteger: return HostValue(new CTovInteger());
    case kTovTypeDouble: return HostValue(new CTovDouble());
    case kTovTypeChar: return HostValue(new CTovChar());
    case kTovTypeBitString: return HostValue(new CTovBitString());
    case kTovTypeDate: return HostValue(new CTovDate());
    case kTovTypeTime: return HostValue(new CTovTime());
    case kTovTypeTimestamp: return HostValue(new CTovTimestamp());
    case kTovTypeYearMonth: return HostValue(new CTovYM());
    default: return HostValue(new CTovDT());
  }
}

HostValue ToHost(const ModelValue& v, TovULong collation, ETovCAttr coercibility) {
  // ToHost counts on a default constructed host value being null. A null text still gets its
  // collation and coercibility.
  if (v.null) {
    HostValue h = NewHostValue(v.type);
    if (v.type == kTovTypeChar) {
      auto* c = static_cast<CTovChar*>(h.get());
      c->setCollation(collation);
      c->setCoercibility(coercibility);
    }
    return h;
  }
  switch (v.type) {
    case kTovTypeInteger: return HostValue(new CTovInteger(v.integer));
    case kTovTypeDouble: return HostValue(new CTovDouble(v.number));
    // The text is passed without its length, so it must hold no zero code unit; Letters never
    // makes one.
    case kTovTypeChar: return HostValue(new CTovChar(v.text.c_str(), collation, coercibility));
    case kTovTypeBitString: return HostValue(new CTovBitString(v.bits.data(), v.bitCount));
    case kTovTypeDate: {
      auto* d = new CTovDate();
      // The result of setting the words is not checked: DecodeValue reads the object back and
      // takes whatever state it is in.
      d->setWords(v.major, v.minor);
      return HostValue(d);
    }
    case kTovTypeTime: {
      auto* t = new CTovTime();
      SetTime(v, t);
      return HostValue(t);
    }
    case kTovTypeTimestamp: {
      CTovDate d;
      d.setWords(v.major, v.minor);
      CTovTime t;
      SetTime(v, &t);
      auto* ts = new CTovTimestamp();
      ts->setValue(d, t);
      return HostValue(ts);
    }
    case kTovTypeYearMonth: return HostValue(new CTovYM(v.major, v.sign));
    default: return HostValue(new CTovDT(v.number, v.sign));
  }
}

ModelValue FromHost(const CTovData& h) {
  ModelValue v;
  v.type = h.typeCode();
  v.null = h.isNull() == eTovTrue;
  // A null keeps the defaults in all other fields. Below, too, only the fields the type uses are
  // filled, which lets SameValue compare every field without asking for the type.
  if (v.null) return v;
  switch (v.type) {
    case kTovTypeInteger:
      v.integer = static_cast<const CTovInteger&>(h).getValue();
      break;
    case kTovTypeDouble:
      v.number = static_cast<const CTovDouble&>(h).getValue();
      break;
    case kTovTypeChar: {
      const CTovUcStr& s = static_cast<const CTovChar&>(h).Text();
      v.text.assign(s.c_str(), s.Length());
      break;
    }
    case kTovTypeBitString: {
      const auto& b = static_cast<const CTovBitString&>(h);
      v.bitCount = b.bitLength();
      // The host may give no byte pointer, as for an empty bit string; the bytes then stay empty.
      if (b.Bytes() != nullptr) v.bits.assign(b.Bytes(), b.Bytes() + (v.bitCount + 7) / 8);
      break;
    }
    case kTovTypeDate: {
      const auto& d = static_cast<const CTovDate&>(h);
      v.major = d.getMajor();
      v.minor = d.getMinor();
      break;
    }
    case kTovTypeTime:
    case kTovTypeTimestamp: {
      const CTovTime* t = nullptr;
      if (v.type == kTovTypeTimestamp) {
        const auto& ts = static_cast<const CTovTimestamp&>(h);
        v.major = ts.DatePart().getMajor();
        v.minor = ts.DatePart().getMinor();
        t = &ts.TimePart();
      } else {
        t = &static_cast<const CTovTime&>(h);
      }
      v.number = t->getTimeOfDay();
      v.zone = t->hasZone() == eTovTrue;
      if (v.zone) {
        v.zoneMagnitude = t->Zone().getMagnitude();
        v.zoneSign = t->Zone().getSign();
      }
      break;
    }
    case kTovTypeYearMonth: {
      const auto& ym = static_cast<const CTovYM&>(h);
      v.major = ym.getMagnitude();
      v.sign = ym.getSign();
      break;
    }
    default: {
      const auto& dt = static_cast<const CTovDT&>(h);
      v.number = dt.getMagnitude();
      v.sign = dt.getSign();
      break;
    }
  }
  return v;
}

ModelValue DecodeValue(ByteSource& in, TovLong type) {
  ModelValue v;
  v.type = type;
  // A new ModelValue is null until told otherwise, so returning it here is enough. An exhausted
  // source always picks 0, which makes every further value null.
  if (in.Pick(6) == 0) return v;  // null
  v.null = false;
  switch (type) {
    case kTovTypeInteger:
      v.integer = DecodeInteger(in);
      break;
    case kTovTypeDouble:
      v.number = DecodeNumber(in);
      break;
    case kTovTypeChar:
      v.text = DecodeText(in);
      break;
    case kTovTypeBitString: {
      const unsigned kind = in.Pick(16);
      if (kind == 0) {
        // Gives 65,530 to 65,541 bits, some 8 KB, all from one seed byte.
        v.bitCount = 65530 + in.Pick(12);  // around the longest stored bit string
        SeededBytes fill(in.Byte());
        v.bits = BitBytes(fill, v.bitCount);
      } else {
        // Kinds 1 to 7 give 0 to 3 bits and the others 0 to 19, so duplicates and values that are
        // prefixes of each other are frequent.
        v.bitCount = in.Pick(kind < 8 ? 4 : 20);
        v.bits = BitBytes(in, v.bitCount);
      }
      break;
    }
    case kTovTypeDate:
      DecodeDate(in, &v);
      break;
    case kTovTypeTime:
      v.number = DecodeTimeOfDay(in);
      DecodeZone(in, &v);
      break;
    case kTovTypeTimestamp:
      DecodeDate(in, &v);
      v.number = DecodeTimeOfDay(in);
      DecodeZone(in, &v);
      break;
    case kTovTypeYearMonth: {
      static const std::uint32_t kMonths[] = {0, 1, 12, 13, 0xFFFFFFFEu, 0xFFFFFFFFu};
      v.major = in.Pick(4) == 0 ? in.U32() : kMonths[in.Pick(6)];
      v.sign = in.Pick(3);
      break;
    }
    default: {
      static const double kSeconds[] = {0.0, -0.0, 1.5, 86400.0, 1e300, DBL_MAX, -1.0};
      v.number = kSeconds[in.Pick(7)];
      v.sign = in.Pick(3);
      break;
    }
  }
  // The trip through the host replaces the components asked for with those it kept, so later
  // comparisons with host values start from the same state.
  HostValue h = ToHost(v);
  return h ? FromHost(*h) : NullOf(type);
}

std::u16string DecodeLetters(ByteSource& in, std::size_t length) { return Letters(in, length); }

ModelValue DecodeCompactValue(ByteSource& in, TovLong type, const std::u16string& stem) {
  // Only texts and bit strings can grow long in DecodeValue, so the other types go there
  // unchanged.
  if (type != kTovTypeChar && type != kTovTypeBitString) return DecodeValue(in, type);
  ModelValue v;
  v.type = type;
  if (in.Pick(6) == 0) return v;  // null
  v.null = false;
  if (type == kTovTypeChar) {
    // A shared stem makes texts differ only in their last few units, at most three letters after
    // it.
    v.text = stem + Letters(in, in.Pick(4));
  } else {
    v.bitCount = in.Pick(41);
    v.bits = BitBytes(in, v.bitCount);
  }
  HostValue h = ToHost(v);
  return FromHost(*h);
}

ModelValue RankedValue(TovLong type, std::uint32_t rank) {
  ModelValue v;
  v.type = type;
  v.null = false;
  switch (type) {
    case kTovTypeInteger:
      // Ranks cross zero: 0 gives -5000, 5000 gives 0 and 5001 gives 1.
      v.integer = static_cast<std::int64_t>(rank) - 5000;
      break;
    case kTovTypeDouble:
      v.number = rank * 0.25 - 100.0;
      break;
    case kTovTypeChar: {  // digits: their order is the ranks' under every collation
      std::u16string digits(5, u'0');
      // Fills from the last digit back: rank 42 gives r00042. Without the leading zeros r9 would
      // sort after r10. Five digits hold ranks up to 99,999; higher ones lose their top digits.
      for (std::uint32_t r = rank, k = 5; k-- > 0; r /= 10) digits[k] = static_cast<char16_t>(u'0' + r % 10);
      v.text = u"r" + digits;
      break;
    }
    case kTovTypeBitString:
      v.bitCount = 16;
      // High byte first, because CompareBits starts at the top bit of byte 0: rank 258 gives 01
      // 02. Ranks must stay below 65,536 to remain distinct.
      v.bits = {static_cast<std::uint8_t>(rank >> 8), static_cast<std::uint8_t>(rank)};
      break;
    case kTovTypeDate:
      v.major = 1 + rank;
      v.minor = 32 + 1;  // January 1
      break;
    case kTovTypeTime:
      v.number = rank * 0.5;
      break;
    case kTovTypeTimestamp:
      v.major = 2000;
      v.minor = 32 + 1;
      v.number = rank * 0.5;
      break;
    case kTovTypeYearMonth:
      v.major = rank;
      break;
    default:
      v.number = rank * 1.5;
      break;
  }
  HostValue h = ToHost(v);
  return FromHost(*h);
}

int CompareValues(const ModelValue& a, const ModelValue& b, TovULong collation) {
  // Nulls are equal to each other and come before every value. Past this point only a's type is
  // looked at, so both values must be of one type.
  if (a.null || b.null) return a.null == b.null ? 0 : (a.null ? -1 : 1);
  switch (a.type) {
    case kTovTypeInteger: return CompareOrdered(a.integer, b.integer);
    case kTovTypeDouble:
    // Zones take no part in the order: two times that differ only in zone tie here, though
    // SameValue tells them apart.
    case kTovTypeTime: return CompareNumbers(a.number, b.number);
    case kTovTypeChar: return Sign(TovUcCiStrcmpB(collation, a.text.c_str(), b.text.c_str()));
    case kTovTypeBitString: return CompareBits(a, b);
    case kTovTypeDate:
    case kTovTypeTimestamp: {
      int r = CompareOrdered(a.major, b.major);
      // Month times 32 plus day grows with the calendar: January 31 is 63 and February 1 is 65.
      if (r == 0) r = CompareOrdered(a.minor, b.minor);
      return r != 0 || a.type == kTovTypeDate ? r : CompareNumbers(a.number, b.number);
    }
    // A zero interval is equal under either sign, since SignedMonths negates only a magnitude that
    // is not zero.
    case kTovTypeYearMonth: return CompareOrdered(SignedMonths(a), SignedMonths(b));
    default: return CompareNumbers(SignedSeconds(a), SignedSeconds(b));
  }
}

bool SameValue(const ModelValue& a, const ModelValue& b) {
  if (a.type != b.type || a.null != b.null) return false;
  if (a.null) return true;
  const bool zones = a.zone == b.zone && (!a.zone || (std::memcmp(&a.zoneMagnitude, &b.zoneMagnitude, sizeof(double)) == 0 &&
                                                      a.zoneSign == b.zoneSign));
  // Numbers are compared by their bytes, so 0.0 and -0.0 differ and a NaN matches one of the same
  // bits, unlike in CompareValues.
  return a.integer == b.integer && std::memcmp(&a.number, &b.number, sizeof(double)) == 0 && a.text == b.text &&
         a.bitCount == b.bitCount && a.bits == b.bits && a.major == b.major && a.minor == b.minor &&
         a.sign == b.sign && zones;
}

bool SameRow(const ModelRow& a, const ModelRow& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!SameValue(a[k], b[k])) return false;
  }
  return true;
}

std::string Identity(const ModelValue& v) {
  std::string s;
  auto put = [&s](const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); };
  put(&v.type, sizeof v.type);
  s += v.null ? 'n' : 'v';
  if (v.null) return s;
  put(&v.integer, sizeof v.integer);
  put(&v.number, sizeof v.number);
  // The length goes before the text so that the text's bytes cannot be taken for the fields after
  // it. The bit count does the same for the bits.
  const std::uint64_t textUnits = v.text.size();
  put(&textUnits, sizeof textUnits);
  put(v.text.data(), v.text.size() * sizeof(char16_t));
  put(&v.bitCount, sizeof v.bitCount);
  put(v.bits.data(), v.bits.size());
  put(&v.major, sizeof v.major);
  put(&v.minor, sizeof v.minor);
  put(&v.sign, sizeof v.sign);
  s += v.zone ? 'z' : '-';
  if (v.zone) {
    put(&v.zoneMagnitude, sizeof v.zoneMagnitude);
    put(&v.zoneSign, sizeof v.zoneSign);
  }
  return s;
}

std::string Identity(const ModelRow& row) {
  std::string s;
  for (const ModelValue& v : row) {
    const std::string one = Identity(v);
    // Each value is preceded by its size, which keeps the boundaries between columns unambiguous.
    const std::uint32_t n = static_cast<std::uint32_t>(one.size());
    s.append(reinterpret_cast<const char*>(&n), sizeof n);
    s += one;
  }
  return s;
}

std::size_t RowHash(const ModelRow& row) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  // Each step depends on all before it, so the order of columns and of letters counts.
  auto mix = [&h](std::uint64_t x) { h = (h ^ x) * 0xBF58476D1CE4E5B9ull; h ^= h >> 29; };
  for (const ModelValue& v : row) {
    // The null flag takes the lowest bit, below the type code, so a null and a value of the same
    // type start differently.
    mix(static_cast<std::uint64_t>(v.type) << 1 | (v.null ? 1 : 0));
    if (v.null) continue;
    std::uint64_t number;
    std::memcpy(&number, &v.number, sizeof number);
    mix(static_cast<std::uint64_t>(v.integer));
    mix(number);
    for (const char16_t c : v.text) mix(c);
    mix(v.bitCount);
    for (const std::uint8_t b : v.bits) mix(b);
    // Major fills the upper 32 bits, minor the next 16 and the sign the lowest. The zone is left
    // out, so rows that differ only in zone share a hash; equal hashes still need SameRow or
    // Identity to confirm.
    mix(static_cast<std::uint64_t>(v.major) << 32 | static_cast<std::uint64_t>(v.minor) << 16 | v.sign);
  }
  return static_cast<std::size_t>(h);
}

std::string Describe(const ModelValue& v) {
  std::string s = "type " + std::to_string(v.type);
  if (v.null) return s.append(" null");
  s += ": ";
  switch (v.type) {
    case kTovTypeInteger: return s.append(std::to_string(v.integer));
    case kTovTypeChar:
      // Shows at most 12 code units, with ? for each one outside ASCII, so a surrogate pair
      // appears as two.
      for (std::size_t i = 0; i < v.text.size() && i < 12; ++i) s += v.text[i] < 128 ? static_cast<char>(v.text[i]) : '?';
      return s.append(" (").append(std::to_string(v.text.size())).append(" units)");
    case kTovTypeBitString: return s.append(std::to_string(v.bitCount)).append(" bits");
    case kTovTypeDate:
    case kTovTypeYearMonth:
      return s.append(std::to_string(v.major)).append(" ").append(std::to_string(v.minor)).append(" sign ").append(
          std::to_string(v.sign));
    // The number is printed with six decimals, so different values can read alike: 4.9e-324 shows
    // as 0.000000.
    default: return s.append(std::to_string(v.number)).append(" sign ").append(std::to_string(v.sign));
  }
}

}  // namespace tmptbl_fuzz
