// The table move.
#include "KxBDEMove.h"

#include "KxBdeUtils.h"
#include "KxDbEngineConst.h"
#include "SysUtils.h"
#include "Variants.h"

namespace kx {

// Copies the records of a list of tables from one database to another, table by table in list
// order. Execute sets up the tables and the references; DoMove then calls PrepareTable for a table
// and MoveRecord for each of its records. A key table ties them together: RecordKeys writes the
// old and new key of a moved master record, and TranslateReferences looks them up for later detail
// records, so a master has to stand above its details in Tables. A record that fails is counted
// and passed over, while an EAbort from OnMoveRecord ends the run.
VCL_ENUM(TMoveAction, maMove, maMap, maIgnore)
VCL_CLASS(EKxTableShiftError, EDatabaseError)
VCL_CLASS_EX(TKxTableShift, TKxComponent, &DefaultFactory<TKxTableShift>, {
  RegisterEventType("TMoveEvent", TMoveEvent::Signature());
  Published<TKxTableShift>(Rec)
      .Prop("Source", &TKxTableShift::Source, &TKxTableShift::SetSource)
      .Prop("Destination", &TKxTableShift::Destination, &TKxTableShift::SetDestination)
      .Prop("Tables", &TKxTableShift::Tables, &TKxTableShift::SetTables)
      .Prop("TempTable", &TKxTableShift::TempTable, &TKxTableShift::SetTempTable)
      .Stored(&TKxTableShift::TempTableStored)
      .Prop("References", &TKxTableShift::References, &TKxTableShift::SetReferences)
      .Prop("Mappings", &TKxTableShift::Mappings, &TKxTableShift::SetMappings)
      .Prop("OnMoveRecord", &TKxTableShift::OnMoveRecord)
      .Prop("OnPostError", &TKxTableShift::OnPostError)
      .Prop("Progress", &TKxTableShift::Progress, &TKxTableShift::SetProgress)
      .Default(0);
})

namespace {
bool IsComment(const String& Line) {
  String T = Trim(Line);
  return T.empty() || T[0] == ';';
}

String NoExt(const String& Name) { return ChangeFileExt(ExtractFileName(Name), ""); }
}  // namespace

TKxTableShift::TKxTableShift(TComponent* AOwner)
    : TKxComponent(AOwner),
      FTables(std::make_unique<TStringList>()),
      FReferences(std::make_unique<TStringList>()),
      FMappings(std::make_unique<TStringList>()) {}

TKxTableShift::~TKxTableShift() = default;

void TKxTableShift::SetTables(TStrings* Value) {
  FTables->Assign(Value);
  CompatTables();
}

// Cuts a line down to the name before an equals sign, so "ORDERS.DB=x" becomes "ORDERS.DB".
// Execute calls it again because Tables() hands out the list itself, and lines can be added
// without SetTables.
void TKxTableShift::CompatTables() {
  for (Integer I = 0; I < FTables->Count(); ++I) {
    String S = FTables->Strings(I);
    if (S.empty()) continue;
    size_t Eq = S.find('=');
    String T = Trim(Eq == String::npos ? S : S.substr(0, Eq));
    if (T != S) FTables->Put(I, T);
  }
}

// Field lookups drop the table's extension and keep what follows the last dot of the value: for
// ORDERS.DB and Cust, the line "ORDERS.Cust=CLIENTS.Client" gives Client. Table lookups use the
// name as passed, extension included. A name with no mapping comes back unchanged.
String TKxTableShift::Map(const String& TableName, const String& FieldName) const {
  if (!FieldName.empty()) {
    String V = FMappings->Values(NoExt(TableName) + "." + FieldName);
    size_t Dot = V.rfind('.');
    if (Dot != String::npos) V = V.substr(Dot + 1);
    return V.empty() ? FieldName : V;
  }
  String V = FMappings->Values(TableName);
  return V.empty() ? TableName : V;
}

void TKxTableShift::Execute() {
  CompatTables();
  struct TFree {
    TKxTableShift* S;
    ~TFree() {
      delete S->FSrc;
      delete S->FDst;
      delete S->FTmp;
      S->FSrc = S->FDst = S->FTmp = nullptr;
    }
  } Free{this};
  FSrc = new TTable(this);
  FSrc->SetDatabaseName(FSource);
  FDst = new TTable(this);
  FDst->SetDatabaseName(FDestination);
  FTmp = new TTable(this);
  // Stays -1 when Progress is off, meaning that no count was made. With it on, the tables are
  // opened once beforehand just to add up their records.
  FTotalRecords = -1;
  if (FProgress) {
    FTotalRecords = FRecordsDone = 0;
    for (Integer I = 0; I < FTables->Count(); ++I) {
      if (IsComment(FTables->Strings(I))) continue;
      FSrc->Close();
      FSrc->SetTableName(FTables->Strings(I));
      FSrc->Open();
      FTotalRecords += FSrc->RecordCount();
    }
    FSrc->Close();
  }
  // Stays outside the try: when it refuses a table that is there already, the handler below must
  // not delete that table.
  CreateTmpTable();
  try {
    FTmp->Open();
    CompileReferences();
    FDst->OnPostError = OnPostError;
    DoMove();
  } catch (...) {
    try {
      FTmp->Close();
      FTmp->DeleteTable();
    } catch (const Exception&) {
    }
    throw;
  }
  FTmp->Close();
  FTmp->DeleteTable();
}

void TKxTableShift::CreateTmpTable() {
  FTmp->Close();
  FTmp->SetDatabaseName(FDestination);
  FTmp->SetTableType(ttDefault);
  FTmp->SetTableName(FTempTable);
  // The key table is made for the run and deleted after it: a table of
  // that name that is there already belongs to someone else.
  if (FTmp->Exists()) throw EKxTableShiftError(Format(RsETempTableExists, {FTempTable}));
  FTmp->FieldDefs()->Clear();
  FTmp->FieldDefs()->Add("Table", ftInteger, 0, true);
  FTmp->FieldDefs()->Add("Field", ftInteger, 0, true);
  // Key values are 64-bit: a key past 32 bits is recorded as it is.
  FTmp->FieldDefs()->Add("OldValue", ftLargeint, 0, true);
  FTmp->FieldDefs()->Add("NewValue", ftLargeint, 0, true);
  FTmp->CreateTable();
}

void TKxTableShift::CompileReferences() {
  FRefs.clear();
  for (Integer I = 0; I < FReferences->Count(); ++I) {
    const String Line = FReferences->Strings(I);
    if (IsComment(Line)) continue;
    // "ORDERS.CustNo = CUSTOMER.CustNo" gives detail ORDERS.CustNo and master CUSTOMER.CustNo. The
    // split is at the first dot, so a table is written here without its extension.
    String Left = SubStr(Line, 0, "="), Right = SubStr(Line, 1, "=");
    size_t LDot = Left.find('.'), RDot = Right.find('.');
    if (Left.empty() || Right.empty() || LDot == String::npos || RDot == String::npos)
      throw EKxTableShiftError(Format(RsEInvalidReferenceDescriptor, {Line}));
    TFieldRef R;
    R.MasterTable = Trim(Right.substr(0, RDot));
    R.MasterField = Trim(Right.substr(RDot + 1));
    R.DetailTable = Trim(Left.substr(0, LDot));
    R.DetailField = Trim(Left.substr(LDot + 1));
    // Only the first line naming a master key keeps First set, and RecordKeys writes for that one
    // alone: three details of one key still make one row per master record.
    R.First = true;
    for (const TFieldRef& E : FRefs)
      if (SameText(E.MasterTable, R.MasterTable) && SameText(E.MasterField, R.MasterField)) R.First = false;
    FRefs.push_back(R);
  }
}

void TKxTableShift::DoMove() {
  FRecordsDone = FProblemCount = FFieldProblemCount = 0;
  for (Integer I = 0; I < FTables->Count(); ++I) {
    if (IsComment(FTables->Strings(I))) continue;
    // A table listed twice is moved under the position of its first line each time, so its keys
    // carry one table number.
    Integer P = I;
    for (Integer J = 0; J < I; ++J)
      if (SameText(FTables->Strings(J), FTables->Strings(I))) {
        P = J;
        break;
      }
    FSrc->Close();
    FDst->Close();
    FSrc->SetTableName(FTables->Strings(P));
    FDst->SetTableName(Map(FTables->Strings(P), String()));
    FSrc->Open();
    FDst->Open();
    PrepareTable(P);
    for (FSrc->First(); !FSrc->Eof(); FSrc->Next()) {
      ++FRecordsDone;
      MoveRecord(P);
    }
  }
  FSrc->Close();
  FDst->Close();
}

// Fills in the positions that tie the compiled references to the tables now open. Master positions
// are kept after their table is done, since details moved later look keys up by them. A master key
// missing from the destination raises in FieldByName and ends the run.
void TKxTableShift::PrepareTable(Integer Pos) {
  // Sized to the tables: any number of fields.
  FKeyFlag.assign(size_t(FSrc->FieldCount()), false);
  FOldKey.assign(size_t(FSrc->FieldCount()), 0);
  FRefFlag.assign(size_t(FDst->FieldCount()), false);
  const String SrcName = NoExt(FSrc->TableName());
  const String DstName = NoExt(FDst->TableName());
  for (TFieldRef& R : FRefs) {
    if (SameText(R.MasterTable, SrcName)) {
      R.MasterTablePos = Pos;
      for (Integer F = 0; F < FSrc->FieldCount(); ++F) {
        TField* Field = FSrc->Fields()->Fields(F);
        if (!SameText(Field->FieldName(), R.MasterField)) continue;
        R.MasterFieldPos = F;
        R.DestKeyPos = FDst->FieldByName(Map(FSrc->TableName(), Field->FieldName()))->Index();
        FKeyFlag[size_t(F)] = true;
      }
    }
    if (SameText(NoExt(Map(R.DetailTable, String())), DstName)) {
      R.DetailTablePos = Pos;
      const String Mapped = Map(R.DetailTable, R.DetailField);
      for (Integer F = 0; F < FDst->FieldCount(); ++F)
        if (SameText(FDst->Fields()->Fields(F)->FieldName(), Mapped)) {
          R.DetailFieldPos = F;
          FRefFlag[size_t(F)] = true;
        }
    }
  }
}

// Copies the fields into a new record, translates its references, lets OnMoveRecord decide, then
// posts or cancels. The order matters: the handler sees translated references and may still change
// the new key, which is read after it.
void TKxTableShift::MoveRecord(Integer Pos) {
  FDst->Append();
  try {
    for (Integer I = 0; I < FSrc->FieldCount(); ++I) {
      TField* From = FSrc->Fields()->Fields(I);
      if (TField* To = FDst->FindField(Map(FSrc->TableName(), From->FieldName()))) CopyField(From, To);
      if (FKeyFlag[size_t(I)]) FOldKey[size_t(I)] = From->GetAsLargeInt();
    }
    TMoveAction Action = maMove;
    bool Refers = false;
    for (const TFieldRef& R : FRefs)
      if (R.DetailTablePos == Pos && R.DetailFieldPos >= 0) Refers = true;
    if (Refers && !TranslateReferences(Pos)) Action = maIgnore;
    if (Action == maMove && OnMoveRecord) OnMoveRecord(this, FDst, Action);
    // A record the destination refuses leaves no key behind: its details
    // would otherwise hang on whichever record holds that number.
    const std::vector<Variant> Keys = Action == maMove || Action == maMap ? NewKeys() : std::vector<Variant>();
    // maMap keeps the mapping without the record: nothing is posted, but details will take the key
    // the handler left in the buffer.
    if (Action == maMap) RecordKeys(Pos, Keys);
    if (Action == maMove) {
      bool Posted = false;
      try {
        FDst->Post();
        Posted = true;
      } catch (const EAbort&) {
        // An EAbort out of the post drops this record only; one raised by OnMoveRecord reaches the
        // outer handler, which passes it on.
        FDst->Cancel();
        ++FProblemCount;
      }
      if (Posted) RecordKeys(Pos, Keys);
    } else {
      FDst->Cancel();
    }
  } catch (const EAbort&) {
    if (FDst->State() == dsInsert) FDst->Cancel();
    throw;
  } catch (const Exception&) {
    // The record is not moved; the run goes on, and counts it.
    if (FDst->State() == dsInsert) FDst->Cancel();
    ++FProblemCount;
  }
}

void TKxTableShift::CopyField(TField* From, TField* To) {
  try {
    To->SetAsVariant(From->GetAsVariant());
  } catch (const EDBEngineError& E) {
    // A value the destination field will not take costs the field, not the record. Both counters
    // go up, so ProblemCount can rise for a record that is moved all the same.
    if (E.ErrorCount() > 0 && E.Errors(0)->ErrorCode() == EngInvalidFieldValue) {
      ++FProblemCount;
      ++FFieldProblemCount;
      return;
    }
    throw;
  }
}

// Swaps old keys in the destination record for the recorded new ones: 7 becomes 1007 if the key
// table holds that pair for the master field. A null refers to nothing and stays. An old key
// without a row, because its master failed or comes later, makes the caller drop the record.
bool TKxTableShift::TranslateReferences(Integer Pos) {
  for (const TFieldRef& R : FRefs) {
    if (R.DetailTablePos != Pos || R.DetailFieldPos < 0) continue;
    TField* F = FDst->Fields()->Fields(R.DetailFieldPos);
    Variant V = F->GetAsVariant();
    if (VarIsNull(V)) continue;
    // A master table not reached yet has position -1 and is looked up as 0, which matches no row,
    // as stored positions start at 1.
    if (FTmp->Locate("Table;Field;OldValue", VarArrayOf({Variant(R.MasterTablePos + 1), Variant(R.MasterFieldPos + 1), V}),
                     TLocateOptions())) {
      F->SetAsVariant(FTmp->FieldByName("NewValue")->GetAsVariant());
    } else {
      ++FProblemCount;
      return false;
    }
  }
  return true;
}

// Slots run parallel to FRefs. DestKeyPos may belong to another table, so it is checked against
// the field count here, and RecordKeys uses just the slots whose master is the current table.
std::vector<Variant> TKxTableShift::NewKeys() const {
  std::vector<Variant> Keys(FRefs.size());
  for (size_t I = 0; I < FRefs.size(); ++I)
    if (FRefs[I].DestKeyPos >= 0 && FRefs[I].DestKeyPos < FDst->FieldCount())
      Keys[I] = FDst->Fields()->Fields(FRefs[I].DestKeyPos)->GetAsVariant();
  return Keys;
}

void TKxTableShift::RecordKeys(Integer Pos, const std::vector<Variant>& Keys) {
  for (size_t I = 0; I < FRefs.size(); ++I) {
    const TFieldRef& R = FRefs[I];
    if (!R.First || R.MasterTablePos != Pos || R.MasterFieldPos < 0 || R.DestKeyPos < 0) continue;
    // A moved record is already posted by now, so an error here is counted and not passed on.
    try {
      FTmp->Append();
      FTmp->FieldByName("Table")->SetAsInteger(Pos + 1);
      FTmp->FieldByName("Field")->SetAsInteger(R.MasterFieldPos + 1);
      FTmp->FieldByName("OldValue")->SetAsLargeInt(FOldKey[size_t(R.MasterFieldPos)]);
      FTmp->FieldByName("NewValue")->SetAsVariant(Keys[I]);
      FTmp->Post();
    } catch (const Exception&) {
      // Records referring to this key will be counted as problems; the
      // key itself counts too.
      if (FTmp->State() == dsInsert) FTmp->Cancel();
      ++FProblemCount;
    }
  }
}

}  // namespace kx
