// Application storage: named, typed settings kept under hierarchical paths,
// with INI-file, XML-file and registry back ends (KxAppIniStorage,
// KxAppXMLStorage, KxAppRegistryStorage).
//
// Paths. The separator is '\'. A storage has a current folder (Path); a
// path that starts with '\' is taken from the storage's root, any other from
// the current folder. The last part of a value path names the value, the
// parts before it the folders ("Forms\Main\Left": the value Left in the
// folder Forms\Main). Empty parts and "." are skipped and ".." stands for the
// parent folder (it stays at the root when there is none). Names compare
// without regard to case.
//
// Reads give the default when nothing is stored under the path. Text that
// does not convert to the type asked for raises EConvertError, or gives the
// default when the DefaultIfReadConvertError option is on. On a read-only
// storage writes and deletions are skipped: what is stored stays as it is.
//
// Objects. ReadPersistent/WritePersistent move an object's published
// properties, one value per property named after it; object properties go
// into a folder of their name: string lists and collections as lists (below),
// objects that answer IKxAppStorageHandler through it, other persistent
// objects (and components the object owns) property by property. A
// registered property engine whose HandlesProperty answers True takes over
// any object property. Lists keep their number of items in the value
// <ItemName>Count and item i under the name <ItemName>i: a string list's
// items as values, a collection's items as folders.
#pragma once

#include <initializer_list>
#include <vector>

#include "Classes.h"
#include "KxComponentBase.h"

namespace kx {

VCL_DECLARE_EXCEPTION(EKxAppStorageError, EQuillException)

extern const String RsEKxAppStorageNoDefaultSection;
extern const String RsEKxAppStorageWriteFailed;
extern const String RsEKxAppStorageReadFailed;
extern const String RsEKxAppStorageInvalidBoolean;
extern const String RsEKxAppStorageInvalidEnumeration;
extern const String RsEKxAppStorageInvalidDateTime;
extern const String RsEKxAppStorageInvalidNumber;
extern const String RsEKxAppStorageInvalidBinary;
extern const String RsEKxAppStorageBufferTooSmall;
extern const String RsEKxAppStorageFileParseError;

constexpr Char KxAppStoragePathDelimiter = '\\';

class TKxCustomAppStorage;

// An object that reads and writes itself (property stores do).
class IKxAppStorageHandler : public IInterface {
 public:
  static const TGUID IID;
  virtual void ReadFromAppStorage(TKxCustomAppStorage* AppStorage, const String& BasePath) = 0;
  virtual void WriteToAppStorage(TKxCustomAppStorage* AppStorage, const String& BasePath) = 0;

