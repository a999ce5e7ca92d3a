// Name paths and selection patterns of the XML object model.
#include <memory>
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
  String Left = Text.substr(Open);
  while (!Left.empty()) {
    Left = Trim(Left);
    size_t From = Left.find('[');
    if (From == String::npos) break;
    size_t To = Left.find(']', From + 1);
    if (To == String::npos) break;
    String C = Left.substr(From + 1, To - From - 1);
    Left.erase(0, To + 1);
    if (C.empty()) break;
    auto Atom = std::make_unique<TKxXMLFilterAtom>();
    Atom->AttributeFilter = C[0] == '@';
    if (Atom->AttributeFilter) C.erase(0, 1);
    if (!SplitCondition(C, *Atom)) break;
    Conditions.Add(Atom.release());
  }
}

bool TKxXMLNode::MatchFilter(const TKxXMLFilter* Filter) const {
  // An empty name or "*" stands for any element.
  bool AnyName = Filter->Name == "*" || (Filter->Name.empty() && Filter->Conditions.Count() > 0);
  if (!AnyName && Name != Filter->Name) return false;
  for (Integer I = 0; I < Filter->Conditions.Count(); ++I)
    if (!Holds(this, Filter->Condition(I))) return false;
  return true;
}

void TKxXMLNode::SelectNodes(const String& Pattern, TList* List) {
  // Each level of the search is a frame of an explicit stack rather than a
  // call, so a deep search in a deep tree cannot exhaust the machine stack;
  // the nodes are found in the order a recursive search finds them.
  struct TFrame {
    TKxXMLNode* N;
    bool Deep = false, HasRest = false;
    String Left, Rest;  // the pattern after a leading "//", and what follows the step
    std::unique_ptr<TKxXMLFilter> Filter;
    Integer Next = 0;
  };
  std::vector<TFrame> Stack;
  auto Enter = [&Stack](TKxXMLNode* N, const String& Pat) {
    if (!N->HasChildNodes()) return;
    TFrame F;
    F.N = N;
    F.Left = Pat;
    F.Deep = F.Left.compare(0, 2, "//") == 0;
    if (F.Deep) F.Left.erase(0, 2);
    String Step = F.Left;
    size_t Slash = F.Left.find('/');
    F.HasRest = Slash != String::npos;
    if (F.HasRest) {
      Step = F.Left.substr(0, Slash);
      F.Rest = F.Left.substr(Slash + 1 < F.Left.size() && F.Left[Slash + 1] == '/' ? Slash : Slash + 1);
    }
    F.Filter = std::make_unique<TKxXMLFilter>(Step);
    Stack.push_back(std::move(F));
  };
  Enter(this, Pattern);
  while (!Stack.empty()) {
    TFrame& F = Stack.back();
    if (F.Next >= F.N->Nodes.Count()) {
      Stack.pop_back();
      continue;
    }
    TKxXMLNode* C = F.N->Node(F.Next++);
    if (C->MatchFilter(F.Filter.get())) {
      if (F.HasRest)
        Enter(C, F.Rest);
      else
        List->Add(C);
    } else if (F.Deep) {
      Enter(C, "//" + F.Left);
    }
  }
}

TKxXMLNode* TKxXMLNode::SelectSingleNode(const String& Pattern) {
  if (!HasChildNodes()) return nullptr;
  size_t Slash = Pattern.find('/');
  TKxXMLFilter Filter(Pattern.substr(0, Slash));
  for (Integer I = 0; I < Nodes.Count(); ++I) {
    TKxXMLNode* C = Node(I);
    if (!C->MatchFilter(&Filter)) continue;
    if (Slash == String::npos) return C;
    if (TKxXMLNode* R = C->SelectSingleNode(Pattern.substr(Slash + 1))) return R;
  }
  return nullptr;
}

}  // namespace kx
