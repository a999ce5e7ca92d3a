// The scheduling components and their settings objects written to a form and
// read back, in the binary and the text form format.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vcl/Forms.h"
#include "KxTFAlarm.h"
#include "KxTFManager.h"

namespace {
using namespace kx;

// A component that carries the settings objects the views publish.
class TTFSettingsHost : public TComponent {
  // Reading creates a component from its class name, so the host needs its own class record here,
  // the property registration below and the RegisterClasses call in SetUp.
  VCL_DECLARE_CLASS(TTFSettingsHost, TComponent)
 public:
  explicit TTFSettingsHost(TComponent* AOwner)
      : TComponent(AOwner), FHintProps(nullptr), FDWNames() {}
  // Hands out the host's own object with const cast away, so callers change the settings in place,
  // as HintProps()->SetHintColor does in the tests.
  TKxTFHintProps* HintProps() const { return const_cast<TKxTFHintProps*>(&FHintProps); }
  // Copies the values with Assign and keeps no pointer to V, so the caller still owns what it
  // passed in.
  void SetHintProps(TKxTFHintProps* V) { FHintProps.Assign(V); }
  TKxTFDWNames* DWNames() const { return const_cast<TKxTFDWNames*>(&FDWNames); }
  void SetDWNames(TKxTFDWNames* V) { FDWNames.Assign(V); }

 private:
  TKxTFHintProps FHintProps;
  TKxTFDWNames FDWNames;
};

}  // namespace

// The names given here become the prefixes in the form file: DWNames with its day entries is
// written as DWNames.DWN_Sunday.
VCL_CLASS_EX(TTFSettingsHost, TComponent, &DefaultFactory<TTFSettingsHost>, {
  Published<TTFSettingsHost>(Rec)
      .Prop("HintProps", &TTFSettingsHost::HintProps, &TTFSettingsHost::SetHintProps)
      .Prop("DWNames", &TTFSettingsHost::DWNames, &TTFSettingsHost::SetDWNames);
})

namespace {

enum class TStreamFormat { Binary, Text };

class TFFormStreamingTest : public ::testing::TestWithParam<TStreamFormat> {
 protected:
  void SetUp() override {
    // The reader finds a component's class by name, so the classes must be registered before any
    // ReadComponent.
    RegisterClasses({TKxTFScheduleManager::StaticClass(), TKxTFAlarm::StaticClass(),
                     TTFSettingsHost::StaticClass()});
  }

  // Writes the form in the format under test and reads it into a new form.
  static std::unique_ptr<TForm> RoundTrip(TForm* Source) {
    // In both formats the form is written as binary and read as binary. The text case adds a
    // detour through both converters, so a loss in either one shows up in the values compared
    // later.
    TMemoryStream Bin;
    Bin.WriteComponent(Source);
    // Writing leaves the position at the end, and the next reader starts at the current position,
    // hence the rewind after each step.
    Bin.SetPosition(0);
    TStringStream Data;
    if (GetParam() == TStreamFormat::Text) {
      TStringStream Text;
      ObjectBinaryToText(&Bin, &Text);
      Text.SetPosition(0);
      ObjectTextToBinary(&Text, &Data);
    } else {
      // A count of 0 makes CopyFrom copy the whole source from its beginning.
      Data.CopyFrom(&Bin, 0);
    }
    Data.SetPosition(0);
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    // Given an existing form, ReadComponent fills that one in and creates only the components on
    // it.
    Data.ReadComponent(F.get());
    return F;
  }

  static String TextOf(TComponent* C) {
    TMemoryStream Bin;
    Bin.WriteComponent(C);
    Bin.SetPosition(0);
    TStringStream Text;
    ObjectBinaryToText(&Bin, &Text);
    return Text.DataString();
  }

