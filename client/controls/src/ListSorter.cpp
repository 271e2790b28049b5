/*
 * Sorts the rows of a list control by replacing their item data with heap keys that Compare can
 * read. The destructor restores the original data, so the list must outlive the sorter, and its
 * rows must not be added, deleted or given new data in between.
 */
#include "ListSorter.h"

#include <cstdlib>

#include "plat/text.h"

CListSorter::CListSorter(CListCtrl* list, int column, bool numeric) : list_(list), numeric_(numeric) {
  BuildKeys(column, -1);
}

CListSorter::CListSorter(CListCtrl* list, int column, int secondColumn, bool numeric)
    : list_(list), numeric_(numeric) {
  BuildKeys(column, numeric ? -1 : secondColumn);
}

void CListSorter::BuildKeys(int column, int secondColumn) {
  const int count = list_->GetItemCount();
  for (int row = 0; row < count; ++row) {
    const std::string text = static_cast<LPCTSTR>(list_->GetItemText(row, column));
    // atoi reads leading digits only: "12 KB" counts as 12, and text without a number as 0.
    auto* key = new Key{numeric_ ? std::atoi(text.c_str()) : 0, text, list_->GetItemData(row)};
    if (!numeric_ && secondColumn >= 0) {
      const std::string second = static_cast<LPCTSTR>(list_->GetItemText(row, secondColumn));
      // Appended so that rows equal in the first column are ordered by the second; ".." becomes a
      // space, which sorts ahead of letters and digits.
      key->text += plat::CompareNoCase(second, "..") == 0 ? std::string(" ") : second;
    }
    list_->SetItemData(row, reinterpret_cast<DWORD_PTR>(key));
  }
}

CListSorter::~CListSorter() {
  const int count = list_->GetItemCount();
  for (int row = 0; row < count; ++row) {
    auto* key = reinterpret_cast<Key*>(list_->GetItemData(row));
    list_->SetItemData(row, key->data);
    delete key;
  }
}

BOOL CListSorter::Sort(bool ascending) {
  ascending_ = ascending;
  return list_->SortItems(Compare, reinterpret_cast<DWORD_PTR>(this));
}

int CALLBACK CListSorter::Compare(LPARAM a, LPARAM b, LPARAM self) {
  const auto* sorter = reinterpret_cast<const CListSorter*>(self);
  // Descending order swaps the operands, so equal keys still compare as 0.
  const Key* lhs = reinterpret_cast<const Key*>(sorter->ascending_ ? a : b);
  const Key* rhs = reinterpret_cast<const Key*>(sorter->ascending_ ? b : a);
  if (sorter->numeric_) return lhs->number < rhs->number ? -1 : lhs->number > rhs->number ? 1 : 0;
  return plat::CompareNoCase(lhs->text, rhs->text);
}
