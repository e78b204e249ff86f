// KySqlData.h: the host data library as tmptbl uses it.
//
// This library stands in for the SQL engine's own data library. It gives the
// engine's memory allocator, its error account, its data values (numbers,
// text, bit strings, dates, times, timestamps, intervals), wide strings with
// collations, rows of column definitions and of values, and a packed form of
// every value. It is real code: an engine may embed it as it is.
//
// What stays true:
// - Every block comes from TovMemoryMalloc and goes back through TovMemoryFree;
//   blocks are aligned to alignof(std::max_align_t) and are never cleared.
// - CTovObject's operator new is noexcept and returns null when no memory is
//   given; the new-expression then yields null and runs no constructor.
// - TovMemoryFree and every destructor never throw. Any other host call may
//   throw an int error code (the testing controls can make one do so).
// - ETovBoolean answers count as true only when they are exactly 1.
// - The type predicates are mutually exclusive, and each implies the dynamic
//   type: isCharacter() == 1 means the value is a CTovChar, isBitString() a
//   CTovBitString, isYearMonth() a CTovYM, isDayTime() a CTovDT, and
//   isDateTime() with dateTimeKind() 1, 2, 3 a CTovDate, CTovTime,
//   CTovTimestamp. A cast after the check is valid. So does a typeCode of 1
//   to 9: it names the class of that kTovType code.
// - Values refuse the bit patterns of the stored null markers: no year-month
//   magnitude and no date major word is 0xFFFFFFFF, no double held by an
//   interval or a time is a NaN, and a CTovDouble holds every NaN as the
//   one quiet NaN 0x7FF8000000000000.
// - Collation identifiers are never 0xFFFFFFFF; an unknown one compares as
//   binary.
// - Bad input (a null pointer where a value is expected, an out-of-range
//   component, text that is not well-formed UTF-16) gets a failure result,
//   never a crash.
//
// Threads: any number of threads may call the library at once, each on
// objects of its own; a value, string or row is one thread's at a time (even
// its const operations are not synchronised). The allocator serves every
// thread, and a block may go back on another thread than the one it came
// from. Per thread: the account (its depth and its answer, see
// TovSetAccountAnswer) and every test control of KySqlDataTesting.h. Shared
// by the process: the default answer of threads that choose none
// (TovSetDefaultAccountAnswer) and the live block and byte counts.
//
// Building rows (ownership: rows borrow their values; the caller keeps each
// value alive for as long as the row is used):
//
//   CTovInteger id;            // a column definition's data value gives the
//   CTovChar name(u"");        // column its type (and, for text, collation)
//   CTovRow columns(2);
//   columns[0].setData(&id);
//   columns[1].setData(&name);
//
//   CTovInteger v0(42);
//   CTovChar v1(u"forty-two");
//   CTovIRow values(2);
//   values.set(0, &v0);
//   values.set(1, &v1);
//
// Packed form (packValueTo / unpackValueFrom through a CTovObjPack). Every
// value packs to a self-delimiting byte string whose first byte says whether
// the value is null (0x00: null, and nothing follows). Multi-byte fields are
// little-endian. After the first byte:
//   CTovInteger    n (1..8), then the value's n low bytes, two's complement,
//                  the fewest that hold it: 2 to 9 bytes in all
//   CTovDouble     0x01, then the IEEE 754 double: 9 bytes
//   CTovChar       0x01, u16 count of code units, the code units: 3 + 2n
//                  (a text of more than 65535 code units cannot be packed:
//                  packValueTo gives 0)
//   CTovBitString  0x01, u32 bit count, ceil(bits / 8) bytes: 5 + bytes
//   CTovDate       0x01, u32 major word, u16 minor word: 7 bytes
//   CTovTime       0x01, f64 time of day, u8 zone flag (0 absent, 1 present),
//                  then when present f64 zone magnitude, u8 zone sign:
//                  10 or 19 bytes
//   CTovTimestamp  0x01, u32 major, u16 minor, f64 time of day, then the zone
//                  as CTovTime: 16 or 25 bytes
//   CTovYM         0x01, u32 magnitude, u8 sign: 6 bytes
//   CTovDT         0x01, f64 magnitude, u8 sign: 10 bytes
//   CTovUnusable   0x01: 1 byte
// packSize / packTo / unpackFrom write the same form behind a 4-byte type code
// (the value's typeCode), so that a reader can tell the type.
// Reading refuses (false, value unchanged) a form that no value writes: an
// unknown first byte, a component that the value's setters would refuse,
// text that is not well-formed UTF-16 or holds a zero, unused bits of a bit
// string that are not 0. A CTovInteger form longer than needed is read too.
// A form is written in native byte order; the library builds only for
// little-endian machines.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#if defined(KYSQLDATA_BUILDING)
#define KYSQLDATA_API __declspec(dllexport)
#else
#define KYSQLDATA_API __declspec(dllimport)
#endif
#else
#define KYSQLDATA_API __attribute__((visibility("default")))
#endif

