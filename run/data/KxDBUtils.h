// Dataset routines without a control of their own: a pluggable record
// locator, a full-scan multi-field locate, a binary search over a sorted
// dataset, field layouts kept in an application storage, builders of SQL
// WHERE fragments, confirmation and validation helpers, a record copier and
// small parsing predicates shared by the SQL script and macro parsers.
//
// SQL builders. Every builder answers "0=0" (always true) when nothing
// restricts. What they put into the text is safe to run:
// - a field name made of identifiers joined by '.' goes in as it is, each
//   part plain (letters, digits, '_', '$'; no digit first) or already
//   delimited ("...", `...` or [...]); any other name is written as one
//   identifier in double quotes with embedded double quotes doubled;
// - text values are single-quoted with embedded single quotes doubled;
// - a value for a numeric field must be a number ('.' as the decimal
//   separator) and a value for a Boolean field a number, TRUE or FALSE,
//   otherwise EDatabaseError is raised; values of other kinds that are not
//   numbers are quoted as text;
// - numbers are always written with '.' whatever the locale;
// - an operator must be one of the comparison operators (=, <>, !=, <, >,
//   <=, >=, [NOT] LIKE, [NOT] ILIKE, [NOT] CONTAINING, [NOT] STARTING
//   [WITH], [NOT] SIMILAR TO); anything else raises EDatabaseError.
//
// The locate factory hook CreateLocateObject is nil at load. A package that
// sets it does so in the initialisation of a unit that uses "KxDBUtils" and
// resets it to nil in that unit's finalisation; the KxDBUtils unit itself
// resets it when it is finalised, so no hook outlives the data package.
#pragma once

#include <string_view>
#include <vector>

#include "Classes.h"
#include "db/DB.h"

namespace kx {
using namespace vcl;

class TKxCustomAppStorage;

// How a multi-statement SQL script run commits: never, after every
// statement, or once at the end.
enum TCommit { ctNone, ctStep, ctAll };
VCL_DECLARE_ENUM(TCommit)

// Progress of a script run; setting Cancel stops the run.
using TKxDBProgressEvent = TEvent<void(Integer UserData, bool& Cancel, Integer Line)>;

// A failing statement of an SQL script; ErrorPosition is the character
// position in the script text at which the statement begins.
class EKxScriptError : public Exception {
  VCL_DECLARE_CLASS(EKxScriptError, Exception)
 public:
  EKxScriptError() = default;
  // Reserved is accepted for callers that pass it and otherwise ignored.
  EKxScriptError(const String& Msg, Integer Position, Integer Reserved = 0)
      : Exception(Msg), FErrorPosition(Position) {}
  Integer ErrorPosition() const { return FErrorPosition; }
  void SetErrorPosition(Integer Value) { FErrorPosition = Value; }
  Exception* Clone() const override { return new EKxScriptError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }

 private:
  Integer FErrorPosition = 0;
};

// One field of a layout being restored and the position stored for it.
struct TFieldArrayItem {
  TField* Field = nullptr;
  Integer Index = 0;
};
using TFieldArray = std::vector<TFieldArrayItem>;

// ---------------------------------------------------------------------------
// Record locator
// ---------------------------------------------------------------------------
// A field's text compared with a key taken once, as the locator compares:
// the text cut to the key's length first unless Whole, then the same
// characters (MatchCase) or the same characters without case. ASCII texts
// compare in place; other texts as AnsiCompareText does.
class TKxTextMatch {
 public:
  TKxTextMatch(const String& Key, bool Whole, bool MatchCase);
  bool Matches(std::string_view Text) const;

 private:
  String FKey, FFolded;  // FFolded: ASCII letters in lower case
  bool FWhole, FMatchCase, FKeyAscii;
};

// Finds a record by the text of one field. Descendants may search through an
// index (UseKey/LocateKey) or refuse field types (CheckFieldType); the base
// class tries the current record, then the dataset's own Locate for data
// fields, then a full scan.
class TKxLocateObject : public TObject {
  VCL_DECLARE_CLASS(TKxLocateObject, TObject)
 public:
  TKxLocateObject() = default;
  ~TKxLocateObject() override = default;

