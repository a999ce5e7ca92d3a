// Dataset fields as inspector rows.
#include "KxInspDB.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "db/DBConsts.h"
#include "KxInspector.internal.h"
#include "KxInspectorConst.h"
#include "SysUtils.h"
#include "Variants.h"

namespace kx {

VCL_CLASS_EX(TKxInspectorDBData, TKxCustomInspectorData, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorTFieldTypeRegItem, TKxCustomInspectorRegItem, nullptr, (void)0)

namespace {
bool OfKind(PTypeInfo T, TTypeKinds Kinds) { return T && Kinds.Contains(T->Kind); }

const TTypeKinds OrdinalKinds{tkInteger, tkChar, tkEnumeration, tkWChar};
// Sets travel in an integer field: at most 32 members.
constexpr Integer MaxFieldSetBytes = 4;

PTypeInfo InterfaceType() {
  static PTypeInfo T = NewInterfaceTypeInfo("IInterface", TGUID::FromString("{00000000-0000-0000-C000-000000000046}"));
  return T;
}

PTypeInfo DispatchType() {
  static PTypeInfo T = NewInterfaceTypeInfo("IDispatch", TGUID::FromString("{00020400-0000-0000-C000-000000000046}"));
  return T;
}

struct TDBRegisters {
  std::unique_ptr<TKxInspectorRegister> Items, Mapping;
};

TDBRegisters& Registers() {
  static TDBRegisters R;
  return R;
}

void RegisterOnce() {
  static std::once_flag Once;
  std::call_once(Once, [] { RegisterDataClassRegister(TKxInspectorDBData::StaticClass(), &TKxInspectorDBData::ItemRegister); });
}

void AddDefaultMappings(TKxInspectorRegister* R) {
  const std::pair<TFieldType, PTypeInfo> Rows[] = {
      {ftString, TypeInfo<String>()},     {ftSmallint, TypeInfo<SmallInt>()},  {ftInteger, TypeInfo<Integer>()},
      {ftWord, TypeInfo<Word>()},         {ftBoolean, TypeInfo<Boolean>()},    {ftFloat, TypeInfo<Double>()},
      {ftCurrency, TypeInfo<Currency>()}, {ftBCD, TypeInfo<Currency>()},       {ftDate, TypeInfoDateTime()},
      {ftTime, TypeInfoDateTime()},       {ftDateTime, TypeInfoDateTime()},    {ftAutoInc, TypeInfo<Integer>()},
      {ftMemo, TypeInfo<String>()},       {ftFmtMemo, TypeInfo<String>()},     {ftFixedChar, TypeInfo<String>()},
      {ftWideString, TypeInfo<WideString>()}, {ftLargeint, TypeInfo<Int64>()}, {ftVariant, TypeInfo<Variant>()},
      {ftInterface, InterfaceType()},     {ftIDispatch, DispatchType()},       {ftGuid, TypeInfo<String>()},
      {ftOraClob, TypeInfo<String>()},
  };
  for (const auto& [Type, Info] : Rows) R->Add(new TKxInspectorTFieldTypeRegItem(String(), String(), Type, Info));
}

// The registration with the highest raw value (the newest on ties); its
// percentage is taken once, as a register search does.
TKxInspectorTFieldTypeRegItem* BestMapping(TKxInspectorDBData* Data) {
  TKxInspectorRegister* R = TKxInspectorDBData::FieldTypeMapping();
  TKxCustomInspectorRegItem* Best = nullptr;
  Integer BestValue = 0;
  for (Integer I = R->GetCount() - 1; I >= 0; --I) {
    Integer V = R->GetItems(I)->MatchValue(Data);
    if (V > BestValue) {
      Best = R->GetItems(I);
      BestValue = V;
    }
  }
  if (Best) Best->MatchPercent(Data);
  return dynamic_cast<TKxInspectorTFieldTypeRegItem*>(Best);
}
}  // namespace

String GetTableName(TField* Field) {
  const String O = Field ? Field->Origin() : String();
  const size_t P = O.find('.');
  return P == String::npos ? String() : O.substr(0, P);
}

String GetFieldName(TField* Field) {
  if (!Field) return String();
  const String O = Field->Origin();
  const size_t P = O.find('.');
  String Name = P == String::npos ? O : O.substr(P + 1);
  return Name.empty() ? Field->FieldName() : Name;
}

// ---------------------------------------------------------------------------
// Field-type registrations
// ---------------------------------------------------------------------------
Integer TKxInspectorTFieldTypeRegItem::MatchValue(TKxCustomInspectorData* ADataObj) {
  if (FFieldType == ftUnknown) return 1;
  auto* D = dynamic_cast<TKxInspectorDBData*>(ADataObj);
  TField* F = D ? D->GetField() : nullptr;
  if (!F || F->DataType() != FFieldType) return 0;
  Integer Flags = 16;
  if (!FFieldName.empty()) {
    if (!AnsiSameText(FFieldName, kx::GetFieldName(F))) return 0;
    Flags |= 8;
  }
  if (!FTableName.empty()) {
    if (!AnsiSameText(FTableName, kx::GetTableName(F))) return 0;
    Flags |= 2;
  }
  return Flags;
}

Integer TKxInspectorTFieldTypeRegItem::MatchPercent(TKxCustomInspectorData* ADataObj) {
  if (!IsMatch(ADataObj)) return 0;
  ADataObj->SetTypeInfo(FTypeInfo);
  if (FFieldType != ftUnknown) return 0;
  return ADataObj->GetTypeInfo() ? 0 : 100;
}

// ---------------------------------------------------------------------------
// Dataset-field data
// ---------------------------------------------------------------------------
namespace {
// Links whose notification to their data object is running, innermost last.
std::vector<TFieldDataLink*>& BusyLinks() {
  static std::vector<TFieldDataLink*> L;
  return L;
}
// Links of data objects freed from inside such a notification: the link
// still runs on after its handler returns, so it goes at the next
// notification that starts with none running.
std::vector<std::unique_ptr<TFieldDataLink>>& RetiredLinks() {
  static std::vector<std::unique_ptr<TFieldDataLink>> L;
  return L;
}
}  // namespace

// Runs one notification of the link: handlers reached from it may clear
// the rows, and the data object then goes only when it is over.
class TKxInspectorDBData::TLinkEvent {
 public:
  explicit TLinkEvent(TKxInspectorDBData* Data) {
    if (BusyLinks().empty()) RetiredLinks().clear();
    BusyLinks().push_back(Data->FDataLink.get());
    FKeep.emplace(Data);
  }
  ~TLinkEvent() {
    FKeep.reset();  // may free the data object, which then retires its link
    BusyLinks().pop_back();
  }
  TLinkEvent(const TLinkEvent&) = delete;
  TLinkEvent& operator=(const TLinkEvent&) = delete;