// The host's 32-bit integers: Windows' long and unsigned long, which are 32
// bits there; on every other platform the fixed-width types of that size.
#if defined(_WIN32)
typedef long TovLong;
typedef unsigned long TovULong;
#else
typedef std::int32_t TovLong;
typedef std::uint32_t TovULong;
#endif
static_assert(sizeof(TovLong) == 4 && sizeof(TovULong) == 4,
              "TovLong and TovULong are 32-bit");

// A UTF-16 code unit. Text is zero-terminated UTF-16 everywhere.
typedef char16_t TovUcChar;

// Result of most host and library operations. A predicate counts as true only
// when it returns exactly eTovTrue; eTovUnknown is a third answer some
// operations give (a test that cannot be made).
enum ETovBoolean : std::int32_t {
  eTovFalse = 0,
  eTovTrue = 1,
  eTovUnknown = -1,
};

// Coercibility of a character value (the SQL rules for the collation of a
// comparison weigh it).
enum ETovCAttr : std::int32_t {
  eTovCoercible = 0,    // a literal or a value without a declared collation
  eTovImplicit = 1,     // the declared collation of a column
  eTovNoCollation = 2,  // no collating sequence (also what non-text columns get)
  eTovExplicit = 3,     // a COLLATE clause
};

// Collation identifiers understood by TovUcCiStrcmpB.
enum : TovULong {
  kTovCollationBinary = 0,           // code-unit order
  // Simple case folding of ASCII and Latin-1, then code-unit order: A-Z and
  // U+00C0-U+00DE (not U+00D7) fold to the letter 0x20 above, U+0178 to
  // U+00FF. U+00B5 (micro sign) and U+00DF (sharp s) stay as they are, and
  // no other letter folds (Greek, Cyrillic and the rest compare as binary).
  kTovCollationCaseInsensitive = 1,
};

// Type codes of the value types. 0 and below are unusable as column types.
enum : TovLong {
  kTovTypeUnusable = 0,
  kTovTypeInteger = 1,
  kTovTypeDouble = 2,
  kTovTypeChar = 3,
  kTovTypeBitString = 4,
  kTovTypeDate = 5,
  kTovTypeTime = 6,
  kTovTypeTimestamp = 7,
  kTovTypeYearMonth = 8,
  kTovTypeDayTime = 9,
};

// dateTimeKind answers.
enum : TovLong {
  kTovNotDateTime = 0,
  kTovKindDate = 1,
  kTovKindTime = 2,
  kTovKindTimestamp = 3,
};

// ---------------------------------------------------------------------------
// Memory and the error account.

// Returns a block of `size` bytes aligned to alignof(std::max_align_t), or
// null. The block's contents are unspecified. A request of 0 bytes gives a
// valid, unique block. May throw an int code (testing controls).
KYSQLDATA_API void* TovMemoryMalloc(std::size_t size);
// Gives a block back. Null is allowed and ignored. Never throws.
KYSQLDATA_API void TovMemoryFree(void* block) noexcept;

// The error account. The library calls each with 0:
// IncreaseGlobalAccount on entry into a guarded operation, DecreaseGlobalAccount
// on its normal exit, CheckGlobalAccount at a failure point: non-zero asks for
// the failure to be raised as an int exception, zero for the failure result.
// This stand-in keeps one account per thread: Increase and Decrease return
// the calling thread's nesting depth, and CheckGlobalAccount answers the
// setting that thread chose with TovSetAccountAnswer, or, until it chooses
// one, the process's default (TovSetDefaultAccountAnswer; kTovAccountThrows
// until set). Every call is counted.
KYSQLDATA_API int IncreaseGlobalAccount(int reserved);
KYSQLDATA_API int DecreaseGlobalAccount(int reserved);
KYSQLDATA_API int CheckGlobalAccount(int reserved);

// Answers an engine gives TovSetAccountAnswer.
enum : int {
  kTovAccountResults = 0,  // failures come back as failure results
  kTovAccountThrows = 1,   // failures are thrown as int error codes (default)
};

