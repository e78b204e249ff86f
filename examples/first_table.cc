// Embedding tmptbl: fill a temporary table, sort it by name, read it back,
// search it, and meet a failure in both of the ways the host's account can
// report one. Only the public headers and the shared libraries are used.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "KySqlData.h"
#include "tmptbl/tmptbl.h"

namespace {

struct Person {
  std::int64_t id;
  const char16_t* name;
};
constexpr Person kPeople[] = {
    {1, u"Grace"}, {2, u"ada"}, {3, u"\u00C9mile"}, {4, u"Ada"}, {5, u"grace"}, {6, u"Zo\u00EB"},
};

// Text comes out of a table as UTF-16 (CTovChar::Text()); this turns it into
// UTF-8. The host keeps text well-formed: a surrogate always has its pair.
std::string ToUtf8(const CTovUcStr& text) {
  std::string out;
  for (const TovUcChar* p = text.c_str(); *p != 0; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
    // A lead byte, then six bits in each continuation byte.
    static constexpr unsigned char kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
    const int extra = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    out += static_cast<char>(kLead[extra] | (c >> (6 * extra)));
    for (int k = extra - 1; k >= 0; --k) out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
  }
  return out;
}

// A table of (id, name), the names compared case-insensitively. Results
// count as true only when they are eTovTrue. Create copies what it needs of
// the column definitions, and rows borrow their values only for the call.
std::unique_ptr<CTovTempTable> MakePeople() {
  std::unique_ptr<CTovTempTable> table(new CTovTempTable());
  if (!table) return nullptr;  // the host's allocator gave no memory
  CTovInteger idType;
  CTovChar nameType(u"", kTovCollationCaseInsensitive, eTovImplicit);
  CTovRow columns(2);
  columns[0].setData(&idType);
  columns[1].setData(&nameType);
  if (table->Create(CTovUcStr(u"people"), columns) != eTovTrue) return nullptr;
  if (table->StartInsert() != eTovTrue) return nullptr;
  for (const Person& p : kPeople) {
    CTovInteger id(p.id);
    CTovChar name(p.name);
    CTovIRow row(2);
    row.set(0, &id);
    row.set(1, &name);
    if (table->Insert(row) != eTovTrue) return nullptr;
  }
  if (table->CommitInsert() != eTovTrue) return nullptr;
  return table;
}

// The three calls of a sort: by name (column 1, its own collation), then id.
bool SortByName(CTovTempTable& table) {
  CTovOrderCriterias keys(2);
  if (keys.setCriteria(0, 1, eTovAscending) != eTovTrue ||
      keys.setCriteria(1, 0, eTovAscending) != eTovTrue) {
    return false;
  }
  if (table.initSort(keys, eTovSortGroupsSearchable) != eTovTrue) return false;
  table.utl_WaveOrderH(eTovWaveSortRuns, 0, table.getRowQty() - 1);
  return table.termSort() == eTovTrue;  // searchable from here on
}

void PrintRows(CTovTempTable& table) {
  for (bool ok = table.First() == eTovTrue; ok; ok = table.Next() == eTovTrue) {
    CTovInteger id;
    CTovChar name;  // a text column is read into a CTovChar
    if (table.getColumn(0, &id) != eTovTrue || table.getColumn(1, &name) != eTovTrue) return;
    std::printf("  %lld %s\n", static_cast<long long>(id.getValue()), ToUtf8(name.Text()).c_str());
  }
}

// Search takes one key value per sort key: keep the name key alone.
void Find(CTovTempTable& table, const char16_t* name) {
  CTovOrderCriterias byName(1);
  CTovChar key(name);
  CTovIRow keyRow(1);
  keyRow.set(0, &key);
  if (byName.setCriteria(0, 1, eTovAscending) == eTovTrue &&
      table.setCriteria(byName) == eTovTrue && table.Search(keyRow) == eTovTrue) {
    std::printf("first %s at row %d\n", ToUtf8(key.Text()).c_str(),
                static_cast<int>(table.getRowNum()));
  } else {
    std::printf("no %s\n", ToUtf8(key.Text()).c_str());
  }
}

void PrintCode(const char* call, int code) {
  std::printf("%s: error %d %s (%s)\n", call, code, TovErrorName(code), TovErrorMeaning(code));
}

// A mistake through the API, column 2 of a two-column table, met twice:
// thrown as an int code, then given back as the failure result.
void ShowBothFailureModes(CTovTempTable& table) {
  CTovInteger out;
  table.First();
  try {
    table.getColumn(2, &out);
  } catch (int code) {
    PrintCode("getColumn(2)", code);
  }
  const int before = TovSetAccountAnswer(kTovAccountResults);
  const bool read = table.getColumn(2, &out) == eTovTrue;
  TovSetAccountAnswer(before);
  std::printf("getColumn(2) with failure results: %s\n", read ? "true" : "false");
}

}  // namespace

int main() {
  // Failures that carry a code throw it as an int (kTovAccountResults would
  // make the calls return their failure result instead).
  TovSetAccountAnswer(kTovAccountThrows);
  try {
    std::unique_ptr<CTovTempTable> people = MakePeople();
    if (!people || !SortByName(*people)) {
      std::printf("the table could not be built\n");
      return 1;
    }
    std::printf("%d people, by name:\n", static_cast<int>(people->getRowQty()));
    PrintRows(*people);
    Find(*people, u"GRACE");
    Find(*people, u"Bob");
    ShowBothFailureModes(*people);
    const bool unique = people->isuniq(0, people->getRowQty() - 1) == eTovTrue;
    std::printf("rows unique: %s\n", unique ? "yes" : "no");
  } catch (int code) {
    PrintCode("first_table", code);
    return 1;
  }
  return 0;
}
