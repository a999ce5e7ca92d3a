// Copying a list of tables record by record from one engine database to
// another, renaming tables and fields on the way and giving the records
// of later tables the new values of the keys they refer to.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "KxComponentBase.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

class TKxTableShift;

enum TMoveAction { maMove, maMap, maIgnore };
VCL_DECLARE_ENUM(TMoveAction)
using TMoveEvent = TEvent<void(TKxTableShift* Sender, TTable* Table, TMoveAction& Action)>;

VCL_DECLARE_EXCEPTION(EKxTableShiftError, EDatabaseError)

// Moves Tables (one per line, in order) from the database Source to the
// database Destination. References lines "Detail.Field = Master.Key" make
// every later record that refers to a moved master record take the key
// that record got (OnMoveRecord may give it one). Mappings lines rename a
// table ("TABLE=NEWNAME") or a field ("TABLE.Field=NewField"). The old and
// new keys are kept for the run in the table TempTable of the destination,
// which must not exist beforehand: a run refuses to replace a table of that
// name. Every record that could not be moved counts in ProblemCount.
class TKxTableShift : public TKxComponent {
  VCL_DECLARE_CLASS(TKxTableShift, TKxComponent)
 public:
  explicit TKxTableShift(TComponent* AOwner = nullptr);
  ~TKxTableShift() override;

  // One compiled line of References (positions -1 until the tables move).
  struct TFieldRef {
    String MasterTable, MasterField;
    Integer MasterTablePos = -1, MasterFieldPos = -1, DestKeyPos = -1;
    bool First = false;
    String DetailTable, DetailField;
    Integer DetailTablePos = -1, DetailFieldPos = -1;
  };

  void Execute();
  // The destination name of a table (FieldName empty) or of a field.
  String Map(const String& TableName, const String& FieldName) const;

  const String& Source() const { return FSource; }
  void SetSource(const String& Value) { FSource = Value; }
  const String& Destination() const { return FDestination; }
  void SetDestination(const String& Value) { FDestination = Value; }
  TStrings* Tables() const { return FTables.get(); }
  void SetTables(TStrings* Value);
  const String& TempTable() const { return FTempTable; }
  void SetTempTable(const String& Value) { FTempTable = Value; }
  bool TempTableStored() const { return FTempTable != "_TnTMP1_"; }
  TStrings* References() const { return FReferences.get(); }
  void SetReferences(TStrings* Value) { FReferences->Assign(Value); }
  TStrings* Mappings() const { return FMappings.get(); }
  void SetMappings(TStrings* Value) { FMappings->Assign(Value); }
  bool Progress() const { return FProgress; }
  void SetProgress(bool Value) { FProgress = Value; }

  Integer TotalRecords() const { return FTotalRecords; }
  Integer RecordsDone() const { return FRecordsDone; }
  Integer ProblemCount() const { return FProblemCount; }
  Integer FieldProblemCount() const { return FFieldProblemCount; }
  const std::vector<TFieldRef>& CompiledReferences() const { return FRefs; }

  TMoveEvent OnMoveRecord;
  TDataSetErrorEvent OnPostError;

 protected:
  void CreateTmpTable();
  void CompileReferences();
  void DoMove();
  void CompatTables();

 private:
  void PrepareTable(Integer Pos);
  void MoveRecord(Integer Pos);
  void CopyField(TField* From, TField* To);
  bool TranslateReferences(Integer Pos);
  // The new keys of the current destination record, one per compiled
  // reference (taken before the post), then recorded once it is posted.
  std::vector<Variant> NewKeys() const;
  void RecordKeys(Integer Pos, const std::vector<Variant>& Keys);

  String FSource, FDestination, FTempTable = "_TnTMP1_";
  std::unique_ptr<TStringList> FTables, FReferences, FMappings;
  bool FProgress = false;
  Integer FTotalRecords = -1, FRecordsDone = 0, FProblemCount = 0, FFieldProblemCount = 0;
  std::vector<TFieldRef> FRefs;
  TTable* FSrc = nullptr;
  TTable* FDst = nullptr;
  TTable* FTmp = nullptr;
  // Per table: key flags and old keys of the source fields, referring
  // flags of the destination fields.
  std::vector<bool> FKeyFlag, FRefFlag;
  std::vector<Int64> FOldKey;  // keys may be 64-bit
};

}  // namespace kx