  template <class T>
  static T* Find(TForm* F, const char* Name) {
    // The cast gives null for a missing name and for a component of another class alike. The
    // EXPECT only reports this, so callers must assert before they use the result.
    auto* C = dynamic_cast<T*>(F->FindComponent(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
  }
};

TEST_P(TFFormStreamingTest, ManagerAndAlarmKeepEverySetValue) {
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  auto* M = new TKxTFScheduleManager(Src.get());
  M->SetName("Manager");
  // A value equal to its published default is left out of the file and would pass without ever
  // being read, so a new property needs a value here that differs from its default.
  M->SetAlwaysPost(true);
  M->SetSchedLoadMode(slmBatch);
  M->SetRefreshAutoReconcile(true);
  M->Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctBuffer);
  M->Cache()->SetTimedDelay(4500);
  M->Cache()->SetBufferCount(3);
  M->StateImageMap()->SetImage(spShared, 4);
  auto* A = new TKxTFAlarm(Src.get());
  A->SetName("Alarm");
  A->SetScheduleManager(M);
  std::unique_ptr<TStringList> Names(new TStringList);
  Names->Add("Ann");
  // A letter outside ASCII has to survive the conversion to text and back as well.
  Names->Add("Zoë");
  A->SetResources(Names.get());
  A->SetTimerInterval(12000);
  A->SetEnabled(false);
  A->DefaultSnoozeMins = 9;

  auto F = RoundTrip(Src.get());
  auto* M2 = Find<TKxTFScheduleManager>(F.get(), "Manager");
  auto* A2 = Find<TKxTFAlarm>(F.get(), "Alarm");
  ASSERT_TRUE(M2 && A2);
  EXPECT_TRUE(M2->GetAlwaysPost());
  EXPECT_EQ(M2->GetSchedLoadMode(), slmBatch);
  EXPECT_TRUE(M2->GetRefreshAutoReconcile());
  EXPECT_EQ(M2->Cache()->GetCacheType(), TKxTFScheduleManagerCacheType::ctBuffer);
  EXPECT_EQ(M2->Cache()->GetTimedDelay(), 4500);
  EXPECT_EQ(M2->Cache()->GetBufferCount(), 3);
  EXPECT_EQ(M2->StateImageMap()->GetImage(spShared), 4);
  // An entry that was never set stays at -1, so the 4 came back in its own place only.
  EXPECT_EQ(M2->StateImageMap()->GetImage(spRecurring), -1);
  // The link must lead to the manager on the new form, not to M on the source form.
  EXPECT_EQ(A2->GetScheduleManager(), M2);
  EXPECT_EQ(A2->Resources()->Text(), Names->Text());
  EXPECT_EQ(A2->GetTimerInterval(), 12000);
  EXPECT_FALSE(A2->GetEnabled());
  EXPECT_EQ(A2->DefaultSnoozeMins, 9);
  // Loading connected the alarm to today's and tomorrow's schedules of its names.
  EXPECT_EQ(A2->ScheduleCount(), 4);
  A2->SetScheduleManager(nullptr);
}

TEST_P(TFFormStreamingTest, HintSettingsAndDayNamesKeepEverySetValue) {
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  auto* H = new TTFSettingsHost(Src.get());
  H->SetName("Host");
  H->HintProps()->SetHintColor(clRed);
  H->HintProps()->SetHintHidePause(0);
  H->HintProps()->SetHintPause(250);
  // Names set before the source is custom must come back too.
  H->DWNames()->SetDWN(2, "Mo");
  H->DWNames()->SetSource(dwnsCustom);
  H->DWNames()->SetDWN(7, "Sá");

  auto F = RoundTrip(Src.get());
  auto* H2 = Find<TTFSettingsHost>(F.get(), "Host");
  ASSERT_TRUE(H2);
  EXPECT_EQ(H2->HintProps()->GetHintColor(), clRed);
  EXPECT_EQ(H2->HintProps()->GetHintHidePause(), 0);
  EXPECT_EQ(H2->HintProps()->GetHintPause(), 250);
  EXPECT_EQ(H2->DWNames()->GetSource(), dwnsCustom);
  // Days count from 1 for Sunday while the array starts at 0, hence I - 1. Only days 2 and 7 were
  // changed; the rest keep their one-letter names.
  const char* Expected[] = {"S", "Mo", "T", "W", "T", "F", "Sá"};
  for (Integer I = 1; I <= 7; ++I) EXPECT_EQ(H2->DWNames()->GetDWName(I), Expected[I - 1]) << I;
}

INSTANTIATE_TEST_SUITE_P(BothFormats, TFFormStreamingTest,
                         ::testing::Values(TStreamFormat::Binary, TStreamFormat::Text));

// Fresh components write only what the form needs: values equal to the
// published defaults are left out, the state pictures and day names are
// always written.
TEST(TFFormDefaults, FreshComponentsWriteOnlyAlwaysStoredValues) {
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  auto* M = new TKxTFScheduleManager(Src.get());
  M->SetName("Manager");
  auto* A = new TKxTFAlarm(Src.get());
  A->SetName("Alarm");
  auto* H = new TTFSettingsHost(Src.get());
  H->SetName("Host");
  TMemoryStream Bin;
  Bin.WriteComponent(Src.get());
  Bin.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&Bin, &Text);
  String T = Text.DataString();
  // The space before and the " =" after each name make the match exact at both ends: " Enabled ="
  // does not hit the StateImageMap.AlarmEnabled entry, which is expected further down.
  for (const char* Absent : {"AlwaysPost", "SchedLoadMode", "RefreshAutoReconcile", "CacheType",
                             "TimedDelay", "BufferCount", "TimerInterval", "Enabled",
                             "DefaultSnoozeMins", "HintColor", "HintPause", "HintHidePause",
                             "Source"})
    EXPECT_EQ(T.find(String(" ") + Absent + " ="), String::npos) << Absent << "\n" << T;
  for (const char* Present : {"StateImageMap.AlarmEnabled = -1", "StateImageMap.Modified = -1",
                              "DWNames.DWN_Sunday = 'S'", "DWNames.DWN_Saturday = 'S'"})
    EXPECT_NE(T.find(Present), String::npos) << Present << "\n" << T;
}

}  // namespace