 private:
  std::optional<TKeepAlive> FKeep;
};

// The class's own register is known before its first row is made.
TKxInspectorDBData::TKxInspectorDBData() : TKxCustomInspectorData(String(), nullptr) { RegisterOnce(); }

TKxInspectorDBData::~TKxInspectorDBData() {
  if (!FDataLink) return;
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnActiveChange = nullptr;
  FDataLink->OnEditingChange = nullptr;
  const auto& Busy = BusyLinks();
  if (std::find(Busy.begin(), Busy.end(), FDataLink.get()) != Busy.end())
    RetiredLinks().push_back(std::move(FDataLink));
}

TKxInspectorRegister* TKxInspectorDBData::ItemRegister() {
  auto& R = Registers().Items;
  if (!R) R = std::make_unique<TKxInspectorRegister>(StaticClass());
  return R.get();
}

TKxInspectorRegister* TKxInspectorDBData::FieldTypeMapping() {
  auto& R = Registers().Mapping;
  if (!R) {
    R = std::make_unique<TKxInspectorRegister>(TKxCustomInspectorData::StaticClass());
    AddDefaultMappings(R.get());
  }
  return R.get();
}

TKxCustomInspectorItem* TKxInspectorDBData::New(TKxCustomInspectorItem* AParent, TDataSource* ADataSource,
                                                const String& AFieldName) {
  auto* D = new TKxInspectorDBData;
  try {
    D->InitDB(ADataSource, AFieldName);
  } catch (...) {
    delete D;
    throw;
  }
  return NewItemOrDrop(RegisterInstance(D), AParent);
}

TKxInspectorItemInstances TKxInspectorDBData::New(TKxCustomInspectorItem* AParent, TDataSource* ADataSource) {
  std::vector<String> Names;
  TDataSet* DS = ADataSource ? ADataSource->DataSet() : nullptr;
  if (DS)
    for (Integer I = 0; I < DS->FieldCount(); ++I) Names.push_back(DS->Fields()->Fields(I)->FieldName());
  return New(AParent, ADataSource, Names);
}

TKxInspectorItemInstances TKxInspectorDBData::New(TKxCustomInspectorItem* AParent, TDataSource* ADataSource,
                                                  const std::vector<String>& AFieldNames) {
  TKxInspectorItemInstances Result;
  if (!ADataSource || !ADataSource->DataSet()) return Result;
  for (const String& Name : AFieldNames)
    if (TKxCustomInspectorItem* Item = New(AParent, ADataSource, Name)) Result.push_back(Item);
  return Result;
}

void TKxInspectorDBData::InitDB(TDataSource* ADataSource, const String& AFieldName) {
  if (!FDataLink) FDataLink = std::make_unique<TFieldDataLink>();
  FDataLink->SetDataSource(ADataSource);
  // An open dataset without the field would make the link raise now and
  // at every later opening: the link gets only a name the dataset has.
  TDataSet* DS = ADataSource ? ADataSource->DataSet() : nullptr;
  const bool Known = !(DS && DS->Active()) || DS->FindField(AFieldName);
  FDataLink->SetFieldName(Known ? AFieldName : String());
  FDataLink->OnDataChange = TNotifyEvent([this](TObject* S) {
    TLinkEvent E(this);
    DataChange(S);
  });
  FDataLink->OnActiveChange = TNotifyEvent([this](TObject* S) {
    TLinkEvent E(this);
    ActiveChange(S);
  });
  FDataLink->OnEditingChange = TNotifyEvent([this](TObject* S) {
    TLinkEvent E(this);
    EditingChange(S);
  });
  TKxInspectorTFieldTypeRegItem* Reg = BestMapping(this);
  if (TField* F = GetField()) {
    SetName(F->DisplayName());
    SetTypeInfo(Reg ? Reg->GetTypeInfo() : nullptr);
  } else {
    SetName(AFieldName);
    SetTypeInfo(nullptr);
  }
}

void TKxInspectorDBData::ActiveChange(TObject*) {
  DoneEdits(true);
  Invalidate();
  TDataSet* DS = GetDataSource() ? GetDataSource()->DataSet() : nullptr;
  if (DS && DS->Active()) InitEdits();
}

void TKxInspectorDBData::DataChange(TObject*) {
  if (!FDataLink || !FDataLink->Field()) return;
  // The record moved or a field changed: open editors start again with the
  // new value, except the edit whose own write this is.
  if (FWriting == 0) RefreshEdits();
  InvalidateData();
  Invalidate();
}

void TKxInspectorDBData::EditingChange(TObject*) { Invalidate(); }

TDataSource* TKxInspectorDBData::GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

String TKxInspectorDBData::GetFieldName() const { return FDataLink ? FDataLink->FieldName() : String(); }

TField* TKxInspectorDBData::GetField() const {
  TDataSource* S = GetDataSource();
  TDataSet* DS = S ? S->DataSet() : nullptr;
  const String Name = GetFieldName();
  return DS && !Name.empty() ? DS->FindField(Name) : nullptr;
}

namespace {
// A link given a name its open dataset lacks raises at once and again at
// every opening: such a name is refused before the link sees it.
void CheckFieldIn(TDataSource* Source, const String& Name) {
  TDataSet* DS = Source ? Source->DataSet() : nullptr;
  if (DS && DS->Active() && !Name.empty() && !DS->FindField(Name)) DatabaseErrorFmt(SFieldNotFound, {Name}, DS);
}
}  // namespace

void TKxInspectorDBData::SetDataSource(TDataSource* Value) {
  if (!FDataLink || Value == FDataLink->DataSource()) return;
  const String Name = FDataLink->FieldName();
  CheckFieldIn(Value, Name);
  FDataLink->SetDataSource(Value);
  if (FDataLink->FieldName() != Name)
    SetFieldName(Name);
  else
    Invalidate();
}

// The field is taken by its name in the data source's dataset, which must
// have it (a field of another dataset whose name this one lacks is refused).
void TKxInspectorDBData::SetField(TField* Value) {
  if (!FDataLink || Value == GetField()) return;
  const String Name = Value ? Value->FieldName() : String();
  CheckFieldIn(FDataLink->DataSource(), Name);
  FDataLink->SetFieldName(Name);
  Invalidate();
}

void TKxInspectorDBData::SetFieldName(const String& Value) {
  if (!FDataLink || Value == FDataLink->FieldName()) return;
  CheckFieldIn(FDataLink->DataSource(), Value);
  FDataLink->SetFieldName(Value);
  Invalidate();
}

bool TKxInspectorDBData::IsInitialized() { return FDataLink && FDataLink->DataSource() && GetField(); }

bool TKxInspectorDBData::HasValue() {
  if (!IsInitialized()) return false;
  TDataSet* DS = GetDataSource()->DataSet();
  return DS && DS->Active();
}

bool TKxInspectorDBData::IsAssigned() { return IsInitialized() && !GetField()->IsNull(); }

bool TKxInspectorDBData::IsReadOnlyProperty() { return IsInitialized() && !FDataLink->CanModify(); }

bool TKxInspectorDBData::IsEqualReference(TKxCustomInspectorData* Ref) {
  auto* D = dynamic_cast<TKxInspectorDBData*>(Ref);
  if (!D) return false;
  TField *Mine = GetField(), *Theirs = D->GetField();
  if (Mine || Theirs) return Mine == Theirs;
  // Fields not found (a closed dataset): only the same name of the same
  // source is the same value.
  return D->GetDataSource() == GetDataSource() && AnsiSameText(D->GetFieldName(), GetFieldName());
}

TField* TKxInspectorDBData::ReadField(TTypeKinds Kinds, const char* TypeWord) {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), Kinds)) NoAccessAs(TypeWord);
  return GetField();
}

