/*
 * Turns a settings path into a dataset record: the path is split into section and key, the pair is
 * located ignoring case, and the value field of that record is read or written as text. Integers
 * and floats pass through the string methods, so reads end in ReadStoredValue and writes in
 * WriteValue, where the events run. The three field links share one data source, and the cursor of
 * its dataset is the common state. Existence tests and deletions therefore save the position first
 * and go back to it afterwards, while plain reads and writes leave the cursor on the record they
 * used.
 */
#include "KxAppDBStorage.h"

#include "KxResources.h"

namespace kx {

namespace {
const char* const RsEKxAppDBStorageCannotHold =
    "The field %s cannot hold the %s bytes of this setting whole (too long, or holding a NUL character); "
    "nothing was stored";
}  // namespace

VCL_CLASS(EKxAppDBStorageError, Exception)

VCL_CLASS_EX(TKxCustomAppDBStorage, TKxCustomAppStorage, nullptr, (void)0)

VCL_CLASS_EX(TKxAppDBStorage, TKxCustomAppDBStorage, &DefaultFactory<TKxAppDBStorage>, {
  using S = TKxAppDBStorage;
  Published<S>(Rec)
      .Prop("ReadOnly", &S::GetReadOnly, &S::SetReadOnly)
      .Default(false)
      .Prop("DataSource", &S::GetDataSource, &S::SetDataSource)
      .Prop("FlushOnDestroy", &S::GetFlushOnDestroy, &S::SetFlushOnDestroy)
      .Default(true)
      .Prop("SectionField", &S::GetSectionField, &S::SetSectionField)
      .Prop("KeyField", &S::GetKeyField, &S::SetKeyField)
      .Prop("ValueField", &S::GetValueField, &S::SetValueField)
      .Prop("OnRead", &S::OnRead)
      .Prop("OnWrite", &S::OnWrite);
})

TKxCustomAppDBStorage::TKxCustomAppDBStorage(TComponent* AOwner)
    : TKxCustomAppStorage(AOwner),
      FSectionLink(new TFieldDataLink),
      FKeyLink(new TFieldDataLink),
      FValueLink(new TFieldDataLink) {}

TKxCustomAppDBStorage::~TKxCustomAppDBStorage() {
  // Must come before the deletes: it reads the old source from the section link and withdraws the
  // free notification there.
  SetDataSource(nullptr);
  delete FSectionLink;
  delete FKeyLink;
  delete FValueLink;
}

void TKxCustomAppDBStorage::SetDataSource(TDataSource* Value) {
  if (ComponentState().Contains(csLoading) && FSectionLink->DataSourceFixed()) return;
  // The old source is known only through the section link, so its notification is withdrawn before
  // the links are switched. Setting the same source again keeps the notification.
  if (TDataSource* Old = FSectionLink->DataSource(); Old && Old != Value) Old->RemoveFreeNotification(this);
  FSectionLink->SetDataSource(Value);
  FKeyLink->SetDataSource(Value);
  FValueLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TKxCustomAppDBStorage::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomAppStorage::Notification(AComponent, Operation);
  if (Operation == opRemove && !ComponentState().Contains(csDestroying) && FSectionLink &&
      AComponent == FSectionLink->DataSource())
    SetDataSource(nullptr);
}

bool TKxCustomAppDBStorage::FieldsAssigned() const {
  return FSectionLink->Field() && FKeyLink->Field() && FValueLink->Field();
}

TDataSet* TKxCustomAppDBStorage::DataSet() const {
  TDataSource* S = FSectionLink->DataSource();
  return S ? S->DataSet() : nullptr;
}

// Needs the fields bound and the dataset open; the locating, scanning and writing code tests this
// before it moves the cursor.
bool TKxCustomAppDBStorage::Usable() const {
  TDataSet* D = DataSet();
  return FieldsAssigned() && D && D->Active();
}

void TKxCustomAppDBStorage::NotSupported() const {
  throw EKxAppDBStorageError(Format(RsENotSupported, {String(ClassName())}));
}

// ---------------------------------------------------------------------------
// Locating and position keeping
// ---------------------------------------------------------------------------
void TKxCustomAppDBStorage::StoreDataset() {
  // There is one slot for a position, so pairs do not nest. A position still held is restored
  // first, which also balances its DisableControls.
  RestoreDataset();
  if (!Usable()) return;
  FBookmark = DataSet()->GetBookmark();
  FPositionStored = true;
  DataSet()->DisableControls();
}

void TKxCustomAppDBStorage::RestoreDataset() {
  if (!FPositionStored) return;
  // The slot is emptied before the jump, so a raise below cannot leave an old bookmark behind and
  // a second call does nothing.
  TBookmark Mark = std::move(FBookmark);
  FBookmark.clear();
  FPositionStored = false;
  TDataSet* D = DataSet();
  if (!FieldsAssigned() || !D) return;
  // Controls come back also when the record has gone meanwhile.
  struct TEnable {
    TDataSet* D;
    ~TEnable() { D->EnableControls(); }
  } Enable{D};
  // The dataset may have been closed or the marked record deleted since, as DeleteValueInt can do;
  // the cursor then stays where the work left it.
  if (D->Active() && !Mark.empty() && D->BookmarkValid(Mark)) D->GotoBookmark(Mark);
}

bool TKxCustomAppDBStorage::SectionExists(const String& Section, bool RestorePosition) {
  if (!Usable()) return false;
  if (RestorePosition) StoreDataset();
  bool Found = false;
  try {
    Found = DataSet()->Locate(GetSectionField(), Section, TLocateOptions{loCaseInsensitive});
  } catch (...) {
    if (RestorePosition) RestoreDataset();
    throw;
  }
  if (RestorePosition) RestoreDataset();
  return Found;
}

// With RestorePosition false a hit leaves the cursor on the record found, which is what reading,
// writing and deleting rely on. Callers that only ask pass true.
bool TKxCustomAppDBStorage::ValueExists(const String& Section, const String& Key, bool RestorePosition) {
  if (!Usable()) return false;
  if (RestorePosition) StoreDataset();
  bool Found = false;
  try {
    // Field names and values are matched by position: section first, then key.
    Found = DataSet()->Locate(GetSectionField() + ";" + GetKeyField(), VarArrayOf({Section, Key}),
                              TLocateOptions{loCaseInsensitive});
  } catch (...) {
    if (RestorePosition) RestoreDataset();
    throw;
  }
  if (RestorePosition) RestoreDataset();
  return Found;
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------
String TKxCustomAppDBStorage::ReadValue(const String& Section, const String& Key) {
  bool Found;
  return ReadStoredValue(Section, Key, Found);
}

String TKxCustomAppDBStorage::ReadStoredValue(const String& Section, const String& Key, bool& Found) {
  String Result;
  Found = ValueExists(Section, Key, false);
  if (Found) Result = FValueLink->Field()->AsString();
  // Runs with or without a record, so a handler can replace a stored value or supply a missing
  // one. Found still speaks of the record alone.
  if (OnRead) OnRead(this, Section, Key, Result);
  return Result;
}

void TKxCustomAppDBStorage::WriteValue(const String& Section, const String& Key, const String& Value) {
  if (Usable()) {
    TDataSet* D = DataSet();
    if (ValueExists(Section, Key, false)) {
      // Compared exactly, so a change of case in the value is written. An equal value returns
      // here, before OnWrite.
      if (FValueLink->Field()->AsString() == Value) return;
      // The record may have been found under another spelling: with "Main" stored and "MAIN"
      // passed, the edit below rewrites section and key in the caller's case.
      D->Edit();
    } else {
      D->Append();
    }
    try {
      // A field cuts what it cannot hold (a text longer than its size, or
      // one with a NUL): what it would keep is checked before posting, so a
      // setting is stored whole or not at all.
      SetChecked(FSectionLink->Field(), Section);
      SetChecked(FKeyLink->Field(), Key);
      SetChecked(FValueLink->Field(), Value);
      D->Post();
    } catch (...) {
      // A failed write leaves no half-made record behind.
      if (D->State() == dsEdit || D->State() == dsInsert) D->Cancel();
      throw;
    }
  }
  if (OnWrite) OnWrite(this, Section, Key, Value);
}

void TKxCustomAppDBStorage::SetChecked(TField* Field, const String& Text) {
  auto CannotHold = [&] {
    return EKxAppDBStorageError(
        Format(RsEKxAppDBStorageCannotHold, {Field->FieldName(), IntToStr(Integer(Text.size()))}));
  };
  // A dataset may refuse such a text itself rather than cut it.
  try {
    Field->SetAsString(Text);
  } catch (const EDatabaseError&) {
    // Without a NUL in the text the refusal has some other cause, so the dataset's own error goes
    // on unchanged.
    if (Text.find('\0') == String::npos) throw;
    throw CannotHold();
  }
  // Reading back shows a cut: a field that keeps 10 of 12 characters returns a different text, and
  // the error names 12 as the length.
  if (Field->AsString() != Text) throw CannotHold();
}

void TKxCustomAppDBStorage::RemoveValue(const String& Section, const String& Key) {
  // The search has put the cursor on the record, so the value field now belongs to it. Nothing is
  // posted here.
  if (ValueExists(Section, Key, false)) FValueLink->Field()->Clear();
}

String TKxCustomAppDBStorage::DoReadString(const String& Path, const String& Default) {
  String Section, Key;
  SplitKeyPath(Path, Section, Key);
  // A stored empty text is a value like any other; only a missing one (that
  // OnRead did not supply) gives the default.
  bool Found;
  String Value = ReadStoredValue(Section, Key, Found);
  return Found || !Value.empty() ? Value : Default;
}

void TKxCustomAppDBStorage::DoWriteString(const String& Path, const String& Value) {
  String Section, Key;
  SplitKeyPath(Path, Section, Key);
  WriteValue(Section, Key, Value);
}

Integer TKxCustomAppDBStorage::DoReadInteger(const String& Path, Integer Default) {
  // A missing value arrives as empty text, which is no number and so gives Default, as does any
  // other text that cannot be converted.
  return StrToIntDef(DoReadString(Path, String()), Default);
}

void TKxCustomAppDBStorage::DoWriteInteger(const String& Path, Integer Value) {
  DoWriteString(Path, IntToStr(Value));
}

Extended TKxCustomAppDBStorage::DoReadFloat(const String& Path, Extended Default) {
  String Text = DoReadString(Path, String());
  if (Text.empty()) return Default;
  try {
    return TextToFloat(Path, Text);
  } catch (EConvertError&) {
    // Text that is no number counts as missing rather than failing the read.
    return Default;
  }
}

void TKxCustomAppDBStorage::DoWriteFloat(const String& Path, Extended Value) {
  // Kept as text that reads back to the same number, whatever the locale.
  DoWriteString(Path, FloatToText(Value));
}

// No result is returned because NotSupported is declared noreturn.
Integer TKxCustomAppDBStorage::DoReadBinary(const String&, void*, Integer) { NotSupported(); }
void TKxCustomAppDBStorage::DoWriteBinary(const String&, const void*, Integer) { NotSupported(); }
void TKxCustomAppDBStorage::EnumFolders(const String&, TStrings*) { NotSupported(); }
void TKxCustomAppDBStorage::EnumValues(const String&, TStrings*) { NotSupported(); }

bool TKxCustomAppDBStorage::ValueStoredInt(const String& Path) {
  String Section, Key;
  SplitKeyPath(Path, Section, Key);
  return ValueExists(Section, Key, true);
}

namespace {
String WithoutLeadingDelimiter(const String& Path) {
  // Takes off one delimiter at most. A path that is just the delimiter becomes empty, which stands
  // for the root.
  return !Path.empty() && Path[0] == KxAppStoragePathDelimiter ? Path.substr(1) : Path;
}
}  // namespace

bool TKxCustomAppDBStorage::IsFolderInt(const String& Path) { return FolderExists(WithoutLeadingDelimiter(Path)); }

bool TKxCustomAppDBStorage::PathExistsInt(const String& Path) { return FolderExists(WithoutLeadingDelimiter(Path)); }

// Tests each prefix of Section that ends at a delimiter, then the whole of it. For folder "Grid",
// a section of the parts "Grid" and "Cols" matches at its first prefix, while "GridX" has only
// itself to offer and fails.
bool TKxCustomAppDBStorage::InFolder(const String& Section, const String& Folder) {
  if (Folder.empty()) return true;
  // Whole parts only, compared as names are (case variants may differ in
  // length).
  for (size_t Pos = Section.find(KxAppStoragePathDelimiter);; Pos = Section.find(KxAppStoragePathDelimiter, Pos + 1)) {
    if (AnsiSameText(Section.substr(0, Pos == String::npos ? Section.size() : Pos), Folder)) return true;
    if (Pos == String::npos) return false;
  }
}

// A folder exists while a value is stored in it or in a folder below it;
// the root always exists.
bool TKxCustomAppDBStorage::FolderExists(const String& Folder) {
  if (Folder.empty()) return true;
  if (!Usable()) return false;
  // A value stored directly in the folder is found by a search; the scan below is needed only for
  // folders that hold nothing but subfolders.
  if (SectionExists(Folder, true)) return true;
  bool Found = false;
  // Stored only after SectionExists, which uses the same single slot for itself.
  StoreDataset();
  try {
    TDataSet* D = DataSet();
    for (D->First(); !D->Eof() && !Found; D->Next()) Found = InFolder(FSectionLink->Field()->AsString(), Folder);
  } catch (...) {
    RestoreDataset();
    throw;
  }
  RestoreDataset();
  return Found;
}

// Searches again after each deletion until nothing matches, so duplicates and records whose names
// differ only in case go as well.
void TKxCustomAppDBStorage::DeleteValueInt(const String& Path) {
  if (!Usable()) return;
  String Section, Key;
  SplitKeyPath(Path, Section, Key);
  StoreDataset();
  try {
    while (ValueExists(Section, Key, false)) DataSet()->Delete();
  } catch (...) {
    RestoreDataset();
    throw;
  }
  RestoreDataset();
}

void TKxCustomAppDBStorage::DeleteSubTreeInt(const String& AbsPath) {
  if (!Usable()) return;
  // Sections are kept without the leading delimiter of absolute paths.
  const String Path = WithoutLeadingDelimiter(AbsPath);
  StoreDataset();
  try {
    // The folder's own values and those of every folder below it; a
    // section that merely begins with the same letters ("GridX" beside
    // "Grid") is another folder.
    TDataSet* D = DataSet();
    D->First();
    while (!D->Eof()) {
      // Deleting moves the cursor to the following record, so Next is called only when the record
      // stays; otherwise one would be skipped. An empty Path matches each section and so empties
      // the table.
      if (InFolder(FSectionLink->Field()->AsString(), Path))
        D->Delete();
      else
        D->Next();
    }
  } catch (...) {
    RestoreDataset();
    throw;
  }
  RestoreDataset();
}

bool TKxCustomAppDBStorage::GetPhysicalReadOnly() const {
  // Without fields or a dataset the answer is false, so storing through OnWrite alone is not
  // blocked here.
  return FieldsAssigned() && DataSet() && !DataSet()->CanModify();
}

}  // namespace kx
