// The XML serializer of published properties.
#include "KxcXMLSerializer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "KxcConst.h"
#include "KxcLanguageLoader.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS(XMLSerializerException, Exception)
VCL_CLASS(EKxcXMLSerializerException, Exception)
VCL_CLASS(EKxcXMLOpenTagNotFoundException, XMLSerializerException)
VCL_CLASS(EKxcXMLCloseTagNotFoundException, XMLSerializerException)
VCL_CLASS(EKxcXMLUnknownPropertyException, XMLSerializerException)

VCL_CLASS_EX(TKxcXMLSerializer, TKxComponent, &DefaultFactory<TKxcXMLSerializer>, {
  using C = TKxcXMLSerializer;
  RegisterEventType("TOnGetXMLHeader", TOnGetXMLHeader::Signature());
  RegisterEventType("TBeforeParsingEvent", TBeforeParsingEvent::Signature());
  Published<C>(Rec)
      .Prop("GenerateFormattedXML", &C::GetGenerateFormattedXML, &C::SetGenerateFormattedXML).Default(true)
      .Prop("ExcludeEmptyValues", &C::GetExcludeEmptyValues, &C::SetExcludeEmptyValues).Default(false)
      .Prop("ExcludeDefaultValues", &C::GetExcludeDefaultValues, &C::SetExcludeDefaultValues).Default(false)
      .Prop("ReplaceReservedSymbols", &C::GetReplaceReservedSymbols, &C::SetReplaceReservedSymbols).Default(false)
      .Prop("StrongConformity", &C::GetStrongConformity, &C::SetStrongConformity).Default(true)
      .Prop("IgnoreUnknownTags", &C::GetIgnoreUnknownTags, &C::SetIgnoreUnknownTags).Default(false)
      .Prop("WrapCollections", &C::GetWrapCollections, &C::SetWrapCollections).Default(true)
      .Prop("OnGetXMLHeader", &C::OnGetXMLHeader)
      .Prop("BeforeParsing", &C::BeforeParsing);
})

TKxcXMLSerializer::TKxcXMLSerializer(TComponent* AOwner) : TKxComponent(AOwner) {}

void TKxcXMLSerializer::Check(bool Condition, const String& Msg, TErrorKind Kind) {
  if (Condition) return;
  const String Text = "XMLSerializerException\r\n\r\n" + Msg;
  switch (Kind) {
    case ekOpenTag: throw EKxcXMLOpenTagNotFoundException(Text);
    case ekCloseTag: throw EKxcXMLCloseTagNotFoundException(Text);
    case ekUnknownProperty: throw EKxcXMLUnknownPropertyException(Text);
    default: throw EKxcXMLSerializerException(Text);
  }
}

namespace {

// Kinds written as a value text.
bool XmlSimpleKind(TTypeKind K) {
  switch (K) {
    case tkInteger: case tkChar: case tkEnumeration: case tkFloat: case tkString: case tkSet:
    case tkWChar: case tkLString: case tkWString: case tkVariant: case tkUString:
      return true;
    default:
      return false;
  }
}

// Kinds the DTD and the writer leave out.
bool XmlSkippedKind(TTypeKind K) {
  return K == tkMethod || K == tkArray || K == tkRecord || K == tkInterface || K == tkDynArray ||
         K == tkUnknown;
}

// An object that is a part of Owner: anything persistent but a component,
// or a sub-component Owner owns. Other components are references.
bool XmlIsPart(TObject* Owner, TObject* Sub) {
  if (!Sub || !Sub->InheritsFrom(TPersistent::StaticClass())) return false;
  auto* C = dynamic_cast<TComponent*>(Sub);
  return !C || (C->ComponentStyle().Contains(csSubComponent) && C->Owner() == Owner);
}

// The usual text of the number, or one of 17 digits when that would not
// read back as the same value (of a Single property, as the same Single).
String XmlFloatText(Extended V, bool IsSingle) {
  String T = FloatToStr(V);
  if (!std::isfinite(double(V))) return T;
  String Back = T;
  const char Sep = char(DecimalSeparator());
  for (char& C : Back)
    if (C == Sep) C = '.';
  const double Read = std::strtod(Back.c_str(), nullptr);
  if (IsSingle ? float(Read) == float(V) : Read == double(V)) return T;
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "%.17g", double(V));
  T = Buf;
  for (char& C : T)
    if (C == '.') C = Sep;
  return T;
}