TField* TKxInspectorDBData::BeginWrite(TTypeKinds Kinds, const char* TypeWord) {
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), Kinds)) NoAccessAs(TypeWord);
  return StartEdit();
}

// A read-only field is refused before the dataset goes into edit mode, and
// so is a calculated one (the next calculation would drop what was typed);
// a dataset that cannot be edited raises its own error on the write.
TField* TKxInspectorDBData::StartEdit() {
  TField* F = GetField();
  if (F->ReadOnly() || F->Calculated()) DatabaseErrorFmt(SFieldReadOnly, {F->DisplayName()}, F->DataSet());
  FDataLink->Edit();
  return F;
}

// Counts the data object's own write while it runs: the dataset going into
// edit mode and the field's change come back through the link. The
// dataset's events may clear the rows meanwhile: the object (and its link)
// stay until the write is over.
class TKxInspectorDBData::TWriting {
 public:
  explicit TWriting(TKxInspectorDBData* Data) : FKeep(Data), FData(Data) { ++FData->FWriting; }
  ~TWriting() { --FData->FWriting; }
  TWriting(const TWriting&) = delete;
  TWriting& operator=(const TWriting&) = delete;

 private:
  TKeepAlive FKeep;
  TKxInspectorDBData* FData;
};

Extended TKxInspectorDBData::GetAsFloat() { return ReadField({tkFloat}, "Float")->AsFloat(); }

