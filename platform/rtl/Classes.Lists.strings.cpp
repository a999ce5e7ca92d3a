// TStrings and TStringList.
#include <algorithm>
#include <numeric>

#include "Classes.Lists.h"
#include "Classes.Streams.h"
#include "SysUtils.h"

namespace vcl {

namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
// negative and count as blanks.
bool IsBlank(char C) {
  // NUL counts as a blank: it must not stop the scan of a std::string
  return static_cast<unsigned char>(C) <= ' ';
}

// Builds the text that SplitDelimited reads back with the same Delim, Quote and Strict. With ','
// and '"', the items "a b" and "c" give "a b",c when Strict is off and a b,c when it is on.
String JoinDelimited(const TStrings& L, Char Delim, Char Quote, bool Strict) {
  Integer N = L.GetCount();
  // a single empty item must not read back as an empty list
  if (N == 1 && L.Get(0).empty()) return String(2, Quote);
  String R;
  for (Integer I = 0; I < N; ++I) {
    String S = L.Get(I);
    // An item is quoted if plain text would be split or misread: it holds the quote or the
    // delimiter, a NUL, or, unless Strict is set, a blank, which would end the item.
    bool NeedsQuotes = std::any_of(S.begin(), S.end(), [&](char C) {
      return C == Quote || C == Delim || C == '\0' || (!Strict && IsBlank(C));
    });
    if (I > 0) R += Delim;
    R += NeedsQuotes ? AnsiQuotedStr(S, Quote) : S;
  }
  return R;
}

// Blanks separate items just as Delim does unless Strict is set; then they belong to the item. So
// "a b,c" gives three items normally and two in strict mode. An empty V gives no items.
std::vector<String> SplitDelimited(const String& V, Char Delim, Char Quote, bool Strict) {
  std::vector<String> R;
  const char* P = V.c_str();
  const char* End = P + V.size();
  auto SkipBlanks = [&] {
    if (!Strict)
      while (P < End && IsBlank(*P)) ++P;
  };
  SkipBlanks();
  while (P < End) {
    if (*P == Quote) {
      // The call takes P by reference and has to move it past the quoted part, or the loop would
      // not advance.
      R.push_back(AnsiExtractQuotedStr(P, Quote));
    } else {
      const char* Start = P;
      while (P < End && *P != Delim && (Strict || !IsBlank(*P))) ++P;
      // Start equals P when two delimiters meet, so "a,,b" yields an empty middle item.
      R.emplace_back(Start, P);
    }
    SkipBlanks();
    if (P < End && *P == Delim) {
      ++P;
      if (P == End) R.emplace_back();  // "a," is two items
      SkipBlanks();
    }
  }
  return R;
}

// With an empty or usual LineBreak, CR, LF and CRLF all end a line, even mixed in one text. Any
// other LineBreak is matched literally. In both cases a break at the very end adds no empty line:
// "a\nb\n" is two lines, while "a\n\nb" is three.
std::vector<String> SplitLines(const String& V, const String& LineBreak) {
  std::vector<String> R;
  if (LineBreak.empty() || LineBreak == "\n" || LineBreak == "\r\n" || LineBreak == "\r") {
    size_t P = 0, N = V.size();
    while (P < N) {
      size_t Start = P;
      while (P < N && V[P] != '\r' && V[P] != '\n') ++P;
      R.push_back(V.substr(Start, P - Start));
      // CR is tested before LF so that a CRLF pair is consumed as one break.
      if (P < N && V[P] == '\r') ++P;
      if (P < N && V[P] == '\n') ++P;
    }
    return R;
  }
  size_t P = 0;
  while (P < V.size()) {
    size_t Br = V.find(LineBreak, P);
    if (Br == String::npos) {
      R.push_back(V.substr(P));
      break;
    }
    R.push_back(V.substr(P, Br - P));
    // With "||" as the break, "a||b||" gives a and b: after the second break P equals the size and
    // the loop stops.
    P = Br + LineBreak.size();
  }
  return R;
}

// UTF-16 text from From on as UTF-8. A byte left over at the end is half a
// unit and reads as U+FFFD, like a lone surrogate.
String DecodeUtf16(const String& Bytes, size_t From, bool BigEndian) {
  // From must not exceed the size, since the subtraction is unsigned. Five bytes after From make
  // two whole units but three elements in W, and the last keeps its initial U+FFFD.
  const size_t Units = (Bytes.size() - From) / 2;
  WideString W((Bytes.size() - From + 1) / 2, char16_t(0xFFFD));
  for (size_t I = 0; I < Units; ++I) {
    const auto B0 = uint8_t(Bytes[From + 2 * I]), B1 = uint8_t(Bytes[From + 2 * I + 1]);
    W[I] = char16_t(BigEndian ? (B0 << 8 | B1) : (B1 << 8 | B0));
  }
  return Utf16ToUtf8(W);
}

// Text of a file or stream as UTF-8, by its byte order mark.
String DecodeText(const String& Bytes) {
  auto Starts = [&](std::initializer_list<unsigned char> Bom) {
    // Checked first so that input shorter than the mark is not read past its end.
    if (Bytes.size() < Bom.size()) return false;
    size_t I = 0;
    for (unsigned char B : Bom)
      if (uint8_t(Bytes[I++]) != B) return false;
    return true;
  };
  if (Starts({0xEF, 0xBB, 0xBF})) return Bytes.substr(3);
  if (Starts({0xFF, 0xFE})) return DecodeUtf16(Bytes, 2, false);
  if (Starts({0xFE, 0xFF})) return DecodeUtf16(Bytes, 2, true);
  // Without a mark the bytes are taken as they are, with no conversion or validity check.
  return Bytes;
}

// From zero the capacity goes 4, 8, 12, 28, 44, 60, 76, 95: small steps at first, then a quarter
// more each time, so long lists are moved less often.
Integer GrowDelta(Integer Capacity) { return Capacity > 64 ? Capacity / 4 : (Capacity > 8 ? 16 : 4); }

}  // namespace