String XmlValueText(TObject* Obj, PPropInfo P) {
  switch (P->Kind()) {
    case tkInteger: return IntToStr(GetOrdProp(Obj, P));
    case tkChar: case tkWChar: {
      // The character as UTF-8 (a Char holds a Latin-1 code).
      const Int64 C = GetOrdProp(Obj, P) & (P->Kind() == tkChar ? 0xFF : 0xFFFF);
      if (C == 0) return String();
      String R;
      if (C < 0x80) {
        R += char(C);
      } else if (C < 0x800) {
        R += char(0xC0 | (C >> 6));
        R += char(0x80 | (C & 0x3F));
      } else {
        R += char(0xE0 | (C >> 12));
        R += char(0x80 | ((C >> 6) & 0x3F));
        R += char(0x80 | (C & 0x3F));
      }
      return R;
    }
    case tkEnumeration: return GetEnumProp(Obj, P);
    case tkSet: return GetSetProp(Obj, P, false);
    case tkFloat: return XmlFloatText(GetFloatProp(Obj, P), P->PropType && P->PropType->FloatType == ftSingle);
    case tkVariant: return VarToStr(GetVariantProp(Obj, P));
    default: return GetStrProp(Obj, P);
  }
}

// Every '&' and quote is written as an entity so the document stays well
// formed; '<' and '>' only when asked (a value runs up to its own close tag,
// so they read back either way).
}  // namespace

String KxcXmlText(const String& S) {
  static const char Replacement[] = "\xEF\xBF\xBD";
  String R;
  R.reserve(S.size());
  const size_t N = S.size();
  for (size_t I = 0; I < N;) {
    const Byte B0 = Byte(S[I]);
    if (B0 < 0x80) {
      if (B0 < 0x20 && B0 != '\t' && B0 != '\n' && B0 != '\r') R += Replacement;
      else R += char(B0);
      ++I;
      continue;
    }
    const size_t Len = B0 >= 0xC2 && B0 <= 0xDF ? 2 : B0 >= 0xE0 && B0 <= 0xEF ? 3 : B0 >= 0xF0 && B0 <= 0xF4 ? 4 : 0;
    bool Ok = Len > 0 && I + Len <= N;
    for (size_t K = 1; Ok && K < Len; ++K) Ok = (Byte(S[I + K]) & 0xC0) == 0x80;
    if (Ok) {
      const Byte B1 = Byte(S[I + 1]);
      if (B0 == 0xE0 && B1 < 0xA0) Ok = false;                 // overlong
      if (B0 == 0xED && B1 >= 0xA0) Ok = false;                // surrogate
      if (B0 == 0xF0 && B1 < 0x90) Ok = false;                 // overlong
      if (B0 == 0xF4 && B1 >= 0x90) Ok = false;                // beyond U+10FFFF
      if (B0 == 0xEF && B1 == 0xBF && Len == 3 && Byte(S[I + 2]) >= 0xBE) Ok = false;  // U+FFFE, U+FFFF
    }
    if (Ok) {
      R.append(S, I, Len);
      I += Len;
    } else {
      R += Replacement;
      ++I;
    }
  }
  return R;
}