// Chooses what CheckGlobalAccount answers on the calling thread from now on:
// kTovAccountThrows makes every failure that carries a code throw it as an
// int; kTovAccountResults makes the call return its failure result (false,
// 0, -1 or null) and throw nothing. Any non-zero answer counts as throwing.
// Other threads keep theirs, so two engines (or two tests) on separate
// threads may use different answers. Returns the answer the thread had
// before (its own, or the default it followed), so that a caller can put it
// back. Call it before the thread's first table operation and not while one
// runs (the answer must not change between a failure and the handlers its
// code passes). Never throws; not counted. A HostTestScope sets its
// thread's answer and, when it ends, leaves the thread following the
// default again.
KYSQLDATA_API int TovSetAccountAnswer(int answer) noexcept;
// Chooses the answer of every thread that has not chosen its own with
// TovSetAccountAnswer, new threads included: an engine that wants one answer
// everywhere sets it once, at start-up, before any thread uses a table (a
// thread that follows the default while it changes could see it change
// inside an operation). Returns the default before. Never throws; not
// counted; the one setting of the process that HostTestScope leaves alone.
KYSQLDATA_API int TovSetDefaultAccountAnswer(int answer) noexcept;

// ---------------------------------------------------------------------------
// Wide strings.

// Bytes of a zero-terminated wide text, without the terminator; 0 for null.
KYSQLDATA_API std::size_t TovUcStrsize(const TovUcChar* text);

// Compares two zero-terminated wide texts under a collation: negative, 0 or
// positive as a sorts before, with or after b. Collation 0 is code-unit order,
// 1 folds case (ASCII and Latin-1 simple case folding) before comparing; an
// unknown collation compares as collation 0 does. A null text sorts before
// every text and equals another null text.
KYSQLDATA_API int TovUcCiStrcmpB(TovULong collation, const TovUcChar* a,
                                 const TovUcChar* b);

// What TovUcSortKey answers for a collation it has no key for.
inline constexpr TovULong kTovNoSortKey = 0xFFFFFFFF;

// Optional: a host may export it (with C linkage, under this name); tmptbl
// looks it up at run time and sorts texts without it when it is missing.
// Writes the sort key of the zero-terminated `text` under `collation`: bytes
// compared as unsigned, a key that is a beginning of another sorting first.
// Texts that TovUcCiStrcmpB finds equal under that collation have equal
// keys; and when two keys, cut to any common length, differ, the lesser
// belongs to the text that TovUcCiStrcmpB sorts first (a cut key may tie
// where the texts differ, never disagree). At most `capacity` bytes are
// written (the key cut there); returns the key's full length, or
// kTovNoSortKey for a collation without a key (nothing written). Takes no
// memory, never throws.
// This stand-in has keys for collations 0 and 1: each code unit, folded
// under collation 1, as the one to three bytes UTF-8 would write for a code
// point of that number (ASCII: one byte a character).
extern "C" KYSQLDATA_API TovULong TovUcSortKey(TovULong collation, const TovUcChar* text,
                                               unsigned char* key, TovULong capacity);

class CTovData;

// Optional, as TovUcSortKey is: a host may export it (with C linkage, under
// this name); tmptbl looks it up at run time and compares packed values (the
// types stored packed, numbers among them) through isGreater and isEqual
// alone when it is missing. Writes the sort key of the non-null `value`:
// bytes compared as unsigned, a key that is a beginning of another sorting
// first. For two values of one type the keys are equal exactly when isEqual
// holds, and the lesser key belongs to the value that isGreater orders first
// (a key cut to any length may tie where the values differ, never disagree).
// At most `capacity` bytes are written (the key cut there); returns the
// key's full length, or kTovNoSortKey for a null value or a type without a
// key (nothing written). Takes no memory, never throws.
// No key is a beginning of another key of the same type, so that a key
// followed by other bytes still orders as the key alone.
// This stand-in has keys for its numbers: a CTovInteger's in 1 to 9 bytes,
// a header byte telling its sign and length and then as few big-endian
// bytes as hold it (small numbers have short keys); a CTovDouble's in 8,
// its bits in the order of the doubles (-0 as +0, the one NaN after
// +infinity).
extern "C" KYSQLDATA_API TovULong TovPackedSortKey(const CTovData* value, unsigned char* key,
                                                   TovULong capacity);

struct HostTestAccess;

// A wide text, owned. Holds no zero code unit before its end and is always
// well-formed UTF-16. The empty text is held as no text (Size 0). A null
// pointer given as text is a failure (the constructor gives no text).
class KYSQLDATA_API CTovUcStr {
 public:
  CTovUcStr() noexcept;
  // Failure to take memory leaves the string without text.
  CTovUcStr(const TovUcChar* text);  // NOLINT: converting on purpose
  CTovUcStr(const CTovUcStr& other);
  ~CTovUcStr();