  TDataSet* DataSet() const { return FDataSet; }
  // Calls ActiveChanged, then binds the locator to Value.
  void SetDataSet(TDataSet* Value);

  // Moves to the first record whose KeyField text equals KeyValue (Exact) or
  // starts with it. The current record is tried first and is kept when it
  // matches. When nothing matches the dataset goes back to where it was.
  // Raises the field-not-found error for an unknown field; answers False
  // when CheckFieldType refuses the field.
  bool Locate(const String& KeyField, const String& KeyValue, bool Exact, bool CaseSensitive,
              bool DisableControls = true);
  // The text of Field compared with SearchValue (a prefix test unless
  // ExactMatch; case-sensitive when MatchCase).
  bool MatchesLookup(TField* Field) const;

  TField* SearchField() const { return FSearchField; }
  const String& SearchValue() const { return FSearchValue; }
  bool ExactMatch() const { return FExactMatch; }
  bool MatchCase() const { return FMatchCase; }
  // Whether a descendant may change the dataset's active index to locate by
  // key; the base class never reads it.
  bool IndexSwitch() const { return FIndexSwitch; }
  void SetIndexSwitch(bool Value) { FIndexSwitch = Value; }

 protected:
  // Raise to refuse a field that is not a string field.
  virtual void CheckFieldType(TField* Field) {}
  // Called before the locator is bound to another dataset.
  virtual void ActiveChanged() {}
  virtual bool LocateFilter();
  virtual bool LocateKey() { return false; }
  virtual bool LocateFull();
  virtual bool UseKey() { return false; }
  // True for data and internally calculated fields, which the dataset's own
  // Locate can search.
  virtual bool FilterApplicable();

