// AdoRow and CRecordSetEx: the rows of a query as texts.
#include <cstdlib>
#include <cstring>
#include <new>

#include "AdoObjects.h"
#include "plat/kernel.h"

namespace {

// The row list's capacity is a multiple of this: row 1 allocates 10 slots, row 11 grows them to
// 20, and a result of 12 rows ends with 8 spare slots.
constexpr int kRowBlock = 10;

// Uses malloc because AdoRow releases its texts with free; size + 1 takes the terminating zero
// along.
char* CopyText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The text of one value: NULL is empty, a date column's value is written as
// "%Y-%m-%d %H:%M:%S", any other value by the standard conversion.
std::string TextOf(VARIANT& value, long type) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return "";
  VARIANT converted;
  VariantInit(&converted);
  // Dates go through VT_DATE and SYSTEMTIME to get one fixed format; converting them straight to
  // VT_BSTR would give text that depends on the locale.
  const bool isDate = type == plat::ado::adDate || type == plat::ado::adDBTimeStamp;
  HRESULT hr = VariantChangeType(&converted, &value, 0, isDate ? VT_DATE : VT_BSTR);
  std::string text;
  if (SUCCEEDED(hr) && isDate) {
    SYSTEMTIME time;
    if (VariantTimeToSystemTime(converted.date, &time)) text = plat::FormatTime("%Y-%m-%d %H:%M:%S", time);
    else hr = DISP_E_OVERFLOW;
  } else if (SUCCEEDED(hr)) {
    text = plat::Utf8FromBstr(converted.bstrVal);
  }
  // By now text has its own copy, so the converted BSTR can be freed, and it must be before the
  // throw below.
  VariantClear(&converted);
  if (FAILED(hr)) throw plat::ComError(hr, "AdoBridge", plat::ComErrorText(hr));
  return text;
}

}  // namespace

AdoRow::AdoRow(int columns) : count(columns) {
  // At least one slot is allocated, so a null result always means out of memory. Zeroed slots let
  // the destructor and Set free a text that was never set.
  texts = static_cast<char**>(std::calloc(columns > 0 ? columns : 1, sizeof(char*)));
  if (!texts) throw std::bad_alloc();
}

AdoRow::~AdoRow() {
  for (int i = 0; i < count; ++i) std::free(texts[i]);
  std::free(texts);
}

// Replaces and frees the earlier text; index is not checked and must lie in 0..count-1.
void AdoRow::Set(int index, const std::string& text) {
  std::free(texts[index]);
  texts[index] = CopyText(text);
}

CRecordSetEx::~CRecordSetEx() {
  for (int i = 0; i < rowCount_; ++i) delete rows_[i];
  std::free(rows_);
}

AdoRow* CRecordSetEx::Row(int index) const { return index >= 0 && index < rowCount_ ? rows_[index] : nullptr; }

// Takes ownership of row even on failure: it is deleted before the throw, while the old list,
// untouched by a failed realloc, stays with the destructor.
void CRecordSetEx::Append(AdoRow* row) {
  if (rowCount_ == rowCapacity_) {
    auto** grown = static_cast<AdoRow**>(std::realloc(rows_, sizeof(AdoRow*) * (rowCapacity_ + kRowBlock)));
    if (!grown) {
      delete row;
      throw std::bad_alloc();
    }
    rows_ = grown;
    rowCapacity_ += kRowBlock;
  }
  rows_[rowCount_++] = row;
}

void CRecordSetEx::FetchAll(plat::ado::Recordset& recordset) {
  const long records = recordset.GetRecordCount();
  const long fields = recordset.FieldCount();
  // Returning before columns_ is made is why an empty result reports 0 columns as well as 0 rows.
  if (records <= 0) return;
  columns_ = std::make_unique<AdoRow>(static_cast<int>(fields));
  recordset.MoveFirst();
  bool first = true;
  while (!recordset.IsEOF()) {
    auto row = std::make_unique<AdoRow>(static_cast<int>(fields));
    for (long i = 0; i < fields; ++i) {
      const plat::ado::Field& field = recordset.GetField(i);
      if (first) columns_->Set(static_cast<int>(i), field.name);
      VARIANT value = recordset.GetValue(i);
      try {
        row->Set(static_cast<int>(i), TextOf(value, field.type));
      } catch (...) {
        // TextOf throws for values it cannot convert, such as a blob, and the VARIANT has no
        // destructor to free its contents.
        VariantClear(&value);
        throw;
      }
      VariantClear(&value);
    }
    Append(row.release());
    first = false;
    recordset.MoveNext();
  }
}