// ---------------------------------------------------------------------------
// TStrings
// ---------------------------------------------------------------------------
Integer TStrings::Add(const String& S) {
  Integer Result = GetCount();
  Insert(Result, S);
  return Result;
}

// Uses the index Add returns, not the old count, because an overriding Add may place the string
// elsewhere.
Integer TStrings::AddObject(const String& S, TObject* AObject) {
  Integer Result = Add(S);
  PutObject(Result, AObject);
  return Result;
}

TStrings* TStrings::AddPair(const String& Name, const String& Value) {
  Add(Name + FNameValueSeparator + Value);
  return this;
}

TStrings* TStrings::AddPair(const String& Name, const String& Value, TObject* AObject) {
  AddObject(Name + FNameValueSeparator + Value, AObject);
  return this;
}

void TStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  Integer N = Strings->GetCount();
  // The items are copied out before the first one is added, so a list can be added to itself
  // without reading a list that is changing.
  std::vector<std::pair<String, TObject*>> Items;
  Items.reserve(size_t(N));
  for (Integer I = 0; I < N; ++I) Items.emplace_back(Strings->Get(I), Strings->GetObject(I));
  TStringsUpdate U(this);
  for (auto& [S, O] : Items) AddObject(S, O);
}

void TStrings::AddStrings(const std::vector<String>& Strings) {
  TStringsUpdate U(this);
  for (const String& S : Strings) Add(S);
}

void TStrings::AddStrings(std::initializer_list<String> Strings) {
  TStringsUpdate U(this);
  for (const String& S : Strings) Add(S);
}

// Copies lines, objects and the formatting settings of TStrings; a source of another type is left
// to TPersistent.
void TStrings::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TStrings*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // Clear would empty the source as well if it were this same list.
  if (Src == this) return;
  // Runs before Clear, so a duplicate that the list refuses raises the error while the old content
  // is still there.
  CheckReplacement(std::vector<String>(Src->begin(), Src->end()));
  TStringsUpdate U(this);
  Clear();
  FNameValueSeparator = Src->FNameValueSeparator;
  FQuoteChar = Src->FQuoteChar;
  FDelimiter = Src->FDelimiter;
  FStrictDelimiter = Src->FStrictDelimiter;
  FLineBreak = Src->FLineBreak;
  FTrailingLineBreak = Src->FTrailingLineBreak;
  AddStrings(Src);
}

