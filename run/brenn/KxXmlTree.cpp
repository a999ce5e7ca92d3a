/*
 * Keeps an XML tree in memory, lets callers build, search, move and copy its nodes, and writes it
 * out as text. A node owns its children and attributes, which point back to it; their destructors
 * use that pointer to leave the owner's list, so code that empties a list itself clears the
 * pointer first. Names, characters and duplicate attributes are checked when writing, not when
 * adding, and the first bad one throws. Walks over whole subtrees keep their own stack instead of
 * recursing. Node memory comes from a pool with a lock, but the tree has none, so threads sharing
 * one must take turns.
 */
#include "KxXmlTree.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "KxBrennConst.h"
#include "Utf8.h"
#include "KxXmlTree.internal.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS(EKxXMLError, EQuillException)
VCL_ENUM(TKxXMLValueType, xvtString, xvtCDATA)
VCL_ENUM(TKxXMLFilterOperator, xfoNOP, xfoEQ, xfoIEQ, xfoNE, xfoINE, xfoGE, xfoIGE, xfoLE, xfoILE, xfoGT, xfoIGT,
         xfoLT, xfoILT)
VCL_CLASS(TKxXMLAttribute, TObject)
VCL_CLASS(TKxXMLFilterAtom, TObject)
VCL_CLASS(TKxXMLFilter, TObject)
VCL_CLASS(TKxXMLNode, TObject)

namespace xmltree {

// An XML reader turns a literal line break or tab inside an attribute into a blank, and a bare
// carriage return into a line feed. Writing them as codes brings them back unchanged. Escaping ">"
// also keeps "]]>" out of plain text, where XML forbids it.
void AppendEscaped(String& Out, std::string_view S, bool InAttribute) {
  // Runs without a character to escape are copied whole.
  const char* Special = InAttribute ? "&<>\r\"\n\t" : "&<>\r";
  size_t From = 0;
  for (;;) {
    size_t At = S.find_first_of(Special, From);
    if (At == std::string_view::npos) {
      Out.append(S.substr(From));
      return;
    }
    Out.append(S.substr(From, At - From));
    switch (S[At]) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '\r': Out += "&#13;"; break;
      case '"': Out += "&quot;"; break;
      case '\n': Out += "&#10;"; break;
      // Only the tab is left for this branch. A character added to Special needs its own case, or
      // it would come out as a tab.
      default: Out += "&#9;"; break;
    }
    From = At + 1;
  }
}

namespace {


// The reference starting at S[I] ('&'); its length, or 0 when it is none
// this reader decodes.
size_t DecodeReference(std::string_view S, size_t I, String& Out) {
  size_t End = S.find(';', I + 1);
  // The longest plain code, "&#x10FFFF;", has its semicolon 9 places after the "&"; the limit of
  // 12 leaves room for a few leading zeros. A semicolon further away belongs to ordinary text.
  if (End == std::string_view::npos || End - I > 12) return 0;
  std::string_view Ref = S.substr(I + 1, End - I - 1);
  static const struct { const char* Name; char Ch; } Named[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& N : Named)
    if (Ref == N.Name) {
      Out += N.Ch;
      return End - I + 1;
    }
  if (Ref.size() < 2 || Ref[0] != '#') return 0;
  bool Hex = Ref[1] == 'x';
  size_t From = Hex ? 2 : 1;
  // "&#x;" has no digits and is no reference.
  if (From >= Ref.size()) return 0;
  uint32_t Cp = 0;
  for (size_t K = From; K < Ref.size(); ++K) {
    char C = Ref[K];
    int D = C >= '0' && C <= '9' ? C - '0'
            : Hex && C >= 'a' && C <= 'f' ? C - 'a' + 10
            : Hex && C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
    if (D < 0) return 0;
    Cp = Cp * (Hex ? 16 : 10) + uint32_t(D);
    // Tested after each digit, so Cp stays small enough that the next multiplication cannot
    // overflow 32 bits.
    if (Cp > 0x10FFFF) return 0;
  }
  // Zero and the surrogate range are not characters. Out is written only after all tests, so a
  // result of 0 leaves it as it was.
  if (Cp == 0 || (Cp >= 0xD800 && Cp <= 0xDFFF)) return 0;
  AppendUtf8Char(Out, Cp);
  return End - I + 1;
}

}  // namespace