  // Replace the text. On failure (no memory, not well-formed UTF-16) the old
  // text is kept. The assign form reports that failure. A text that fits the
  // block already held is copied into it: refilling one value row after row
  // takes no memory once the block is large enough.
  CTovUcStr& operator=(const TovUcChar* text);
  CTovUcStr& operator=(const CTovUcStr& other);
  ETovBoolean assign(const TovUcChar* text);

  // No text afterwards (Size 0).
  void Clear();
  // Bytes of the text with its terminating zero; 0 when there is no text.
  TovULong Size() const;
  // Code units of the text, without the terminator.
  std::size_t Length() const;
  // Writes the text and its zero into `buffer`, at most `limitBytes` bytes.
  // A text that does not fit is cut (still zero-terminated, never inside a
  // surrogate pair) and the answer is false; a limit below 2 bytes, or a null
  // buffer, writes nothing: false. Only the text held is written, whatever
  // Size reports.
  ETovBoolean getToUcChar(TovUcChar* buffer, TovULong limitBytes) const;
  // The text; an empty text when there is none. Valid until the next change.
  const TovUcChar* c_str() const;

 private:
  friend struct HostTestAccess;
  TovUcChar* text_;         // owned; null for no text
  std::size_t length_;      // code units without the terminator
  std::size_t capacity_;    // units the block holds besides the terminator
  TovULong forcedSize_;     // testing: what Size reports when forceSize_
  bool forceSize_;
};

// ---------------------------------------------------------------------------
// Objects and packing.

// A read and write position over a caller's buffer, for the packed forms.
// Reads and writes start at the address given to setBuffer and move on; with
// a capacity they never go past it (the operation then fails).
class KYSQLDATA_API CTovObjPack {
 public:
  // Inline, with setBuffer: a pack is set up twice in every comparison of
  // packed values.
  CTovObjPack() noexcept : buffer_(nullptr), capacity_(0), position_(0) {}
  ~CTovObjPack() = default;
  CTovObjPack(const CTovObjPack&) = delete;
  CTovObjPack& operator=(const CTovObjPack&) = delete;

  void setBuffer(void* address) noexcept { setBuffer(address, static_cast<std::size_t>(-1)); }
  void setBuffer(void* address, std::size_t capacity) noexcept {
    buffer_ = static_cast<unsigned char*>(address);
    capacity_ = address != nullptr ? capacity : 0;
    position_ = 0;
  }

  // Used by the value types. False when the buffer is missing or the bytes
  // would pass the capacity; then nothing is read or written.
  ETovBoolean putBytes(const void* source, std::size_t count);
  ETovBoolean getBytes(void* destination, std::size_t count);
  // The next `count` bytes to read, in place, moving past them; null (and
  // nothing moved) when the buffer is missing or they would pass the
  // capacity. Inline: the packed integers of every sort are read through it.
  const unsigned char* take(std::size_t count) noexcept {
    if (buffer_ == nullptr || count > capacity_ - position_) return nullptr;
    const unsigned char* at = buffer_ + position_;
    position_ += count;
    return at;
  }
  // Bytes read or written since setBuffer.
  std::size_t position() const { return position_; }

 private:
  unsigned char* buffer_;
  std::size_t capacity_;
  std::size_t position_;
};

// Base of every host object and of the library's objects. Its allocation
// operators serve every derived class through TovMemoryMalloc.
class KYSQLDATA_API CTovObject {
 public:
  CTovObject() noexcept = default;
  CTovObject(const CTovObject&) noexcept = default;
  CTovObject& operator=(const CTovObject&) noexcept = default;
  virtual ~CTovObject();

  // Virtual operations, in this order.
  // A new copy that the caller owns (delete it); null when none can be made.
  // The base object has nothing to copy and gives null.
  virtual CTovObject* duplicate() const;
  virtual void Clear();
  virtual TovULong packSize() const;
  virtual TovULong packTo(CTovObjPack& pack) const;
  virtual ETovBoolean unpackFrom(CTovObjPack& pack);
  // Bytes of the packed value.
  virtual TovULong packValueSize() const;
  // Writes exactly packValueSize() bytes; returns the count (0 on failure).
  virtual TovULong packValueTo(CTovObjPack& pack) const;
  virtual ETovBoolean unpackValueFrom(CTovObjPack& pack);

  // Null when no memory is given (never std::bad_alloc).
  static void* operator new(std::size_t size) noexcept;
  static void* operator new[](std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};

// ---------------------------------------------------------------------------
// Data values.

// An SQL value of some type, or null. A new value is null.
class KYSQLDATA_API CTovData : public CTovObject {
 public:
  ~CTovData() override;