 protected:
  ~IKxAppStorageHandler() = default;
};

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
class TKxCustomAppStorageOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxCustomAppStorageOptions, TPersistent)
 public:
  TKxCustomAppStorageOptions() = default;
  // Copies the options of any storage options object (what both share).
  void Assign(TPersistent* Source) override;

  // Comma-separated texts that read as True / False (case-insensitive); the
  // first of each is what BooleanAsString writes.
  const String& GetBooleanStringTrueValues() const { return FBooleanStringTrueValues; }
  void SetBooleanStringTrueValues(const String& Value) { FBooleanStringTrueValues = Value; }
  const String& GetBooleanStringFalseValues() const { return FBooleanStringFalseValues; }
  void SetBooleanStringFalseValues(const String& Value) { FBooleanStringFalseValues = Value; }
  // Booleans as texts (True) or as 1/0 integers.
  bool GetBooleanAsString() const { return FBooleanAsString; }
  void SetBooleanAsString(bool Value) { FBooleanAsString = Value; }
  // Enumerations by value name (True) or by ordinal.
  bool GetEnumerationAsString() const { return FEnumerationAsString; }
  void SetEnumerationAsString(bool Value) { FEnumerationAsString = Value; }
  // Sets as one text "[a,b]" (True) or as a folder with a Boolean per element.
  bool GetSetAsString() const { return FSetAsString; }
  void SetSetAsString(bool Value) { FSetAsString = Value; }
  // Dates as "yyyy-mm-dd hh:nn:ss.zzz" texts (True) or as day numbers.
  bool GetDateTimeAsString() const { return FDateTimeAsString; }
  void SetDateTimeAsString(bool Value) { FDateTimeAsString = Value; }
  // Floats as texts where the back end has a binary form too (the registry).
  bool GetFloatAsString() const { return FFloatAsString; }
  void SetFloatAsString(bool Value) { FFloatAsString = Value; }
  // A stored text that does not convert reads as the default.
  bool GetDefaultIfReadConvertError() const { return FDefaultIfReadConvertError; }
  void SetDefaultIfReadConvertError(bool Value) { FDefaultIfReadConvertError = Value; }
  // A value that is not stored reads as the default without asking the back
  // end (which otherwise answers for it; a back end with a read event of its
  // own can then supply one).
  bool GetDefaultIfValueNotExists() const { return FDefaultIfValueNotExists; }
  void SetDefaultIfValueNotExists(bool Value) { FDefaultIfValueNotExists = Value; }
  // Published properties holding their default are written too.
  bool GetStoreDefaultValues() const { return FStoreDefaultValues; }
  void SetStoreDefaultValues(bool Value) { FStoreDefaultValues = Value; }

  bool IsValueTrueString(const String& Value) const;
  bool IsValueFalseString(const String& Value) const;
  String DefaultTrueString() const;
  String DefaultFalseString() const;

 private:
  String FBooleanStringTrueValues = "TRUE, YES, Y";
  String FBooleanStringFalseValues = "FALSE, NO, N";
  bool FBooleanAsString = true;
  bool FEnumerationAsString = true;
  bool FSetAsString = false;
  bool FDateTimeAsString = true;
  bool FFloatAsString = false;
  bool FDefaultIfReadConvertError = false;
  bool FDefaultIfValueNotExists = false;
  bool FStoreDefaultValues = true;
};
using TKxAppStorageOptionsClass = TClass;

// ---------------------------------------------------------------------------
// Property engines
// ---------------------------------------------------------------------------
// Teaches storages to keep a kind of object property they do not know.
class TKxAppStoragePropertyBaseEngine : public TObject {
  VCL_DECLARE_CLASS(TKxAppStoragePropertyBaseEngine, TObject)
 public:
  TKxAppStoragePropertyBaseEngine() = default;
  // True when this engine keeps AProperty, the value of an object property
  // of AObject.
  virtual bool HandlesProperty(TObject* AObject, TObject* AProperty) const { return false; }
  virtual void LoadPropertyValue(TKxCustomAppStorage* AppStorage, const String& Path, TObject* AObject,
                                 TObject* AProperty, bool Recursive, bool ClearFirst) {}
  virtual void SavePropertyValue(TKxCustomAppStorage* AppStorage, const String& Path, TObject* AObject,
                                 TObject* AProperty, bool Recursive) {}
};

// The registered engines; it owns them and frees them, last first.
class TKxAppStoragePropertyEngineList : public TList {
  VCL_DECLARE_CLASS(TKxAppStoragePropertyEngineList, TList)
 public:
  TKxAppStoragePropertyEngineList() = default;
  ~TKxAppStoragePropertyEngineList() override;
  void RegisterEngine(TClass AEngineClass);
  void UnregisterEngine(TClass AEngineClass);
  TKxAppStoragePropertyBaseEngine* GetEngine(TObject* AObject, TObject* AProperty) const;
};

// Adds an engine of the class to the global list (made on first use when the
// storage unit has not started yet) / removes and frees it.
void RegisterAppStoragePropertyEngine(TClass AEngineClass);
void UnregisterAppStoragePropertyEngine(TClass AEngineClass);
// The global list while the storage unit is in use (null otherwise).
TKxAppStoragePropertyEngineList* RegisteredAppStoragePropertyEngineList();

