// Name paths and selection patterns of the XML object model.
#include <memory>
#include <string_view>
#include <vector>

#include "KxBrennConst.h"
#include "KxXmlTree.h"
#include "SysUtils.h"

namespace kx {

namespace {

void SplitAtSlash(const String& Path, String& Step, String& Rest) {
  size_t Slash = Path.find('/');
  Step = Path.substr(0, Slash);
  Rest = Slash == String::npos ? String() : Path.substr(Slash + 1);
}

// The child a name-path step names, or nil.
TKxXMLNode* StepChild(const TKxXMLNode* N, const String& Step) {
  size_t Open = Step.find('[');
  String Name = Step.substr(0, Open);
  Integer Wanted = 0;
  bool Last = false;
  if (Open != String::npos) {
    String Index = Step.size() > Open + 1 ? Step.substr(Open + 1, Step.size() - Open - 2) : String();
    Integer I;
    if (Index == "end") {
      Last = true;
    } else if (!TryStrToInt(Index, I) || I < -1) {
      return nullptr;
    } else {
      Last = I == -1;
      Wanted = I;
    }
  }
  TKxXMLNode* Found = nullptr;
  Integer Seen = 0;
  for (void* P : N->Nodes) {
    auto* C = static_cast<TKxXMLNode*>(P);
    if (C->Name != Name) continue;
    if (Last)
      Found = C;
    else if (Seen++ == Wanted)
      return C;
  }
  return Found;
}

struct TOperatorWord {
  const char* Text;
  TKxXMLFilterOperator Op;
};
// In the order they are looked for: the first that occurs decides.
const TOperatorWord OperatorWords[] = {
    {" $ne$ ", xfoNE},   {" $ine$ ", xfoINE}, {" $ge$ ", xfoGE},   {" $ige$ ", xfoIGE}, {" $gt$ ", xfoGT},
    {" $igt$ ", xfoIGT}, {" $le$ ", xfoLE},   {" $ile$ ", xfoILE}, {" $lt$ ", xfoLT},   {" $ilt$ ", xfoILT},
    {" $eq$ ", xfoEQ},   {" $ieq$ ", xfoIEQ}, {" = ", xfoEQ}};

bool SplitCondition(const String& C, TKxXMLFilterAtom& Atom) {
  for (const auto& W : OperatorWords) {
    size_t At = C.find(W.Text);
    if (At == String::npos) continue;
    Atom.FilterOperator = W.Op;
    Atom.Name = Trim(C.substr(0, At));
    String V = Trim(C.substr(At + std::char_traits<char>::length(W.Text)));
    if (!V.empty() && (V.front() == '"' || V.front() == '\'')) V.erase(0, 1);
    if (!V.empty() && (V.back() == '"' || V.back() == '\'')) V.pop_back();
    Atom.Value = V;
    return !Atom.Name.empty() && !Atom.Value.empty();
  }
  Atom.FilterOperator = xfoNOP;
  Atom.Name = C;
  Atom.Value.clear();
  return true;
}

bool Passes(const String& X, const TKxXMLFilterAtom* A) {
  const String& V = A->Value;
  auto Numbers = [&](auto Cmp) {
    Extended L, R;
    return TryStrToFloat(X, L) && TryStrToFloat(V, R) && Cmp(L, R);
  };
  switch (A->FilterOperator) {
    case xfoNOP: return true;
    case xfoEQ: return X == V;
    case xfoIEQ: return AnsiSameText(X, V);
    case xfoNE: return X != V;
    case xfoINE: return !AnsiSameText(X, V);
    case xfoGE: return Numbers([](Extended L, Extended R) { return L >= R; });
    case xfoLE: return Numbers([](Extended L, Extended R) { return L <= R; });
    case xfoGT: return Numbers([](Extended L, Extended R) { return L > R; });
    case xfoLT: return Numbers([](Extended L, Extended R) { return L < R; });
    case xfoIGE: return AnsiCompareText(X, V) >= 0;
    case xfoILE: return AnsiCompareText(X, V) <= 0;
    case xfoIGT: return AnsiCompareText(X, V) > 0;
    case xfoILT: return AnsiCompareText(X, V) < 0;
  }
  return false;
}

bool Holds(const TKxXMLNode* N, const TKxXMLFilterAtom* A) {
  if (!A->AttributeFilter) {
    TKxXMLNode* C = N->GetNamedNode(A->Name);
    return C && Passes(VarToStr(C->Value), A);
  }
  if (A->Name != "*") {
    TKxXMLAttribute* At = N->GetNamedAttribute(A->Name);
    return At && Passes(VarToStr(At->Value), A);
  }
  for (void* P : N->Attributes)
    if (Passes(VarToStr(static_cast<TKxXMLAttribute*>(P)->Value), A)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Name paths
// ---------------------------------------------------------------------------
TKxXMLNode* TKxXMLNode::GetNamePathNode(const String& Path) {
  TKxXMLNode* N = this;
  String Left = Path, Step, Rest;
  for (;;) {
    if (!N->HasChildNodes()) return nullptr;
    if (Left.empty()) return N;
    SplitAtSlash(Left, Step, Rest);
    N = StepChild(N, Step);
    if (!N || Rest.empty()) return N;
    Left = Rest;
  }
}

TKxXMLNode* TKxXMLNode::ForceNamePathNode(const String& Path) {
  // Every step is checked before the first node is made.
  String Left = Path, Step, Rest;
  for (;;) {
    SplitAtSlash(Left, Step, Rest);
    size_t Plus = Step.find('+');
    if (Plus != String::npos) Step.erase(Plus, 1);
    if (Step.empty()) throw EKxXMLError(Format(RsEXMLEmptyPathStep, {Path}));
    if (Rest.empty()) break;
    Left = Rest;
  }
  TKxXMLNode* N = this;
  Left = Path;
  for (;;) {
    SplitAtSlash(Left, Step, Rest);
    size_t Plus = Step.find('+');
    TKxXMLNode* C = nullptr;
    if (Plus != String::npos) {
      Step.erase(Plus, 1);
    } else {
      C = N->GetNamedNode(Step);
    }
    if (!C) C = N->AddNode(Step, String());
    if (Rest.empty()) return C;
    N = C;
    Left = Rest;
  }
}

TKxXMLAttribute* TKxXMLNode::ForceNamePathNodeAttribute(const String& Path, const String& AName,
                                                        const Variant& AValue) {
  TKxXMLNode* N = ForceNamePathNode(Path);
  if (TKxXMLAttribute* A = N->GetNamedAttribute(AName)) {
    A->Value = AValue;
    return A;
  }
  return N->AddAttribute(AName, AValue);
}

TKxXMLAttribute* TKxXMLNode::GetNamePathNodeAttribute(const String& Path, const String& AName) {
  TKxXMLNode* N = GetNamePathNode(Path);
  return N ? N->GetNamedAttribute(AName) : nullptr;
}

void TKxXMLNode::DeleteNamePathNode(const String& Path) {
  if (Path.empty()) return;
  TKxXMLNode* N = GetNamePathNode(Path);
  if (N && N->ParentNode) N->ParentNode->RemoveChildNode(N);
}

void TKxXMLNode::DeleteNamePathNodeAttribute(const String& Path, const String& AName) {
  TKxXMLNode* N = GetNamePathNode(Path);
  if (!N) return;
  Integer I = N->Attributes.IndexOf(N->GetNamedAttribute(AName));
  if (I >= 0) N->DeleteAttribute(I);
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------
void TKxXMLFilter::Initialize(const String& Text) {
  for (void* P : Conditions) delete static_cast<TKxXMLFilterAtom*>(P);
  Conditions.Clear();
  size_t Open = Text.find('[');
  Name = Text.substr(0, Open);
  if (Open == String::npos) return;
  // The remainder is a view that moves along the text, not a copy.
  std::string_view Left(Text);
  Left.remove_prefix(Open);
  while (!Left.empty()) {
    while (!Left.empty() && static_cast<unsigned char>(Left.front()) <= ' ') Left.remove_prefix(1);
    while (!Left.empty() && static_cast<unsigned char>(Left.back()) <= ' ') Left.remove_suffix(1);
    size_t From = Left.find('[');
    if (From == std::string_view::npos) break;
    size_t To = Left.find(']', From + 1);
    if (To == std::string_view::npos) break;
    String C(Left.substr(From + 1, To - From - 1));
    Left.remove_prefix(To + 1);
    if (C.empty()) break;
    auto Atom = std::make_unique<TKxXMLFilterAtom>();
    Atom->AttributeFilter = C[0] == '@';
    if (Atom->AttributeFilter) C.erase(0, 1);
    if (!SplitCondition(C, *Atom)) break;
    Conditions.Add(Atom.release());
  }
}

bool TKxXMLNode::MatchFilter(const TKxXMLFilter* Filter) const {
  // An empty name or "*" stands for any element. Blanks between the name
  // and its first condition are no part of the name.
  std::string_view Want = Filter->Name;
  if (Filter->Conditions.Count() > 0)
    while (!Want.empty() && static_cast<unsigned char>(Want.back()) <= ' ') Want.remove_suffix(1);
  bool AnyName = Want == "*" || (Want.empty() && Filter->Conditions.Count() > 0);
  if (!AnyName && std::string_view(Name) != Want) return false;
  for (Integer I = 0; I < Filter->Conditions.Count(); ++I)
    if (!Holds(this, Filter->Condition(I))) return false;
  return true;
}

void TKxXMLNode::SelectNodes(const String& Pattern, TList* List) {
  // Each level of the search is a frame of an explicit stack rather than a
  // call, so a deep search in a deep tree cannot exhaust the machine stack;
  // the nodes are found in the order a recursive search finds them. A frame
  // holds where its part of the pattern starts rather than a copy of it.
  constexpr size_t None = String::npos;
  struct TFrame {
    TKxXMLNode* N;
    bool Deep;
    size_t From;  // the pattern of this level, after a leading "//"
    size_t Rest;  // what follows the step, or None
    std::unique_ptr<TKxXMLFilter> Filter;
    Integer Next;
  };
  std::vector<TFrame> Stack;
  // Deep: a search below a node that did not match, with the same pattern.
  auto Enter = [&](TKxXMLNode* N, size_t From, bool Deep) {
    if (!N->HasChildNodes()) return;
    if (!Deep && Pattern.compare(From, 2, "//") == 0) {
      Deep = true;
      From += 2;
    }
    size_t Slash = Pattern.find('/', From);
    size_t Rest = None;
    if (Slash != None) Rest = Slash + 1 < Pattern.size() && Pattern[Slash + 1] == '/' ? Slash : Slash + 1;
    auto Filter = std::make_unique<TKxXMLFilter>(Pattern.substr(From, Slash == None ? None : Slash - From));
    Stack.push_back({N, Deep, From, Rest, std::move(Filter), 0});
  };
  Enter(this, 0, false);
  while (!Stack.empty()) {
    TFrame& F = Stack.back();
    if (F.Next >= F.N->Nodes.Count()) {
      Stack.pop_back();
      continue;
    }
    TKxXMLNode* C = F.N->Node(F.Next++);
    if (C->MatchFilter(F.Filter.get())) {
      if (F.Rest != None)
        Enter(C, F.Rest, false);
      else
        List->Add(C);
    } else if (F.Deep) {
      Enter(C, F.From, true);
    }
  }
}

TKxXMLNode* TKxXMLNode::SelectSingleNode(const String& Pattern) {
  // The first match in depth-first order, found with an explicit stack of
  // levels (a node, its step's filter, the next child to try) rather than a
  // call per step, and with offsets into the pattern rather than copies.
  constexpr size_t None = String::npos;
  struct TLevel {
    TKxXMLNode* N;
    size_t Rest;  // where the rest of the pattern starts, or None
    std::unique_ptr<TKxXMLFilter> Filter;
    Integer Next;
  };
  std::vector<TLevel> Stack;
  auto Enter = [&](TKxXMLNode* N, size_t From) {
    if (!N->HasChildNodes()) return;
    size_t Slash = Pattern.find('/', From);
    auto Filter = std::make_unique<TKxXMLFilter>(Pattern.substr(From, Slash == None ? None : Slash - From));
    Stack.push_back({N, Slash == None ? None : Slash + 1, std::move(Filter), 0});
  };
  Enter(this, 0);
  while (!Stack.empty()) {
    TLevel& L = Stack.back();
    if (L.Next >= L.N->Nodes.Count()) {
      Stack.pop_back();
      continue;
    }
    TKxXMLNode* C = L.N->Node(L.Next++);
    if (!C->MatchFilter(L.Filter.get())) continue;
    if (L.Rest == None) return C;
    Enter(C, L.Rest);
  }
  return nullptr;
}

}  // namespace kx
