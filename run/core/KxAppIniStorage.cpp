/*
 * Maps storage paths to the sections and entries of a TMemIniFile held in memory. A value's path
 * goes through Locate, which splits it, encodes both names and then looks for the spelling the
 * loaded text really uses; the read, write or delete works with that spelling. Folder operations
 * instead bring each section name to its canonical form and compare it with the encoded folder,
 * because a folder may exist only as the front part of longer section names. Changes call
 * SetModified, and whole texts come in through LoadContent and go out through SaveContent.
 */
#include "KxAppIniStorage.h"

#include "IniFiles.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS(TKxAppIniStorageOptions, TKxCustomAppStorageOptions)
VCL_CLASS(TKxCustomAppIniStorage, TKxCustomAppMemoryFileStorage)
VCL_CLASS_EX(TKxAppIniFileStorage, TKxCustomAppIniStorage, &DefaultFactory<TKxAppIniFileStorage>, {
  using S = TKxAppIniFileStorage;
  Published<S>(Rec)
      .Prop("DefaultSection", &S::GetDefaultSection, &S::SetDefaultSection)
      .Prop("FileName", &S::GetFileName, &S::SetFileName)
      .Prop("Location", &S::GetLocation, &S::SetLocation).Default(flUserFolder)
      .Prop("ReadOnly", &S::GetReadOnly, &S::SetReadOnly).Default(0)
      .Prop("FlushOnDestroy", &S::GetFlushOnDestroy, &S::SetFlushOnDestroy).Default(1)
      .Prop("AutoFlush", &S::GetAutoFlush, &S::SetAutoFlush).Default(0)
      .Prop("AutoReload", &S::GetAutoReload, &S::SetAutoReload).Default(0)
      .Prop("StorageOptions", &S::GetStorageOptions, &S::SetStorageOptions);
})