// ---------------------------------------------------------------------------
// The storage
// ---------------------------------------------------------------------------
// List callbacks: item Index of List under Path (the list's folder).
using TKxAppStorageListItemEvent =
    TEvent<void(TKxCustomAppStorage* Sender, const String& Path, TObject* List, Integer Index,
                const String& ItemName)>;
// Items First..Last of a list that shrank are to be removed.
using TKxAppStorageListDeleteEvent =
    TEvent<void(TKxCustomAppStorage* Sender, const String& Path, TObject* List, Integer First,
                Integer Last, const String& ItemName)>;

class TKxCustomAppStorage : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCustomAppStorage, TKxComponent)
 public:
  explicit TKxCustomAppStorage(TComponent* AOwner);
  ~TKxCustomAppStorage() override;

  // The parts joined with '\' (empty parts skipped); a leading '\' of the
  // first part is kept, so an absolute path stays absolute.
  static String ConcatPaths(std::initializer_list<String> Paths);
  static String ConcatPaths(const std::vector<String>& Paths);

  // The current folder, "\" for the root. Setting takes a relative path from
  // the current folder.
  String GetPath() const;
  void SetPath(const String& Value);
  // Path as an absolute path ("\A\B").
  String GetAbsPath(const String& Path) const;

  bool PathExists(const String& Path);
  bool ValueStored(const String& Path);
  // True when Path is a folder (lists are folders too).
  bool IsFolder(const String& Path);
  void DeleteValue(const String& Path);
  // Removes the folder Path with everything in it; an empty path removes
  // everything below the current folder.
  void DeleteSubTree(const String& Path);
  // Names of the folders / values directly in the folder Path. Overrides
  // resolve Path with GetAbsPath.
  virtual void EnumFolders(const String& Path, TStrings* Strings);
  virtual void EnumValues(const String& Path, TStrings* Strings);

  Integer ReadInteger(const String& Path, Integer Default = 0);
  void WriteInteger(const String& Path, Integer Value);
  Extended ReadFloat(const String& Path, Extended Default = 0);
  void WriteFloat(const String& Path, Extended Value);
  String ReadString(const String& Path, const String& Default = String());
  void WriteString(const String& Path, const String& Value);
  // Copies the stored bytes into Buf and returns their number (0 when none
  // are stored); raises when more than BufSize are stored.
  Integer ReadBinary(const String& Path, void* Buf, Integer BufSize);
  void WriteBinary(const String& Path, const void* Buf, Integer BufSize);
  TDateTime ReadDateTime(const String& Path, TDateTime Default);
  void WriteDateTime(const String& Path, TDateTime Value);
  bool ReadBoolean(const String& Path, bool Default);
  void WriteBoolean(const String& Path, bool Value);
  // Enumerations and sets by type information; the templates take the C++
  // types.
  Int64 ReadEnumeration(const String& Path, PTypeInfo TypeInfo, Int64 Default);
  void WriteEnumeration(const String& Path, PTypeInfo TypeInfo, Int64 Value);
  Int64 ReadSet(const String& Path, PTypeInfo SetTypeInfo, Int64 Default);
  void WriteSet(const String& Path, PTypeInfo SetTypeInfo, Int64 Value);
  template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
  E ReadEnumeration(const String& Path, E Default) {
    return E(ReadEnumeration(Path, TypeInfo<E>(), Int64(Default)));
  }
  template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
  void WriteEnumeration(const String& Path, E Value) {
    WriteEnumeration(Path, TypeInfo<E>(), Int64(Value));
  }
  template <class E>
  Set<E> ReadSet(const String& Path, Set<E> Default) {
    return Set<E>::FromInt(uint64_t(ReadSet(Path, TypeInfo<Set<E>>(), Int64(Default.ToInt()))));
  }
  template <class E>
  void WriteSet(const String& Path, Set<E> Value) {
    WriteSet(Path, TypeInfo<Set<E>>(), Int64(Value.ToInt()));
  }

  // Published properties of PersObj under the folder Path, except the names
  // in IgnoreProperties. Recursive: object properties too.
  void ReadPersistent(const String& Path, TPersistent* PersObj, bool Recursive = true, bool ClearFirst = true,
                      TStrings* IgnoreProperties = nullptr);
  void WritePersistent(const String& Path, TPersistent* PersObj, bool Recursive = true,
                       TStrings* IgnoreProperties = nullptr);
  // One published property, kept under the value (or folder) Path.
  void ReadProperty(const String& Path, TPersistent* PersObj, const String& PropName, bool Recursive,
                    bool ClearFirst);
  void WriteProperty(const String& Path, TPersistent* PersObj, const String& PropName, bool Recursive);

  // Returns the number of items read.
  Integer ReadList(const String& Path, TObject* List, const TKxAppStorageListItemEvent& OnReadItem,
                   const String& ItemName = "Item");
  // Writes the count and every item; items a longer list left behind are
  // removed through OnDeleteItems (folders and values of their names when
  // it is not assigned).
  void WriteList(const String& Path, TObject* List, Integer ItemCount, const TKxAppStorageListItemEvent& OnWriteItem,
                 const TKxAppStorageListDeleteEvent& OnDeleteItems = nullptr, const String& ItemName = "Item");
  Integer ReadCollection(const String& Path, TCollection* List, bool ClearFirst = true,
                         const String& ItemName = "Item");
  void WriteCollection(const String& Path, TCollection* List, const String& ItemName = "Item");
  Integer ReadStringList(const String& Path, TStrings* SL, bool ClearFirst = true, const String& ItemName = "Item");
  void WriteStringList(const String& Path, TStrings* SL, const String& ItemName = "Item");

  // Updates nest; the last EndUpdate flushes when AutoFlush is on.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  // Runs Work inside BeginUpdate/EndUpdate; when Work fails the update is
  // closed without flushing and the failure passes on.
  template <class F>
  void InUpdate(F Work) {
    BeginUpdate();
    try {
      Work();
    } catch (...) {
      --FUpdateCount;
      throw;
    }
    EndUpdate();
  }

  // Writes pending changes to the back end / reads it afresh.
  virtual void Flush() {}
  virtual void Reload() {}
  virtual bool ReloadNeeded() { return false; }
  virtual bool FlushNeeded() { return false; }

  // True when set so or when the back end cannot be written.
  bool GetReadOnly() const;
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetFlushOnDestroy() const { return FFlushOnDestroy; }
  virtual void SetFlushOnDestroy(bool Value) { FFlushOnDestroy = Value; }
  // Flush after every write made outside an update.
  bool GetAutoFlush() const { return FAutoFlush; }
  void SetAutoFlush(bool Value) { FAutoFlush = Value; }
  // Reload before a read when the back end changed.
  bool GetAutoReload() const { return FAutoReload; }
  void SetAutoReload(bool Value) { FAutoReload = Value; }

  TKxCustomAppStorageOptions* GetStorageOptions() const;
  // Copies the given options.
  void SetStorageOptions(TKxCustomAppStorageOptions* Value);

  void Loaded() override;

 protected:
  virtual TKxAppStorageOptionsClass GetStorageOptionsClass() const;
  // An absolute path into the folder path and the value name.
  virtual void SplitKeyPath(const String& Path, String& Key, String& ValueName) const;

  // The operations of the back ends, on absolute paths.
  virtual bool IsFolderInt(const String& Path) = 0;
  virtual bool PathExistsInt(const String& Path) = 0;
  virtual bool ValueStoredInt(const String& Path) = 0;
  virtual void DeleteValueInt(const String& Path) = 0;
  virtual void DeleteSubTreeInt(const String& Path) = 0;
  virtual Integer DoReadInteger(const String& Path, Integer Default) = 0;
  virtual void DoWriteInteger(const String& Path, Integer Value) = 0;
  virtual Extended DoReadFloat(const String& Path, Extended Default) = 0;
  virtual void DoWriteFloat(const String& Path, Extended Value) = 0;
  virtual String DoReadString(const String& Path, const String& Default) = 0;
  virtual void DoWriteString(const String& Path, const String& Value) = 0;
  virtual Integer DoReadBinary(const String& Path, void* Buf, Integer BufSize) = 0;
  virtual void DoWriteBinary(const String& Path, const void* Buf, Integer BufSize) = 0;
  // Dates and Booleans go through the string or number operations, as the
  // options say.
  virtual TDateTime DoReadDateTime(const String& Path, TDateTime Default);
  virtual void DoWriteDateTime(const String& Path, TDateTime Value);
  virtual bool DoReadBoolean(const String& Path, bool Default);
  virtual void DoWriteBoolean(const String& Path, bool Value);

  // The steps between the public operations and the back end: default for a
  // value not stored, conversion errors, read-only.
  virtual Integer ReadIntegerInt(const String& Path, Integer Default);
  virtual void WriteIntegerInt(const String& Path, Integer Value);
  virtual Extended ReadFloatInt(const String& Path, Extended Default);
  virtual void WriteFloatInt(const String& Path, Extended Value);
  virtual String ReadStringInt(const String& Path, const String& Default);
  virtual void WriteStringInt(const String& Path, const String& Value);
  virtual Integer ReadBinaryInt(const String& Path, void* Buf, Integer BufSize);
  virtual void WriteBinaryInt(const String& Path, const void* Buf, Integer BufSize);
  virtual TDateTime ReadDateTimeInt(const String& Path, TDateTime Default);
  virtual void WriteDateTimeInt(const String& Path, TDateTime Value);
  virtual bool ReadBooleanInt(const String& Path, bool Default);
  virtual void WriteBooleanInt(const String& Path, bool Value);
  virtual Int64 ReadEnumerationInt(const String& Path, PTypeInfo TypeInfo, Int64 Default);
  virtual void WriteEnumerationInt(const String& Path, PTypeInfo TypeInfo, Int64 Value);
  virtual Int64 ReadSetInt(const String& Path, PTypeInfo SetTypeInfo, Int64 Default);
  virtual void WriteSetInt(const String& Path, PTypeInfo SetTypeInfo, Int64 Value);

  // True when the back end cannot be written (a read-only file, a dataset
  // that cannot be modified).
  virtual bool GetPhysicalReadOnly() const { return false; }
  // Names of set elements whose type has no value names (sets of characters
  // and of integer ranges) when sets are kept as folders.
  virtual String GetCharName(Char Ch) const;
  virtual String GetIntName(Int64 Value) const;

  // Text forms of numbers and byte blocks shared by the back ends: floats
  // with '.' and the fewest digits that read back to the same value, bytes
  // as pairs of upper-case hexadecimal digits. The parsers raise
  // EConvertError naming Path.
  static String FloatToText(Extended Value);
  static Extended TextToFloat(const String& Path, const String& Text);
  static String BinaryToText(const void* Buf, Integer BufSize);
  static Integer TextToBinary(const String& Path, const String& Text, void* Buf, Integer BufSize);

  // For the destructors of back ends that keep changes in memory: flushes
  // when FlushOnDestroy asks for it. A failure cannot leave a destructor;
  // call Flush first to see it.
  void FlushOnDestruction();

 private:
  void BeforeRead();
  void AfterWrite();
  // Reads through F, giving the default for a value not stored or a text
  // that does not convert when the options say so.
  template <class T, class F>
  T Convert(const String& Path, T Default, F Read);
  String SetElementName(PTypeInfo SetType, Int64 Ordinal) const;
  void ReadPropertyInt(const String& Path, TPersistent* PersObj, PPropInfo P, bool Recursive, bool ClearFirst);
  void WritePropertyInt(const String& Path, TPersistent* PersObj, PPropInfo P, bool Recursive);
  void ReadObject(const String& Path, TPersistent* PersObj, TObject* SubObj, bool Recursive, bool ClearFirst);
  void WriteObject(const String& Path, TPersistent* PersObj, TObject* SubObj, bool Recursive);

  String FCurrentPath;  // absolute, without the leading '\'; empty = root
  mutable std::unique_ptr<TKxCustomAppStorageOptions> FStorageOptions;
  Integer FUpdateCount = 0;
  bool FReadOnly = false;
  bool FFlushOnDestroy = true;
  bool FAutoFlush = false;
  bool FAutoReload = false;
};

