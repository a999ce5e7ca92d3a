/*
 * Gives scripts the framework's basic classes: lists, collections, string lists, streams and
 * components, with the constants that go with them. Each registration ties a class and a member
 * name to a small function that fetches the instance with Self, converts the arguments from
 * A.Values, calls the framework and leaves a result in V. Events run the other way: NotifyCode or
 * HelpCode binds a script event object to a framework event, and its handler method packs the
 * parameters into variants and runs the script through CallScript. Stream data passes between the
 * two sides as strings.
 */
#include "KxInterpreter_Classes.h"

#include "KxInterpreterAdapterKit.internal.h"

namespace kx {

VCL_CLASS_EX(TKxInterpreterClassesEvent, TKxInterpreterEvent, nullptr, (void)0)

void TKxInterpreterClassesEvent::HandleNotify(TObject* Sender) {
  // Args is local to the call, so a notification raised while the script is still running works on
  // its own argument list.
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender)});
}

// Two answers come back from the script: its return value becomes the handler's result, and the
// third argument, which the script may change, becomes CallHelp. They are independent, so a script
// can return True and still set CallHelp to False.
bool TKxInterpreterClassesEvent::HandleHelp(Word Command, NativeInt Data, bool& CallHelp) {
  TKxInterpreterArgs Args;
  Variant Res = adapt::CallScript(this, Args, {Variant(Command), Variant(Integer(Data)), Variant(CallHelp)});
  // Index 2 is the place of CallHelp in the list passed above (Command 0, Data 1), so a change of
  // that order must be made here too. The read has to follow CallScript, or it would give back the
  // value that went in.
  CallHelp = Args.Values[2].AsBoolean();
  return Res.AsBoolean();
}

