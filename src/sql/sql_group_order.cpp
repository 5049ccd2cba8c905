// GROUP BY with the aggregates, and ORDER BY.
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/convert.h"
#include "sql/sql_engine.h"
#include "sql/sql_strings.h"

namespace vantrel::sql {

namespace {

// A cell as a number: texts that are not numbers count as 0.
double Number(const std::string& text) {
  double d;
  return SqlParseReal(text, d) ? d : 0;
}

// Running totals are kept as text in the cell between rows, so ApplyGroup reads them back through
// Number.
std::string NumberText(double d) {
  std::string out;
  SqlAppendReal(d, out);
  return out;
}

// Turns ROW into the first row of its group. Sum, avg, max and min need no work here because the
// cell already holds the first value.
void ResetGroup(TruqRecord& row, const std::vector<TTokenOperator>& funcs) {
  for (std::size_t c = 0; c < funcs.size(); ++c) {
    TruqSQLRecordField& cell = row.GetField(static_cast<int32_t>(c));
    if (funcs[c] == tosqlCount) {
      cell.Value = "1";
    } else if (funcs[c] == tosqlStdDev) {
      // The value goes into Sum and Sum2 before its text is overwritten: a single value has
      // deviation 0, and ApplyGroup carries on from the two sums.
      const double x = Number(cell.Value);
      cell.Sum = x;
      cell.Sum2 = x * x;
      cell.Value = "0";
    }
  }
  row.Counter = 1;
}

// Folds row FROM into the group row TO, which ResetGroup must have prepared. Counter holds the
// rows folded so far, so n is the count before this one. Columns without an aggregate keep the
// text of the group's first row.
void ApplyGroup(TruqRecord& from, TruqRecord& to, const std::vector<TTokenOperator>& funcs) {
  const int32_t n = to.Counter;
  for (std::size_t c = 0; c < funcs.size(); ++c) {
    if (funcs[c] == toNone) continue;
    const std::string& added = from.GetField(static_cast<int32_t>(c)).Value;
    TruqSQLRecordField& cell = to.GetField(static_cast<int32_t>(c));
    switch (funcs[c]) {
      case tosqlCount: cell.Value = NumberText(Number(cell.Value) + 1); break;
      case tosqlSum: cell.Value = NumberText(Number(added) + Number(cell.Value)); break;
      // The new mean comes from the old mean and count: with 2 and 4 folded in (mean 3, n = 2),
      // adding 9 gives (2 * 3 + 9) / 3 = 5.
      case tosqlAvg: cell.Value = NumberText((n * Number(cell.Value) + Number(added)) / (n + 1)); break;
      case tosqlMAX:
        // Max and min compare as numbers but copy the original text; on a tie the earlier row's
        // text stays.
        if (Number(cell.Value) < Number(added)) cell.Value = added;
        break;
      case tosqlMIN:
        if (Number(cell.Value) > Number(added)) cell.Value = added;
        break;
      case tosqlStdDev: {
        // Population deviation from the two sums: for 2 and 4, Sum is 6 and Sum2 is 20, so the
        // variance is 20 / 2 - 3 * 3 = 1.
        const double m = n + 1;
        const double x = Number(added);
        cell.Sum += x;
        cell.Sum2 += x * x;
        const double mean = cell.Sum / m;
        double variance = cell.Sum2 / m - mean * mean;
        // Equal values leave rounding noise, never a true spread.
        if (variance <= std::fabs(cell.Sum2 / m) * 1e-12) variance = 0;
        cell.Value = NumberText(std::sqrt(variance));
        break;
      }
      default: break;
    }
  }
  to.Counter = n + 1;
}

}  // namespace

// Folds every group into its first row, marks the folded rows and drops them at the end, so groups
// come out in order of first appearance. An empty GROUP_LIST makes one group of all rows.
void TruqSQL::GroupBy(TruqRecordSet& set, const std::string& group_list) {
  if (set.FRecords.empty() || set.FieldNames.empty()) return;
  std::vector<TTokenOperator> funcs = set.FFieldFuncs;
  funcs.resize(set.FieldNames.size(), toNone);
  auto& rows = set.FRecords;
  for (auto& r : rows) {
    r->Mark = false;
    r->Counter = 0;
  }
  if (!group_list.empty()) {
    std::vector<std::string> names;
    Split(group_list, names);
    std::vector<int32_t> columns;
    for (const std::string& name : names) {
      const int32_t c = set.IndexOfField(name);
      if (c < 0) {
        // No such output column: every row stays a group of its own.
        for (auto& r : rows) ResetGroup(*r, funcs);
        return;
      }
      columns.push_back(c);
    }
    std::unordered_map<std::string, std::size_t> groups;
    std::string key;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Each value with its length in front: no two different lists of
      // values share a key.
      key.clear();
      // The values "ab", "c" give the key "2:ab1:c", while "a", "bc" give "1:a2:bc".
      for (int32_t c : columns) {
        const std::string& v = rows[i]->GetField(c).Value;
        key += std::to_string(v.size());
        key += ':';
        key += v;
      }
      // emplace leaves an existing entry alone, so it->second stays the index of the group's first
      // row.
      auto [it, added] = groups.emplace(key, i);
      if (added) {
        ResetGroup(*rows[i], funcs);
      } else {
        ApplyGroup(*rows[i], *rows[it->second], funcs);
        rows[i]->Mark = true;
      }
    }
  } else {
    ResetGroup(*rows[0], funcs);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ApplyGroup(*rows[i], *rows[0], funcs);
      rows[i]->Mark = true;
    }
  }
  // Closes the gaps in place and keeps the order. Where nothing was dropped yet, w equals r and
  // the row is moved onto itself, which unique_ptr allows.
  std::size_t w = 0;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (!rows[r]->Mark) rows[w++] = std::move(rows[r]);
  rows.resize(w);
}