String Unescape(std::string_view S) {
  size_t Amp = S.find('&');
  if (Amp == std::string_view::npos) return String(S);
  String Out(S.substr(0, Amp));
  for (size_t I = Amp; I < S.size();) {
    if (S[I] == '&') {
      // An "&" that starts no known reference is copied as it stands, so "a & b" comes back
      // unchanged. Decoded text is not looked at again: "&amp;lt;" becomes "&lt;" and not "<".
      if (size_t N = DecodeReference(S, I, Out)) {
        I += N;
        continue;
      }
    }
    Out += S[I++];
  }
  return Out;
}

bool IsXmlName(const String& S) {
  if (S.empty()) return false;
  bool Wide = false;
  for (size_t I = 0; I < S.size(); ++I) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    if (C >= 0x80) {  // letters of other scripts; IsXmlText checks the encoding
      Wide = true;
      continue;
    }
    bool Letter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == ':';
    bool Other = (C >= '0' && C <= '9') || C == '-' || C == '.';
    // Digits, "-" and "." may follow but not begin a name: "a-1" passes, "1a" does not.
    if (!Letter && (I == 0 || !Other)) return false;
  }
  // Which characters beyond ASCII make a name is the reader's to say.
  return IsXmlText(S) && (!Wide || ReaderTakesName(S));
}

bool IsXmlText(const String& S) {
  const auto* P = reinterpret_cast<const unsigned char*>(S.data());
  const size_t N = S.size();
  for (size_t I = 0; I < N;) {
    unsigned char C = P[I];
    if (C < 0x80) {
      if (C < 0x20 && C != '\t' && C != '\n' && C != '\r') return false;
      ++I;
      continue;
    }
    // The lead byte tells how many bytes follow. Stray continuation bytes and 0xC0 and 0xC1, which
    // could only start overlong forms, give -1.
    int More = C >= 0xF0 ? 3 : C >= 0xE0 ? 2 : C >= 0xC2 ? 1 : -1;
    // Also refuses a sequence cut off by the end of the text, so the loop below never reads past
    // it.
    if (More < 0 || C > 0xF4 || I + size_t(More) >= N) return false;
    // The mask keeps the payload of the lead byte: 5 bits for one following byte, 4 for two, 3 for
    // three. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    uint32_t Cp = C & (0x3F >> More);
    for (int K = 1; K <= More; ++K) {
      unsigned char T = P[I + size_t(K)];
      if ((T & 0xC0) != 0x80) return false;
      Cp = (Cp << 6) | (T & 0x3F);
    }
    // Refuses longer forms than a character needs, surrogates, values beyond Unicode, and the two
    // noncharacters XML excludes.
    if ((More == 2 && Cp < 0x800) || (More == 3 && (Cp < 0x10000 || Cp > 0x10FFFF)) ||
        (Cp >= 0xD800 && Cp <= 0xDFFF) || Cp == 0xFFFE || Cp == 0xFFFF)
      return false;
    I += size_t(More) + 1;
  }
  return true;
}

// Leaves the tag open: WriteOpening adds " />" or ">" once it knows whether anything follows. When
// this throws, Out already holds the part written before.
void WriteStartTag(String& Out, const TKxXMLNode* N, Integer Level) {
  if (!IsXmlName(N->Name)) throw EKxXMLError(Format(RsEXMLBadName, {N->Name}));
  AppendIndent(Out, Level);
  Out += '<';
  Out += N->Name;
  const Integer Count = N->Attributes.Count();
  // A few attributes are compared pairwise, many through a set of names.
  constexpr Integer FewAttributes = 16;
  // The set holds views into the attributes' own names, so these must not change during the loop.
  std::unordered_set<std::string_view> Seen;
  if (Count > FewAttributes) Seen.reserve(size_t(Count));
  for (Integer I = 0; I < Count; ++I) {
    TKxXMLAttribute* A = N->Attribute(I);
    bool Twice = false;
    if (Count > FewAttributes) {
      Twice = !Seen.insert(A->Name).second;
    } else {
      // With 16 attributes this makes at most 120 comparisons and needs no allocation.
      for (Integer K = 0; K < I && !Twice; ++K) Twice = N->Attribute(K)->Name == A->Name;
    }
    if (Twice) throw EKxXMLError(Format(RsEXMLDuplicateAttribute, {A->Name, N->Name}));
    // Document starts with a blank, which separates the attribute from what stands before it.
    Out += A->Document();
  }
}

