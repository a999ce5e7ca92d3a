/*
 * Converts text and floating-point values for component streaming, and drives the loading of
 * component trees from streams, files and resources. Resource loading finds the format, turns text
 * into binary if needed, and hands the stream to a TReader. Loaded calls can be held back in a
 * per-thread stack of lists, so several class levels of one instance finish as a unit. References
 * that cross roots wait in a process-wide table guarded by a lock; they are added by name,
 * resolved when their root can be found, and must be removed before the objects they point at die.
 * A second locked table maps integer types to identifier converters.
 */
#include "Classes.Streaming.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Classes.Streaming.internal.h"

namespace vcl {

VCL_CLASS(TFiler, TObject)

TFiler::TFiler(TStream* Stream, Integer BufSize) : FStream(Stream) {
  if (!Stream) throw EFilerError("No stream to read or write");
  // Small, zero or negative sizes are raised to 256, so the buffer is never empty.
  FBuffer.resize(size_t(std::max<Integer>(BufSize, 256)));
}

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------
namespace streaming {

// Decodes each sequence fully instead of only checking its byte pattern, because some well-formed
// patterns still encode forbidden values. C0 80, for example, has a valid shape but decodes to 0,
// which is below the 0x80 minimum for two bytes. An empty string is valid.
bool IsValidUtf8(const String& S) {
  size_t I = 0, N = S.size();
  while (I < N) {
    auto C = static_cast<unsigned char>(S[I]);
    if (C < 0x80) { ++I; continue; }
    int Len = (C & 0xE0) == 0xC0 ? 2 : (C & 0xF0) == 0xE0 ? 3 : (C & 0xF8) == 0xF0 ? 4 : 0;
    if (Len == 0 || I + size_t(Len) > N) return false;
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    uint32_t Cp = C & (0x7F >> Len);
    for (int K = 1; K < Len; ++K) {
      auto D = static_cast<unsigned char>(S[I + size_t(K)]);
      if ((D & 0xC0) != 0x80) return false;
      Cp = (Cp << 6) | (D & 0x3F);
    }
    // overlong forms, surrogates and values past the Unicode range
    if ((Len == 2 && Cp < 0x80) || (Len == 3 && Cp < 0x800) || (Len == 4 && Cp < 0x10000) ||
        (Cp >= 0xD800 && Cp <= 0xDFFF) || Cp > 0x10FFFF)
      return false;
    I += size_t(Len);
  }
  return true;
}

void AppendUtf8(String& Out, uint32_t Cp) {
  // Code points that UTF-8 can't carry become U+FFFD, so the output stays valid whatever the
  // caller passes.
  if ((Cp >= 0xD800 && Cp <= 0xDFFF) || Cp > 0x10FFFF) Cp = 0xFFFD;
  if (Cp < 0x80) {
    Out += char(Cp);
  } else if (Cp < 0x800) {
    Out += char(0xC0 | (Cp >> 6));
    Out += char(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += char(0xE0 | (Cp >> 12));
    Out += char(0x80 | ((Cp >> 6) & 0x3F));
    Out += char(0x80 | (Cp & 0x3F));
  } else {
    Out += char(0xF0 | (Cp >> 18));
    Out += char(0x80 | ((Cp >> 12) & 0x3F));
    Out += char(0x80 | ((Cp >> 6) & 0x3F));
    Out += char(0x80 | (Cp & 0x3F));
  }
}

// Input that isn't valid UTF-8 is read as one code point per byte, so a lone E9 becomes C3 A9. The
// choice covers the whole string: one bad byte means that any valid sequences in it are re-encoded
// byte by byte too. Each byte grows to two at most, hence the reserve.
String BytesToUtf8(const String& S) {
  if (IsAscii(S) || IsValidUtf8(S)) return S;
  String R;
  R.reserve(S.size() * 2);
  for (unsigned char C : S) AppendUtf8(R, C);
  return R;
}

std::u16string Utf8ToUtf16(const String& In) {
  // The decoding loop below has no bounds or continuation checks; it relies on this call to return
  // well-formed text.
  String S = BytesToUtf8(In);
  std::u16string R;
  R.reserve(S.size());
  size_t I = 0;
  while (I < S.size()) {
    auto C = static_cast<unsigned char>(S[I]);
    uint32_t Cp;
    int Len = C < 0x80 ? 1 : (C & 0xE0) == 0xC0 ? 2 : (C & 0xF0) == 0xE0 ? 3 : 4;
    Cp = Len == 1 ? C : C & (0x7F >> Len);
    for (int K = 1; K < Len; ++K) Cp = (Cp << 6) | (static_cast<unsigned char>(S[I + size_t(K)]) & 0x3F);
    I += size_t(Len);
    if (Cp >= 0x10000) {
      // Values past the 16-bit range become a surrogate pair. U+1F600 leaves 0xF600, whose top ten
      // bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
      Cp -= 0x10000;
      R += char16_t(0xD800 + (Cp >> 10));
      R += char16_t(0xDC00 + (Cp & 0x3FF));
    } else {
      R += char16_t(Cp);
    }
  }
  return R;
}

// Sign, a 15-bit exponent biased by 16383 and a 64-bit mantissa with an
// explicit integer bit. Built with frexp/ldexp so it does not depend on the
// compiler's own long double layout.
void ExtendedToBytes(long double V, unsigned char Out[10]) {
  // Bytes come out lowest first, the mantissa before the exponent and sign. For 1.0, frexp gives
  // 0.5 and E = 1, so Biased is 16383 (0x3FFF) and the mantissa is 0x8000000000000000: seven 00
  // bytes, then 80 FF 3F. Zero skips every branch and keeps only its sign.
  uint64_t Mant = 0;
  unsigned Exp = 0;
  bool Neg = std::signbit(V);
  if (std::isnan(V)) {
    Exp = 0x7FFF;
    Mant = 0xC000000000000000ull;
  } else if (std::isinf(V)) {
    Exp = 0x7FFF;
    Mant = 0x8000000000000000ull;
  } else if (V != 0) {
    int E = 0;
    long double F = std::frexp(std::fabs(V), &E);  // F in [0.5, 1)
    int Biased = E - 1 + 16383;
    // Magnitudes too large for the exponent field are stored as infinity.
    if (Biased >= 0x7FFF) {
      Exp = 0x7FFF;
      Mant = 0x8000000000000000ull;
    } else if (Biased <= 0) {
      // below the normal range: a denormal with the exponent field at zero
      long double Scaled = std::ldexp(F, 64 + Biased - 1);
      // Bits below the smallest denormal are cut off, not rounded, and anything under one unit
      // becomes zero.
      Mant = Scaled >= 1 ? uint64_t(Scaled) : 0;
    } else {
      Exp = unsigned(Biased);
      Mant = uint64_t(std::ldexp(F, 64));
    }
  }
  for (int I = 0; I < 8; ++I) Out[I] = static_cast<unsigned char>(Mant >> (8 * I));
  unsigned Top = Exp | (Neg ? 0x8000u : 0u);
  Out[8] = static_cast<unsigned char>(Top);
  Out[9] = static_cast<unsigned char>(Top >> 8);
}

long double BytesToExtended(const unsigned char In[10]) {
  uint64_t Mant = 0;
  for (int I = 7; I >= 0; --I) Mant = (Mant << 8) | In[I];
  unsigned Top = unsigned(In[8]) | (unsigned(In[9]) << 8);
  bool Neg = (Top & 0x8000) != 0;
  int Exp = int(Top & 0x7FFF);
  long double V;
  if (Exp == 0x7FFF) {
    // The shift drops the explicit integer bit, so just the fraction bits decide between infinity
    // and NaN.
    V = (Mant << 1) == 0 ? HUGE_VALL : std::nanl("");
  } else if (Exp == 0) {
    // An exponent field of zero has the same scale as a field of one (1 - 16383 = -16382); the
    // further 63 treats the mantissa as an integer.
    V = std::ldexp(static_cast<long double>(Mant), -16382 - 63);
  } else {
    V = std::ldexp(static_cast<long double>(Mant), Exp - 16383 - 63);
  }
  return Neg ? -V : V;
}

void InvalidPropertyValue() { throw EReadError("Invalid property value"); }

bool IsDateType(PTypeInfo T) {
  // The name comparison also accepts a type whose info object is a different one but carries the
  // same name.
  return T && (T == TypeInfoDateTime() || T == TypeInfoDate() || T == TypeInfoTime() ||
               T->Name == "TDateTime" || T->Name == "TDate" || T->Name == "TTime");
}

}  // namespace streaming

using namespace streaming;

// ---------------------------------------------------------------------------
// Component streaming through TStream
// ---------------------------------------------------------------------------
TComponent* TStream::ReadComponent(TComponent* Instance) {
  TReader Reader(this, 4096);
  return Reader.ReadRootComponent(Instance);
}

void TStream::WriteComponent(TComponent* Instance) { WriteDescendent(Instance, nullptr); }

void TStream::WriteDescendent(TComponent* Instance, TComponent* Ancestor) {
  if (!Instance) throw EInvalidOperation("No component to write");
  TWriter Writer(this, 4096);
  Writer.WriteDescendent(Instance, Ancestor);
}

TComponent* TStream::ReadComponentRes(TComponent* Instance) {
  ReadResHeader();
  return ReadComponent(Instance);
}

void TStream::WriteComponentRes(const String& ResName, TComponent* Instance) {
  WriteDescendentRes(ResName, Instance, nullptr);
}

void TStream::WriteDescendentRes(const String& ResName, TComponent* Instance, TComponent* Ancestor) {
  // Checked here as well as in WriteDescendent, because by then the resource header would already
  // be in the stream.
  if (!Instance) throw EInvalidOperation("No component to write");
  Int64 Fixup = 0;
  // Fixup carries a value from this call to FixupResourceHeader, so the component has to be
  // written between the two.
  WriteResourceHeader(ResName, Fixup);
  WriteDescendent(Instance, Ancestor);
  FixupResourceHeader(Fixup);
}

// ---------------------------------------------------------------------------
// Global loading
// ---------------------------------------------------------------------------
namespace {
// One list per nested global load, innermost last. The lists are owned here through raw pointers:
// BeginGlobalLoading allocates one and EndGlobalLoading deletes it, so the two calls must be
// paired on the same thread.
thread_local std::vector<std::vector<TComponent*>*> GlobalLoadedStack;
}

std::vector<TComponent*>* CurrentGlobalLoaded() {
  return GlobalLoadedStack.empty() ? nullptr : GlobalLoadedStack.back();
}

void BeginGlobalLoading() { GlobalLoadedStack.push_back(new std::vector<TComponent*>()); }

void NotifyGlobalLoading() {
  std::vector<TComponent*>* L = CurrentGlobalLoaded();
  if (!L) return;
  // Loaded may read further roots; those join a fresh list of their own.
  std::vector<TComponent*> Items;
  // Emptying the shared list first means that a component appended to it during Loaded can't
  // invalidate the loop below.
  Items.swap(*L);
  for (TComponent* C : Items) C->Loaded();
}

// Discards the innermost list without calling Loaded, so NotifyGlobalLoading has to run first on
// the success path.
void EndGlobalLoading() {
  if (GlobalLoadedStack.empty()) return;
  delete GlobalLoadedStack.back();
  GlobalLoadedStack.pop_back();
}

// ---------------------------------------------------------------------------
// Fix-ups
// ---------------------------------------------------------------------------
TComponent* FindNestedComponent(TComponent* Root, const String& NamePath) {
  if (!Root || NamePath.empty()) return nullptr;
  TComponent* Current = Root;
  size_t Start = 0;
  // With a trailing dot Start ends up equal to the size, which substr still accepts, so the empty
  // last part is looked up like any other.
  while (Start <= NamePath.size()) {
    size_t Dot = NamePath.find('.', Start);
    String Name = NamePath.substr(Start, Dot == String::npos ? String::npos : Dot - Start);
    TComponent* Found = Current->FindComponent(Name);
    // A component really named "Owner" takes precedence; the keyword applies only after the lookup
    // fails, and it stays on the current component.
    if (!Found && SameIdent(Name, "Owner")) Found = Current;
    if (!Found) return nullptr;
    Current = Found;
    if (Dot == String::npos) break;
    Start = Dot + 1;
  }
  return Current;
}

namespace {

// A pending reference. The pointers don't own their objects, and resolving writes through them, so
// the entry must be gone before either object is freed.
struct TGlobalFixup {
  TPersistent* Instance;
  PPropInfo Prop;
  TComponent* InstanceRoot;
  String RootName;  // the root the reference waits for
  String Path;      // below that root; empty for the root itself
};

struct TFixupTable {
  // Recursive because GlobalFixupReferences holds it while calling FindGlobalComponent, which
  // locks it again on the same thread.
  std::recursive_mutex Lock;
  std::vector<TGlobalFixup> Items;
  std::vector<TFindGlobalComponent> Finders;
};

TFixupTable& Fixups() {
  // Allocated once and never deleted, so the table stays usable while static objects are being
  // destroyed.
  static TFixupTable* T = new TFixupTable;
  return *T;
}

void MarkFixups(TPersistent* P, bool On) {
  // Only components carry the fix-up state; for other persistent objects this does nothing.
  if (auto* C = dynamic_cast<TComponent*>(P)) C->SetFixupsState(On);
}

bool HasFixups(TFixupTable& T, TPersistent* P) {
  for (auto& F : T.Items)
    if (F.Instance == P || F.InstanceRoot == P) return true;
  return false;
}

}  // namespace

void AddGlobalFixup(TPersistent* Instance, PPropInfo Prop, TComponent* InstanceRoot, const String& Name) {
  auto& T = Fixups();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  // The latest reference read for a property is the one that counts.
  T.Items.erase(std::remove_if(T.Items.begin(), T.Items.end(),
                               [&](const TGlobalFixup& F) { return F.Instance == Instance && F.Prop == Prop; }),
                T.Items.end());
  // "Form2.Panel1.Edit1" waits for root "Form2" with path "Panel1.Edit1". Without a dot the whole
  // name is the root and the path stays empty.
  size_t Dot = Name.find('.');
  TGlobalFixup F{Instance, Prop, InstanceRoot, Name.substr(0, Dot),
                 Dot == String::npos ? String() : Name.substr(Dot + 1)};
  T.Items.push_back(F);
  MarkFixups(Instance, true);
  MarkFixups(InstanceRoot, true);
}

void RegisterFindGlobalComponentProc(TFindGlobalComponent Proc) {
  auto& T = Fixups();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  if (std::find(T.Finders.begin(), T.Finders.end(), Proc) == T.Finders.end()) T.Finders.push_back(Proc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent Proc) {
  auto& T = Fixups();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  T.Finders.erase(std::remove(T.Finders.begin(), T.Finders.end(), Proc), T.Finders.end());
}

TComponent* FindGlobalComponent(const String& Name) {
  std::vector<TFindGlobalComponent> Finders;
  {
    auto& T = Fixups();
    std::lock_guard<std::recursive_mutex> G(T.Lock);
    // The finders run on a copy, so one that registers or unregisters a finder can't disturb the
    // loop. The latest registered is asked first.
    Finders = T.Finders;
  }
  for (auto It = Finders.rbegin(); It != Finders.rend(); ++It)
    if (TComponent* C = (*It)(Name)) return C;
  return nullptr;
}

void GlobalFixupReferences() {
  auto& T = Fixups();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  // Works through a snapshot, since setting a property can run code that changes the table. Each
  // entry is therefore looked up again in the live table before use. Entries whose root or path
  // isn't found yet stay there for a later call.
  std::vector<TGlobalFixup> Pending = T.Items;
  std::vector<TPersistent*> Touched;
  for (auto& F : Pending) {
    TComponent* Root = FindGlobalComponent(F.RootName);
    if (!Root) continue;
    TComponent* Target = F.Path.empty() ? Root : FindNestedComponent(Root, F.Path);
    if (!Target) continue;
    auto It = std::find_if(T.Items.begin(), T.Items.end(), [&](const TGlobalFixup& X) {
      return X.Instance == F.Instance && X.Prop == F.Prop;
    });
    if (It == T.Items.end()) continue;  // dropped while an earlier one was set
    // Removed before the property is set, so a reference that fails to set is not tried again.
    T.Items.erase(It);
    try {
      SetObjectProp(F.Instance, F.Prop, Target);
    } catch (Exception&) {
      // A reference of the wrong class is left unset, as a failed read would.
    }
    Touched.push_back(F.Instance);
    Touched.push_back(F.InstanceRoot);
  }
  // The state is cleared after the loop, and only for objects that no remaining entry names as
  // holder or root; one object may have several references waiting.
  for (TPersistent* P : Touched)
    if (!HasFixups(T, P)) MarkFixups(P, false);
}

void RemoveFixupReferences(TComponent* Root, const String& RootName) {
  auto& T = Fixups();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  std::vector<TPersistent*> Touched;
  T.Items.erase(std::remove_if(T.Items.begin(), T.Items.end(),
                               [&](const TGlobalFixup& F) {
                                 bool Hit = (!Root || F.InstanceRoot == Root) &&
                                            (RootName.empty() || SameIdent(F.RootName, RootName));
                                 // The holders are noted while their entries still exist; their
                                 // state can be updated only after the erase, when HasFixups sees
                                 // just what is left.
                                 if (Hit) {
                                   Touched.push_back(F.Instance);
                                   Touched.push_back(F.InstanceRoot);
                                 }
                                 return Hit;
                               }),
                T.Items.end());
  for (TPersistent* P : Touched)
    if (!HasFixups(T, P)) MarkFixups(P, false);
}

void RemoveFixups(TPersistent* Instance) {
  auto& T = Fixups();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  // Compares addresses and calls nothing on Instance.
  T.Items.erase(std::remove_if(T.Items.begin(), T.Items.end(),
                               [&](const TGlobalFixup& F) {
                                 return F.Instance == Instance || F.InstanceRoot == Instance;
                               }),
                T.Items.end());
}

std::vector<String> GetFixupReferenceNames(TComponent* Root) {
  auto& T = Fixups();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  std::vector<String> Names;
  // Names that differ only as SameIdent ignores are listed once, in the spelling met first.
  for (auto& F : T.Items)
    if (F.InstanceRoot == Root &&
        std::none_of(Names.begin(), Names.end(), [&](const String& N) { return SameIdent(N, F.RootName); }))
      Names.push_back(F.RootName);
  return Names;
}

// ---------------------------------------------------------------------------
// Identifier maps
// ---------------------------------------------------------------------------
bool IdentToInt(const String& Ident, Integer& Int, const TIdentMapEntry* Map, size_t Count) {
  // The first matching entry wins, and Int keeps its old value when none matches.
  for (size_t I = 0; I < Count; ++I)
    if (SameIdent(Ident, Map[I].Name)) {
      Int = Map[I].Value;
      return true;
    }
  return false;
}

bool IntToIdent(Integer Int, String& Ident, const TIdentMapEntry* Map, size_t Count) {
  // If several identifiers share a value, the one listed first in the map is returned.
  for (size_t I = 0; I < Count; ++I)
    if (Map[I].Value == Int) {
      Ident = Map[I].Name;
      return true;
    }
  return false;
}

namespace {
struct TIntConst {
  PTypeInfo Type;
  TIdentToInt ToInt;
  TIntToIdent ToIdent;
};
struct TIntConstTable {
  std::mutex Lock;
  std::vector<TIntConst> Items;
};
TIntConstTable& IntConsts() {
  static TIntConstTable* T = new TIntConstTable;
  return *T;
}
// Distinct type infos count as the same type when their names match; unnamed ones match by address
// alone.
bool SameType(PTypeInfo A, PTypeInfo B) { return A == B || (A && B && !A->Name.empty() && A->Name == B->Name); }
}  // namespace

void RegisterIntegerConsts(PTypeInfo IntegerType, TIdentToInt IdentToIntFn, TIntToIdent IntToIdentFn) {
  auto& T = IntConsts();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Items.push_back({IntegerType, IdentToIntFn, IntToIdentFn});
}

void UnRegisterIntegerConsts(PTypeInfo IntegerType, TIdentToInt IdentToIntFn, TIntToIdent IntToIdentFn) {
  auto& T = IntConsts();
  std::lock_guard<std::mutex> G(T.Lock);
  // Needs the exact type pointer and both functions as registered; unlike the lookups, it doesn't
  // match by type name.
  T.Items.erase(std::remove_if(T.Items.begin(), T.Items.end(),
                               [&](const TIntConst& C) {
                                 return C.Type == IntegerType && C.ToInt == IdentToIntFn &&
                                        C.ToIdent == IntToIdentFn;
                               }),
                T.Items.end());
}

TIdentToInt FindIdentToInt(PTypeInfo IntegerType) {
  auto& T = IntConsts();
  std::lock_guard<std::mutex> G(T.Lock);
  // Searched from the end, so a later registration for a type overrides earlier ones, which take
  // effect again once it is removed.
  for (auto It = T.Items.rbegin(); It != T.Items.rend(); ++It)
    if (SameType(It->Type, IntegerType)) return It->ToInt;
  return nullptr;
}

TIntToIdent FindIntToIdent(PTypeInfo IntegerType) {
  auto& T = IntConsts();
  std::lock_guard<std::mutex> G(T.Lock);
  for (auto It = T.Items.rbegin(); It != T.Items.rend(); ++It)
    if (SameType(It->Type, IntegerType)) return It->ToIdent;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Component resources
// ---------------------------------------------------------------------------
namespace {

// Reads a component from a stream in any of the formats: binary, binary
// with a resource header, or text.
TComponent* ReadAnyFormat(TStream* Stream, TComponent* Instance) {
  switch (TestStreamFormat(Stream)) {
    case sofText:
    case sofUTF8Text: {
      TMemoryStream Binary;
      ObjectTextToBinary(Stream, &Binary);
      // The conversion leaves the position at the end of the data, so it must be rewound before
      // reading.
      Binary.SetPosition(0);
      return Binary.ReadComponent(Instance);
    }
    default: {
      // Peeks at one byte to tell a resource header (0xFF) from a bare component, whose signature
      // starts with "T", then restores the position because both readers expect to start at the
      // beginning.
      unsigned char First = 0;
      Int64 Pos = Stream->Position();
      bool HasHeader = Stream->Read(&First, 1) == 1 && First == 0xFF;
      Stream->SetPosition(Pos);
      return HasHeader ? Stream->ReadComponentRes(Instance) : Stream->ReadComponent(Instance);
    }
  }
}

// Instance is both input and result: null asks for a new component, and it is left untouched when
// the resource doesn't exist.
bool ReadRegisteredRes(const String& ResName, TComponent*& Instance) {
  if (!ResourceExists(RT_RCDATA, ResName.c_str())) return false;
  TResourceStream Stream(0, ResName, RT_RCDATA);
  Instance = ReadAnyFormat(&Stream, Instance);
  return true;
}

// Ends the global load on every way out of the scope, including an exception thrown while reading.
struct TGlobalLoading {
  TGlobalLoading() { BeginGlobalLoading(); }
  ~TGlobalLoading() { EndGlobalLoading(); }
};

}  // namespace

bool InitInheritedComponent(TComponent* Instance, TClass RootAncestor) {
  std::function<bool(TClass)> InitClass = [&](TClass C) -> bool {
    if (!C || C == TComponent::StaticClass() || C == RootAncestor) return false;
    // Recursing before reading applies ancestors first. With TForm2 derived from TForm1 and
    // RootAncestor as TForm1's parent, TForm1's resource is read and then TForm2's on top, so the
    // derived values win.
    bool Result = InitClass(C->Parent);
    TComponent* Target = Instance;
    // The read must stay on the left of the ||. On the right it would be skipped as soon as an
    // ancestor had a resource, and the instance's own level would never load.
    return ReadRegisteredRes(C->Name, Target) || Result;
  };
  // Opened around all levels, so that Loaded runs after the last resource is read and not between
  // levels. If a read throws, the list is dropped and Loaded isn't called from here.
  TGlobalLoading Loading;
  bool Result = InitClass(Instance->ClassType());
  NotifyGlobalLoading();
  return Result;
}

bool InitComponentRes(const String& ResName, TComponent* Instance) {
  TComponent* Target = Instance;
  return ReadRegisteredRes(ResName, Target);
}

TComponent* ReadComponentRes(const String& ResName, TComponent* Instance) {
  TComponent* Target = Instance;
  if (!ReadRegisteredRes(ResName, Target)) throw EResNotFound("Resource " + ResName + " not found");
  return Target;
}

// The module handle is ignored; the lookup is the same as for ReadComponentRes.
TComponent* ReadComponentResEx(HINST, const String& ResName) { return ReadComponentRes(ResName, nullptr); }

TComponent* ReadComponentResFile(const String& FileName, TComponent* Instance) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  // Expects a file with a resource header, as WriteComponentResFile produces; there is no format
  // detection here.
  return Stream.ReadComponentRes(Instance);
}

void WriteComponentResFile(const String& FileName, TComponent* Instance) {
  TFileStream Stream(FileName, fmCreate);
  // The resource is named after the instance's class, so Instance must not be null.
  Stream.WriteComponentRes(Instance->ClassName(), Instance);
}

}  // namespace vcl