  TDataSet* FDataSet = nullptr;
  TField* FSearchField = nullptr;
  String FSearchValue;
  bool FExactMatch = false;
  bool FMatchCase = false;
  TBookmark FSavedBookmark;
  bool FIndexSwitch = false;
};

// A factory of locators; see CreateLocateObject.
using TCreateLocateObject = TKxLocateObject* (*)();
// When set, CreateLocate builds its locators through it. Nil at load; the
// package that sets it must reset it before it unloads.
extern TCreateLocateObject CreateLocateObject;

// A new locator (from CreateLocateObject when set) bound to DataSet when
// that is not nil. The caller owns it.
TKxLocateObject* CreateLocate(TDataSet* DataSet);

// The date format of the SQL builders; the default writes 31 December 2004
// as "12/31/2004" with the double quotes. Read at every call.
extern String ServerDateFmt;

// ---------------------------------------------------------------------------
// Small routines
// ---------------------------------------------------------------------------
// True for the characters that end a parameter or macro name: line feed,
// carriage return, blank, ')', ',', '.' and ';'.
bool NameDelimiter(Char C);
// True for a single or a double quote.
bool IsLiteral(Char C);
// Raises EDatabaseError with Msg, with no component attached.
[[noreturn]] void _DBError(const String& Msg);
// Asks the delete-record question (Yes/No); True only for Yes.
bool ConfirmDelete();
// For a dataset being edited or inserted: when the record was modified asks
// whether to save it (Yes posts, No cancels, Cancel raises EAbort);
// otherwise cancels. Does nothing in other states.
void ConfirmDataSetCancel(TDataSet* DataSet);
// Closes and reopens the dataset, going back to the record it was on.
void RefreshQuery(TDataSet* DataSet);
// The next name of a ';'-separated list, advancing Pos (one-based).
String ExtractFieldNameEx(const String& Fields, Integer& Pos);
// True when the dataset is closed or has no records.
bool IsDataSetEmpty(TDataSet* DataSet);
// Raises SFieldRequired (after focusing the field's control) for a null
// field that is neither read-only nor calculated.
void CheckRequiredField(TField* Field);
// CheckRequiredField on each field in order; stops at the first failure.
void CheckRequiredFields(std::initializer_list<TField*> Fields);
void CheckRequiredFields(const std::vector<TField*>& Fields);
// The storage section of a dataset's settings: its form's default section
// when a form owns it, otherwise its component name.
String DataSetSectionName(TDataSet* DataSet);

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------
// Locate for datasets without a usable native one: tests the current
// record, then scans from the first record; goes back to the starting
// record when nothing matches. String fields compare as text (with the
// partial-key and case-insensitive options), all others as variants.
bool DataSetLocateThrough(TDataSet* DataSet, const String& KeyFields, const Variant& KeyValues,
                          TLocateOptions Options);
// Binary search over a dataset sorted ascending (byte order, upper-cased
// when IgnoreCase) on the string field FieldName: moves to the first record
// whose text starts with Value. An empty Value lands on the first record.
// False (position kept) when nothing matches, the dataset has no records,
// or the dataset or field is missing; a non-string field raises
// SFieldTypeMismatch.
bool DataSetSortedSearch(TDataSet* DataSet, const String& Value, const String& FieldName, bool IgnoreCase);

// ---------------------------------------------------------------------------
// Field layouts in an application storage
// ---------------------------------------------------------------------------
// Each field's position, display width and visibility as the text
// "index,width,visible" under the value <dataset name><field name> in the
// folder Path (DataSetSectionName when Path is empty).
void InternalSaveFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path);
// Reads what InternalSaveFields wrote: missing values and words that are no
// numbers leave the field as it is; visibility only with RestoreVisible.
// Widths are taken within 0 .. MaxRestoredDisplayWidth characters.
constexpr Integer MaxRestoredDisplayWidth = 4096;
void InternalRestoreFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path,
                           bool RestoreVisible);
// The same under the folder Path\<DataSetSectionName>.
void SaveFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path);
void RestoreFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path, bool RestoreVisible);

// Copies the current record of Source into Dest (which must be editing),
// field by field by name (ByName) or by definition position. Auto-increment
// fields of Dest are left alone; Dest is not posted.
void AssignRecord(TDataSet* Source, TDataSet* Dest, bool ByName);

// ---------------------------------------------------------------------------
// SQL WHERE fragments (see the top of this file for what they accept)
// ---------------------------------------------------------------------------
// The whole number of days of Value, e.g. 38000.75 gives "38000".
String DateToSQL(TDateTime Value);
// Dates within Date1..Date2 (whole days; NullDate leaves that end open).
String FormatSQLDateRange(TDateTime Date1, TDateTime Date2, const String& FieldName);
// The same with an inclusive lower end and no "=" case.
String FormatSQLDateRangeEx(TDateTime Date1, TDateTime Date2, const String& FieldName);
// Numbers within LowValue..HighValue; an end equal to its empty marker is open.
String FormatSQLNumericRange(const String& FieldName, Double LowValue, Double HighValue, Double LowEmpty,
                             Double HighEmpty, bool Inclusive);
// Value between '*' wildcards unless it is empty or has a wildcard already.
String StrMaskSQL(const String& Value);
// "FieldName Operator Value" for a field of FieldType; without Exact, text
// fields match with LIKE and date fields from the date on.
String FormatSQLCondition(const String& FieldName, const String& Operator, const String& Value,
                          TFieldType FieldType, bool Exact);
// FormatSQLCondition with '/', '_' and '%' of a non-exact text value escaped
// by '/' (and ESCAPE'/' added when anything was escaped).
String FormatAnsiSQLCondition(const String& FieldName, const String& Operator, const String& Value,
                              TFieldType FieldType, bool Exact);

}  // namespace kx