TKxXMLNode* AddNodeFromTag(TKxXMLNode* Parent, std::string_view Text, const Variant& AValue) {
  constexpr auto None = std::string_view::npos;
  size_t Space = Text.find(' ');
  // Without a blank the whole text is the name and Pos is npos, so the attribute loop does not
  // run.
  TKxXMLNode* N = Parent->AddNode(String(Text.substr(0, Space)), AValue);
  size_t Pos = Space;
  while (Pos != None && Pos < Text.size()) {
    size_t Eq = Text.find('=', Pos);
    // An unfinished attribute ends the reading; the node and the attributes found so far remain.
    if (Eq == None) break;
    std::string_view AttrName = Text.substr(Pos, Eq - Pos);
    while (!AttrName.empty() && static_cast<unsigned char>(AttrName.front()) <= ' ') AttrName.remove_prefix(1);
    while (!AttrName.empty() && static_cast<unsigned char>(AttrName.back()) <= ' ') AttrName.remove_suffix(1);
    size_t Open = Text.find('"', Eq + 1);
    if (Open == None) break;
    size_t Close = Text.find('"', Open + 1);
    if (Close == None) break;
    // For item id="7" the name " id" is trimmed to "id" and the text between the quotes, 7,
    // becomes the value. It is stored decoded, as Document escapes it again.
    N->AddAttribute(String(AttrName), Unescape(Text.substr(Open + 1, Close - Open - 1)));
    Pos = Close + 1;
  }
  return N;
}

}  // namespace xmltree

using namespace xmltree;

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------
TKxXMLAttribute::TKxXMLAttribute(TKxXMLNode* AParent, const String& AName, const Variant& AValue)
    : Name(AName), Value(AValue), Parent(AParent) {}

TKxXMLAttribute::~TKxXMLAttribute() {
  // Makes a direct delete of an attribute valid: it leaves its node's list first. Code that has
  // dealt with the list itself sets Parent to null beforehand.
  if (Parent) Parent->Attributes.Extract(this);
}