void TKxInspectorDBData::SetAsFloat(Extended Value) {
  TWriting W(this);
  TField* F = BeginWrite({tkFloat}, "Float");
  F->SetAsFloat(double(Value));
}

Int64 TKxInspectorDBData::GetAsInt64() { return ReadField({tkInt64}, "Int64")->AsLargeInt(); }

void TKxInspectorDBData::SetAsInt64(Int64 Value) {
  TWriting W(this);
  TField* F = BeginWrite({tkInt64}, "Int64");
  F->SetAsLargeInt(Value);
}

KX_INSPECTOR_DATA_REFUSES(TKxInspectorDBData, GetAsMethod, SetAsMethod, TMethod, "TMethod")

Int64 TKxInspectorDBData::GetAsOrdinal() {
  CheckReadAccess();
  TField* F = GetField();
  if (F->DataType() == ftBoolean) return F->AsBoolean() ? 1 : 0;
  // An integer field holds no object address.
  PTypeInfo T = GetTypeInfo();
  if (!OfKind(T, OrdinalKinds)) NoAccessAs("Ordinal");
  return WidenOrdinal(T, F->AsInteger());
}

void TKxInspectorDBData::SetAsOrdinal(Int64 Value) {
  CheckWriteAccess();
  TField* F = GetField();
  const bool Flag = F->DataType() == ftBoolean;
  if (!Flag) {
    PTypeInfo T = GetTypeInfo();
    if (!OfKind(T, OrdinalKinds)) NoAccessAs("Ordinal");
    CheckOrdinalBounds(T, Value);
    Value = WidenOrdinal(T, Value);
  }
  TWriting W(this);
  StartEdit();
  if (Flag)
    F->SetAsBoolean(Value != 0);
  else
    F->SetAsInteger(Integer(Value));
}

