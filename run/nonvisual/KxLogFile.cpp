/*
 * Keeps log records in memory and writes them to, or reads them from, a line-based text form.
 * Adding a record checks it, appends it, and then either trims the list or saves it directly.
 * FTotal follows the list through every change made here, so that trimming can be skipped cheaply;
 * code that adds or removes records must update it as well. Loading replaces the list and parses
 * each line back into its three parts.
 */
#include "KxLogFile.h"

#include <algorithm>

#include "KxLogForm.h"
#include "KxNonVisualConst.h"
#include "SysUtils.h"
#include "vcl/ComCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxLogRecord, TObject, nullptr, {})
VCL_CLASS_EX(TKxLogRecordList, TObjectList, nullptr, {})
VCL_CLASS_EX(TKxLogFile, TKxComponent, &DefaultFactory<TKxLogFile>, {
  using L = TKxLogFile;
  Published<L>(Rec)
      .Prop("FileName", &L::GetFileName, &L::SetFileName)
      .Prop("Active", &L::GetActive, &L::SetActive).Default(1)
      .Prop("AutoSave", &L::GetAutoSave, &L::SetAutoSave).Default(0)
      .Prop("SizeLimit", &L::GetSizeLimit, &L::SetSizeLimit).Default(0)
      .Prop("OnShow", &L::OnShow)
      .Prop("OnClose", &L::OnClose);
})

namespace {

// The doubling lets the reader tell a ">" inside the title from the single one that ends it: "a>b"
// is written as "a>>b".
String DoubleGreater(const String& S) {
  String R;
  for (Char C : S) {
    R += C;
    if (C == '>') R += '>';
  }
  return R;
}

// Suspends automatic saving for a scope.
struct TAutoSaveOff {
  // Puts back the value found on entry, not simply true, and does so on an exception as well.
  explicit TAutoSaveOff(bool& Flag) : F(Flag), Saved(Flag) { F = false; }
  ~TAutoSaveOff() { F = Saved; }
  bool& F;
  bool Saved;
};

// The length of a record's line, without building it.
UInt64 LineLength(const TKxLogRecord* R) {
  // Must agree with GetOutputString term by term. Time "10:00", title "a>b" and description "ok"
  // give "[10:00]a>>b>ok" and CR LF: 1 + 5 + 1 + 3 + 1 + 1 + 2 + 2 = 16.
  return 1 + R->Time.size() + 1 + R->Title.size() + UInt64(std::count(R->Title.begin(), R->Title.end(), '>')) + 1 +
         R->Description.size() + 2;
}

}  // namespace

String TKxLogRecord::GetOutputString() const { return "[" + Time + "]" + DoubleGreater(Title) + ">" + Description + "\r\n"; }

TKxLogFile::TKxLogFile(TComponent* AOwner) : TKxComponent(AOwner), FList(new TKxLogRecordList) {}

TKxLogFile::~TKxLogFile() {
  // A destructor must not throw: a log that cannot be saved at the end is
  // lost, as it would be without AutoSave.
  try {
    DoAutoSave();
  } catch (...) {
  }
}

void TKxLogFile::SetFileName(const String& Value) {
  FFileName = Value;
  // An existing file replaces the records in memory; with a new or empty name they stay as they
  // are.
  if (!Value.empty() && FileExists(Value)) LoadFromFile(Value);
}

void TKxLogFile::DoAutoSave() {
  if (FAutoSave && !FFileName.empty()) SaveToFile(FFileName);
}

void TKxLogFile::Add(const String& Time, const String& Title, const String& Description) {
  if (!FActive) return;
  for (const String* S : {&Time, &Title, &Description})
    if (S->find_first_of("\r\n") != String::npos) throw EQuillException(RsELogLineBreak);
  // The first "]" of a line ends the time: a time holding one would read
  // back cut, its rest moved into the title.
  if (Time.find(']') != String::npos) throw EQuillException(RsELogTimeBracket);
  FList->Add(new TKxLogRecord(Time, Title, Description));
  FTotal += LineLength(FList->GetItem(FList->Count() - 1));
  if (FSizeLimit != 0)
    EnsureSize();  // saves too
  else
    DoAutoSave();
}

void TKxLogFile::Add(const String& Title, const String& Description) { Add(DateTimeToStr(Now()), Title, Description); }