String TKxXMLAttribute::Document() const {
  if (!IsXmlName(Name)) throw EKxXMLError(Format(RsEXMLBadName, {Name}));
  String V = VarToStr(Value);
  // The message names the node that holds the attribute, or the attribute itself when it has no
  // node.
  if (!IsXmlText(V)) throw EKxXMLError(Format(RsEXMLBadText, {Parent ? Parent->Name : Name}));
  String Out = " " + Name + "=\"";
  AppendEscaped(Out, V, true);
  Out += '"';
  return Out;
}

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------
namespace {

// Slabs of node blocks, each aligned to its own size so that a block finds
// its slab by masking its address. Slabs with free blocks are chained; a
// slab whose last node goes is given back (one spare is kept). One lock
// serves every thread: a node may be freed by another thread than the one
// that made it. Under the address sanitizer nodes come from the heap, so
// that it keeps watching them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool NodeSlabs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool NodeSlabs = false;
#else
constexpr bool NodeSlabs = true;
#endif
#else
constexpr bool NodeSlabs = true;
#endif

// Serves as size and alignment of a slab and must stay a power of two, because Give masks
// addresses with it.
constexpr size_t SlabBytes = size_t(1) << 16;

struct TNodeSlab {
  // The link lies in the first bytes of the free block itself, so free blocks need no extra
  // memory.
  struct TFree {
    TFree* Next;
  };
  TFree* Free;      // blocks given back
  char* Fresh;      // blocks never handed out yet
  size_t Live;      // blocks handed out
  TNodeSlab* Prev;  // in the chain of slabs with room
  TNodeSlab* Next;
  // A full slab is out of the chain. Give reads this flag to know whether the slab has to go back
  // in.
  bool Chained;
};

// Rounds up to the strictest alignment, so the first block starts aligned: with 16, a size of 50
// becomes 64. BlockBytes does the same for the blocks after it.
constexpr size_t SlabHead = (sizeof(TNodeSlab) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                            alignof(std::max_align_t);
constexpr size_t BlockBytes = (sizeof(TKxXMLNode) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                              alignof(std::max_align_t);

struct TNodeSlabs {
  std::atomic<bool> Busy{false};
  TNodeSlab* Room = nullptr;   // slabs with a free or fresh block
  TNodeSlab* Spare = nullptr;  // an empty slab kept back

  // Spins and yields until the flag was clear. Acquire here pairs with release in Unlock, so a
  // thread sees what the previous holder changed. The lock cannot be taken twice by one thread.
  void Lock() {
    while (Busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  }
  void Unlock() { Busy.store(false, std::memory_order_release); }

  void Chain(TNodeSlab* S) {
    S->Prev = nullptr;
    S->Next = Room;
    if (Room) Room->Prev = S;
    Room = S;
    S->Chained = true;
  }
  void Unchain(TNodeSlab* S) {
    if (S->Prev) S->Prev->Next = S->Next; else Room = S->Next;
    if (S->Next) S->Next->Prev = S->Prev;
    S->Chained = false;
  }
  static bool Full(const TNodeSlab* S) {
    // Full means that no block has been given back and another fresh one would reach beyond the
    // slab's end.
    return !S->Free && S->Fresh + BlockBytes > reinterpret_cast<const char*>(S) + SlabBytes;
  }

  void* Take() {
    Lock();
    TNodeSlab* S = Room;
    if (!S) {
      // The spare is used up before new memory is asked for.
      S = Spare;
      Spare = nullptr;
      if (!S) {
        S = static_cast<TNodeSlab*>(std::aligned_alloc(SlabBytes, SlabBytes));
        if (!S) {
          // Nothing releases the lock automatically, so it must be opened before the throw.
          Unlock();
          throw std::bad_alloc();
        }
      }
      // A spare still carries the free list of its former life. Resetting it lets its blocks be
      // handed out afresh from the start.
      S->Free = nullptr;
      S->Fresh = reinterpret_cast<char*>(S) + SlabHead;
      S->Live = 0;
      Chain(S);
    }
    void* P;
    if (S->Free) {
      P = S->Free;
      S->Free = S->Free->Next;
    } else {
      P = S->Fresh;
      S->Fresh += BlockBytes;
    }
    ++S->Live;
    // Keeps the rule that each slab in Room can serve at least one more block, so the next Take
    // needs no search.
    if (Full(S)) Unchain(S);
    Unlock();
    return P;
  }

  void Give(void* P) {
    // Clearing the low 16 bits finds the slab: a block at 0x52340 belongs to the slab at 0x50000.
    auto* S = reinterpret_cast<TNodeSlab*>(reinterpret_cast<uintptr_t>(P) & ~uintptr_t(SlabBytes - 1));
    Lock();
    auto* B = static_cast<TNodeSlab::TFree*>(P);
    B->Next = S->Free;
    S->Free = B;
    // A slab that was full has room again. This must precede the test for emptiness, since Unchain
    // expects a chained slab.
    if (!S->Chained) Chain(S);
    TNodeSlab* Drop = nullptr;
    if (--S->Live == 0) {
      Unchain(S);
      // Keeping one empty slab avoids allocating and freeing over and over when the node count
      // swings around a slab's limit.
      if (Spare) Drop = S; else Spare = S;
    }
    Unlock();
    // Done outside the lock to keep it short; free ignores a null Drop.
    std::free(Drop);
  }
};

// Never destroyed: nodes of documents that outlive every other static still
// come back to it.
TNodeSlabs& NodeSlabPool() {
  static TNodeSlabs* Pool = new TNodeSlabs;
  return *Pool;
}

}  // namespace

void* TKxXMLNode::operator new(size_t Size) {
  // Blocks fit exactly one TKxXMLNode, so a larger derived class goes to the general heap.
  // operator delete makes the same test, and the two must stay alike.
  if (!NodeSlabs || Size != sizeof(TKxXMLNode)) return ::operator new(Size);
  return NodeSlabPool().Take();
}

void TKxXMLNode::operator delete(void* P, size_t Size) noexcept {
  if (!P) return;
  if (!NodeSlabs || Size != sizeof(TKxXMLNode)) return ::operator delete(P);
  NodeSlabPool().Give(P);
}

TKxXMLNode::TKxXMLNode(const String& AName, const Variant& AValue, TKxXMLNode* AParentNode)
    : Name(AName), Value(AValue), ParentNode(AParentNode) {}

TKxXMLNode::~TKxXMLNode() {
  // A node deleted directly leaves its parent's list, so the parent keeps no dangling pointer.
  if (ParentNode) ParentNode->Nodes.Extract(this);
  ClearNodes();
  ClearAttributes();
}

TKxXMLNode* TKxXMLNode::AddNode(const String& AName, const Variant& AValue) {
  auto* N = new TKxXMLNode(AName, AValue, this);
  // From here on the parent owns the node; the returned pointer is only for further use.
  Nodes.Add(N);
  return N;
}

TKxXMLNode* TKxXMLNode::AddNodeEx(const String& Text, const Variant& AValue) {
  return AddNodeFromTag(this, Text, AValue);
}

TKxXMLAttribute* TKxXMLNode::AddAttribute(const String& AName, const Variant& AValue) {
  auto* A = new TKxXMLAttribute(this, AName, AValue);
  Attributes.Add(A);
  return A;
}

TKxXMLNode* TKxXMLNode::GetNamedNode(const String& AName) const {
  // Looks at direct children only, compares case and takes the first match; FindNamedNode searches
  // the whole subtree.
  for (void* P : Nodes)
    if (static_cast<TKxXMLNode*>(P)->Name == AName) return static_cast<TKxXMLNode*>(P);
  return nullptr;
}

TKxXMLAttribute* TKxXMLNode::GetNamedAttribute(const String& AName) const {
  for (void* P : Attributes)
    if (static_cast<TKxXMLAttribute*>(P)->Name == AName) return static_cast<TKxXMLAttribute*>(P);
  return nullptr;
}

Variant TKxXMLNode::GetAttributeValue(const String& AName) const {
  TKxXMLAttribute* A = GetNamedAttribute(AName);
  // Null tells a missing attribute from one with an empty value.
  return A ? A->Value : Null();
}

void TKxXMLNode::ClearNodes() {
  // Level by level rather than recursively, so a deep tree cannot exhaust
  // the stack.
  std::vector<TKxXMLNode*> Pending;
  for (void* P : Nodes) Pending.push_back(static_cast<TKxXMLNode*>(P));
  Nodes.Clear();
  while (!Pending.empty()) {
    TKxXMLNode* N = Pending.back();
    Pending.pop_back();
    // The children move to Pending before N is deleted, so N's destructor finds an empty list and
    // does not recurse.
    for (void* P : N->Nodes) Pending.push_back(static_cast<TKxXMLNode*>(P));
    N->Nodes.Clear();
    // N's parent may be deleted already; with a null pointer the destructor does not reach for it.
    N->ParentNode = nullptr;
    delete N;
  }
}

void TKxXMLNode::ClearAttributes() {
  for (void* P : Attributes) {
    auto* A = static_cast<TKxXMLAttribute*>(P);
    // Keeps the attribute's destructor from taking it out of the list this loop is walking.
    A->Parent = nullptr;
    delete A;
  }
  Attributes.Clear();
}

void TKxXMLNode::DeleteNode(Integer Index) {
  if (Index < 0 || Index >= Nodes.Count()) return;
  TKxXMLNode* N = Node(Index);
  Nodes.Delete(Index);
  // The list entry is already gone, so the destructor must not look for it again.
  N->ParentNode = nullptr;
  delete N;
}

void TKxXMLNode::DeleteAttribute(Integer Index) {
  if (Index < 0 || Index >= Attributes.Count()) return;
  TKxXMLAttribute* A = Attribute(Index);
  Attributes.Delete(Index);
  A->Parent = nullptr;
  delete A;
}

TKxXMLNode* TKxXMLNode::RemoveChildNode(TKxXMLNode* ANode) {
  Integer I = ANode ? Nodes.IndexOf(ANode) : -1;
  if (I < 0) return nullptr;
  // Deletes ANode with its subtree. The result is the parent and not the removed node; null means
  // that ANode is not a child.
  DeleteNode(I);
  return this;
}

TKxXMLNode* TKxXMLNode::FirstChild() const { return Nodes.Count() ? Node(0) : nullptr; }
TKxXMLNode* TKxXMLNode::LastChild() const { return Nodes.Count() ? Node(Nodes.Count() - 1) : nullptr; }

// The node's position in its parent's list. The position found last is
// tried first, and a neighbour handed out learns its own, so walking the
// siblings one by one stays linear.
Integer TKxXMLNode::IndexInParent() const {
  const TList& L = ParentNode->Nodes;
  // The hint is checked against the list before use, so moves and deletions cannot make it wrong,
  // only slower. Even these const methods write it, which matters to threads reading one tree.
  if (FIndexHint < 0 || FIndexHint >= L.Count() || L[FIndexHint] != this)
    FIndexHint = L.IndexOf(const_cast<TKxXMLNode*>(this));
  return FIndexHint;
}

TKxXMLNode* TKxXMLNode::NextSibling() const {
  if (!ParentNode) return nullptr;
  Integer I = IndexInParent();
  if (I < 0 || I + 1 >= ParentNode->Nodes.Count()) return nullptr;
  TKxXMLNode* N = ParentNode->Node(I + 1);
  N->FIndexHint = I + 1;
  return N;
}

TKxXMLNode* TKxXMLNode::PreviousSibling() const {
  if (!ParentNode) return nullptr;
  Integer I = IndexInParent();
  if (I <= 0) return nullptr;
  TKxXMLNode* N = ParentNode->Node(I - 1);
  N->FIndexHint = I - 1;
  return N;
}

namespace {

// Whether Node is Ancestor itself or lies below it.
bool IsWithin(const TKxXMLNode* Node, const TKxXMLNode* Ancestor) {
  for (; Node; Node = Node->ParentNode)
    if (Node == Ancestor) return true;
  return false;
}

}  // namespace

TKxXMLNode* TKxXMLNode::MoveInsertNode(TKxXMLNode* ANode) {
  // IsWithin also covers ANode being this node. Moving a node into its own subtree would cut it
  // off from the root in a ring.
  if (!ANode || !ANode->ParentNode || !ParentNode || IsWithin(ANode, this)) return nullptr;
  Integer Own = ParentNode->Nodes.IndexOf(this);
  // Both positions are checked before anything changes, so a null result leaves the tree as it
  // was.
  if (Own < 0 || ANode->ParentNode->Nodes.IndexOf(ANode) < 0) return nullptr;
  ParentNode->Nodes.Delete(Own);
  TKxXMLNode* Target = ANode->ParentNode;
  // The position is looked up after the removal, which may have shifted it. Moving X before Z in
  // X, Y, Z: without X, Z stands at 1, and inserting there gives Y, X, Z.
  Target->Nodes.Insert(Target->Nodes.IndexOf(ANode), this);
  ParentNode = Target;
  return this;
}

TKxXMLNode* TKxXMLNode::MoveAddNode(TKxXMLNode* ANode) {
  if (!ANode || !ParentNode || IsWithin(ANode, this)) return nullptr;
  Integer Own = ParentNode->Nodes.IndexOf(this);
  if (Own < 0) return nullptr;
  ParentNode->Nodes.Delete(Own);
  // Appends as the last child, also when ANode is the present parent. A node without a parent is
  // refused above, so a root cannot be moved.
  ANode->Nodes.Add(this);
  ParentNode = ANode;
  return this;
}

TKxXMLNode* TKxXMLNode::CloneNode() const {
  auto CopyOwn = [](const TKxXMLNode* From, TKxXMLNode* To) {
    To->ValueType = From->ValueType;
    for (void* P : From->Attributes) {
      auto* A = static_cast<TKxXMLAttribute*>(P);
      To->AddAttribute(A->Name, A->Value);
    }
  };
  // The copy has no parent and belongs to the caller.
  auto* Root = new TKxXMLNode(Name, Value, nullptr);
  CopyOwn(this, Root);
  std::vector<std::pair<const TKxXMLNode*, TKxXMLNode*>> Pending{{this, Root}};
  while (!Pending.empty()) {
    // Copies the pair rather than referring to it, because it is popped and the vector may then
    // grow.
    auto [From, To] = Pending.back();
    Pending.pop_back();
    for (void* P : From->Nodes) {
      auto* C = static_cast<TKxXMLNode*>(P);
      // Children are appended to their copied parent in list order, so taking Pending from its end
      // does not change the order of siblings.
      TKxXMLNode* Copy = To->AddNode(C->Name, C->Value);
      CopyOwn(C, Copy);
      Pending.emplace_back(C, Copy);
    }
  }
  return Root;
}

void TKxXMLNode::GetNodeNames(TStrings* List) const {
  List->Clear();
  for (void* P : Nodes) List->Add(static_cast<TKxXMLNode*>(P)->Name);
}

void TKxXMLNode::GetAttributeNames(TStrings* List) const {
  List->Clear();
  for (void* P : Attributes) List->Add(static_cast<TKxXMLAttribute*>(P)->Name);
}

String TKxXMLNode::GetNodePath() const {
  std::vector<const String*> Names;
  for (const TKxXMLNode* N = this; N; N = N->ParentNode) Names.push_back(&N->Name);
  String Path;
  for (auto It = Names.rbegin(); It != Names.rend(); ++It) {
    // The second test keeps the separator after a root with an empty name: "" and "a" give "/a".
    if (!Path.empty() || It != Names.rbegin()) Path += '/';
    Path += **It;
  }
  return Path;
}

String TKxXMLNode::GetNameSpace() const {
  // "xs:element" gives "xs"; a name without a colon gives an empty string.
  size_t Colon = Name.find(':');
  return Colon == String::npos ? String() : Name.substr(0, Colon);
}

namespace {

// Every descendant of Root in document order (a node before its children).
template <class F>
void WalkDescendants(const TKxXMLNode* Root, F&& Visit) {
  // Each entry holds a node and the index of its next child to visit. Root itself is not visited.
  std::vector<std::pair<const TKxXMLNode*, Integer>> Stack{{Root, 0}};
  while (!Stack.empty()) {
    auto& [N, I] = Stack.back();
    if (I >= N->Nodes.Count()) {
      Stack.pop_back();
      continue;
    }
    TKxXMLNode* C = N->Node(I++);
    // A visitor that returns false ends the whole walk, not just this branch.
    if (!Visit(C)) return;
    Stack.emplace_back(C, 0);
  }
}

}  // namespace

TKxXMLNode* TKxXMLNode::FindNamedNode(const String& AName) const {
  TKxXMLNode* Found = nullptr;
  WalkDescendants(this, [&](TKxXMLNode* N) {
    if (N->Name == AName) Found = N;
    return !Found;
  });
  return Found;
}

void TKxXMLNode::FindNamedNodes(const String& AName, TList* List) const {
  WalkDescendants(this, [&](TKxXMLNode* N) {
    // Appends without clearing List, unlike GetNodeNames, so hits of several searches can be
    // gathered.
    if (N->Name == AName) List->Add(N);
    return true;
  });
}

void TKxXMLNode::GetAllNodes(TList* List) const {
  WalkDescendants(this, [&](TKxXMLNode* N) {
    List->Add(N);
    return true;
  });
}

void TKxXMLNode::FindNamedAttributes(const String& AName, TList* List) const {
  // The walk leaves out its root, so this node is tested separately.
  if (GetNamedAttribute(AName)) List->Add(const_cast<TKxXMLNode*>(this));
  WalkDescendants(this, [&](TKxXMLNode* N) {
    if (N->GetNamedAttribute(AName)) List->Add(N);
    return true;
  });
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
namespace {

// A CDATA value with the line-break and tab codes of the tag lines undone;
// a "]]>" inside is split over two sections.
void AppendCData(String& Out, const String& V) {
  Out += "<![CDATA[";
  for (size_t I = 0; I < V.size(); ++I) {
    // The code is a backslash, "n" or "t", and a blank, and the blank is swallowed too.
    if (V[I] == '\\' && I + 2 < V.size() && V[I + 2] == ' ' && (V[I + 1] == 'n' || V[I + 1] == 't')) {
      Out += V[I + 1] == 'n' ? "\r\n" : "\t";
      I += 2;
    } else if (V.compare(I, 3, "]]>") == 0) {
      // "x]]>y" becomes two sections, the first ending in "]]" and the second starting with ">",
      // so neither contains the end mark.
      Out += "]]]]><![CDATA[>";
      I += 2;
    } else {
      Out += V[I];
    }
  }
  Out += "]]>";
}

// Writes the start of N; false when it was written as an empty-element tag.
bool WriteOpening(String& Out, const TKxXMLNode* N, Integer Level) {
  WriteStartTag(Out, N, Level);
  String V = VarToStr(N->Value);
  // The short form needs both, no children and an empty value; the false result tells WriteTo not
  // to write an end tag.
  if (!N->HasChildNodes() && V.empty()) {
    Out += " />\r\n";
    return false;
  }
  Out += ">\r\n";
  if (!V.empty()) {
    // Tested before the value is written, for CDATA too, since escaping cannot make forbidden
    // characters valid.
    if (!IsXmlText(V)) throw EKxXMLError(Format(RsEXMLBadText, {N->Name}));
    AppendIndent(Out, Level);
    Out += "  ";
    if (N->ValueType == xvtCDATA)
      AppendCData(Out, V);
    else
      AppendEscaped(Out, V, false);
    Out += "\r\n";
  }
  return true;
}

void WriteClosing(String& Out, const TKxXMLNode* N, Integer Level) {
  AppendIndent(Out, Level);
  Out += "</";
  Out += N->Name;
  Out += ">\r\n";
}

}  // namespace

void TKxXMLNode::WriteTo(String& Out, Integer Level) const {
  // An explicit stack: a tree built by a program may be deeper than the
  // machine stack would allow to recurse.
  struct TFrame {
    const TKxXMLNode* N;
    Integer Level;
    Integer Next;
  };
  if (!WriteOpening(Out, this, Level)) return;
  std::vector<TFrame> Stack{{this, Level, 0}};
  while (!Stack.empty()) {
    TFrame& F = Stack.back();
    if (F.Next >= F.N->Nodes.Count()) {
      WriteClosing(Out, F.N, F.Level);
      Stack.pop_back();
      continue;
    }
    // Next and Level are read before push_back, which may move the stack and leave F dangling.
    const TKxXMLNode* C = F.N->Node(F.Next++);
    Integer L = F.Level + 1;
    // Only nodes with an end tag to come are pushed; an empty-element tag is already complete.
    if (WriteOpening(Out, C, L)) Stack.push_back({C, L, 0});
  }
}

String TKxXMLNode::Document(Integer Level) const {
  String Out;
  WriteTo(Out, Level);
  return Out;
}

String TKxXMLNode::Process(Integer Level, TKxXMLNode*) const {
  // A node without a parent acts as the holder of the document: only its children are written,
  // without a tag of its own.
  if (ParentNode) return Document(Level);
  String Out;
  for (void* P : Nodes) static_cast<TKxXMLNode*>(P)->WriteTo(Out, Level + 1);
  return Out;
}

String TKxXMLNode::TransformNode(TKxXMLNode* ANode) const {
  return ANode ? ANode->Process(0, const_cast<TKxXMLNode*>(this)) : String();
}

// ---------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------
TKxXMLFilter::TKxXMLFilter(const String& Text) { Initialize(Text); }

TKxXMLFilter::~TKxXMLFilter() {
  // The filter owns its atoms, which the list holds as untyped pointers; the cast is needed for
  // their destructors to run.
  for (void* P : Conditions) delete static_cast<TKxXMLFilterAtom*>(P);
}

}  // namespace kx
