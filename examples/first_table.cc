// The smallest end-to-end use of tmptbl: fill a temporary table from a small
// CSV file of (id, name) rows, sort it by name (case-insensitively) and id,
// print it, look a name up with Search and ask whether the rows are unique.
//
//   first_table [people.csv]
//
// It uses only the public headers and the shared libraries, as an engine
// embedding tmptbl does.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "tmptbl/tmptbl.h"

namespace {

struct Person {
  long long id;
  std::u16string name;
};

// ASCII only, as the sample is: enough for an example.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const TovUcChar* s) {
  std::string out;
  for (; *s != 0; ++s) out.push_back(*s < 128 ? static_cast<char>(*s) : '?');
  return out;
}

std::vector<Person> ReadPeople(const char* path) {
  std::vector<Person> people;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, name;
    if (std::getline(fields, id, ',') && std::getline(fields, name)) {
      people.push_back({std::atoll(id.c_str()), Widen(name)});
    }
  }
  return people;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "people.csv";
  std::vector<Person> people = ReadPeople(path);
  if (people.empty()) {
    std::fprintf(stderr, "first_table: no rows in %s\n", path);
    return 1;
  }
  try {
    // Columns: an integer id and a case-insensitive name.
    CTovInteger idType;
    CTovChar nameType(u"", kTovCollationCaseInsensitive, eTovImplicit);
    CTovRow columns(2);
    columns[0].setData(&idType);
    columns[1].setData(&nameType);

    std::unique_ptr<CTovTempTable> table(new CTovTempTable());
    if (!table || table->Create(CTovUcStr(u"people"), columns) != eTovTrue ||
        table->StartInsert() != eTovTrue) {
      return 1;
    }
    for (const Person& p : people) {
      CTovInteger id(p.id);
      CTovChar name(p.name.c_str());
      CTovIRow row(2);
      row.set(0, &id);
      row.set(1, &name);
      table->Insert(row);
    }
    table->CommitInsert();

    // Sort by name, then id; close the phase so the table can be searched.
    CTovOrderCriterias byName(2);
    byName.setCriteria(0, 1, eTovAscending);
    byName.setCriteria(1, 0, eTovAscending);
    table->initSort(byName, eTovSortGroupsSearchable);
    table->utl_WaveOrderH(4, 0, table->getRowQty() - 1);
    table->termSort();

    std::printf("%d rows, sorted by name:\n", static_cast<int>(table->getRowQty()));
    for (bool ok = table->First() == eTovTrue; ok; ok = table->Next() == eTovTrue) {
      CTovInteger id;
      CTovChar name;
      table->getColumn(0, &id);
      table->getColumn(1, &name);
      std::printf("  %3lld  %s\n", static_cast<long long>(id.getValue()), Narrow(name.Text().c_str()).c_str());
    }

    CTovOrderCriterias nameOnly(1);
    nameOnly.setCriteria(0, 1, eTovAscending);
    table->setCriteria(nameOnly);
    CTovChar key(u"GRACE");
    CTovIRow keyRow(1);
    keyRow.set(0, &key);
    if (table->Search(keyRow) == eTovTrue) {
      std::printf("first GRACE at row %d\n", static_cast<int>(table->getRowNum()));
    }
    std::printf("rows unique: %s\n",
                table->isuniq(0, table->getRowQty() - 1) == eTovTrue ? "yes" : "no");
  } catch (int code) {
    std::fprintf(stderr, "first_table: error code %d\n", code);
    return 1;
  }
  return 0;
}