namespace {

String XmlEscape(const String& Raw, bool Angles) {
  const String S = KxcXmlText(Raw);
  String R;
  R.reserve(S.size());
  for (char C : S) {
    switch (C) {
      case '&': R += "&amp;"; break;
      case '"': R += "&quot;"; break;
      case '\'': R += "&apos;"; break;
      case '<': if (Angles) R += "&lt;"; else R += C; break;
      case '>': if (Angles) R += "&gt;"; else R += C; break;
      default: R += C;
    }
  }
  return R;
}

String XmlUnescape(const String& S) {
  if (S.find('&') == String::npos) return S;
  String R;
  R.reserve(S.size());
  static const std::pair<const char*, char> Entities[] = {
      {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '&') {
      bool Done = false;
      for (const auto& [E, Ch] : Entities) {
        if (S.compare(I, strlen(E), E) == 0) {
          R += Ch;
          I += strlen(E) - 1;
          Done = true;
          break;
        }
      }
      if (Done) continue;
    }
    R += S[I];
  }
  return R;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
struct TKxcXMLSerializer::TWriter {
  TKxcXMLSerializer& S;
  String Out;
  String Tab, Line;
  std::vector<TObject*> Path;  // the objects being written, outermost first

  void Indent(Integer Level) {
    Out += Line;
    for (Integer I = 0; I < Level; ++I) Out += Tab;
  }
  void Open(const String& Name, Integer Level) {
    Indent(Level);
    Out += '<';
    Out += Name;
    Out += '>';
  }
  void Close(const String& Name) {
    Out += "</";
    Out += Name;
    Out += '>';
  }

  void Props(TObject* Obj, Integer Level) {
    for (PPropInfo P : GetPropList(Obj->ClassType())) {
      if (!P->IsReadable() || !IsStoredProp(Obj, P)) continue;
      const TTypeKind K = P->Kind();
      if (XmlSimpleKind(K)) {
        const String V = XmlValueText(Obj, P);
        if (S.FExcludeEmptyValues && V.empty()) continue;
        if (S.FExcludeDefaultValues && (K == tkInteger || K == tkChar || K == tkWChar || K == tkEnumeration || K == tkSet) &&
            P->Default != NoDefault && GetOrdProp(Obj, P) == P->Default)
          continue;
        Open(P->Name, Level);
        Out += XmlEscape(V, S.FReplaceReservedSymbols);
        Close(P->Name);
      } else if (K == tkClass) {
        TObject* Sub = GetObjectProp(Obj, P);
        if (!XmlIsPart(Obj, Sub) || std::find(Path.begin(), Path.end(), Sub) != Path.end()) continue;
        Path.push_back(Sub);
        struct TPop {
          std::vector<TObject*>& P;
          ~TPop() { P.pop_back(); }
        } Pop{Path};
        if (auto* L = dynamic_cast<TStrings*>(Sub)) {
          Open(P->Name, Level);
          Out += XmlEscape(L->GetCommaText(), S.FReplaceReservedSymbols);
          Indent(Level);
          Close(P->Name);
        } else if (auto* Coll = dynamic_cast<TCollection*>(Sub)) {
          Integer ItemLevel = Level;
          if (S.FWrapCollections) {
            Open(P->Name, Level);
            Props(Coll, Level + 1);
            ItemLevel = Level + 1;
          }
          for (Integer I = 0; I < Coll->GetCount(); ++I) {
            TCollectionItem* It = Coll->GetItem(I);
            Open(It->ClassName(), ItemLevel);
            Props(It, ItemLevel + 1);
            Indent(ItemLevel);
            Close(It->ClassName());
          }
          if (S.FWrapCollections) {
            Indent(Level);
            Close(P->Name);
          }
        } else {
          Open(P->Name, Level);
          Props(Sub, Level + 1);
          Indent(Level);
          Close(P->Name);
        }
      }
    }
  }
};

void TKxcXMLSerializer::Serialize(TObject* Obj, TStream* Stream) {
  if (!Obj || !Stream) throw EKxcXMLSerializerException("Serialize needs an object and a stream");
  TWriter W{*this, {}, FGenerateFormattedXML ? "\t" : "", FGenerateFormattedXML ? "\r\n" : "", {Obj}};
  String Header;
  if (OnGetXMLHeader) OnGetXMLHeader(this, Header);
  W.Out = Header;
  W.Open(Obj->ClassName(), 0);
  W.Props(Obj, 1);
  W.Indent(0);
  W.Close(Obj->ClassName());
  Stream->WriteBuffer(W.Out.data(), Int64(W.Out.size()));
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
struct TKxcXMLSerializer::TReader {
  TKxcXMLSerializer& S;
  const String& B;

  static String OpenTag(const String& N) { return "<" + N + ">"; }
  static String CloseTag(const String& N) { return "</" + N + ">"; }

  // Finds the element N from Pos before Limit; gives the content range and
  // the position after its close tag. False when the open tag is missing.
  // A simple value (Nested false) runs up to its own close tag, whatever it
  // holds; an object's element steps over elements of the same name inside.
  bool Element(const String& N, size_t Pos, size_t Limit, size_t& From, size_t& To, size_t& After,
               bool Nested = true) {
    const String O = OpenTag(N);
    const size_t At = B.find(O, Pos);
    if (At == String::npos || At >= Limit) return false;
    From = At + O.size();
    const String C = CloseTag(N);
    // The matching close tag: elements of the same name inside (a part
    // whose own part has the property's name) are stepped over.
    // Each part of the text is searched once, so a run of open tags takes
    // linear time.
    size_t End = From, Close = String::npos;
    for (Integer Depth = 0;;) {
      if (Close == String::npos) {
        Close = B.find(C, End);
        if (Close == String::npos || Close + C.size() > Limit) {
          End = String::npos;
          break;
        }
      }
      const size_t Inner = Nested ? std::string_view(B).substr(End, Close - End).find(O) : std::string_view::npos;
      if (Inner != std::string_view::npos) {
        ++Depth;
        End = End + Inner + O.size();
        continue;
      }
      if (Depth == 0) {
        End = Close;
        break;
      }
      --Depth;
      End = Close + C.size();
      Close = String::npos;
    }
    Check(End != String::npos, Format(RsCloseXMLTagNotFound, {N}), ekCloseTag);
    To = End;
    After = End + C.size();
    return true;
  }

  size_t SkipBlanks(size_t Pos, size_t Limit) {
    while (Pos < Limit && Byte(B[Pos]) < 34) ++Pos;
    return Pos;
  }

  void SetSimple(TObject* Obj, PPropInfo P, const String& Raw) {
    if (!P->IsWritable() || !S.MaySet(Obj, P)) return;
    const String V = XmlUnescape(Raw);
    switch (P->Kind()) {
      case tkInteger: {
        const Int64 N = StrToInt64(Trim(V));
        const PTypeInfo T = P->PropType;
        if (T && T->MinValue < T->MaxValue && (N < T->MinValue || N > T->MaxValue))
          throw ERangeError(Format("The value %s of %s lies outside its range", {Trim(V), P->Name}));
        SetOrdProp(Obj, P, N);
        break;
      }
      case tkChar: case tkWChar: {
        // The first character of the UTF-8 text.
        Int64 C = V.empty() ? 0 : Byte(V[0]);
        if (C >= 0xC0 && C < 0xE0 && V.size() >= 2) C = ((C & 0x1F) << 6) | (Byte(V[1]) & 0x3F);
        else if (C >= 0xE0 && C < 0xF0 && V.size() >= 3)
          C = ((C & 0x0F) << 12) | ((Byte(V[1]) & 0x3F) << 6) | (Byte(V[2]) & 0x3F);
        const PTypeInfo T = P->PropType;
        if (T && T->MinValue < T->MaxValue && C > T->MaxValue)
          throw ERangeError(Format("The character of %s lies outside its range", {P->Name}));
        SetOrdProp(Obj, P, C);
        break;
      }
      case tkEnumeration: SetEnumProp(Obj, P, Trim(V)); break;
      case tkSet: SetSetProp(Obj, P, "[" + V + "]"); break;
      case tkFloat: {
        // Either separator reads, whatever the writing system used.
        String T = Trim(V);
        const char Sep = char(DecimalSeparator());
        for (char& C : T)
          if (C == '.' || C == ',') C = Sep;
        SetFloatProp(Obj, P, StrToFloat(T));
        break;
      }
      case tkVariant: SetVariantProp(Obj, P, Variant(V)); break;
      default: SetStrProp(Obj, P, V); break;
    }
  }

  // Reads the items of Coll from Pos up to Limit: one element named after
  // the item class after another; the list ends where no further item
  // element follows. Returns the position after the last item.
  size_t Items(TCollection* Coll, size_t Pos, size_t Limit) {
    Coll->BeginUpdate();
    try {
      Coll->Clear();
      const String Name = Coll->GetItemClass()->Name;
      const String O = OpenTag(Name);
      for (;;) {
        const size_t Next = SkipBlanks(Pos, Limit);
        if (Next >= Limit || B.compare(Next, O.size(), O) != 0) break;
        size_t From, To, After;
        Element(Name, Next, Limit, From, To, After);
        TCollectionItem* It = Coll->Add();
        try {
          Props(It, From, To);
        } catch (...) {
          delete It;
          throw;
        }
        Pos = After;
      }
    } catch (...) {
      Coll->EndUpdate();
      throw;
    }
    Coll->EndUpdate();
    return Pos;
  }

  // Reads the child elements between From and To into Obj's properties.
  void Props(TObject* Obj, size_t From, size_t To) {
    size_t Pos = From;
    for (;;) {
      Pos = SkipBlanks(Pos, To);
      if (Pos >= To || B[Pos] != '<') break;
      const size_t NameEnd = B.find('>', Pos);
      Check(NameEnd != String::npos && NameEnd < To, Format(RsCloseXMLTagNotFound, {B.substr(Pos + 1, 16)}), ekCloseTag);
      String Name = B.substr(Pos + 1, NameEnd - Pos - 1);
      PPropInfo P = GetPropInfo(Obj, Name);
      if (P && XmlSkippedKind(P->Kind())) P = nullptr;
      if (!P && !S.FWrapCollections) {
        // Unwrapped items stand in the owner's element: the collection
        // property named after the item class with "s", or else the one
        // whose items are of that class.
        TCollection* Coll = nullptr;
        PPropInfo CollProp = nullptr;
        if (PPropInfo PS = GetPropInfo(Obj, Name + "s"); PS && PS->Kind() == tkClass) {
          Coll = dynamic_cast<TCollection*>(GetObjectProp(Obj, PS));
          CollProp = PS;
        }
        if (!Coll)
          for (PPropInfo PC : GetPropList(Obj->ClassType(), TTypeKinds{tkClass}))
            if (auto* C = dynamic_cast<TCollection*>(GetObjectProp(Obj, PC)); C && C->GetItemClass()->Name == Name) {
              Coll = C;
              CollProp = PC;
              break;
            }
        if (Coll && !S.MaySet(Obj, CollProp)) {
          // A guarded collection: its items are stepped over.
          size_t IFrom, ITo, IAfter;
          while (Element(Name, SkipBlanks(Pos, To), To, IFrom, ITo, IAfter) &&
                 B.compare(SkipBlanks(Pos, To), Name.size() + 2, OpenTag(Name)) == 0)
            Pos = IAfter;
          continue;
        }
        if (Coll) {
          Pos = Items(Coll, Pos, To);
          continue;
        }
      }
      size_t VFrom, VTo, After;
      Element(Name, Pos, To, VFrom, VTo, After, !(P && XmlSimpleKind(P->Kind())));
      if (!P) {
        Check(S.FIgnoreUnknownTags, Format(RsUnknownProperty, {Name}), ekUnknownProperty);
        Pos = After;
        continue;
      }
      if (XmlSimpleKind(P->Kind())) {
        SetSimple(Obj, P, B.substr(VFrom, VTo - VFrom));
      } else if (P->Kind() == tkClass) {
        TObject* Sub = GetObjectProp(Obj, P);
        // References to other components are not followed; guarded lists
        // (SQL text, file lists) only where the host allows them.
        if (!XmlIsPart(Obj, Sub) || !S.MaySet(Obj, P)) {
          Pos = After;
          continue;
        }
        if (auto* L = dynamic_cast<TStrings*>(Sub))
          L->SetCommaText(XmlUnescape(B.substr(VFrom, VTo - VFrom)));
        else if (auto* Coll = dynamic_cast<TCollection*>(Sub)) {
          // The wrapper holds the collection's own properties, then its items.
          size_t ItemsAt = VFrom;
          const String ItemOpen = OpenTag(Coll->GetItemClass()->Name);
          const size_t First = B.find(ItemOpen, VFrom);
          const size_t OwnEnd = First == String::npos || First > VTo ? VTo : First;
          Props(Coll, VFrom, OwnEnd);
          ItemsAt = OwnEnd;
          Items(Coll, ItemsAt, VTo);
        } else if (Sub && Sub->InheritsFrom(TPersistent::StaticClass()))
          Props(Sub, VFrom, VTo);
      }
      Pos = After;
    }
  }
};

bool TKxcXMLSerializer::MaySet(TObject* Obj, PPropInfo P) const {
  if (!TKxcLanguageLoader::IsGuardedProperty(P->Name)) return true;
  for (Integer I = 0; I < FAllowed->Count(); ++I) {
    const String& A = FAllowed->Strings(I);
    if (A == P->Name) return true;
    for (TClass C = Obj ? Obj->ClassType() : nullptr; C; C = C->Parent)
      if (A == C->Name + "." + P->Name) return true;
  }
  return false;
}

void TKxcXMLSerializer::DeSerialize(TObject* Obj, TStream* Stream) {
  if (!Obj || !Stream) throw EKxcXMLSerializerException("DeSerialize needs an object and a stream");
  String Buffer;
  const Int64 Size = Stream->Size() - Stream->Position();
  Buffer.resize(size_t(std::max<Int64>(0, Size)));
  if (!Buffer.empty()) Stream->ReadBuffer(Buffer.data(), Int64(Buffer.size()));
  if (BeforeParsing) BeforeParsing(this, Buffer);
  TReader R{*this, Buffer};
  size_t From, To, After;
  const String Name = Obj->ClassName();
  if (!R.Element(Name, 0, Buffer.size(), From, To, After)) {
    Check(!FStrongConformity, Format(RsOpenXMLTagNotFound, {Name}), ekOpenTag);
    return;
  }
  R.Props(Obj, From, To);
}

// ---------------------------------------------------------------------------
// DTD
// ---------------------------------------------------------------------------
namespace {

struct TXmlDtdWriter {
  bool Wrap;
  // Content per element name, in the order the names are first met. A name
  // met as text in one place and as an object in another (a font and a
  // colour both called Cells) gets mixed content that allows both.
  struct TModel {
    bool Text = false;
    std::vector<String> Children;
  };
  std::vector<String> Order;
  std::map<String, TModel> Models;
  std::vector<TObject*> Path;  // the objects being declared, outermost first

  void Declare(const String& Name, bool Text, const std::vector<String>& Children) {
    auto [It, Added] = Models.try_emplace(Name);
    if (Added) Order.push_back(Name);
    TModel& M = It->second;
    M.Text = M.Text || Text || Children.empty();
    for (const String& C : Children)
      if (std::find(M.Children.begin(), M.Children.end(), C) == M.Children.end()) M.Children.push_back(C);
  }

  // Declares the parts of Obj, then gives Obj's own children.
  std::vector<String> Parts(TObject* Obj) {
    std::vector<String> Names;
    auto Join = [&](const String& N) {
      if (std::find(Names.begin(), Names.end(), N) == Names.end()) Names.push_back(N);
    };
    for (PPropInfo P : GetPropList(Obj->ClassType())) {
      const TTypeKind K = P->Kind();
      if (XmlSkippedKind(K) || K == tkInt64) continue;
      if (XmlSimpleKind(K)) {
        Declare(P->Name, true, {});
        Join(P->Name);
      } else if (K == tkClass) {
        TObject* Sub = GetObjectProp(Obj, P);
        if (!XmlIsPart(Obj, Sub) || std::find(Path.begin(), Path.end(), Sub) != Path.end()) continue;
        Path.push_back(Sub);
        struct TPop {
          std::vector<TObject*>& P;
          ~TPop() { P.pop_back(); }
        } Pop{Path};
        if (dynamic_cast<TStrings*>(Sub)) {
          Declare(P->Name, true, {});
          Join(P->Name);
        } else if (auto* Coll = dynamic_cast<TCollection*>(Sub)) {
          const String ItemName = Coll->GetItemClass()->Name;
          // The item model comes from an item: a passing one when the
          // collection is empty.
          std::unique_ptr<TObject> Probe;
          TObject* Item = Coll->GetCount() ? static_cast<TObject*>(Coll->GetItem(0)) : nullptr;
          if (!Item && Coll->GetItemClass()->Factory) {
            Probe.reset(Coll->GetItemClass()->Factory(nullptr));
            Item = Probe.get();
          }
          Declare(ItemName, false, Item ? Parts(Item) : std::vector<String>{});
          if (Wrap) {
            std::vector<String> Own = Parts(Coll);
            Own.push_back(ItemName);
            Declare(P->Name, false, Own);
            Join(P->Name);
          } else {
            Join(ItemName);
          }
        } else {
          Declare(P->Name, false, Parts(Sub));
          Join(P->Name);
        }
      }
    }
    return Names;
  }

  // Children in any order and number: the writer leaves out what options
  // exclude, so no fixed sequence could be declared.
  String Text() const {
    String Out;
    for (const String& Name : Order) {
      const TModel& M = Models.at(Name);
      String Content;
      if (M.Children.empty()) {
        Content = "(#PCDATA)";
      } else {
        Content = M.Text ? "(#PCDATA" : "(";
        for (size_t I = 0; I < M.Children.size(); ++I) Content += (I || M.Text ? "|" : "") + M.Children[I];
        Content += ")*";
      }
      Out += "<!ELEMENT " + Name + " " + Content + ">\r\n";
    }
    return Out;
  }
};

}  // namespace

void TKxcXMLSerializer::GenerateDTD(TObject* Obj, TStream* Stream) {
  if (!Obj || !Stream) throw EKxcXMLSerializerException("GenerateDTD needs an object and a stream");
  TXmlDtdWriter W{FWrapCollections, {}, {}, {Obj}};
  W.Declare(Obj->ClassName(), false, W.Parts(Obj));
  const String Out = W.Text();
  Stream->WriteBuffer(Out.data(), Int64(Out.size()));
}

}  // namespace kx