void TStrings::BeginUpdate() {
  // Called while the count is still zero, because Changing stays silent during an update. Nested
  // calls only raise the count.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;  // unbalanced: ignored rather than blocking later updates
  // The count drops before the call, so that Changed sees zero and can notify. Only the outermost
  // EndUpdate gets here with true.
  if (--FUpdateCount == 0) SetUpdateState(false);
}

// Compares the strings exactly, not through CompareStrings, so "A" and "a" differ here even in a
// list that ignores case. Objects are not compared.
bool TStrings::Equals(const TStrings* Strings) const {
  if (!Strings) return false;
  Integer N = GetCount();
  if (N != Strings->GetCount()) return false;
  for (Integer I = 0; I < N; ++I)
    if (Get(I) != Strings->Get(I)) return false;
  return true;
}

// Does not return. Callers rely on that and go straight on to the guarded step after calling it.
void TStrings::Error(const String& Msg, NativeInt Data) const {
  throw EStringListError(Format(Msg, {Int64(Data)}));
}

void TStrings::Exchange(Integer Index1, Integer Index2) {
  // Both strings and both objects are read before the first Put overwrites one of them.
  String S1 = Get(Index1), S2 = Get(Index2);
  TObject* O1 = GetObject(Index1);
  TObject* O2 = GetObject(Index2);
  TStringsUpdate U(this);
  Put(Index1, S2);
  PutObject(Index1, O2);
  Put(Index2, S1);
  PutObject(Index2, O1);
}

// Linear search for the first match. What counts as equal is decided by CompareStrings, which
// descendants override.
Integer TStrings::IndexOf(const String& S) const {
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I)
    if (CompareStrings(Get(I), S) == 0) return I;
  return -1;
}

Integer TStrings::IndexOfName(const String& Name) const {
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I) {
    String S = Get(I);
    // The name ends at the first separator, so with '=' the line "a=b=c" has the name a and the
    // value b=c. Lines without a separator have no name and are passed over.
    size_t P = S.find(FNameValueSeparator);
    if (P != String::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
  }
  return -1;
}

Integer TStrings::IndexOfObject(TObject* AObject) const {
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I)
    if (GetObject(I) == AObject) return I;
  return -1;
}

void TStrings::InsertObject(Integer Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::LoadFromFile(const String& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to load the strings from");
  // read to the end rather than trusting Size: not every stream knows it
  String Bytes;
  char Buf[65536];
  for (;;) {
    Integer N = Stream->Read(Buf, Integer(sizeof Buf));
    if (N <= 0) break;
    Bytes.append(Buf, size_t(N));
  }
  // Decoded only after the last read: a UTF-16 unit or the mark itself could otherwise be cut at a
  // buffer boundary.
  SetTextStr(DecodeText(Bytes));
}

void TStrings::SaveToFile(const String& FileName) const {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(&Stream);
}

void TStrings::SaveToStream(TStream* Stream) const {
  if (!Stream) throw EInvalidOperation("No stream to save the strings to");
  String Text = GetTextStr();
  // The text goes out as it is held, with no byte order mark in front.
  Stream->WriteBuffer(Text.data(), Int64(Text.size()));
}

void TStrings::CheckMoveIndexes(Integer CurIndex, Integer NewIndex) const {
  Integer N = GetCount();
  if (CurIndex < 0 || CurIndex >= N) Error(SListIndexError, CurIndex);
  // NewIndex counts positions after the deletion, when one line fewer is left, so N - 1 is the end
  // and N is out of range.
  if (NewIndex < 0 || NewIndex >= N) Error(SListIndexError, NewIndex);
}

void TStrings::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  // both checked first: a failed insert must not lose the deleted line
  CheckMoveIndexes(CurIndex, NewIndex);
  TStringsUpdate U(this);
  String S = Get(CurIndex);
  TObject* O = GetObject(CurIndex);
  Delete(CurIndex);
  // Moving 0 to 2 in a,b,c,d leaves b,c,d after the deletion and gives b,c,a,d.
  InsertObject(NewIndex, S, O);
}