namespace KxInterpreter_Classes {
using namespace wrap;

namespace {

// The cast is unchecked: E must be a TKxInterpreterClassesEvent. That holds because the AddHandler
// calls at the end of the registration name this function together with that very class. The
// method returned points at E, so E has to live as long as the framework may fire the event.
TMethod NotifyCode(TKxInterpreterEvent* E) {
  return TNotifyEvent::Bind<&TKxInterpreterClassesEvent::HandleNotify>(
             static_cast<TKxInterpreterClassesEvent*>(E))
      .AsMethod();
}
// Relies on the same class pairing as NotifyCode, but binds the handler with the help event's
// parameters. The two functions must stay with their own event type names, since a TMethod no
// longer carries the signature it was made from.
TMethod HelpCode(TKxInterpreterEvent* E) {
  return THelpEvent::Bind<&TKxInterpreterClassesEvent::HandleHelp>(
             static_cast<TKxInterpreterClassesEvent*>(E))
      .AsMethod();
}

// The bytes a buffer argument stands for: its string form.
String BufferOf(const Variant& V) { return VarIsEmpty(V) || VarIsNull(V) ? String() : V.AsString(); }
// Limits a script's count to 0..Size. With 4 bytes at hand, 10 gives 4, 2 gives 2 and -3 gives 0.
// The sign is tested first because size_t(-3) is a huge number, for which min would pick the whole
// buffer.
Integer Bounded(Integer Count, size_t Size) {
  return Count <= 0 ? 0 : Integer(std::min<size_t>(size_t(Count), Size));
}
// Reads up to Count bytes into the var argument at Index, as a string.
template <class TS>
Integer StreamRead(TS* St, TKxInterpreterArgs& A) {
  // A negative count reads nothing; without the max, its conversion to size_t below would ask for
  // an enormous string.
  Integer Count = std::max(I(A, 1), 0);
  String Data(size_t(Count), '\0');
  Integer N = St->Read(Data.data(), Count);
  // A stream may deliver less than was asked. With 4 bytes left and a Count of 10, N is 4 and the
  // string shrinks to those 4 bytes, so the script sees none of the zero filling. The max keeps a
  // negative N from becoming a huge size; the script still gets N itself as the result.
  Data.resize(size_t(std::max(N, 0)));
  // Slot 0 is the buffer parameter, registered by reference for Read, and this is how the script's
  // variable receives the data.
  A.Values[0] = Data;
  return N;
}
// Writes at most what the buffer holds: asked for 10 bytes of 'abc', it writes 3 and returns the
// count the stream reports. An empty or null buffer counts as no bytes. WriteBuffer treats the
// same request as an error instead.
template <class TS>
Integer StreamWrite(TS* St, TKxInterpreterArgs& A) {
  String Data = BufferOf(A.Values[0]);
  return St->Write(Data.data(), Bounded(I(A, 1), Data.size()));
}

}  // namespace

// Registers a method or a readable property. Count_ is the number of script arguments, and the
// trailing list holds one type code for each of them. The lambda captures nothing, so Body_ can
// use V, A and names of the enclosing namespaces, but no locals of the registering function such
// as U. A comma in Body_ must stand inside parentheses, because braces do not shield it from the
// preprocessor. The void casts let a body leave V or A unused.
#define KX_G(Class_, Name_, Count_, Body_, ...)                                 \
  Adapter->AddGet(                                                              \
      Class_::StaticClass(), Name_,                                             \
      [](Variant& V, TKxInterpreterArgs& A) {                                   \
        (void)V;                                                                \
        (void)A;                                                                \
        Body_;                                                                  \
      },                                                                        \
      Count_, {__VA_ARGS__}, 0)
// Registers a property's setter. The value to store arrives in V; A serves to reach the instance
// and holds no index, as the argument count is 0.
#define KX_S(Class_, Name_, Body_)                                              \
  Adapter->AddSet(                                                              \
      Class_::StaticClass(), Name_,                                             \
      [](const Variant& V, TKxInterpreterArgs& A) {                             \
        (void)V;                                                                \
        Body_;                                                                  \
      },                                                                        \
      0, {})
// Registers the reader of an indexed property with exactly one index, which the body finds in
// A.Values[0] and converts itself.
#define KX_IG(Class_, Name_, Body_, ...)                                        \
  Adapter->AddIGet(                                                             \
      Class_::StaticClass(), Name_,                                             \
      [](Variant& V, TKxInterpreterArgs& A) { Body_; }, 1, {__VA_ARGS__}, 0)
// The writing side of an indexed property: the index is in A.Values[0] and the value to store is
// in V, so the two are converted separately.
#define KX_IS(Class_, Name_, Body_, ...)                                        \
  Adapter->AddISet(                                                             \
      Class_::StaticClass(), Name_,                                             \
      [](const Variant& V, TKxInterpreterArgs& A) { Body_; }, 1, {__VA_ARGS__})
// Takes no member name, since it answers an index put on the object itself. The classes below give
// it the same body as one of their named properties, so that List[0] and List.Items[0] read the
// same element; a change to one body belongs in the other as well.
#define KX_DG(Class_, Body_, ...)                                               \
  Adapter->AddIDGet(                                                            \
      Class_::StaticClass(), [](Variant& V, TKxInterpreterArgs& A) { Body_; }, 1, \
      {__VA_ARGS__}, 0)
#define KX_DS(Class_, Body_, ...)                                               \
  Adapter->AddIDSet(                                                            \
      Class_::StaticClass(), [](const Variant& V, TKxInterpreterArgs& A) { Body_; }, 1, \
      {__VA_ARGS__})

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  const String U = "Classes";
  // Marks a parameter that the function writes back through A.Values, either alone, as for the
  // buffer of Read, or joined with a type, as for the index of Find. It is a local, yet usable in
  // the type lists because the macros place those outside the lambda.
  const Word R = varByRef;
  // Two separate runs of ordinals, each starting at 0 and following its framework enumeration. The
  // shift states are elements of a set, so their numbers are bit positions: KxSetBits turns an
  // array of ssShift and ssCtrl into 1 or 4, that is 5.
  const std::pair<const char*, Integer> Consts1[] = {
      {"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2},   {"ssShift", 0},
      {"ssAlt", 1},         {"ssCtrl", 2},         {"ssLeft", 3},     {"ssRight", 4},
      {"ssMiddle", 5},      {"ssDouble", 6}};
  for (const auto& C : Consts1) Adapter->AddConst(U, C.first, C.second);

  // TList
  Adapter->AddClass(U, TList::StaticClass(), "TList");
  // No reference to the new list is kept here; the script receives the only one.
  KX_G(TList, "Create", 0, V = O2V(new TList));
  KX_G(TList, "Add", 1, V = Self<TList>(A)->Add(V2P(A.Values[0])), 0);
  KX_G(TList, "Clear", 0, Self<TList>(A)->Clear());
  KX_G(TList, "Delete", 1, Self<TList>(A)->Delete(I(A, 0)), varInteger);
  KX_G(TList, "Exchange", 2, Self<TList>(A)->Exchange(I(A, 0), I(A, 1)), varInteger, varInteger);
  KX_G(TList, "Expand", 0, V = O2V(Self<TList>(A)->Expand()));
  // Pointers that were stored in a list come back through KxStoredPointer, here as in Last, Items
  // and the default index, whereas List below hands out the address of the list's own storage
  // through P2V.
  KX_G(TList, "First", 0, V = KxStoredPointer(Self<TList>(A)->First()));
  KX_G(TList, "IndexOf", 1, V = Self<TList>(A)->IndexOf(V2P(A.Values[0])), 0);
  KX_G(TList, "Insert", 2, Self<TList>(A)->Insert(I(A, 0), V2P(A.Values[1])), varInteger, 0);
  KX_G(TList, "Last", 0, V = KxStoredPointer(Self<TList>(A)->Last()));
  KX_G(TList, "Move", 2, Self<TList>(A)->Move(I(A, 0), I(A, 1)), varInteger, varInteger);
  KX_G(TList, "Remove", 1, V = Self<TList>(A)->Remove(V2P(A.Values[0])), 0);
  KX_G(TList, "Pack", 0, Self<TList>(A)->Pack());
  KX_G(TList, "Sort", 1, NotImplemented("TList.Sort"), 0);
  KX_G(TList, "Capacity", 0, V = Self<TList>(A)->Capacity());
  KX_S(TList, "Capacity", Self<TList>(A)->SetCapacity(V.AsInteger()));
  KX_G(TList, "Count", 0, V = Self<TList>(A)->Count());
  KX_S(TList, "Count", Self<TList>(A)->SetCount(V.AsInteger()));
  KX_IG(TList, "Items", V = KxStoredPointer(Self<TList>(A)->Get(I(A, 0))), varInteger);
  KX_IS(TList, "Items", Self<TList>(A)->Put(I(A, 0), V2P(V)), varInteger);
  KX_DG(TList, V = KxStoredPointer(Self<TList>(A)->Get(I(A, 0))), varInteger);
  KX_DS(TList, Self<TList>(A)->Put(I(A, 0), V2P(V)), varInteger);
  KX_G(TList, "List", 0, V = P2V(Self<TList>(A)->List()));

  // TPersistent
  Adapter->AddClass(U, TPersistent::StaticClass(), "TPersistent");
  // Obj refuses an object that is no TPersistent with EInvalidCast before Assign runs. A nil
  // argument passes that check, so what it means is decided by Assign.
  KX_G(TPersistent, "Assign", 1, Self<TPersistent>(A)->Assign(Obj<TPersistent>(A, 0)), 0);
  KX_G(TPersistent, "GetNamePath", 0, V = Self<TPersistent>(A)->GetNamePath());

  // TCollectionItem
  Adapter->AddClass(U, TCollectionItem::StaticClass(), "TCollectionItem");
  KX_G(TCollectionItem, "Create", 1, V = O2V(new TCollectionItem(Obj<TCollection>(A, 0))), 0);
  // A collection with an owner (a grid's columns, a dataset's definitions)
  // is the owner's: reached from one of its items, scripts may not free it.
  KX_G(TCollectionItem, "Collection", 0, {
    TCollection* C = Self<TCollectionItem>(A)->Collection();
    TPersistent* Owner = C ? C->GetOwner() : nullptr;
    V = Owner ? adapt::Held(C, Owner->ClassName()) : O2V(C);
  });
  KX_S(TCollectionItem, "Collection", Self<TCollectionItem>(A)->SetCollection(Obj<TCollection>(V)));
  KX_G(TCollectionItem, "ID", 0, V = Self<TCollectionItem>(A)->ID());
  KX_G(TCollectionItem, "Index", 0, V = Self<TCollectionItem>(A)->Index());
  KX_S(TCollectionItem, "Index", Self<TCollectionItem>(A)->SetIndex(V.AsInteger()));
  KX_G(TCollectionItem, "DisplayName", 0, V = Self<TCollectionItem>(A)->DisplayName());
  KX_S(TCollectionItem, "DisplayName", Self<TCollectionItem>(A)->SetDisplayName(V.AsString()));

  // TCollection
  Adapter->AddClass(U, TCollection::StaticClass(), "TCollection");
  // The argument is a class, not an object, and it decides what Add will create later, so it is
  // checked before the collection exists. Unlike with Obj, nil is refused too: TCollectionItem or
  // a descendant is accepted, while TStringList raises EInvalidCast.
  KX_G(TCollection, "Create", 1, {
    TClass C = V2C(A.Values[0]);
    if (!C || !C->InheritsFrom(TCollectionItem::StaticClass())) throw EInvalidCast(SInvalidCast);
    V = O2V(new TCollection(C));
  }, 0);
  // The new item belongs to the collection, which frees it; the script gets a reference to it.
  KX_G(TCollection, "Add", 0, V = O2V(Self<TCollection>(A)->Add()));
  KX_G(TCollection, "Assign", 1, Self<TCollection>(A)->Assign(Obj<TPersistent>(A, 0)), 0);
  KX_G(TCollection, "BeginUpdate", 0, Self<TCollection>(A)->BeginUpdate());
  KX_G(TCollection, "Clear", 0, Self<TCollection>(A)->Clear());
  KX_G(TCollection, "EndUpdate", 0, Self<TCollection>(A)->EndUpdate());
  KX_G(TCollection, "FindItemID", 1, V = O2V(Self<TCollection>(A)->FindItemID(I(A, 0))), varInteger);
  KX_G(TCollection, "Count", 0, V = Self<TCollection>(A)->Count());
  KX_G(TCollection, "ItemClass", 0, V = ClassAsObject(Self<TCollection>(A)->ItemClass()));
  KX_IG(TCollection, "Items", V = O2V(Self<TCollection>(A)->GetItem(I(A, 0))), varInteger);
  KX_IS(TCollection, "Items", Self<TCollection>(A)->SetItem(I(A, 0), Obj<TCollectionItem>(V)), varInteger);
  KX_DG(TCollection, V = O2V(Self<TCollection>(A)->GetItem(I(A, 0))), varInteger);
  KX_DS(TCollection, Self<TCollection>(A)->SetItem(I(A, 0), Obj<TCollectionItem>(V)), varInteger);

  // TStrings
  Adapter->AddClass(U, TStrings::StaticClass(), "TStrings");
  // TStrings is abstract, so no Create is registered for it. Scripts reach these members through
  // an instance of a descendant, such as a TStringList.
  KX_G(TStrings, "Add", 1, V = Self<TStrings>(A)->Add(S(A, 0)), varString);
  // The attached object may be of any class, hence V2O without the class check that Obj makes for
  // arguments such as those of AddStrings or LoadFromStream.
  KX_G(TStrings, "AddObject", 2, V = Self<TStrings>(A)->AddObject(S(A, 0), V2O(A.Values[1])), varString, 0);
  KX_G(TStrings, "Append", 1, Self<TStrings>(A)->Append(S(A, 0)), varString);
  KX_G(TStrings, "AddStrings", 1, Self<TStrings>(A)->AddStrings(Obj<TStrings>(A, 0)), 0);
  KX_G(TStrings, "Assign", 1, Self<TStrings>(A)->Assign(Obj<TPersistent>(A, 0)), 0);
  KX_G(TStrings, "BeginUpdate", 0, Self<TStrings>(A)->BeginUpdate());
  KX_G(TStrings, "Clear", 0, Self<TStrings>(A)->Clear());
  KX_G(TStrings, "Delete", 1, Self<TStrings>(A)->Delete(I(A, 0)), varInteger);
  KX_G(TStrings, "EndUpdate", 0, Self<TStrings>(A)->EndUpdate());
  KX_G(TStrings, "Equals", 1, V = Self<TStrings>(A)->Equals(Obj<TStrings>(A, 0)), 0);
  KX_G(TStrings, "Exchange", 2, Self<TStrings>(A)->Exchange(I(A, 0), I(A, 1)), varInteger, varInteger);
  KX_G(TStrings, "IndexOf", 1, V = Self<TStrings>(A)->IndexOf(S(A, 0)), varString);
  KX_G(TStrings, "IndexOfName", 1, V = Self<TStrings>(A)->IndexOfName(S(A, 0)), varString);
  KX_G(TStrings, "IndexOfObject", 1, V = Self<TStrings>(A)->IndexOfObject(V2O(A.Values[0])), 0);
  KX_G(TStrings, "Insert", 2, Self<TStrings>(A)->Insert(I(A, 0), S(A, 1)), varInteger, varString);
  KX_G(TStrings, "InsertObject", 3, Self<TStrings>(A)->InsertObject(I(A, 0), S(A, 1), V2O(A.Values[2])),
       varInteger, varString, 0);
  KX_G(TStrings, "LoadFromFile", 1, Self<TStrings>(A)->LoadFromFile(S(A, 0)), varString);
  KX_G(TStrings, "LoadFromStream", 1, Self<TStrings>(A)->LoadFromStream(Obj<TStream>(A, 0)), 0);
  KX_G(TStrings, "Move", 2, Self<TStrings>(A)->Move(I(A, 0), I(A, 1)), varInteger, varInteger);
  KX_G(TStrings, "SaveToFile", 1, Self<TStrings>(A)->SaveToFile(S(A, 0)), varString);
  KX_G(TStrings, "SaveToStream", 1, Self<TStrings>(A)->SaveToStream(Obj<TStream>(A, 0)), 0);
  KX_G(TStrings, "Capacity", 0, V = Self<TStrings>(A)->Capacity());
  KX_S(TStrings, "Capacity", Self<TStrings>(A)->SetCapacity(V.AsInteger()));
  KX_G(TStrings, "CommaText", 0, V = Self<TStrings>(A)->CommaText());
  KX_S(TStrings, "CommaText", Self<TStrings>(A)->SetCommaText(V.AsString()));
  KX_G(TStrings, "Count", 0, V = Self<TStrings>(A)->Count());
  KX_IG(TStrings, "Names", V = Self<TStrings>(A)->Names(I(A, 0)), varInteger);
  // Indexed by a name rather than a position, hence the varString code and S in place of I: with a
  // line 'Color=Red', Values['Color'] gives 'Red'.
  KX_IG(TStrings, "Values", V = Self<TStrings>(A)->Values(S(A, 0)), varString);
  KX_IS(TStrings, "Values", Self<TStrings>(A)->SetValue(S(A, 0), V.AsString()), varString);
  KX_IG(TStrings, "Objects", V = KxStoredObject(Self<TStrings>(A)->Objects(I(A, 0))), varInteger);
  KX_IS(TStrings, "Objects", Self<TStrings>(A)->PutObject(I(A, 0), V2O(V)), varInteger);
  KX_IG(TStrings, "Strings", V = Self<TStrings>(A)->Strings(I(A, 0)), varInteger);
  KX_IS(TStrings, "Strings", Self<TStrings>(A)->Put(I(A, 0), V.AsString()), varInteger);
  // The default index stands for Strings, not for Values or Objects, so its index is a line
  // number.
  KX_DG(TStrings, V = Self<TStrings>(A)->Strings(I(A, 0)), varInteger);
  KX_DS(TStrings, Self<TStrings>(A)->Put(I(A, 0), V.AsString()), varInteger);
  KX_G(TStrings, "Text", 0, V = Self<TStrings>(A)->Text());
  KX_S(TStrings, "Text", Self<TStrings>(A)->SetText(V.AsString()));
  // The platform's string lists have no adapter interface: always nil.
  KX_G(TStrings, "StringsAdapter", 0, { (void)Self<TStrings>(A); V = Variant(static_cast<IInterface*>(nullptr)); });
  KX_S(TStrings, "StringsAdapter", NotImplemented("TStrings.StringsAdapter"));

  const std::pair<const char*, Integer> Consts2[] = {{"dupIgnore", 0}, {"dupAccept", 1}, {"dupError", 2}};
  for (const auto& C : Consts2) Adapter->AddConst(U, C.first, C.second);

  // TStringList
  Adapter->AddClass(U, TStringList::StaticClass(), "TStringList");
  KX_G(TStringList, "Create", 0, V = O2V(new TStringList));
  // Several members here repeat those of TStrings with the same call made on the narrower type, so
  // a change in behaviour has to be made in both blocks. Members that are not repeated, such as
  // Text and Values, are registered for TStrings alone.
  KX_G(TStringList, "Add", 1, V = Self<TStringList>(A)->Add(S(A, 0)), varString);
  KX_G(TStringList, "Clear", 0, Self<TStringList>(A)->Clear());
  KX_G(TStringList, "Delete", 1, Self<TStringList>(A)->Delete(I(A, 0)), varInteger);
  KX_G(TStringList, "Exchange", 2, Self<TStringList>(A)->Exchange(I(A, 0), I(A, 1)), varInteger, varInteger);
  KX_G(TStringList, "IndexOf", 1, V = Self<TStringList>(A)->IndexOf(S(A, 0)), varString);
  KX_G(TStringList, "Insert", 2, Self<TStringList>(A)->Insert(I(A, 0), S(A, 1)), varInteger, varString);
  // Gives two answers: V says whether the string was found, and the by-reference second argument
  // receives the position. It is meant for a sorted list, where a miss still yields the place to
  // insert at: in a list of 'a' and 'c', looking for 'b' gives False and 1.
  KX_G(TStringList, "Find", 2, {
    Integer Index = 0;
    V = Self<TStringList>(A)->Find(S(A, 0), Index);
    A.Values[1] = Index;
  }, varString, varInteger | R);
  KX_G(TStringList, "Sort", 0, Self<TStringList>(A)->Sort());
  // Read as a plain ordinal, so it compares directly with the dup constants above; dupError reads
  // as 2.
  KX_G(TStringList, "Duplicates", 0, V = Byte(Self<TStringList>(A)->Duplicates()));
  // The range is checked before the cast, as a C++ cast would accept an integer that names no
  // TDuplicates value. Setting 3 or -1 raises ERangeError and leaves the list unchanged.
  KX_S(TStringList, "Duplicates", {
    Integer D = V.AsInteger();
    if (D < 0 || D > 2) throw ERangeError(SRangeError);
    Self<TStringList>(A)->SetDuplicates(TDuplicates(D));
  });
  KX_G(TStringList, "Sorted", 0, V = Self<TStringList>(A)->Sorted());
  KX_S(TStringList, "Sorted", Self<TStringList>(A)->SetSorted(V.AsBoolean()));

  // Streams
  Adapter->AddClass(U, TStream::StaticClass(), "TStream");
  KX_G(TStream, "Read", 2, V = StreamRead(Self<TStream>(A), A), R, varInteger);
  KX_G(TStream, "Write", 2, V = StreamWrite(Self<TStream>(A), A), 0, varInteger);
  KX_G(TStream, "Seek", 2, V = Integer(Self<TStream>(A)->Seek(I64(A, 0), TSeekOrigin(I(A, 1)))),
       varInteger, varInteger);
  // ReadBuffer delivers all Count bytes or raises, so the string needs no shortening as in
  // StreamRead. The script's variable is assigned only after the call returns, and therefore keeps
  // its old value when the read fails.
  KX_G(TStream, "ReadBuffer", 2, {
    Integer Count = std::max(I(A, 1), 0);
    String Data(size_t(Count), '\0');
    Self<TStream>(A)->ReadBuffer(Data.data(), Count);
    A.Values[0] = Data;
  }, R, varInteger);
  // The length is compared before anything is written, so a refused request leaves the stream
  // untouched: 'abc' with a count of 5 raises, with 2 it writes 'ab'. A negative count is taken as
  // 0.
  KX_G(TStream, "WriteBuffer", 2, {
    String Data = BufferOf(A.Values[0]);
    Integer Count = std::max(I(A, 1), 0);
    // Asking to write more than the buffer holds is the stream's write error.
    if (size_t(Count) > Data.size()) throw EWriteError("Stream write error");
    Self<TStream>(A)->WriteBuffer(Data.data(), Count);
  }, 0, varInteger);
  // The count is read as 64 bits, for large streams. By the framework's convention a count of 0
  // copies the whole source from its beginning, not nothing.
  KX_G(TStream, "CopyFrom", 2, V = Self<TStream>(A)->CopyFrom(Obj<TStream>(A, 0), I64(A, 1)), 0, varInt64);
  // A nil argument passes the class check and has a meaning of its own: the stream then creates
  // the component it reads instead of filling a given one.
  KX_G(TStream, "ReadComponent", 1, V = O2V(Self<TStream>(A)->ReadComponent(Obj<TComponent>(A, 0))), 0);
  KX_G(TStream, "ReadComponentRes", 1, V = O2V(Self<TStream>(A)->ReadComponentRes(Obj<TComponent>(A, 0))), 0);
  KX_G(TStream, "WriteComponent", 1, Self<TStream>(A)->WriteComponent(Obj<TComponent>(A, 0)), 0);
  KX_G(TStream, "WriteComponentRes", 2, Self<TStream>(A)->WriteComponentRes(S(A, 0), Obj<TComponent>(A, 1)),
       varString, 0);
  // The second component is the ancestor: just the properties that differ from it are written, and
  // with nil there is nothing to compare against.
  KX_G(TStream, "WriteDescendent", 2,
       Self<TStream>(A)->WriteDescendent(Obj<TComponent>(A, 0), Obj<TComponent>(A, 1)), 0, 0);
  KX_G(TStream, "WriteDescendentRes", 3,
       Self<TStream>(A)->WriteDescendentRes(S(A, 0), Obj<TComponent>(A, 1), Obj<TComponent>(A, 2)),
       varString, 0, 0);
  KX_G(TStream, "ReadResHeader", 0, Self<TStream>(A)->ReadResHeader());
  KX_G(TStream, "Position", 0, V = Self<TStream>(A)->Position());
  KX_S(TStream, "Position", Self<TStream>(A)->SetPosition(V.AsInt64()));
  KX_G(TStream, "Size", 0, V = Self<TStream>(A)->Size());
  KX_S(TStream, "Size", Self<TStream>(A)->SetSize(V.AsInt64()));

  Adapter->AddClass(U, TFileStream::StaticClass(), "TFileStream");
  KX_G(TFileStream, "Create", 2, V = O2V(new TFileStream(S(A, 0), I(A, 1))), varString, varInteger);
  Adapter->AddClass(U, TMemoryStream::StaticClass(), "TMemoryStream");
  KX_G(TMemoryStream, "Create", 0, V = O2V(new TMemoryStream));
  Adapter->AddClass(U, TStringStream::StaticClass(), "TStringStream");
  KX_G(TStringStream, "Create", 1, V = O2V(new TStringStream(S(A, 0))), varString);
  // Shares StreamRead with TStream; the helper is a template so that the call is made on the type
  // each block names.
  KX_G(TStringStream, "Read", 2, V = StreamRead(Self<TStringStream>(A), A), R, varInteger);
  KX_G(TStringStream, "Write", 2, V = StreamWrite(Self<TStringStream>(A), A), 0, varInteger);
  // As in StreamRead, a negative count is taken as 0 rather than passed on.
  KX_G(TStringStream, "ReadString", 1, V = Self<TStringStream>(A)->ReadString(std::max(I(A, 0), 0)), varInteger);
  KX_G(TStringStream, "Seek", 2,
       V = Integer(Self<TStringStream>(A)->Seek(I64(A, 0), TSeekOrigin(I(A, 1)))), varInteger, varInteger);
  KX_G(TStringStream, "WriteString", 1, Self<TStringStream>(A)->WriteString(S(A, 0)), varString);
  KX_G(TStringStream, "DataString", 0, V = Self<TStringStream>(A)->DataString());

  // Holds the elements of two different sets. The component states run from 0 to 7, then the
  // component styles start again at 0, so csLoading and csInheritable are both 0 and mean
  // something only within their own set.
  const std::pair<const char*, Integer> Consts3[] = {
      {"csLoading", 0},   {"csReading", 1},  {"csWriting", 2},     {"csDestroying", 3},
      {"csDesigning", 4}, {"csAncestor", 5}, {"csUpdating", 6},    {"csFixups", 7},
      {"csInheritable", 0}, {"csCheckPropAvail", 1}};
  for (const auto& C : Consts3) Adapter->AddConst(U, C.first, C.second);

  // TComponent
  Adapter->AddClass(U, TComponent::StaticClass(), "TComponent");
  // The owner may be nil. When one is given, it frees the new component along with itself, whereas
  // a component without an owner is left to whoever created it.
  KX_G(TComponent, "Create", 1, V = O2V(new TComponent(Obj<TComponent>(A, 0))), 0);
  KX_G(TComponent, "DestroyComponents", 0, Self<TComponent>(A)->DestroyComponents());
  KX_G(TComponent, "Destroying", 0, Self<TComponent>(A)->Destroying());
  // A name that matches no owned component gives nil, not an error, so scripts can test the
  // result.
  KX_G(TComponent, "FindComponent", 1, V = O2V(Self<TComponent>(A)->FindComponent(S(A, 0))), varString);
  KX_G(TComponent, "FreeNotification", 1, Self<TComponent>(A)->FreeNotification(Obj<TComponent>(A, 0)), 0);
  // No automation objects here, so nothing to release.
  KX_G(TComponent, "FreeOnRelease", 0, (void)Self<TComponent>(A));
  KX_G(TComponent, "GetParentComponent", 0, V = O2V(Self<TComponent>(A)->GetParentComponent()));
  KX_G(TComponent, "HasParent", 0, V = Self<TComponent>(A)->HasParent());
  KX_G(TComponent, "InsertComponent", 1, Self<TComponent>(A)->InsertComponent(Obj<TComponent>(A, 0)), 0);
  KX_G(TComponent, "RemoveComponent", 1, Self<TComponent>(A)->RemoveComponent(Obj<TComponent>(A, 0)), 0);
  // The answer is a fixed failure code and both arguments are ignored. Self is still called for
  // its check, so asking this of a class value is refused like any other member.
  KX_G(TComponent, "SafeCallException", 2, { (void)Self<TComponent>(A); V = Integer(E_UNEXPECTED); }, 0, 0);
  // No automation wrapper is ever attached here, so the interface is nil.
  KX_G(TComponent, "ComObject", 0, { (void)Self<TComponent>(A); V = Variant(static_cast<IInterface*>(nullptr)); });
  // Registered for reading only: the owned components change through InsertComponent and
  // RemoveComponent, or through a component's constructor.
  KX_IG(TComponent, "Components", V = O2V(Self<TComponent>(A)->Components(I(A, 0))), varInteger);
  KX_G(TComponent, "ComponentCount", 0, V = Self<TComponent>(A)->ComponentCount());
  KX_G(TComponent, "ComponentIndex", 0, V = Self<TComponent>(A)->GetComponentIndex());
  KX_S(TComponent, "ComponentIndex", Self<TComponent>(A)->SetComponentIndex(V.AsInteger()));
  KX_G(TComponent, "ComponentState", 0, NotImplemented("TComponent.ComponentState"));
  KX_G(TComponent, "ComponentStyle", 0, NotImplemented("TComponent.ComponentStyle"));
  KX_G(TComponent, "DesignInfo", 0, V = Self<TComponent>(A)->DesignInfo());
  KX_S(TComponent, "DesignInfo", Self<TComponent>(A)->SetDesignInfo(V.AsInteger()));
  KX_G(TComponent, "Owner", 0, V = O2V(Self<TComponent>(A)->Owner()));
  KX_G(TComponent, "VCLComObject", 0, V = P2V(Self<TComponent>(A)->VCLComObject()));
  KX_S(TComponent, "VCLComObject", Self<TComponent>(A)->SetVCLComObject(V2P(V)));
  KX_G(TComponent, "Name", 0, V = Self<TComponent>(A)->Name());
  KX_S(TComponent, "Name", Self<TComponent>(A)->SetName(V.AsString()));
  KX_G(TComponent, "Tag", 0, V = Integer(Self<TComponent>(A)->Tag()));
  KX_S(TComponent, "Tag", Self<TComponent>(A)->SetTag(V.AsInteger()));

  // Each entry joins the name of an event type, the class of the event object to make and the
  // function that binds it. Both entries share one event class, so the last argument alone decides
  // which handler method is called.
  Adapter->AddHandler(U, "TNotifyEvent", KxEventClass<TKxInterpreterClassesEvent>, NotifyCode);
  Adapter->AddHandler(U, "THelpEvent", KxEventClass<TKxInterpreterClassesEvent>, HelpCode);

  // Registers the classes with the framework by name, which is how component streaming finds them.
  // Just TPersistent and its descendants take part in that, so TList and the streams are not in
  // the list.
  RegisterClasses({TPersistent::StaticClass(), TCollection::StaticClass(),
                   TCollectionItem::StaticClass(), TStrings::StaticClass(),
                   TStringList::StaticClass(), TComponent::StaticClass()});
}

#undef KX_G
#undef KX_S
#undef KX_IG
#undef KX_IS
#undef KX_DG
#undef KX_DS

}  // namespace KxInterpreter_Classes
}  // namespace kx