namespace {
const char HexDigits[] = "0123456789ABCDEF";

void AppendHex(String& R, unsigned char C, char Lead) {
  R += Lead;
  if (Lead == '\\') R += 'x';
  R += HexDigits[C >> 4];
  R += HexDigits[C & 15];
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

enum class TNameKind { Section, Entry };

// Works byte by byte, so bytes from 0x80 up, as in UTF-8 letters, pass unchanged. As an entry name
// " a=b" becomes "%20a%3Db"; as a section name its '=' would stay.
String EncodeName(const String& N, TNameKind Kind) {
  String R;
  for (size_t I = 0; I < N.size(); ++I) {
    unsigned char C = (unsigned char)N[I];
    bool Edge = I == 0 || I + 1 == N.size();
    bool Escape = C == '%' || C < 0x20 || C == 0x7F || (Edge && C == ' ');
    if (Kind == TNameKind::Section)
      Escape = Escape || C == '[' || C == ']';
    else
      Escape = Escape || C == '=' || (I == 0 && (C == ';' || C == '#' || C == '['));
    if (Escape)
      AppendHex(R, C, '%');
    else
      R += char(C);
  }
  return R;
}

String DecodeName(const String& N) {
  String R;
  for (size_t I = 0; I < N.size(); ++I) {
    int H, L;
    // Both digits must lie inside the name and be hexadecimal, otherwise the '%' stands for
    // itself: "%41" gives "A", but "50%" and "%4" stay as they are.
    if (N[I] == '%' && I + 2 < N.size() && (H = HexValue(N[I + 1])) >= 0 && (L = HexValue(N[I + 2])) >= 0) {
      R += char(H * 16 + L);
      I += 2;
    } else {
      R += N[I];
    }
  }
  return R;
}

// A name of the file as the storage lists it: escapes decoded, except that a
// path delimiter (escaped or, in a key, as it stands) is listed escaped, as
// a character it would split the name and no path could reach the entry;
// so are the dots of a name "." or "..", which paths take as steps.
String ListName(const String& N) {
  String D = DecodeName(N);
  // These must be caught before the loop, which escapes only the path delimiter.
  if (D == "." || D == "..") return D.size() == 1 ? "%2E" : "%2E%2E";
  String R;
  for (unsigned char C : D) {
    if (C == Byte(KxAppStoragePathDelimiter))
      AppendHex(R, C, '%');
    else
      R += char(C);
  }
  return R;
}

// A name of the file in the spelling the storage writes.
String CanonicalName(const String& N, TNameKind Kind) { return EncodeName(ListName(N), Kind); }

// The non-empty parts of a path, each given to Fn, joined again.
template <class F>
String MapParts(const String& Path, F Fn) {
  // Empty parts vanish, so leading, trailing and doubled delimiters leave no trace in the section
  // name.
  String R;
  size_t I = 0;
  while (I < Path.size()) {
    size_t J = Path.find(KxAppStoragePathDelimiter, I);
    if (J == String::npos) J = Path.size();
    if (J > I) {
      if (!R.empty()) R += KxAppStoragePathDelimiter;
      R += Fn(Path.substr(I, J - I));
    }
    I = J + 1;
  }
  return R;
}

// A section of the file in the spelling the storage writes for its folder.
String CanonicalSection(const String& Section) {
  return MapParts(Section, [](const String& P) { return CanonicalName(P, TNameKind::Section); });
}

// A folder path ("A\B", no leading '\') as a section name.
String EncodeSection(const String& Folder) {
  return MapParts(Folder, [](const String& P) { return EncodeName(P, TNameKind::Section); });
}

// A leading '"' forces quotes because UnquoteValue would otherwise take such a text for a quoted
// one. Quotes and backslashes further inside need none, so C:\new is written and read back
// unchanged.
bool NeedsQuotes(const String& V) {
  if (V.empty()) return false;
  if (V.front() == ' ' || V.back() == ' ' || V.front() == '"') return true;
  for (unsigned char C : V)
    if (C < 0x20 || C == 0x7F) return true;
  return false;
}

String QuoteValue(const String& V) {
  if (!NeedsQuotes(V)) return V;
  String R = "\"";
  for (unsigned char C : V) {
    switch (C) {
      case '\\': R += "\\\\"; break;
      case '"': R += "\\\""; break;
      case '\n': R += "\\n"; break;
      case '\r': R += "\\r"; break;
      case '\t': R += "\\t"; break;
      default:
        if (C < 0x20 || C == 0x7F)
          AppendHex(R, C, '\\');
        else
          R += char(C);
    }
  }
  return R + "\"";
}

String UnquoteValue(const String& V) {
  // The size test keeps a lone '"' from counting as both the opening and the closing quote.
  if (V.size() < 2 || V.front() != '"' || V.back() != '"') return V;
  String R;
  // End is the index of the closing quote; no escape may read up to it. A backslash just before it
  // is therefore kept as a plain character.
  size_t End = V.size() - 1;
  for (size_t I = 1; I < End; ++I) {
    char C = V[I];
    if (C != '\\' || I + 1 >= End) {
      R += C;
      continue;
    }
    char N = V[I + 1];
    int H, L;
    switch (N) {
      case '\\': R += '\\'; ++I; break;
      case '"': R += '"'; ++I; break;
      case 'n': R += '\n'; ++I; break;
      case 'r': R += '\r'; ++I; break;
      case 't': R += '\t'; ++I; break;
      case 'x':
        if (I + 3 < End && (H = HexValue(V[I + 2])) >= 0 && (L = HexValue(V[I + 3])) >= 0) {
          R += char(H * 16 + L);
          I += 3;
        } else {
          R += C;
        }
        break;
      default:
        // Only the backslash is added here; the character after it is handled by the next round of
        // the loop.
        R += C;
    }
  }
  return R;
}

bool StartsWithText(const String& S, const String& Prefix) {
  return S.size() >= Prefix.size() && AnsiSameText(S.substr(0, Prefix.size()), Prefix);
}
}  // namespace

TKxCustomAppIniStorage::TKxCustomAppIniStorage(TComponent* AOwner)
    : TKxCustomAppMemoryFileStorage(AOwner), FIniFile(std::make_unique<TMemIniFile>(String())) {}

// The flush has to happen in this destructor: later FIniFile is gone, and a virtual call from a
// base destructor would no longer reach SaveContent of this class.
TKxCustomAppIniStorage::~TKxCustomAppIniStorage() { FlushOnDestruction(); }

TKxAppStorageOptionsClass TKxCustomAppIniStorage::GetStorageOptionsClass() const {
  return TKxAppIniStorageOptions::StaticClass();
}

bool TKxCustomAppIniStorage::Locate(const String& Path, String& Section, String& Key) const {
  String Folder, Name;
  SplitKeyPath(Path, Folder, Name);
  // DefaultSection may itself be a path of several parts, since it passes through EncodeSection
  // like any folder.
  if (Folder.empty()) Folder = FDefaultSection;
  Section = EncodeSection(Folder);
  Key = EncodeName(Name, TNameKind::Entry);
  // The key is empty when Path is the root itself, which names no value.
  if (Section.empty() || Key.empty()) return false;
  // The section must be settled first, because ActualKey searches the entries of the section it is
  // given.
  Section = ActualSection(Section);
  Key = ActualKey(Section, Key);
  return true;
}

String TKxCustomAppIniStorage::ActualSection(const String& Section) const {
  // The storage's own spelling wins over a foreign one in the first pass. If neither pass finds a
  // section, the name comes back unchanged, and a write then creates it.
  std::vector<String> All = Sections();
  for (const String& S : All)
    if (AnsiSameText(S, Section)) return S;
  for (const String& S : All)
    if (AnsiSameText(CanonicalSection(S), Section)) return S;
  return Section;
}

String TKxCustomAppIniStorage::ActualKey(const String& Section, const String& Key) const {
  // The direct hit spares the scan of all keys. The loop is for foreign spellings: an entry "%41b"
  // has the canonical name "Ab" and is found under that key.
  if (FIniFile->ValueExists(Section, Key)) return Key;
  TStringList Keys;
  FIniFile->ReadSection(Section, &Keys);
  for (const String& K : Keys)
    if (AnsiSameText(CanonicalName(K, TNameKind::Entry), Key)) return K;
  return Key;
}

String TKxCustomAppIniStorage::FolderSection(const String& Path) const {
  // GetAbsPath puts a delimiter in front, and substr(1) takes it off; the root "\" becomes an
  // empty section name.
  return EncodeSection(GetAbsPath(Path).substr(1));
}

std::vector<String> TKxCustomAppIniStorage::Sections() const {
  TStringList L;
  FIniFile->ReadSections(&L);
  return std::vector<String>(L.begin(), L.end());
}

bool TKxCustomAppIniStorage::PathExistsInt(const String& Path) {
  String Sec = FolderSection(Path);
  if (Sec.empty()) return true;
  for (const String& S : Sections()) {
    String C = CanonicalSection(S);
    // A folder without a section of its own exists through deeper ones: "Forms" is there if
    // "Forms\Main" is. The added delimiter keeps "Form" from matching "Forms".
    if (AnsiSameText(C, Sec) || StartsWithText(C, Sec + KxAppStoragePathDelimiter)) return true;
  }
  return false;
}

bool TKxCustomAppIniStorage::IsFolderInt(const String& Path) { return PathExistsInt(Path); }

bool TKxCustomAppIniStorage::ValueStoredInt(const String& Path) {
  String Sec, Key;
  return Locate(Path, Sec, Key) && FIniFile->ValueExists(Sec, Key);
}

void TKxCustomAppIniStorage::DeleteValueInt(const String& Path) {
  String Sec, Key;
  if (!Locate(Path, Sec, Key) || !FIniFile->ValueExists(Sec, Key)) return;
  FIniFile->DeleteKey(Sec, Key);
  TStringList Keys;
  FIniFile->ReadSection(Sec, &Keys);
  // An empty section would go on counting as an existing folder, so it leaves with its last entry.
  if (Keys.Count() == 0) FIniFile->EraseSection(Sec);
  SetModified();
}

void TKxCustomAppIniStorage::DeleteSubTreeInt(const String& Path) {
  String Sec = FolderSection(Path);
  // Sections returns a copy, so erasing inside the loop does not disturb it. The erase takes the
  // file's spelling S, while the comparison takes the canonical C.
  for (const String& S : Sections()) {
    String C = CanonicalSection(S);
    if (Sec.empty() || AnsiSameText(C, Sec) || StartsWithText(C, Sec + KxAppStoragePathDelimiter)) {
      FIniFile->EraseSection(S);
      SetModified();
    }
  }
}

String TKxCustomAppIniStorage::DoReadString(const String& Path, const String& Default) {
  String Sec, Key;
  // Asking ValueExists first tells a missing entry, which gives Default, from a stored empty text,
  // which gives an empty string.
  if (!Locate(Path, Sec, Key) || !FIniFile->ValueExists(Sec, Key)) return Default;
  return UnquoteValue(FIniFile->ReadString(Sec, Key, String()));
}

void TKxCustomAppIniStorage::DoWriteString(const String& Path, const String& Value) {
  String Sec, Key;
  if (!Locate(Path, Sec, Key)) throw EKxAppStorageError(Format(RsEKxAppStorageNoDefaultSection, {Path}));
  FIniFile->WriteString(Sec, Key, QuoteValue(Value));
  SetModified();
}

void TKxCustomAppIniStorage::EnumFolders(const String& Path, TStrings* Strings) {
  TStringsUpdate U(Strings);
  Strings->Clear();
  String Sec = FolderSection(Path);
  // Below "Forms" the prefix is "Forms\", so "Forms\Main" and "Forms\Edit\Fonts" list "Main" and
  // "Edit", and the section "Forms" itself drops out. For the root the prefix is empty and every
  // section matches.
  String Prefix = Sec.empty() ? Sec : Sec + KxAppStoragePathDelimiter;
  for (const String& S : Sections()) {
    String C = CanonicalSection(S);
    if (!StartsWithText(C, Prefix)) continue;
    String Rest = C.substr(Prefix.size());
    // Decoding the canonical name once gives the form that paths use: a delimiter inside a name is
    // "%255C" here and is listed as "%5C". Several sections can share a part, hence the IndexOf
    // test.
    String Part = DecodeName(Rest.substr(0, Rest.find(KxAppStoragePathDelimiter)));
    if (!Part.empty() && Strings->IndexOf(Part) < 0) Strings->Add(Part);
  }
}

void TKxCustomAppIniStorage::EnumValues(const String& Path, TStrings* Strings) {
  TStringsUpdate U(Strings);
  Strings->Clear();
  String Sec = FolderSection(Path);
  // The root's values live in the default section; without one the list stays empty.
  if (Sec.empty()) Sec = EncodeSection(FDefaultSection);
  if (Sec.empty()) return;
  TStringList Keys;
  FIniFile->ReadSection(ActualSection(Sec), &Keys);
  // A key without a name (a line "=value") cannot be reached by a path.
  for (const String& K : Keys)
    if (!K.empty()) Strings->Add(ListName(K));
}

void TKxCustomAppIniStorage::ClearContent() { FIniFile->Clear(); }

void TKxCustomAppIniStorage::LoadContent(const String& Text) {
  // The new object is filled completely before it replaces the old one, so an exception on the way
  // leaves the present content in place.
  auto Ini = std::make_unique<TMemIniFile>(String());
  TStringList Lines;
  Lines.SetTextStr(Text);
  Ini->SetStrings(&Lines);
  FIniFile = std::move(Ini);
}

String TKxCustomAppIniStorage::SaveContent() {
  TStringList Lines;
  FIniFile->GetStrings(&Lines);
  return Lines.GetTextStr();
}

}  // namespace kx