  CTovData* duplicate() const override = 0;
  // Makes the value null.
  void Clear() override;
  TovULong packSize() const override;
  TovULong packTo(CTovObjPack& pack) const override;
  ETovBoolean unpackFrom(CTovObjPack& pack) override;

  // Virtual operations of a data value, in this order.
  virtual ETovBoolean isNull() const;
  virtual void setNull();
  // Takes the value of `source` (null too) when the types are compatible;
  // false for an incompatible or missing source, or a value this type cannot
  // hold (then this value is unchanged).
  virtual ETovBoolean assign(const CTovData* source) = 0;
  // Comparison under one total order per family of compatible types: null
  // sorts first and equals null. False for a missing or incompatible value.
  // tmptbl relies on the order being one (transitive, a value equal to
  // itself): a sort may answer a comparison from others it made before.
  virtual ETovBoolean isEqual(const CTovData* other) const = 0;
  virtual ETovBoolean isGreater(const CTovData* other) const = 0;
  // One of the kTovType codes; 0 and below: unusable as a column type.
  virtual TovLong typeCode() const = 0;
  virtual ETovBoolean isNumeric() const;
  virtual ETovBoolean isCharacter() const;
  virtual ETovBoolean isBitString() const;
  virtual ETovBoolean isDateTime() const;
  virtual TovLong dateTimeKind() const;  // kTovKindDate, Time, Timestamp; 0
  virtual ETovBoolean isYearMonth() const;
  virtual ETovBoolean isDayTime() const;
  // Whether assign from `other` can succeed for some value of its type.
  virtual ETovBoolean isCompatible(const CTovData* other) const;
  // Numeric values: the value as a double (false when null or not numeric).
  // A requirement on any host, which tmptbl relies on: for two non-null
  // values that are isNumeric, a greater double from getDouble means
  // isGreater holds (equal doubles say nothing: -0 and +0, or integers beyond
  // 2^53, are then ordered by isGreater and isEqual themselves).
  virtual ETovBoolean getDouble(double* out) const;
  // Numeric values: take a double (false when it cannot be held).
  virtual ETovBoolean setDouble(double value);
  // Bit strings: the number of bits (0 otherwise, and when null).
  virtual TovULong bitLength() const;
  // Bit strings: writes the bits into `destination`, first bit in the most
  // significant bit of byte 0, unused bits of the last byte 0; *bitCount gets
  // the number of bits. False when null, when the bits exceed
  // `capacityBits`, or a pointer is null.
  virtual ETovBoolean getBits(void* destination, TovULong capacityBits,
                              TovULong* bitCount) const;
  // Bit strings: takes `bitCount` bits from `source`, starting at bit *work
  // (the caller's work word, normally 0; the same bit order as getBits);
  // *work ends past the last bit read.
  virtual ETovBoolean setBits(const void* source, TovULong bitCount,
                              TovULong* work);
  // Character values: takes a zero-terminated wide text (false for null or
  // text that is not well-formed UTF-16).
  virtual ETovBoolean setUcChar(const TovUcChar* text);

 protected:
  CTovData() noexcept = default;
  // A copy reports the forced pack size of its original (a duplicate
  // reports as the original does); assignment takes the null state only.
  CTovData(const CTovData&) noexcept = default;
  CTovData& operator=(const CTovData& other) noexcept;
  // What packValueSize reports: `actual`, unless a test forced a size.
  TovULong ReportedPackSize(TovULong actual) const;
  // Checks a CTovObjPack write of this value's null form (one 0x00 byte).
  TovULong PackNull(CTovObjPack& pack) const;

  bool null_ = true;

 private:
  friend struct HostTestAccess;
  TovULong forcedPackSize_ = 0;  // testing: what packValueSize reports
  bool forcePackSize_ = false;
};

// A 64-bit signed integer. Numeric; compatible with CTovDouble.
class KYSQLDATA_API CTovInteger : public CTovData {
 public:
  CTovInteger() noexcept = default;
  explicit CTovInteger(std::int64_t value) noexcept;
  CTovInteger(const CTovInteger&) noexcept = default;
  CTovInteger& operator=(const CTovInteger&) noexcept = default;
  ~CTovInteger() override;

  CTovInteger* duplicate() const override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  ETovBoolean assign(const CTovData* source) override;
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isNumeric() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;
  ETovBoolean getDouble(double* out) const override;
  // Finite values within the 64-bit range, truncated toward zero.
  ETovBoolean setDouble(double value) override;

  std::int64_t getValue() const { return null_ ? 0 : value_; }
  void setValue(std::int64_t value);