// Sorts by a ";" list of output columns, the first key that differs deciding. "price-" means
// column "price" descending; a "#" in an item compares its values as numbers. Equal rows may
// change their relative order.
void TruqSQL::SortRecordSet(TruqRecordSet& set, const std::string& order_list) {
  struct Key {
    int32_t column;
    bool ascending;
    bool numeric;
  };
  std::vector<std::string> items;
  Split(order_list, items);
  std::vector<Key> keys;
  for (std::string item : items) {
    Key k{0, true, false};
    if (std::size_t p = item.find('#'); p != std::string::npos) {
      item.erase(p, 1);
      k.numeric = true;
    }
    if (std::size_t p = item.find('-'); p != std::string::npos) {
      item.erase(p, 1);
      k.ascending = false;
    }
    if (std::size_t p = item.find('+'); p != std::string::npos) item.erase(p, 1);
    k.column = set.IndexOfField(item);
    if (k.column < 0) return;  // the order stays as produced
    keys.push_back(k);
  }
  const std::size_t count = set.FRecords.size();
  if (count < 2 || keys.empty()) return;
  // Numbers of numeric keys are read once per row.
  std::vector<double> numbers(count * keys.size());
  // These point into the rows' own cells, so no cell may change until the sort is over.
  std::vector<const std::string*> texts(count * keys.size());
  for (std::size_t r = 0; r < count; ++r)
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::string& v = set.FRecords[r]->GetField(keys[k].column).Value;
      texts[r * keys.size() + k] = &v;
      if (keys[k].numeric) numbers[r * keys.size() + k] = Number(v);
    }
  std::vector<std::size_t> perm(count);
  for (std::size_t i = 0; i < count; ++i) perm[i] = i;
  // Takes positions in perm, not row numbers; the rows themselves stay put while perm is sorted.
  auto compare = [&](std::size_t a, std::size_t b) {
    const std::size_t ra = perm[a] * keys.size(), rb = perm[b] * keys.size();
    for (std::size_t k = 0; k < keys.size(); ++k) {
      int c;
      if (keys[k].numeric) {
        const double x = numbers[ra + k], y = numbers[rb + k];
        c = x == y ? 0 : (x > y ? 1 : -1);
      } else {
        c = texts[ra + k]->compare(*texts[rb + k]);
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      if (!keys[k].ascending) c = -c;
      if (c != 0) return c;
    }
    return 0;
  };
  // Partition sort with the pivot tracked by its position.
  auto sort = [&](auto& self, std::ptrdiff_t l, std::ptrdiff_t r) -> void {
    do {
      std::ptrdiff_t i = l, j = r, p = (l + r) / 2;
      do {
        while (compare(static_cast<std::size_t>(i), static_cast<std::size_t>(p)) < 0) ++i;
        while (compare(static_cast<std::size_t>(p), static_cast<std::size_t>(j)) < 0) --j;
        if (i <= j) {
          std::swap(perm[static_cast<std::size_t>(i)], perm[static_cast<std::size_t>(j)]);
          // A swap may move the pivot row, and compare finds it by position, so p has to follow
          // it.
          if (p == i)
            p = j;
          else if (p == j)
            p = i;
          ++i;
          --j;
        }
      } while (i <= j);
      // Recurses into the shorter part and loops on the longer one, which keeps the recursion
      // depth logarithmic even for badly split input.
      if (j - l > r - i) {
        if (i < r) self(self, i, r);
        r = j;
      } else {
        if (l < j) self(self, l, j);
        l = i;
      }
    } while (l < r);
  };
  sort(sort, 0, static_cast<std::ptrdiff_t>(count) - 1);
  // perm names each row exactly once, so every pointer is moved out once and no row is lost.
  std::vector<std::unique_ptr<TruqRecord>> sorted(count);
  for (std::size_t i = 0; i < count; ++i) sorted[i] = std::move(set.FRecords[perm[i]]);
  set.FRecords = std::move(sorted);
}

}  // namespace vantrel::sql
