// A text file of comma-separated lines used as a small table, and the
// controls bound to it: an edit, a combo box and a check box that show and
// edit one field of the current record each, and a bar of nine buttons that
// moves through the records.
//
// The first line of the file names the fields; every further line is a
// record. The whole file is kept in memory and every change is written back
// at once, through a temporary file renamed over the old one, so a failed
// write leaves the file (and the table) as they were. A read-only file, or
// one that someone else changed since the table read or wrote it, is not
// overwritten: the write raises. Values that hold a
// blank, a control character, a comma or a double quote are written in
// double quotes with inner quotes doubled (RFC 4180); on reading, an
// unquoted value runs to the next comma, blanks around the commas are
// skipped, and a quoted value may span lines. A damaged file (an unclosed
// quote, text after a closing quote, a stray quote, a record with more
// values than the header has fields) raises EKxCSVError naming the line and
// leaves the table as it was.
#pragma once

#include <memory>
#include <vector>

#include "KxBrennConst.h"
#include "KxComponent.h"
#include "KxComponentBase.h"
#include "vcl/Buttons.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_DECLARE_EXCEPTION(EKxCSVError, EQuillException)

class TKxCSVBase;
using TCursorChangedEvent = TEvent<void(TObject* Sender, TStrings* NameValues, Integer FieldCount)>;

class TKxCSVBase : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCSVBase, TKxComponent)
 public:
  explicit TKxCSVBase(TComponent* AOwner);
  ~TKxCSVBase() override;

  const String& GetCSVFileName() const { return FFileName; }
  // Closes the table, then opens the file; a missing file is created empty
  // (with the extension ".csv" when the name has another one, and the name
  // becomes that file's) and the table stays closed.
  void SetCSVFileName(const String& Value);
  TStrings* GetCSVFieldNames() const { return FFieldNames.get(); }
  // With a file name set and a non-empty list: restructures the file to
  // these fields and opens it again.
  void SetCSVFieldNames(TStrings* Value);
  TCursorChangedEvent OnCursorChanged;

  // Writes a file of one header line (FieldNames) or an empty file. With
  // Ask, an existing file is replaced only when the user says Yes.
  void DataBaseCreate(const String& FileName, TStrings* FieldNames, bool ForceExt, bool Ask);
  void DataBaseOpen(const String& FileName);
  void DataBaseClose();
  // Rewrites FileName with the fields NewFields: values of fields of the
  // same name (without regard to case) are kept, new fields hold "-".
  void DataBaseRestructure(const String& FileName, TStrings* NewFields);

  void RecordNew();
  void RecordDelete();
  bool RecordFirst();
  bool RecordLast();
  bool RecordNext();
  bool RecordPrevious();
  // Searches the records after the current one for a line that holds Text
  // (without regard to case); no wrap to the start.
  bool RecordFind(const String& Text);
  void RecordGet(TStrings* Strings, bool WithNames);
  void RecordSet(TStrings* Strings, bool WithNames);
  // Takes the values of the bound controls into the current record.
  void RecordPost();
  // Refreshes the bound controls and fires OnCursorChanged.
  void Display();

  // -1 closed (or an empty file), 0 header only, else the current record's
  // line (1 .. line count - 1).
  Integer Cursor() const { return FCursor; }
  // The lines held, the header included.
  Integer LineCount() const { return Integer(FLines.size()); }

 protected:
  virtual void DoCursorChanged(TStrings* NameValues, Integer FieldCount);

 private:
  using TRow = std::vector<String>;
  struct TState;
  TState Save() const;
  void Restore(const TState& S);
  void DoCursorChange();
  void DisplayFields();
  void LoadRow(Integer Line);
  // Writes the lines; the text written is returned.
  String WriteLines(const String& FileName, const std::vector<TRow>& Lines) const;
  // Writes the lines; a failure puts the table back to Before and raises.
  // A file changed by someone else since the table read or wrote it is
  // not overwritten (another table's records would be lost).
  void Commit(const TState& Before);
  void RememberDisk(const String& Text);
  void OpenParsed(const String& FileName, std::vector<TRow> Lines);
  Integer FieldIndex(const String& Name) const;

  String FFileName;
  std::vector<TRow> FLines;  // line 0 is the header
  std::unique_ptr<TStringList> FDBFields, FDBRecord, FFieldNames;
  Integer FCursor = -1;
  // What the table last read from or wrote to its file.
  size_t FDiskSize = 0, FDiskHash = 0;
  bool FDiskKnown = false;
};

// The text of a CSV line of these values, and a CSV text's lines split into
// values (EKxCSVError with the line number for a damaged text; FileName
// only names the file in the message).
String CSVFormatLine(const std::vector<String>& Values);
std::vector<std::vector<String>> CSVParseText(const String& Text, const String& FileName);

// An edit, a combo box and a check box that show one field of a table's
// current record. The table finds them among its own owner's components.
// The three share one declaration (and, in the source, one set of methods).
#define KX_CSV_BOUND_CONTROL(Cls, Base)                                         \
  class Cls : public Base {                                                     \
    VCL_DECLARE_CLASS(Cls, Base)                                                \
   public:                                                                      \
    using Base::Base;                                                           \
    ~Cls() override;                                                            \
    TKxCSVBase* GetCSVDataBase() const { return FCSVDataBase; }                 \
    void SetCSVDataBase(TKxCSVBase* Value);                                     \
    const String& GetCSVField() const { return FCSVField; }                     \
    void SetCSVField(const String& Value);                                      \
                                                                                \
   protected:                                                                   \
    void Notification(TComponent* AComponent, TOperation Operation) override;   \
                                                                                \
   private:                                                                     \
    TKxCSVBase* FCSVDataBase = nullptr;                                         \
    String FCSVField;                                                           \
  };
KX_CSV_BOUND_CONTROL(TKxCSVEdit, TEdit)
KX_CSV_BOUND_CONTROL(TKxCSVComboBox, TComboBox)
KX_CSV_BOUND_CONTROL(TKxCSVCheckBox, TCheckBox)
#undef KX_CSV_BOUND_CONTROL

// Nine flat buttons: first, previous, find, next, last, add, delete, post
// and refresh. Its height stays 24 and its width above 220.
class TKxCSVNavigator : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxCSVNavigator, TKxExCustomControl)
 public:
  enum TButtonKind { nbFirst, nbPrevious, nbFind, nbNext, nbLast, nbAdd, nbDelete, nbPost, nbRefresh };
  explicit TKxCSVNavigator(TComponent* AOwner);
  ~TKxCSVNavigator() override;
  TKxCSVBase* GetCSVDataBase() const { return FCSVDataBase; }
  void SetCSVDataBase(TKxCSVBase* Value);
  TSpeedButton* Button(TButtonKind Kind) const { return FButtons[size_t(Kind)]; }

 protected:
  void CreateWnd() override;
  void BoundsChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ButtonClick(TObject* Sender);
  TKxCSVBase* FCSVDataBase = nullptr;
  std::vector<TSpeedButton*> FButtons;
};

}  // namespace kx