 private:
  std::int64_t value_ = 0;
};

// A double. Numeric. Orders totally: NaN equals NaN and sorts after every
// number, -0 equals +0. Arithmetic with a null operand gives null.
class KYSQLDATA_API CTovDouble : public CTovData {
 public:
  CTovDouble() noexcept;
  explicit CTovDouble(double value) noexcept;
  CTovDouble(const CTovDouble& other) noexcept;
  ~CTovDouble() override;

  CTovDouble& operator=(double value);
  CTovDouble& operator=(const CTovDouble& other);
  CTovDouble operator+(const CTovDouble& other) const;
  CTovDouble& operator+=(const CTovDouble& other);
  // Null when divided by 0.
  CTovDouble operator/(TovLong divisor) const;

  CTovDouble* duplicate() const override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  ETovBoolean assign(const CTovData* source) override;
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isNumeric() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;
  ETovBoolean getDouble(double* out) const override;
  ETovBoolean setDouble(double value) override;

  double getValue() const { return null_ ? 0.0 : value_; }

 private:
  double value_;
};

// A character string: its text, the name of its character set, its collation
// identifier and its coercibility. Comparisons use this value's collation.
class KYSQLDATA_API CTovChar : public CTovData {
 public:
  CTovChar() noexcept;
  // A non-null value, unless `text` is null or not well-formed (or no memory
  // is given). A collation of 0xFFFFFFFF or a coercibility outside ETovCAttr
  // is not taken: the value gets kTovCollationBinary and eTovCoercible.
  explicit CTovChar(const TovUcChar* text,
                    TovULong collation = kTovCollationBinary,
                    ETovCAttr coercibility = eTovCoercible);
  CTovChar(const CTovChar& other);
  ~CTovChar() override;

  CTovChar* duplicate() const override;
  // Makes the value null and drops its text.
  void Clear() override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  void setNull() override;
  // Takes the text only; the attributes stay this value's own.
  ETovBoolean assign(const CTovData* source) override;
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isCharacter() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;
  ETovBoolean setUcChar(const TovUcChar* text) override;

  // The text (no text, Size 0, when null).
  const CTovUcStr& Text() const { return text_; }
  CTovUcStr& CharSetName() { return charSetName_; }
  const CTovUcStr& CharSetName() const { return charSetName_; }
  TovULong CollIdent() const { return collation_; }
  ETovCAttr Coercibility() const { return coercibility_; }
  // False for 0xFFFFFFFF, which no collation may be.
  ETovBoolean setCollation(TovULong collation);
  // False for a value outside ETovCAttr.
  ETovBoolean setCoercibility(ETovCAttr coercibility);

 private:
  friend struct HostTestAccess;
  CTovUcStr text_;
  CTovUcStr charSetName_;
  TovULong collation_;
  ETovCAttr coercibility_;
};

// A bit string of any length. Its bits are held in bytes, first bit in the
// most significant bit of byte 0; the unused bits of the last byte are 0.
class KYSQLDATA_API CTovBitString : public CTovData {
 public:
  CTovBitString() noexcept;
  // A non-null value of `bitCount` bits from `bits` (in the order above).
  CTovBitString(const void* bits, TovULong bitCount);
  // A non-null value from text of '0' and '1' characters.
  explicit CTovBitString(const char* digits);
  CTovBitString(const CTovBitString& other);
  CTovBitString& operator=(const CTovBitString& other);
  ~CTovBitString() override;

  CTovBitString* duplicate() const override;
  void Clear() override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  void setNull() override;
  ETovBoolean assign(const CTovData* source) override;
  // Order: bit by bit; of two values where one is the start of the other, the
  // shorter sorts first.
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isBitString() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;
  TovULong bitLength() const override;
  ETovBoolean getBits(void* destination, TovULong capacityBits,
                      TovULong* bitCount) const override;
  ETovBoolean setBits(const void* source, TovULong bitCount,
                      TovULong* work) override;

  // The bytes (ceil(bits / 8) of them); null when null or empty.
  const unsigned char* Bytes() const { return bytes_; }

 private:
  friend struct HostTestAccess;
  unsigned char* bytes_;  // owned; from TovMemoryMalloc
  TovULong bits_;
  TovULong forcedBitLength_;  // testing: what bitLength reports
  bool forceBitLength_;
};

// A date. Its components are two words ordered first word first: the major
// word is the year (1 to 9999) and the minor word month * 32 + day.
class KYSQLDATA_API CTovDate : public CTovData {
 public:
  CTovDate() noexcept;
  CTovDate(int year, int month, int day) noexcept;  // null when not a date
  CTovDate(const CTovDate& other) noexcept;
  CTovDate& operator=(const CTovDate& other) noexcept;
  ~CTovDate() override;