void TStrings::Put(Integer Index, const String& S) {
  // Fetched before Delete so that the new string keeps the object of the old one.
  TObject* O = GetObject(Index);
  TStringsUpdate U(this);
  Delete(Index);
  InsertObject(Index, S, O);
}

TObject* TStrings::GetObject(Integer Index) const { return nullptr; }
// The base class stores no objects: what is put is dropped and GetObject returns null. A
// descendant that holds objects has to override both.
void TStrings::PutObject(Integer Index, TObject* AObject) {}
Integer TStrings::GetCapacity() const { return GetCount(); }
void TStrings::SetCapacity(Integer NewCapacity) {}

// Case is ignored by default; name lookups and IndexOf follow this too.
Integer TStrings::CompareStrings(const String& S1, const String& S2) const { return AnsiCompareText(S1, S2); }

String TStrings::ExtractName(const String& S) const {
  size_t P = S.find(FNameValueSeparator);
  return P == String::npos ? String() : S.substr(0, P);
}

String TStrings::GetName(Integer Index) const { return ExtractName(Get(Index)); }

String TStrings::GetValue(const String& Name) const {
  Integer I = IndexOfName(Name);
  if (I < 0) return String();
  String S = Get(I);
  // The separator is sure to be found, as IndexOfName matches only lines that have one. A missing
  // name and a line "a=" both give an empty string.
  return S.substr(S.find(FNameValueSeparator) + 1);
}

// An empty Value removes the line, so this method never leaves a line such as "a=" behind. Only
// the first line with the name is touched.
void TStrings::SetValue(const String& Name, const String& Value) {
  Integer I = IndexOfName(Name);
  if (!Value.empty()) {
    String Line = Name + FNameValueSeparator + Value;
    // a new line goes through Add, which also works on a sorted list
    if (I < 0)
      Add(Line);
    else
      Put(I, Line);
  } else if (I >= 0) {
    Delete(I);
  }
}

String TStrings::GetValueFromIndex(Integer Index) const {
  if (Index < 0) return String();
  String S = Get(Index);
  size_t P = S.find(FNameValueSeparator);
  return P == String::npos ? String() : S.substr(P + 1);
}