// ---------------------------------------------------------------------------
// Storages kept in memory and written to a file
// ---------------------------------------------------------------------------
// Where a relative file name is taken from: flCustom as given (from the
// current folder), flTemp the temporary folder, flWindows and flUserFolder
// the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config),
// flExeFile the program's folder. Absolute names are used as given. A new
// storage looks in the user's configuration folder.
enum TFileLocation { flCustom, flTemp, flWindows, flExeFile, flUserFolder };
VCL_DECLARE_ENUM(TFileLocation)

class TKxCustomAppMemoryFileStorage : public TKxCustomAppStorage {
  VCL_DECLARE_CLASS(TKxCustomAppMemoryFileStorage, TKxCustomAppStorage)
 public:
  explicit TKxCustomAppMemoryFileStorage(TComponent* AOwner);

  // Setting the file name or the location reads the file (outside loading).
  const String& GetFileName() const { return FFileName; }
  virtual void SetFileName(const String& Value);
  TFileLocation GetLocation() const { return FLocation; }
  virtual void SetLocation(TFileLocation Value);
  // The file that is read and written; empty for a storage in memory only.
  String GetFullFileName() const;

  // The content as the file holds it.
  String GetAsString();
  void SetAsString(const String& Value);

  // A missing file reads as an empty storage; one that exists but cannot be
  // read or parsed raises and leaves the content as it was.
  void Reload() override;
  // Writes the file when something changed or it does not exist yet,
  // through a temporary file renamed over it, so a failed write leaves the
  // old file whole. Nothing to do without a file name or when read-only.
  void Flush() override;
  bool ReloadNeeded() override;
  bool FlushNeeded() override { return FModified; }

 protected:
  bool GetPhysicalReadOnly() const override;
  // The back end's text form.
  virtual void ClearContent() = 0;
  virtual void LoadContent(const String& Text) = 0;
  virtual String SaveContent() = 0;
  void SetModified() { FModified = true; }
  // Numbers, Booleans and byte blocks kept as texts through DoReadString /
  // DoWriteString; a value stored as an empty text reads as the default.
  Integer DoReadInteger(const String& Path, Integer Default) override;
  void DoWriteInteger(const String& Path, Integer Value) override;
  Extended DoReadFloat(const String& Path, Extended Default) override;
  void DoWriteFloat(const String& Path, Extended Value) override;
  Integer DoReadBinary(const String& Path, void* Buf, Integer BufSize) override;
  void DoWriteBinary(const String& Path, const void* Buf, Integer BufSize) override;

 private:
  struct TFileStamp {
    bool Exists = false;
    int64_t MTimeSec = 0, MTimeNsec = 0, Size = 0;
    bool operator==(const TFileStamp&) const = default;
  };
  TFileStamp CurrentStamp() const;

  String FFileName;
  TFileLocation FLocation = flUserFolder;
  bool FModified = false;
  TFileStamp FStamp;
};

}  // namespace kx