void TKxLogFile::Clear() {
  FList->Clear();
  FTotal = 0;
  DoAutoSave();
}

void TKxLogFile::Delete(Integer Index) {
  // Measured before the delete, because the list owns its records and frees this one.
  const UInt64 Length = LineLength(FList->GetItem(Index));
  FList->Delete(Index);
  // A record lengthened through GetElement may now measure more than was counted for it; the
  // minimum keeps the unsigned total from wrapping below zero.
  FTotal -= std::min(FTotal, Length);
  DoAutoSave();
}

void TKxLogFile::SaveToStream(TStream* Stream) {
  for (Integer I = 0; I < FList->Count(); ++I) {
    const String S = FList->GetItem(I)->GetOutputString();
    Stream->WriteBuffer(S.data(), Integer(S.size()));
  }
}

void TKxLogFile::SaveToFile(const String& FileName) {
  TFileStream F(FileName, fmCreate);
  SaveToStream(&F);
}

void TKxLogFile::LoadFromStream(TStream* Stream) {
  {
    TAutoSaveOff Off(FAutoSave);
    FList->Clear();
    FTotal = 0;
  }
  std::unique_ptr<TStringList> Lines(new TStringList);
  Lines->LoadFromStream(Stream);
  for (Integer I = 0; I < Lines->Count(); ++I) {
    const String L = Lines->Strings(I);
    const size_t Open = L.find('[');
    // Lines without a bracketed time are skipped, and text before the "[" is dropped.
    if (Open == String::npos) continue;
    const size_t Close = L.find(']', Open + 1);
    if (Close == String::npos) continue;
    const String Time = L.substr(Open + 1, Close - Open - 1);
    const String Rest = L.substr(Close + 1);
    String Title, Description;
    size_t P = 0;
    // For "a>>b>ok" the pair adds one ">" to the title, and the next single ">" ends it, leaving
    // "a>b" and "ok". With no single ">" the whole rest is title and the description stays empty.
    while (P < Rest.size()) {
      if (Rest[P] == '>') {
        if (P + 1 < Rest.size() && Rest[P + 1] == '>') {
          Title += '>';
          P += 2;
          continue;
        }
        Description = Rest.substr(P + 1);
        break;
      }
      Title += Rest[P++];
    }
    FList->Add(new TKxLogRecord(Time, Title, Description));
    FTotal += LineLength(FList->GetItem(FList->Count() - 1));
  }
}

void TKxLogFile::LoadFromFile(const String& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&F);
}

void TKxLogFile::EnsureSize() {
  if (FSizeLimit == 0) return;
  if (FTotal >= FSizeLimit) {
    TAutoSaveOff Off(FAutoSave);
    UInt64 Sum = 0;
    Integer I = FList->Count() - 1;
    // Walks from the newest record back and also keeps the one that reaches the limit. With a
    // limit of 100 and four lines of 40, the sum is 120 at index 1, so only record 0 goes.
    for (; I >= 0; --I) {
      Sum += LineLength(FList->GetItem(I));
      if (Sum >= FSizeLimit) break;
    }
    // Records 0 .. I - 1 are older than those that reach the limit.
    if (I > 0)
      for (Integer K = 0; K < I; ++K) FList->Delete(0);
    FTotal = Sum;  // the kept records (all of them when the walk ran out)
  }
  // Outside the block above, so the AutoSave flag has its own value again.
  DoAutoSave();
}

void TKxLogFile::ShowLog(const String& Title) {
  // The viewer has no owner and is freed here. It holds copies of the texts, filled in the order
  // of its columns.
  std::unique_ptr<TFoLog> F(new TFoLog(nullptr));
  F->SetCaption(Title);
  F->ListView->Items()->BeginUpdate();
  for (Integer I = 0; I < FList->Count(); ++I) {
    TKxLogRecord* R = FList->GetItem(I);
    TListItem* Item = F->ListView->Items()->Add();
    Item->SetCaption(R->Time);
    Item->SubItems()->Add(R->Title);
    Item->SubItems()->Add(R->Description);
  }
  F->ListView->Items()->EndUpdate();
  if (auto Handler = OnShow) Handler(this);
  F->ShowModal();
  if (auto Handler = OnClose) Handler(this);
}

}  // namespace kx
