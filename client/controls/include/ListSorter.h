// Sorting a list control by the text or the number of a column, around one
// Sort call; the rows get their own item data back afterwards.
#pragma once

#include <string>

#include "plat/afxcview.h"

class CListSorter {
 public:
  // Keys from the column's text (numbers by decimal conversion when `numeric`).
  CListSorter(CListCtrl* list, int column, bool numeric);
  // Text keys from the column's text followed by the second column's; a
  // second-column ".." counts as " " so that a parent-folder row sorts first.
  CListSorter(CListCtrl* list, int column, int secondColumn, bool numeric);
  // Gives every row its own item data back.
  ~CListSorter();
  CListSorter(const CListSorter&) = delete;
  CListSorter& operator=(const CListSorter&) = delete;

  BOOL Sort(bool ascending);

 private:
  struct Key {
    int number;
    std::string text;
    DWORD_PTR data;
  };
  void BuildKeys(int column, int secondColumn);
  static int CALLBACK Compare(LPARAM a, LPARAM b, LPARAM self);

  CListCtrl* list_;
  bool numeric_;
  bool ascending_ = true;
};
