/*
 * Checks TStringList, and the defaults a bare TStrings descendant inherits, mostly with tables of
 * inputs and expected lines. Lists are filled with FillStrings, changed through one call and
 * copied out with Of for comparison, while StringListErrorOf turns a raised list error into text
 * that a table can hold. Settings such as sorting, case sensitivity and duplicates mode change
 * what later calls do, so the order of the setter calls matters in many tests. TTracked counts
 * live objects to show when an owning list frees them, and TPlainStrings stands in for a minimal
 * list.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "Classes.h"

using namespace vcl;

namespace {
using Lines = std::vector<String>;

Lines Of(const TStrings& L) { return Lines(L.begin(), L.end()); }

// Lines go in one at a time through Add, so the list's own sorting and duplicate rules apply to
// them.
void FillStrings(TStrings& L, const Lines& Items) {
  L.Clear();
  for (const String& S : Items) L.Add(S);
}

// Returns a fixed text when nothing is raised, so success and failure can be compared in the same
// way. Exceptions other than EStringListError pass through.
template <class F>
String StringListErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (EStringListError& E) {
    return E.Message();
  }
  return "no error";
}

// An object that counts the live instances, to see what an owning list frees.
class TTracked : public TObject {
 public:
  static inline int Alive = 0;
  TTracked() { ++Alive; }
  ~TTracked() override { --Alive; }
};

// The smallest TStrings: what other families build their string lists on.
class TPlainStrings : public TStrings {
 public:
  // Check runs before the cast, so a negative index is reported as given and not as a huge
  // unsigned number.
  String Get(Integer Index) const override { return FItems.at(size_t(Check(Index))); }
  Integer GetCount() const override { return Integer(FItems.size()); }
  void Clear() override { FItems.clear(); }
  void Delete(Integer Index) override { FItems.erase(FItems.begin() + Check(Index)); }
  void Insert(Integer Index, const String& S) override {
    // Index may equal the count here, which appends. Check would refuse that value, so Insert
    // tests its own range.
    if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
    FItems.insert(FItems.begin() + Index, S);
  }

 private:
  // Accepts 0 to count - 1 and hands the index back, so callers can use it inside an expression.
  Integer Check(Integer Index) const {
    if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
    return Index;
  }
  std::vector<String> FItems;
};
}  // namespace

TEST(StringList, CommaTextQuotesWhatNeedsIt) {
  struct Case {
    Lines Items;
    String Text;
  };
  // A single empty string is written as a pair of quotes, otherwise it would read back as an empty
  // list. With two or more items the commas already show the empty ones.
  const Case Cases[] = {
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a,b"}, "\"a,b\""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"", ""}, ","},
      {{"a", ""}, "a,"},
      {{"tab\there"}, "\"tab\there\""},
      {{"\xC3\xBC", "x y"}, "\xC3\xBC,\"x y\""},
      {{"it's"}, "it's"},
      {{}, ""},
  };
  for (const Case& C : Cases) {
    TStringList L;
    FillStrings(L, C.Items);
    EXPECT_EQ(L.CommaText(), C.Text);
    TStringList Back;
    Back.SetCommaText(C.Text);
    EXPECT_EQ(Of(Back), C.Items) << C.Text;
  }
}

TEST(StringList, CommaTextSplitsAtCommasAndBlanks) {
  struct Case {
    String Text;
    Lines Items;
  };
  // Outside quotes a blank separates like a comma, but blanks around a comma add no items: "  a ,
  // b  " gives two. A comma at either end does add an empty item, and text right after a closing
  // quote starts a new one.
  const Case Cases[] = {
      {"a b,c", {"a", "b", "c"}},
      {"  a , b  ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,", {"a", ""}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"\"unterminated", {"unterminated"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& C : Cases) {
    TStringList L;
    // The old line must vanish even when the new text holds no items.
    L.Add("old");
    L.SetCommaText(C.Text);
    EXPECT_EQ(Of(L), C.Items) << C.Text;
  }
}

TEST(StringList, DelimitedTextWithOwnDelimiterQuoteAndStrictness) {
  struct Case {
    bool Strict;
    String Text;
    Lines Items;
  };
  // In strict mode only the delimiter splits. In " 'x;y' " the quote follows a blank, so it does
  // not open a quoted item and the semicolon inside still splits the text.
  const Case Cases[] = {
      {false, "a b;c", {"a", "b", "c"}},
      {true, "a b; c;;", {"a b", " c", "", ""}},
      {true, " 'x;y' ", {" 'x", "y' "}},
      {true, "'x;y';z", {"x;y", "z"}},
      {false, "'it''s';z", {"it's", "z"}},
  };
  for (const Case& C : Cases) {
    TStringList L;
    L.SetDelimiter(';');
    L.SetQuoteChar('\'');
    L.SetStrictDelimiter(C.Strict);
    L.SetDelimitedText(C.Text);
    EXPECT_EQ(Of(L), C.Items) << C.Text;
  }
  // strict: blanks are kept and not quoted; delimiters and quotes are
  TStringList L;
  L.SetDelimiter(';');
  L.SetQuoteChar('\'');
  L.SetStrictDelimiter(true);
  // Blanks alone need no quotes here; the delimiter in "c;d" and the quote in "e'f" do, and that
  // quote is doubled.
  FillStrings(L, {" a b ", "c;d", "e'f"});
  EXPECT_EQ(L.DelimitedText(), " a b ;'c;d';'e''f'");
  Lines Before = Of(L);
  L.SetDelimitedText(L.DelimitedText());
  EXPECT_EQ(Of(L), Before);
  // CommaText ignores the list's delimiter settings
  EXPECT_EQ(L.CommaText(), "\" a b \",c;d,e'f");
}

TEST(StringList, TextAcceptsAnyLineBreak) {
  struct Case {
    String Text;
    Lines Items;
  };
  // "\r\n" counts as one break, so "a\n\r\nb" has two breaks and one empty line between them. A
  // break at the very end closes the last line and does not start another.
  const Case Cases[] = {
      {"a\r\nb\nc\rd\n", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"one", {"one"}},
      {"", {}},
  };
  for (const Case& C : Cases) {
    TStringList L;
    L.SetText(C.Text);
    EXPECT_EQ(Of(L), C.Items);
  }
  TStringList L;
  FillStrings(L, {"a", "b"});
  EXPECT_EQ(L.Text(), "a\nb\n");
  L.SetTrailingLineBreak(false);
  EXPECT_EQ(L.Text(), "a\nb");
  L.SetLineBreak("\r\n");
  L.SetTrailingLineBreak(true);
  EXPECT_EQ(L.Text(), "a\r\nb\r\n");
  L.SetLineBreak("|");
  // The custom break is used for reading too. Of the two final bars, the first ends "y" and the
  // second ends an empty third line.
  L.SetText("x|y||");
  EXPECT_EQ(Of(L), (Lines{"x", "y", ""}));
}

TEST(StringList, NamesAndValues) {
  TStringList L;
  // The first '=' splits a line, so "Key=x=y" has the value "x=y", and "=d" has an empty name.
  FillStrings(L, {"a=1", "b=", "c", "=d", "Key=x=y"});
  EXPECT_EQ(L.Names(0), "a");
  EXPECT_EQ(L.Names(1), "b");
  EXPECT_EQ(L.Names(2), "");
  EXPECT_EQ(L.Names(3), "");
  EXPECT_EQ(L.Values("a"), "1");
  EXPECT_EQ(L.Values("KEY"), "x=y");  // names compare without case
  EXPECT_EQ(L.Values("c"), "");       // a line without '=' has no name
  EXPECT_EQ(L.IndexOfName("c"), -1);
  EXPECT_EQ(L.IndexOfName("b"), 1);
  EXPECT_EQ(L.ValueFromIndex(4), "x=y");
  EXPECT_EQ(L.ValueFromIndex(2), "");
  // A bad index gives an empty value here and does not raise, unlike Get.
  EXPECT_EQ(L.ValueFromIndex(-1), "");

  L.SetValue("b", "2");
  L.SetValue("new", "v");
  L.SetValue("a", "");  // an empty value deletes the line
  // An empty value for an unknown name adds nothing.
  L.SetValue("missing", "");
  EXPECT_EQ(Of(L), (Lines{"b=2", "c", "=d", "Key=x=y", "new=v"}));
  L.SetValueFromIndex(0, "3");
  // Index 1 is "c", a line without a name; the empty value removes it all the same.
  L.SetValueFromIndex(1, "");
  EXPECT_EQ(Of(L), (Lines{"b=3", "=d", "Key=x=y", "new=v"}));

  L.SetNameValueSeparator(':');
  // Only the first ':' separates, so the port stays part of the value.
  L.AddPair("host", "example:80");
  EXPECT_EQ(L.Values("host"), "example:80");

  TStringList Sorted;
  // On a sorted list a new pair goes to its sorted place, so "a=2" ends up before "z=1" although
  // it was set later.
  Sorted.SetSorted(true);
  Sorted.SetValue("z", "1");
  Sorted.SetValue("a", "2");
  EXPECT_EQ(Of(Sorted), (Lines{"a=2", "z=1"}));
}

TEST(StringList, SortedInsertionByDuplicatesMode) {
  struct Case {
    TDuplicates Mode;
    bool CaseSensitive;
    Lines Expected;
    bool Raises;
  };
  // With dupError and no case sensitivity, "b" and "a" go in, "B" raises and "c" is never tried,
  // which leaves two lines.
  const Case Cases[] = {
      {dupIgnore, false, {"a", "b", "c"}, false},
      {dupAccept, false, {"a", "B", "b", "c"}, false},  // a duplicate goes before its equals
      {dupError, false, {"a", "b"}, true},
      {dupError, true, {"a", "b", "B", "c"}, false},
  };
  for (const Case& C : Cases) {
    TStringList L(C.Mode, true, C.CaseSensitive);
    String Error = StringListErrorOf([&] {
      for (const char* S : {"b", "a", "B", "c"}) L.Add(S);
    });
    EXPECT_EQ(Error, C.Raises ? "String list does not allow duplicates" : "no error");
    // The relative order of "b" and "B" is left open here; what counts is that both are present at
    // different indexes.
    if (C.CaseSensitive) {
      EXPECT_EQ(L.Count(), 4);
      EXPECT_NE(L.IndexOf("b"), L.IndexOf("B"));
    } else {
      EXPECT_EQ(Of(L), C.Expected) << int(C.Mode);
    }
  }
  TStringList L(dupIgnore, true, false);
  L.Add("b");
  EXPECT_EQ(L.Add("B"), 0);  // ignored: the index of the one already there
  EXPECT_EQ(L.Count(), 1);
}

TEST(StringList, FindGivesTheInsertionIndex) {
  TStringList L;
  FillStrings(L, {"f", "b", "d"});
  L.SetSorted(true);
  EXPECT_EQ(Of(L), (Lines{"b", "d", "f"}));
  struct Case {
    const char* S;
    bool Found;
    Integer Index;
  };
  // On a miss the index tells where the string would go: "c" belongs at 1, between "b" and "d",
  // and "g" at 3, past the end.
  for (const Case& C : {Case{"a", false, 0}, Case{"c", false, 1}, Case{"d", true, 1},
                        Case{"D", true, 1}, Case{"e", false, 2}, Case{"g", false, 3}}) {
    // Find cannot return -5, so a match proves that it set the index, also on a miss.
    Integer I = -5;
    EXPECT_EQ(L.Find(C.S, I), C.Found) << C.S;
    EXPECT_EQ(I, C.Index) << C.S;
  }
  EXPECT_EQ(L.IndexOf("F"), 2);
  EXPECT_EQ(L.IndexOf("x"), -1);

  TStringList Unsorted;
  FillStrings(Unsorted, {"z", "y"});
  Integer I = -5;
  EXPECT_TRUE(Unsorted.Find("Y", I));
  EXPECT_EQ(I, 1);
  EXPECT_FALSE(Unsorted.Find("q", I));
  // An unsorted list has no fitting place, so a miss gives the count, the position for appending.
  EXPECT_EQ(I, 2);
}

TEST(StringList, CaseSensitivityDrivesComparisonAndResorts) {
  TStringList L;
  FillStrings(L, {"b", "A", "a", "B"});
  // Without case the first match is "A" at 1; with case it is "a" at 2.
  EXPECT_EQ(L.IndexOf("a"), 1);
  L.SetCaseSensitive(true);
  EXPECT_EQ(L.IndexOf("a"), 2);
  L.SetCaseSensitive(false);
  L.SetSorted(true);
  EXPECT_EQ(Of(L), (Lines{"A", "a", "b", "B"}));  // equal ones keep their order
  L.SetCaseSensitive(true);
  Integer I;
  EXPECT_TRUE(L.Find("B", I));
  EXPECT_EQ(L.Get(I), "B");
  EXPECT_TRUE(L.Find("a", I));
  EXPECT_EQ(L.Get(I), "a");
}

TEST(StringList, SortedListsRefusePositionalChangesAndBadIndexesRaise) {
  TStringList L;
  FillStrings(L, {"c", "a", "b"});
  L.SetSorted(true);
  // All operations run on the same list, so each refused one must leave it as it was for the next.
  // Capacity 1 is refused because the list holds three lines.
  const struct {
    const char* Name;
    std::function<void()> Op;
    const char* Message;
  } Cases[] = {
      {"Insert", [&] { L.Insert(0, "x"); }, "Operation not allowed on sorted list"},
      {"Put", [&] { L.Put(0, "x"); }, "Operation not allowed on sorted list"},
      {"Move", [&] { L.Move(0, 2); }, "Operation not allowed on sorted list"},
      {"Exchange", [&] { L.Exchange(0, 2); }, "Operation not allowed on sorted list"},
      {"Get", [&] { L.Get(3); }, "List index out of bounds (3)"},
      {"Delete", [&] { L.Delete(-1); }, "List index out of bounds (-1)"},
      {"Objects", [&] { L.Objects(7); }, "List index out of bounds (7)"},
      {"Capacity", [&] { L.SetCapacity(1); }, "List capacity out of bounds (1)"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(StringListErrorOf(C.Op), C.Message) << C.Name;
    EXPECT_EQ(Of(L), (Lines{"a", "b", "c"})) << C.Name;
  }
  L.SetSorted(false);
  // Index 3 would append and is allowed for Insert, but Move needs an existing target, so 3 is
  // already too high there.
  EXPECT_EQ(StringListErrorOf([&] { L.Insert(4, "x"); }), "List index out of bounds (4)");
  EXPECT_EQ(StringListErrorOf([&] { L.Move(0, 3); }), "List index out of bounds (3)");
  EXPECT_EQ(Of(L), (Lines{"a", "b", "c"}));
}

TEST(StringList, ChangeEventsOncePerChangeOrUpdate) {
  TStringList L;
  std::vector<String> Log;
  L.SetOnChanging([&](TObject* Sender) {
    EXPECT_EQ(Sender, &L);
    Log.push_back("changing");
  });
  // The count is logged at the time of the event, which shows that the change is already done by
  // then.
  L.SetOnChange([&](TObject*) { Log.push_back("change:" + IntToStr(L.Count())); });
  // Empties the log first, so each result holds only the events of that one call.
  auto Events = [&](const std::function<void()>& Fn) {
    Log.clear();
    Fn();
    return Log;
  };
  EXPECT_EQ(Events([&] { L.Add("a"); }), (Lines{"changing", "change:1"}));
  EXPECT_EQ(Events([&] {
              // The outer pair decides: the inner EndUpdate only lowers the count to 1. Starting
              // from "a", two lines are added and one deleted, so the single change event sees 2.
              L.BeginUpdate();
              L.Add("b");
              L.BeginUpdate();
              L.Add("c");
              L.EndUpdate();
              EXPECT_EQ(L.UpdateCount(), 1);
              L.Delete(0);
              L.EndUpdate();
            }),
            (Lines{"changing", "change:2"}));
  EXPECT_EQ(Events([&] { L.SetText("x\ny\nz"); }), (Lines{"changing", "change:3"}));
  EXPECT_EQ(Events([&] { L.SetCommaText("p,q"); }), (Lines{"changing", "change:2"}));
  EXPECT_EQ(Events([&] { L.Sort(); }), (Lines{"changing", "change:2"}));
  EXPECT_EQ(Events([&] { L.Move(0, 1); }), (Lines{"changing", "change:2"}));
  EXPECT_EQ(Events([&] { L.Clear(); }), (Lines{"changing", "change:0"}));
  EXPECT_EQ(Events([&] { L.Clear(); }), Lines{});  // nothing to clear
  L.EndUpdate();                                    // unbalanced: ignored
  // Events still come in pairs, so the extra EndUpdate did not push the update count below zero.
  EXPECT_EQ(Events([&] { L.Add("a"); }), (Lines{"changing", "change:1"}));

  // a handler may refuse a change by raising
  L.SetOnChanging([](TObject*) { throw EAbort("read only"); });
  // The changing event comes before the list is touched, so raising there leaves the line "a" in
  // place.
  EXPECT_THROW(L.Add("b"), EAbort);
  EXPECT_THROW(L.Delete(0), EAbort);
  EXPECT_THROW(L.SetText("z"), EAbort);
  EXPECT_EQ(Of(L), Lines{"a"});
}

TEST(StringList, OwnedObjectsAreFreedWhenTheyLeave) {
  // The counter is static and shared by all instances, so it starts from a known value here.
  TTracked::Alive = 0;
  {
    // The argument makes the list own its objects.
    TStringList L(true);
    auto* A = new TTracked;
    L.AddObject("a", A);
    L.AddObject("b", new TTracked);
    L.AddObject("c", new TTracked);
    L.AddObject("d", new TTracked);
    L.Move(0, 3);  // moving keeps the object
    // After the move the lines are b, c, d, a, and after the exchange c, b, d, a. A is therefore
    // at index 3, and deleting that line frees it.
    L.Exchange(0, 1);
    EXPECT_EQ(L.Objects(3), A);
    EXPECT_EQ(TTracked::Alive, 4);
    L.Delete(3);
    EXPECT_EQ(TTracked::Alive, 3);
    L.PutObject(0, new TTracked);  // the replaced one goes
    EXPECT_EQ(TTracked::Alive, 3);
    // Putting back the same object must not free it, or the list would keep a dangling pointer.
    L.PutObject(0, L.Objects(0));
    EXPECT_EQ(TTracked::Alive, 3);
    L.Clear();
    EXPECT_EQ(TTracked::Alive, 0);
    L.AddObject("e", new TTracked);
  }
  EXPECT_EQ(TTracked::Alive, 0);  // the destructor frees what is left

  // Kept lives on the stack, so a list that does not own its objects must never delete it. The
  // final count of 1 is Kept itself.
  TTracked Kept;
  {
    TStringList L;
    L.AddObject("k", &Kept);
    L.Delete(0);
    L.AddObject("k", &Kept);
  }
  EXPECT_EQ(TTracked::Alive, 1);
}

TEST(StringList, AssignCopiesStringsObjectsAndSettings) {
  TTracked O;
  TStringList Src;
  Src.AddObject("x", &O);
  Src.Add("y");
  Src.SetDelimiter(';');
  Src.SetNameValueSeparator(':');
  TStringList Dest;
  Dest.Add("old");
  Dest.Assign(&Src);
  EXPECT_EQ(Of(Dest), (Lines{"x", "y"}));
  EXPECT_EQ(Dest.Objects(0), &O);
  EXPECT_EQ(Dest.Delimiter(), ';');
  EXPECT_EQ(Dest.NameValueSeparator(), ':');
  EXPECT_TRUE(Dest.Equals(&Src));
  Dest.Put(1, "Y");
  EXPECT_FALSE(Dest.Equals(&Src));  // strings compare with case

  // Assigning a list to itself must not clear it before copying.
  Dest.Assign(&Dest);
  EXPECT_EQ(Of(Dest), (Lines{"x", "Y"}));
  // The source grows while it is being added, so only the two lines present at the start may be
  // copied.
  Dest.AddStrings(&Dest);
  EXPECT_EQ(Of(Dest), (Lines{"x", "Y", "x", "Y"}));
  // A collection is no source a string list can copy from, so the assignment raises.
  TCollection C(TCollectionItem::StaticClass());
  EXPECT_THROW(Dest.Assign(&C), EConvertError);
}

TEST(StringList, ReplacementThatWouldBeRefusedKeepsTheOldLines) {
  // Sorted, without case and refusing duplicates, so "X" clashes with "x". The clash must be found
  // before the old lines are dropped.
  TStringList L(dupError, true, false);
  L.SetCommaText("a,b");
  EXPECT_EQ(StringListErrorOf([&] { L.SetText("x\ny\nX"); }), "String list does not allow duplicates");
  EXPECT_EQ(StringListErrorOf([&] { L.SetCommaText("p,P"); }), "String list does not allow duplicates");
  TStringList Src;
  // This list is unsorted and takes "m" twice; only the destination refuses it.
  Src.SetCommaText("m,n,m");
  EXPECT_EQ(StringListErrorOf([&] { L.Assign(&Src); }), "String list does not allow duplicates");
  EXPECT_EQ(Of(L), (Lines{"a", "b"}));
}

TEST(StringList, CustomSortIsStableAndSeesTheListUnchanged) {
  TStringList L;
  FillStrings(L, {"ccc", "a", "bb", "d", "ee", "f"});
  // The callback gets indexes, not strings, so lines must stay in place until sorting ends. "a",
  // "d" and "f" compare equal by length and keep their order.
  L.CustomSort([](TStringList* List, Integer A, Integer B) {
    return Integer(List->Get(A).size()) - Integer(List->Get(B).size());
  });
  EXPECT_EQ(Of(L), (Lines{"a", "d", "f", "bb", "ee", "ccc"}));
  L.SetSorted(true);
  EXPECT_EQ(Of(L), (Lines{"a", "bb", "ccc", "d", "ee", "f"}));
  L.CustomSort([](TStringList*, Integer A, Integer B) { return B - A; });  // kept sorted: no-op
  EXPECT_EQ(L.Get(0), "a");
}

TEST(StringList, PlainDescendantGetsWorkingDefaults) {
  TPlainStrings L;
  L.SetCommaText("a,b,c,d");
  // The target index counts after removal: taking out "a" leaves b, c, d, and inserting at 2 gives
  // b, c, a, d.
  L.Move(0, 2);
  EXPECT_EQ(Of(L), (Lines{"b", "c", "a", "d"}));
  L.Exchange(0, 3);
  L.Put(1, "C");
  EXPECT_EQ(Of(L), (Lines{"d", "C", "a", "b"}));
  // The inherited lookup ignores case as well, so "c" finds "C".
  EXPECT_EQ(L.IndexOf("c"), 1);
  EXPECT_EQ(L.AddObject("e", nullptr), 4);
  EXPECT_EQ(StringListErrorOf([&] { L.Move(1, 9); }), "List index out of bounds (9)");
  EXPECT_EQ(L.Count(), 5);
  // TPlainStrings defines no capacity or object storage, so the inherited versions report the
  // count and a null object.
  EXPECT_EQ(L.Capacity(), 5);
  EXPECT_EQ(L.Objects(0), nullptr);
}

TEST(StringList, StreamsAndFiles) {
  struct Case {
    String Bytes;
    Lines Items;
  };
  // A byte order mark selects the encoding and is not part of the first line. UTF-16 of either
  // byte order becomes UTF-8: the bytes FC 00 turn into C3 BC. Explicit lengths keep the zero
  // bytes in the literals.
  const Case Cases[] = {
      {"\xEF\xBB\xBFone\r\ntwo\r\n", {"one", "two"}},
      {String("\xFF\xFE" "a\0\n\0\xFC\0", 8), {"a", "\xC3\xBC"}},
      {String("\xFE\xFF\0b\0\n\xD8\x3D\xDE\x00", 10), {"b", "\xF0\x9F\x98\x80"}},
      {"plain\nlast", {"plain", "last"}},
  };
  for (const Case& C : Cases) {
    TStringStream S(C.Bytes);
    TStringList L;
    L.LoadFromStream(&S);
    EXPECT_EQ(Of(L), C.Items);
  }
  TStringList L;
  L.SetCommaText("\"x y\",z");
  TStringStream Out;
  L.SaveToStream(&Out);
  // Saving writes plain lines, so the quotes needed in comma text are gone.
  EXPECT_EQ(Out.DataString(), "x y\nz\n");

  char Dir[] = "/tmp/stringlist-XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  String File = String(Dir) + "/lines.txt";
  L.SaveToFile(File);
  TStringList Back;
  Back.LoadFromFile(File);
  EXPECT_TRUE(Back.Equals(&L));
  std::remove(File.c_str());
  // The file has just been removed, so loading fails, and the lines loaded earlier must survive.
  EXPECT_THROW(Back.LoadFromFile(File), EFOpenError);
  EXPECT_EQ(Of(Back), (Lines{"x y", "z"}));
  // rmdir removes only an empty directory, so the file had to go first.
  rmdir(Dir);
}
