// A dataset nobody watches skips the notices no one can hear; a data source
// attached later, at any point of a scan or an edit, hears from then on
// exactly what one attached from the start hears. Text fields read the same
// at every width, the short ones being read the short way.
#include "EngineFixture.h"

namespace engtest {

using ReviewQuietNoticesTest = EngineTest;

namespace {
// A link that notes every notice its source passes on.
class TReviewQuietNoticesLink : public TDataLink {
 public:
  std::vector<String> Heard;

 protected:
  void DataEvent(TDataEvent Event, NativeInt Info) override {
    String What = IntToStr(Integer(Event));
    if (Event == deFieldChange) What += ":" + reinterpret_cast<TField*>(Info)->FieldName();
    if (Event == deDataSetScroll || Event == deDisabledStateChange) What += ":" + IntToStr(Integer(Info));
    Heard.push_back(What);
    TDataLink::DataEvent(Event, Info);
  }
};

// The notices joined, less the changes of state: a source attached while
// the controls are disabled may hear one more when they are enabled (its
// state taken again); the state each source shows is compared instead.
String ReviewQuietNoticesJoin(const std::vector<String>& V) {
  String R;
  for (const String& S : V)
    if (S != IntToStr(Integer(deUpdateState))) R += (R.empty() ? "" : " ") + S;
  return R;
}
}  // namespace

// Two tables on the same rows go through the same steps; one has its source
// from the start, the other gets it at the step named. From there on both
// links hear the same notices, both sources show their dataset's state (one
// attached while the controls were disabled kept the state it saw then),
// and the handlers assigned then are called.
TEST_F(ReviewQuietNoticesTest, SourceAttachedLaterHearsWhatOneAttachedAtTheStartHears) {
  // A table each, so that neither hears of the other's changes.
  for (const char* Name : {"notes_a", "notes_b"}) {
    Db->Execute(String("CREATE TABLE ") + Name + " (Id INT PRIMARY KEY, Name VARCHAR(20), Amount FLOAT)");
    Db->Execute(String("INSERT INTO ") + Name + " VALUES (1, 'one', 1.5), (2, 'two', 2.5), (3, 'three', 3.5), (4, 'four', 4.5)");
  }
  using TStep = std::function<void(TTable*)>;
  const std::vector<std::pair<const char*, TStep>> Steps = {
      {"first", [](TTable* T) { T->First(); }},
      {"next", [](TTable* T) { T->Next(); }},
      {"disable", [](TTable* T) { T->DisableControls(); }},
      {"edit while disabled", [](TTable* T) { T->Edit(); }},
      {"set while disabled", [](TTable* T) { T->FieldByName("Name")->SetAsString("zwei"); }},
      {"cancel while disabled", [](TTable* T) { T->Cancel(); }},
      {"enable", [](TTable* T) { T->EnableControls(); }},
      {"next again", [](TTable* T) { T->Next(); }},
      {"edit", [](TTable* T) { T->Edit(); }},
      {"set", [](TTable* T) { T->FieldByName("Amount")->SetAsFloat(9.25); }},
      {"post", [](TTable* T) { T->Post(); }},
      {"append", [](TTable* T) { T->Append(); }},
      {"fill", [](TTable* T) {
         T->FieldByName("Id")->SetAsInteger(5);
         T->FieldByName("Name")->SetAsString("five");
       }},
      {"post the append", [](TTable* T) { T->Post(); }},
      {"prior", [](TTable* T) { T->Prior(); }},
      {"delete", [](TTable* T) { T->Delete(); }},
      {"last", [](TTable* T) { T->Last(); }},
      {"move back", [](TTable* T) { T->MoveBy(-2); }},
  };
  for (size_t At = 0; At < Steps.size(); ++At) {
    SCOPED_TRACE(String("attached before: ") + Steps[At].first);
    // Each round on its own rows.
    for (const char* Name : {"notes_a", "notes_b"}) {
      Db->Execute(String("DELETE FROM ") + Name + " WHERE Id > 4");
      Db->Execute(String("UPDATE ") + Name + " SET Amount = Id + 0.5, Name = 'n' || Id");
    }
    auto Watched = NewTable("notes_a");
    auto Quiet = NewTable("notes_b");
    TDataSource WatchedSrc(nullptr), QuietSrc(nullptr);
    TReviewQuietNoticesLink WatchedLink, QuietLink;
    WatchedSrc.SetDataSet(Watched.get());
    WatchedLink.SetDataSource(&WatchedSrc);
    QuietLink.SetDataSource(&QuietSrc);
    Watched->Open();
    Quiet->Open();
    int WatchedScrolls = 0, QuietScrolls = 0, WatchedChanges = 0, QuietChanges = 0;
    for (size_t I = 0; I < Steps.size(); ++I) {
      if (I == At) {
        // The source comes, and handlers are assigned, in the middle.
        QuietSrc.SetDataSet(Quiet.get());
        WatchedLink.Heard.clear();
        QuietLink.Heard.clear();
        Watched->AfterScroll = [&](TDataSet*) { ++WatchedScrolls; };
        Quiet->AfterScroll = [&](TDataSet*) { ++QuietScrolls; };
        Watched->FieldByName("Name")->SetOnChange([&](TField*) { ++WatchedChanges; });
        Quiet->FieldByName("Name")->SetOnChange([&](TField*) { ++QuietChanges; });
      }
      SCOPED_TRACE(Steps[I].first);
      Steps[I].second(Watched.get());
      Steps[I].second(Quiet.get());
      EXPECT_EQ(Quiet->State(), Watched->State());
      EXPECT_EQ(Quiet->FieldByName("Id")->GetAsString(), Watched->FieldByName("Id")->GetAsString());
      EXPECT_EQ(Quiet->FieldByName("Amount")->GetAsString(), Watched->FieldByName("Amount")->GetAsString());
      if (I >= At) EXPECT_EQ(ReviewQuietNoticesJoin(QuietLink.Heard), ReviewQuietNoticesJoin(WatchedLink.Heard));
      // The state the links go by, once the controls are enabled.
      if (I >= At && !Quiet->ControlsDisabled()) {
        EXPECT_EQ(QuietSrc.State(), Quiet->State());
        EXPECT_EQ(WatchedSrc.State(), Watched->State());
      }
    }
    EXPECT_FALSE(WatchedLink.Heard.empty());
    EXPECT_EQ(QuietScrolls, WatchedScrolls);
    EXPECT_EQ(QuietChanges, WatchedChanges);
    Quiet->Close();
    Watched->Close();
  }
}

// Text fields of every width around the short way (under 32 bytes) read
// back what was stored: empty, one character, the full width in ASCII and
// with a character of several bytes at the end, a null; fixed-width fields
// trimmed on the right.
TEST_F(ReviewQuietNoticesTest, TextFieldsOfEveryWidthReadWhatWasStored) {
  for (int Width : {1, 2, 15, 30, 31, 32, 33, 64, 300}) {
    for (bool Fixed : {false, true}) {
      SCOPED_TRACE(IntToStr(Width) + (Fixed ? " fixed" : ""));
      String Name = "w" + IntToStr(Width) + (Fixed ? "f" : "");
      auto T = NewTable(Name);
      T->FieldDefs()->Add("Id", ftInteger);
      T->FieldDefs()->Add("S", Fixed ? ftFixedChar : ftString, Width);
      T->CreateTable();
      String Full(size_t(Width), 'x');
      Full[0] = 'a';
      Full.back() = 'z';
      // A two-byte character in the last place that has room for it.
      String Wide = Width >= 2 ? String(size_t(Width - 2), 'y') + "\xC3\xA9" : "";
      const std::vector<std::pair<String, bool>> Values = {
          {"", false}, {"q", false}, {Full, false}, {Wide, false}, {"", true}, {"pad  ", false}};
      T->Open();
      Integer Id = 0;
      for (auto& [V, Null] : Values) {
        if (V.size() > size_t(Width)) continue;
        T->Append();
        T->FieldByName("Id")->SetAsInteger(++Id);
        if (!Null) T->FieldByName("S")->SetAsString(V);
        T->Post();
      }
      T->Close();
      T->Open();
      Id = 0;
      TField* S = T->FieldByName("S");
      for (auto& [V, Null] : Values) {
        if (V.size() > size_t(Width)) continue;
        ASSERT_TRUE(T->Locate("Id", ++Id, {})) << Id;
        String Want = Fixed ? TrimRight(V) : V;
        EXPECT_EQ(S->GetAsString(), Want) << Id;
        EXPECT_EQ(S->GetDisplayText(), Want) << Id;
        if (Null) EXPECT_TRUE(S->IsNull()) << Id;
        String Got;
        if (auto* SF = dynamic_cast<TStringField*>(S)) {
          bool Has = SF->GetValue(Got);
          EXPECT_EQ(Has, !S->IsNull()) << Id;
          if (Has) EXPECT_EQ(Got, Want) << Id;
        }
      }
    }
  }
}

}  // namespace engtest