void TStrings::SetValueFromIndex(Integer Index, const String& Value) {
  if (!Value.empty()) {
    // A negative index with a value appends a line that has no name, such as "=x".
    if (Index < 0)
      Add(FNameValueSeparator + Value);
    else
      Put(Index, GetName(Index) + FNameValueSeparator + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

String TStrings::GetTextStr() const {
  Integer N = GetCount();
  String R;
  for (Integer I = 0; I < N; ++I) {
    R += Get(I);
    // With "\n" as the break, a and b give "a\nb\n", or "a\nb" when FTrailingLineBreak is off.
    if (I + 1 < N || FTrailingLineBreak) R += FLineBreak;
  }
  return R;
}

// Shared by the text, comma text and delimited text setters. The lines are checked before Clear,
// so a refused duplicate leaves the old content in place.
void TStrings::ReplaceLines(const std::vector<String>& Lines) {
  CheckReplacement(Lines);
  TStringsUpdate U(this);
  Clear();
  for (const String& S : Lines) Add(S);
}

void TStrings::SetTextStr(const String& Value) { ReplaceLines(SplitLines(Value, FLineBreak)); }

String TStrings::GetCommaText() const { return JoinDelimited(*this, ',', '"', false); }

void TStrings::SetCommaText(const String& Value) { ReplaceLines(SplitDelimited(Value, ',', '"', false)); }

String TStrings::GetDelimitedText() const {
  return JoinDelimited(*this, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::SetDelimitedText(const String& Value) {
  ReplaceLines(SplitDelimited(Value, FDelimiter, FQuoteChar, FStrictDelimiter));
}

// ---------------------------------------------------------------------------
// TStringList
// ---------------------------------------------------------------------------
TStringList::~TStringList() {
  // Handlers go first, so that nothing done by the destructors of owned objects can call them on a
  // half-destroyed list.
  FOnChange = nullptr;
  FOnChanging = nullptr;
  std::vector<TStringItem> Items = std::move(FList);
  FList.clear();
  FreeObjects(Items);
}

void TStringList::FreeObjects(std::vector<TStringItem>& Items) {
  if (!FOwnsObjects) return;
  for (TStringItem& It : Items) {
    TObject* O = It.FObject;
    // Cleared before the delete so that the item does not hold a dangling pointer while the
    // destructor runs.
    It.FObject = nullptr;
    delete O;
  }
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

Integer TStringList::CompareStrings(const String& S1, const String& S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

Integer TStringList::Add(const String& S) { return AddObject(S, nullptr); }

Integer TStringList::AddObject(const String& S, TObject* AObject) {
  Integer Result = GetCount();
  // In a sorted list Find sets Result to the insertion point even when it returns false: adding b
  // to a,c gives 1. An unsorted list skips the search and appends.
  if (FSorted && Find(S, Result)) {
    // The index of the existing item is returned and AObject is not stored.
    if (FDuplicates == dupIgnore) return Result;
    if (FDuplicates == dupError) Error(SDuplicateString, 0);
  }
  InsertItem(Result, S, AObject);
  return Result;
}

void TStringList::Insert(Integer Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, const String& S, TObject* AObject) {
  // A position chosen by the caller could break the order. AddObject avoids this check by calling
  // InsertItem with the index from Find.
  if (FSorted) Error(SSortedListError, 0);
  // An index equal to the count is valid and appends.
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Grow() { SetCapacity(FCapacity + GrowDelta(FCapacity)); }

void TStringList::InsertItem(Integer Index, const String& S, TObject* AObject) {
  Changing();
  if (GetCount() >= FCapacity) Grow();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  // Moved to a local vector so that FList is already empty when the objects are destroyed.
  std::vector<TStringItem> Items = std::move(FList);
  FList.clear();
  FList.shrink_to_fit();
  FCapacity = 0;
  // freed once the list is consistent: their destructors may look at it
  FreeObjects(Items);
  Changed();
}

void TStringList::Delete(Integer Index) {
  CheckIndex(Index);
  Changing();
  TObject* O = FList[size_t(Index)].FObject;
  FList.erase(FList.begin() + Index);
  // Deleted after the erase, so the object's destructor finds the list without this item.
  if (FOwnsObjects) delete O;
  Changed();
}

void TStringList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  // a sorted list that lost its order would make Find and IndexOf lie
  if (FSorted) Error(SSortedListError, 0);
  Changing();
  std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
  Changed();
}

void TStringList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (FSorted) Error(SSortedListError, 0);
  // moved in place: going through Delete would free an owned object
  Changing();
  auto B = FList.begin();
  if (CurIndex < NewIndex)
    std::rotate(B + CurIndex, B + CurIndex + 1, B + NewIndex + 1);
  else
    std::rotate(B + NewIndex, B + CurIndex, B + CurIndex + 1);
  Changed();
}

// Returns whether S is present and sets Index in every case: to the first match, or to where S
// would be inserted. An unsorted list is scanned and gives the count when there is no match.
bool TStringList::Find(const String& S, Integer& Index) const {
  Integer N = GetCount();
  if (!FSorted) {
    for (Integer I = 0; I < N; ++I)
      if (CompareStrings(FList[size_t(I)].FString, S) == 0) {
        Index = I;
        return true;
      }
    Index = N;
    return false;
  }
  // lower bound: the first item not less than S
  Integer L = 0, H = N - 1;
  bool Found = false;
  while (L <= H) {
    Integer I = L + (H - L) / 2;
    Integer C = CompareStrings(FList[size_t(I)].FString, S);
    if (C < 0) {
      L = I + 1;
    } else {
      // The search goes on to the left after a match, so Index ends at the first of several equal
      // items. For b in a,b,b,c it hits 1, then 0, and stops with L at 1.
      H = I - 1;
      if (C == 0) Found = true;
    }
  }
  Index = L;
  return Found;
}

Integer TStringList::IndexOf(const String& S) const {
  Integer I;
  return Find(S, I) ? I : -1;
}

String TStringList::Get(Integer Index) const {
  CheckIndex(Index);
  return FList[size_t(Index)].FString;
}

// Replaces the string alone, so the object stays, unlike the base version, which deletes and
// reinserts the line. Sorted lists refuse it because the new text might belong elsewhere.
void TStringList::Put(Integer Index, const String& S) {
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(Index);
  Changing();
  FList[size_t(Index)].FString = S;
  Changed();
}

void TStringList::EditString(Integer Index, const std::function<void(String& S)>& Edit) {
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(Index);
  Changing();
  // Edit gets a reference into the list's storage, so it must not add or remove items, which could
  // leave that reference dangling.
  Edit(FList[size_t(Index)].FString);
  Changed();
}

TObject* TStringList::GetObject(Integer Index) const {
  CheckIndex(Index);
  return FList[size_t(Index)].FObject;
}

void TStringList::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  TObject* Old = FList[size_t(Index)].FObject;
  FList[size_t(Index)].FObject = AObject;
  // Putting the same object again must not delete it. The old one is freed only after the new one
  // is in place.
  if (FOwnsObjects && Old != AObject) delete Old;
  Changed();
}

void TStringList::SetCapacity(Integer NewCapacity) {
  // The capacity may not fall below the count, which would mean dropping items.
  if (NewCapacity < GetCount() || NewCapacity > MaxListSize) Error(SListCapacityError, NewCapacity);
  if (NewCapacity == FCapacity) return;
  if (NewCapacity > FCapacity)
    FList.reserve(size_t(NewCapacity));
  else
    FList.shrink_to_fit();
  // FCapacity is kept apart from the vector's own capacity, because shrink_to_fit is only a
  // request and need not give exactly this number.
  FCapacity = NewCapacity;
}

void TStringList::Sort() {
  CustomSort([](TStringList* L, Integer A, Integer B) {
    return L->CompareStrings(L->FList[size_t(A)].FString, L->FList[size_t(B)].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // A sorted list is left alone, since another order would break the binary search in Find. Code
  // that needs to sort again has to clear FSorted first.
  if (FSorted || GetCount() < 2 || !Compare) return;
  Changing();
  // the comparison sees the list unchanged: it is given original indexes and
  // the items are rearranged only once the order is known
  std::vector<Integer> Order(FList.size());
  std::iota(Order.begin(), Order.end(), 0);
  // The stable sort keeps equal items in their earlier order. Compare must be consistent, with a
  // negative result meaning that A comes first.
  std::stable_sort(Order.begin(), Order.end(), [&](Integer A, Integer B) { return Compare(this, A, B) < 0; });
  std::vector<TStringItem> Items;
  Items.reserve(FList.capacity());
  // Order lists old indexes by new position: 2,0,1 puts the former third item first. Each index
  // occurs once, so no item is moved twice.
  for (Integer I : Order) Items.push_back(std::move(FList[size_t(I)]));
  FList = std::move(Items);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Sorted before the flag is set, as CustomSort does nothing once FSorted is true. Switching off
  // keeps the current order.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  if (FSorted) {
    // The old order was made with the other comparison. The flag is dropped so that SetSorted does
    // not return early and sorts again.
    FSorted = false;
    SetSorted(true);
  }
}

// Raises the duplicate error that Add would raise halfway through a replacement. Other lists
// cannot fail that way, so they return at once.
void TStringList::CheckReplacement(const std::vector<String>& Lines) const {
  if (!FSorted || FDuplicates != dupError || Lines.size() < 2) return;
  std::vector<const String*> Order;
  Order.reserve(Lines.size());
  for (const String& S : Lines) Order.push_back(&S);
  // Sorting pointers brings equal lines together without copying or reordering Lines. When case is
  // ignored, b, A, a sorts with A and a side by side, and the loop reports them.
  std::sort(Order.begin(), Order.end(), [&](const String* A, const String* B) { return CompareStrings(*A, *B) < 0; });
  for (size_t I = 1; I < Order.size(); ++I)
    if (CompareStrings(*Order[I - 1], *Order[I]) == 0) Error(SDuplicateString, 0);
}

}  // namespace vcl
