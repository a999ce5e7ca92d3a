// The XML serializer of published properties.
#include "KxcXMLSerializer.h"

#include <algorithm>
#include <map>
#include <set>

#include "KxcConst.h"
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

String XmlValueText(TObject* Obj, PPropInfo P) {
  switch (P->Kind()) {
    case tkInteger: return IntToStr(GetOrdProp(Obj, P));
    case tkChar: case tkWChar: {
      const Int64 C = GetOrdProp(Obj, P);
      return C ? String(1, char(C)) : String();
    }
    case tkEnumeration: return GetEnumProp(Obj, P);
    case tkSet: return GetSetProp(Obj, P, false);
    case tkFloat: return FloatToStr(GetFloatProp(Obj, P));
    case tkVariant: return VarToStr(GetVariantProp(Obj, P));
    default: return GetStrProp(Obj, P);
  }
}

// Every '&' and quote is written as an entity so the document stays well
// formed; '<' and '>' only when asked (a value runs up to its own close tag,
// so they read back either way).
String XmlEscape(const String& S, bool Angles) {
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
        if (!Sub || !Sub->InheritsFrom(TPersistent::StaticClass())) continue;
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
  TWriter W{*this, {}, FGenerateFormattedXML ? "\t" : "", FGenerateFormattedXML ? "\r\n" : ""};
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
  bool Element(const String& N, size_t Pos, size_t Limit, size_t& From, size_t& To, size_t& After) {
    const String O = OpenTag(N);
    const size_t At = B.find(O, Pos);
    if (At == String::npos || At >= Limit) return false;
    From = At + O.size();
    const String C = CloseTag(N);
    const size_t End = B.find(C, From);
    Check(End != String::npos && End + C.size() <= Limit, Format(RsCloseXMLTagNotFound, {N}), ekCloseTag);
    To = End;
    After = End + C.size();
    return true;
  }

  size_t SkipBlanks(size_t Pos, size_t Limit) {
    while (Pos < Limit && Byte(B[Pos]) < 34) ++Pos;
    return Pos;
  }

  void SetSimple(TObject* Obj, PPropInfo P, const String& Raw) {
    if (!P->IsWritable()) return;
    const String V = XmlUnescape(Raw);
    switch (P->Kind()) {
      case tkInteger: SetOrdProp(Obj, P, StrToInt64(Trim(V))); break;
      case tkChar: case tkWChar: SetOrdProp(Obj, P, V.empty() ? 0 : Byte(V[0])); break;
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
        if (PPropInfo PS = GetPropInfo(Obj, Name + "s"); PS && PS->Kind() == tkClass)
          Coll = dynamic_cast<TCollection*>(GetObjectProp(Obj, PS));
        if (!Coll)
          for (PPropInfo PC : GetPropList(Obj->ClassType(), TTypeKinds{tkClass}))
            if (auto* C = dynamic_cast<TCollection*>(GetObjectProp(Obj, PC)); C && C->GetItemClass()->Name == Name) {
              Coll = C;
              break;
            }
        if (Coll) {
          Pos = Items(Coll, Pos, To);
          continue;
        }
      }
      size_t VFrom, VTo, After;
      Element(Name, Pos, To, VFrom, VTo, After);
      if (!P) {
        Check(S.FIgnoreUnknownTags, Format(RsUnknownProperty, {Name}), ekUnknownProperty);
        Pos = After;
        continue;
      }
      if (XmlSimpleKind(P->Kind())) {
        SetSimple(Obj, P, B.substr(VFrom, VTo - VFrom));
      } else if (P->Kind() == tkClass) {
        TObject* Sub = GetObjectProp(Obj, P);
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
        if (!Sub || !Sub->InheritsFrom(TPersistent::StaticClass())) continue;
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
  TXmlDtdWriter W{FWrapCollections, {}, {}};
  W.Declare(Obj->ClassName(), false, W.Parts(Obj));
  const String Out = W.Text();
  Stream->WriteBuffer(Out.data(), Int64(Out.size()));
}

}  // namespace kx