String TKxInspectorDBData::GetAsString() { return ReadField(tkStrings, "string")->AsString(); }

namespace {
// A string field cuts longer text to its size without a word (bytes of
// UTF-8 text, or UTF-16 units of a wide string field): such text is refused
// before the record changes.
void CheckFieldSize(TField* F, const String& Value) {
  auto* S = dynamic_cast<TStringField*>(F);
  if (!S || S->Size() <= 0) return;
  const size_t Length = dynamic_cast<TWideStringField*>(F) ? VarToWideStr(Variant(Value)).size() : Value.size();
  if (Length > size_t(S->Size())) throw EKxInspectorData(RsEKxInspDataStrTooLong);
}
}  // namespace

void TKxInspectorDBData::SetAsString(const String& Value) {
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), tkStrings)) NoAccessAs("string");
  CheckFieldSize(GetField(), Value);
  TWriting W(this);
  StartEdit()->SetAsString(Value);
}

Variant TKxInspectorDBData::GetAsVariant() { return ReadField({tkVariant}, "variant")->AsVariant(); }

void TKxInspectorDBData::SetAsVariant(const Variant& Value) {
  TWriting W(this);
  TField* F = BeginWrite({tkVariant}, "variant");
  F->SetAsVariant(Value);
}

namespace {
// Bytes of a set that an integer field holds; larger sets would lose
// members.
size_t FieldSetBytes(PTypeInfo T, const std::function<void()>& Refuse) {
  Integer N = SetTypeByteCount(T);
  if (N <= 0 || N > MaxFieldSetBytes) Refuse();
  return size_t(N);
}
}  // namespace

void TKxInspectorDBData::GetAsSet(void* Buffer) {
  TField* F = ReadField({tkSet}, "set");
  const size_t N = FieldSetBytes(GetTypeInfo(), [this] { NoAccessAs("set"); });
  const Integer V = F->AsInteger();
  std::memcpy(Buffer, &V, N);
}

void TKxInspectorDBData::SetAsSet(const void* Buffer) {
  TWriting W(this);
  TField* F = BeginWrite({tkSet}, "set");
  const size_t N = FieldSetBytes(GetTypeInfo(), [this] { NoAccessAs("set"); });
  Integer V = 0;
  std::memcpy(&V, Buffer, N);
  F->SetAsInteger(V);
}

}  // namespace kx