  CTovDate* duplicate() const override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  ETovBoolean assign(const CTovData* source) override;
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isDateTime() const override;
  TovLong dateTimeKind() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;

  TovULong getMajor() const { return major_; }
  std::uint16_t getMinor() const { return minor_; }
  int Year() const { return static_cast<int>(major_); }
  int Month() const { return minor_ / 32; }
  int Day() const { return minor_ % 32; }
  // Non-null afterwards; false (value unchanged) when the words or the
  // calendar date are not valid.
  ETovBoolean setWords(TovULong major, std::uint16_t minor);
  ETovBoolean setYMD(int year, int month, int day);

 private:
  TovULong major_;
  std::uint16_t minor_;
};

// A day-time interval: a sign word (0 positive, 1 negative; zero has sign 0)
// and a magnitude in seconds, a finite double of 0 or more.
class KYSQLDATA_API CTovDT : public CTovData {
 public:
  CTovDT() noexcept;
  CTovDT(double magnitude, TovULong sign) noexcept;  // null when not valid
  CTovDT(const CTovDT& other) noexcept;
  ~CTovDT() override;

  CTovDT& operator=(const CTovDT& other);
  // Null with a null operand, or when the sum is out of range (not finite):
  // a sum of two non-null intervals can be null.
  CTovDT operator+(const CTovDT& other) const;
  CTovDT operator/(TovLong divisor) const;  // null when divided by 0

  CTovDT* duplicate() const override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  ETovBoolean assign(const CTovData* source) override;
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isDayTime() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;

  double getMagnitude() const { return magnitude_; }
  TovULong getSign() const { return sign_; }
  // The signed number of seconds (0 when null).
  double Seconds() const;
  // Non-null afterwards; false (value unchanged) for a NaN, infinite or
  // negative magnitude or a sign other than 0 and 1. Zero (-0 too) gets the
  // magnitude +0 and the sign 0.
  ETovBoolean setValue(double magnitude, TovULong sign);

 private:
  friend struct HostTestAccess;  // a time sets its zone through it
  double magnitude_;
  TovULong sign_;
};

// A year-month interval: a sign word (0 positive, 1 negative; zero has sign 0)
// and an unsigned magnitude in months, never 0xFFFFFFFF.
class KYSQLDATA_API CTovYM : public CTovData {
 public:
  CTovYM() noexcept;
  CTovYM(TovULong magnitude, TovULong sign) noexcept;  // null when not valid
  CTovYM(const CTovYM& other) noexcept;
  ~CTovYM() override;

  CTovYM& operator=(const CTovYM& other);
  // Null with a null operand, or when the sum is out of range (a magnitude
  // of 0xFFFFFFFF months or more): a sum of two non-null intervals can be
  // null.
  CTovYM operator+(const CTovYM& other) const;
  CTovYM operator/(TovLong divisor) const;      // truncates; null for 0

  CTovYM* duplicate() const override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  ETovBoolean assign(const CTovData* source) override;
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isYearMonth() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;

  TovULong getMagnitude() const { return magnitude_; }
  TovULong getSign() const { return sign_; }
  // The signed number of months (0 when null).
  std::int64_t Months() const;
  // Non-null afterwards; false (value unchanged) for the magnitude 0xFFFFFFFF
  // or a sign other than 0 and 1. Zero gets the sign 0.
  ETovBoolean setValue(TovULong magnitude, TovULong sign);

 private:
  TovULong magnitude_;
  TovULong sign_;
};

// A time of day in seconds since midnight (0 to below 86400) with an optional
// time-zone displacement, a day-time interval of at most 14 hours that has
// its own null flag (null: no zone).
class KYSQLDATA_API CTovTime : public CTovData {
 public:
  CTovTime() noexcept;
  explicit CTovTime(double timeOfDay) noexcept;  // null when not valid
  CTovTime(const CTovTime& other) noexcept;
  CTovTime& operator=(const CTovTime& other) noexcept;
  ~CTovTime() override;

  CTovTime* duplicate() const override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  void setNull() override;
  ETovBoolean assign(const CTovData* source) override;
  // The time of day alone decides; zones are not compared.
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isDateTime() const override;
  TovLong dateTimeKind() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;

