// A list of time-stamped records (time, title, description) kept in a text
// file, one record a line: "[" time "]" title ">" description, with every
// ">" of the title doubled. The list trims itself to SizeLimit characters of
// saved text (newest records kept), saves after every change with AutoSave
// and shows the records in a viewer (KxLogForm).
//
// A record cannot hold a line break (it would read back as a forged second
// record), nor a time a "]" (it would read back cut): Add raises
// EQuillException for either.
#pragma once

#include <memory>

#include "Contnrs.h"
#include "KxComponentBase.h"

namespace kx {
using namespace vcl;

class TKxLogRecord : public TObject {
  VCL_DECLARE_CLASS(TKxLogRecord, TObject)
 public:
  TKxLogRecord(const String& ATime, const String& ATitle, const String& ADescription)
      : Time(ATime), Title(ATitle), Description(ADescription) {}
  // The record's line in the file, with its CR LF.
  String GetOutputString() const;
  String Time;
  String Title;
  String Description;
};

class TKxLogRecordList : public TObjectList {
  VCL_DECLARE_CLASS(TKxLogRecordList, TObjectList)
 public:
  TKxLogRecordList() : TObjectList(true) {}
  TKxLogRecord* GetItem(Integer Index) const { return static_cast<TKxLogRecord*>(TObjectList::GetItem(Index)); }
  void SetItem(Integer Index, TKxLogRecord* Value) { TObjectList::SetItem(Index, Value); }
};

class TKxLogFile : public TKxComponent {
  VCL_DECLARE_CLASS(TKxLogFile, TKxComponent)
 public:
  explicit TKxLogFile(TComponent* AOwner);
  ~TKxLogFile() override;

  void Add(const String& Time, const String& Title, const String& Description);
  // The time is now, in the default date-time text form.
  void Add(const String& Title, const String& Description);
  void Clear();
  Integer Count() const { return FList->Count(); }
  void Delete(Integer Index);
  TKxLogRecord* GetElement(Integer Index) const { return FList->GetItem(Index); }
  void LoadFromFile(const String& FileName);
  void LoadFromStream(TStream* Stream);
  void SaveToFile(const String& FileName);
  void SaveToStream(TStream* Stream);
  void ShowLog(const String& Title);
  // Saves to FileName when AutoSave is set and FileName is not empty.
  void DoAutoSave();
  void EnsureSize();

  const String& GetFileName() const { return FFileName; }
  void SetFileName(const String& Value);
  bool GetActive() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  bool GetAutoSave() const { return FAutoSave; }
  void SetAutoSave(bool Value) { FAutoSave = Value; }
  Cardinal GetSizeLimit() const { return FSizeLimit; }
  void SetSizeLimit(Cardinal Value) { FSizeLimit = Value; }

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 private:
  std::unique_ptr<TKxLogRecordList> FList;
  String FFileName;
  bool FActive = true;
  bool FAutoSave = false;
  Cardinal FSizeLimit = 0;
  // The length of all records' lines as last counted: while it stays below
  // SizeLimit, EnsureSize has nothing to trim and walks no records (a
  // record changed through GetElement is counted again at the next trim).
  UInt64 FTotal = 0;
};

}  // namespace kx