  double getTimeOfDay() const { return timeOfDay_; }
  // The zone; null when the time has none.
  const CTovDT& Zone() const { return zone_; }
  ETovBoolean hasZone() const;
  // Non-null afterwards, zone unchanged; false (value unchanged) for a NaN or
  // out-of-range time of day.
  ETovBoolean setTimeOfDay(double timeOfDay);
  // Gives the time a zone (a magnitude of at most 50400 seconds, a sign 0 or
  // 1); false (zone unchanged) when not a valid zone or the time is null.
  ETovBoolean setZone(double magnitude, TovULong sign);
  void setZoneNull();

 private:
  friend struct HostTestAccess;  // a timestamp sets its time's zone
  double timeOfDay_;
  CTovDT zone_;
};

// A timestamp: a date part, a time part (with its optional zone) and a null
// flag of its own.
class KYSQLDATA_API CTovTimestamp : public CTovData {
 public:
  CTovTimestamp() noexcept;
  CTovTimestamp(const CTovDate& date, const CTovTime& time) noexcept;
  CTovTimestamp(const CTovTimestamp& other) noexcept;
  CTovTimestamp& operator=(const CTovTimestamp& other) noexcept;
  ~CTovTimestamp() override;

  CTovTimestamp* duplicate() const override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  void setNull() override;
  ETovBoolean assign(const CTovData* source) override;
  // Date, then time of day; zones are not compared.
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;
  ETovBoolean isDateTime() const override;
  TovLong dateTimeKind() const override;
  ETovBoolean isCompatible(const CTovData* other) const override;

  const CTovDate& DatePart() const { return date_; }
  const CTovTime& TimePart() const { return time_; }
  // Non-null afterwards; false (value unchanged) when either part is null.
  ETovBoolean setValue(const CTovDate& date, const CTovTime& time);

 private:
  CTovDate date_;
  CTovTime time_;
};

// A value whose type cannot be a column's: its typeCode is 0, -1 or -2. A new
// one is null; only unpacking its present form (0x01) gives a non-null one.
// Values of one code are compatible, and all non-null ones are equal.
class KYSQLDATA_API CTovUnusable : public CTovData {
 public:
  // Another code than 0, -1 or -2 gives 0.
  explicit CTovUnusable(TovLong code = kTovTypeUnusable) noexcept;
  ~CTovUnusable() override;

  CTovUnusable* duplicate() const override;
  TovULong packValueSize() const override;
  TovULong packValueTo(CTovObjPack& pack) const override;
  ETovBoolean unpackValueFrom(CTovObjPack& pack) override;
  ETovBoolean assign(const CTovData* source) override;
  ETovBoolean isEqual(const CTovData* other) const override;
  ETovBoolean isGreater(const CTovData* other) const override;
  TovLong typeCode() const override;

 private:
  TovLong code_;
};

// ---------------------------------------------------------------------------
// Rows.

// One column definition: a name and a data value that gives the column its
// type (and, for text, its character set, collation and coercibility). The
// value is borrowed: the caller keeps it alive while the definition is used.
class KYSQLDATA_API CTovColumn {
 public:
  CTovColumn() noexcept : data_(nullptr) {}
  CTovData* getData() const { return data_; }
  void setData(CTovData* value) { data_ = value; }
  CTovUcStr& Name() { return name_; }
  const CTovUcStr& Name() const { return name_; }

 private:
  CTovUcStr name_;
  CTovData* data_;  // borrowed
};

// A row of column definitions. When its array cannot be taken the row has no
// columns (ColNum 0). An index outside 0 to ColNum - 1 gives an empty column
// definition (getData null) that must not be changed.
class KYSQLDATA_API CTovRow : public CTovObject {
 public:
  explicit CTovRow(int count);
  CTovRow(const CTovRow&) = delete;
  CTovRow& operator=(const CTovRow&) = delete;
  ~CTovRow() override;

  int ColNum() const { return count_; }
  CTovColumn& operator[](int k);
  const CTovColumn& operator[](int k) const;

 private:
  CTovColumn* columns_;  // owned; from TovMemoryMalloc
  int count_;
};

// A row of values, borrowed: set(k, v) stores the pointer; the caller keeps v
// alive while the row is used. operator[] gives null for an unset position
// or one outside 0 to ColNum - 1. When its array cannot be taken the row has
// no positions.
class KYSQLDATA_API CTovIRow : public CTovObject {
 public:
  explicit CTovIRow(int count);
  CTovIRow(const CTovIRow&) = delete;
  CTovIRow& operator=(const CTovIRow&) = delete;
  ~CTovIRow() override;

  int ColNum() const { return count_; }
  CTovData* operator[](int k) const;
  // False for a position outside the row.
  ETovBoolean set(int k, CTovData* value);

 private:
  CTovData** values_;  // owned array of borrowed pointers
  int count_;
};
