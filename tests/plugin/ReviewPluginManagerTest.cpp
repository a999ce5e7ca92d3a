// The plug-in manager against hosts and plug-ins that misbehave: errors that
// are not the framework's own, handlers that unload what they are handed,
// failures while the manager goes, and plug-in folders with files that lead
// out of them.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "PluginTestSupport.h"
#include "vcl/Forms.h"

using namespace plugtest;

namespace {

// A manager whose errors are collected.
class ReviewPluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginLog().clear();
    Manager = std::make_unique<TKxPluginManager>(nullptr);
    Manager->SetExtension("so");
    Manager->OnPlugInError = TKxPlgInErrorEvent([this](TObject*, Exception& E) { Errors.push_back(E.Message()); });
  }
  std::unique_ptr<TKxPluginManager> Manager;
  std::vector<String> Errors;
};

// A plug-in made by the host that says when it goes.
TKxPlugIn* ReviewLoggedPlugIn(const String& Name, std::vector<String>& Gone) {
  auto* P = CreatePlugIn<TKxPlugIn>();
  P->SetName(Name);
  P->SetPluginID(Name);
  P->OnDestroy = TNotifyEvent([&Gone, Name](TObject*) { Gone.push_back(Name); });
  return P;
}

TEST_F(ReviewPluginHost, ErrorsOfOtherKindsLeaveNothingRecordedOrLoaded) {
  // A host handler failing with a standard library error while the commands
  // are announced: the plug-in is not kept, its library goes.
  TPluginFolder Dir({{"alpha", "alpha.so"}});
  Manager->SetPluginFolder(Dir.Path);
  Manager->OnNewCommand = TNewCommandEvent(
      [](TObject*, const String&, const String&, const String&, Word, TBitmap*, TNotifyEvent) {
        throw std::runtime_error("no room on the toolbar");
      });
  EXPECT_NO_THROW(Manager->LoadPlugin("alpha.so", plgDLL));
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha.so"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("no room on the toolbar"), String::npos) << Errors[0];

  // Without an error handler the host hears of it, still with nothing left.
  Manager->OnPlugInError = nullptr;
  EXPECT_THROW(Manager->LoadPlugin("alpha.so", plgDLL), EKxPlugInError);
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha.so"));

  // The same from a custom plug-in's own OnInitialize: it is not recorded
  // and stays with the caller.
  std::vector<String> Gone;
  std::unique_ptr<TKxPlugIn> Own(ReviewLoggedPlugIn("Own", Gone));
  Own->OnInitialize = TPluginInitializeEvent([](TObject*, bool&) { throw std::logic_error("not configured"); });
  Manager->OnNewCommand = nullptr;
  EXPECT_THROW(Manager->AddCustomPlugin(Own.get()), EKxPlugInError);
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  Manager->OnPlugInError = TKxPlgInErrorEvent([this](TObject*, Exception& E) { Errors.push_back(E.Message()); });
  EXPECT_FALSE(Manager->AddCustomPlugin(Own.get()));
  EXPECT_EQ(Errors.back(), "not configured");
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  EXPECT_TRUE(Gone.empty());
}

TEST_F(ReviewPluginHost, AnErrorOfAClassFromThePluginIsDoneWithBeforeItsLibraryGoes) {
  // The plug-in refuses with its own error class: the host hears of it as
  // the manager's error, and the original is freed while its code is there.
  TPluginFolder Dir({{"refusing", "refusing.so"}});
  Manager->SetPluginFolder(Dir.Path);
  Manager->LoadPlugin("refusing.so", plgDLL);
  EXPECT_EQ(Errors, (std::vector<String>{"ERefusingSetupError: no licence"}));
  EXPECT_EQ(PluginLog(), (std::vector<std::string>{"refusing error freed", "unload refusing"}));
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "refusing.so"));

  PluginLog().clear();
  Manager->OnPlugInError = nullptr;
  try {
    Manager->LoadPlugin("refusing.so", plgDLL);
    ADD_FAILURE() << "no error";
  } catch (EKxPlugInError& E) {
    EXPECT_EQ(E.Message(), "ERefusingSetupError: no licence");
  }
  EXPECT_EQ(PluginLog(), (std::vector<std::string>{"refusing error freed", "unload refusing"}));
  EXPECT_EQ(Manager->GetPluginCount(), 0);
}

TEST_F(ReviewPluginHost, TheManagerGoesWithoutRaisingWhenUnloadingFails) {
  // The first plug-in's OnDestroy fails, the host's unload handler fails for
  // the second: every plug-in still goes, in load order, and nothing escapes
  // the manager's destructor.
  std::vector<String> Gone;
  TKxPlugIn* First = ReviewLoggedPlugIn("First", Gone);
  First->OnDestroy = TNotifyEvent([&Gone](TObject*) {
    Gone.push_back("First");
    throw EKxPlugInError("cannot save settings");
  });
  ASSERT_TRUE(Manager->AddCustomPlugin(First));
  TKxPlugIn* Second = ReviewLoggedPlugIn("Second", Gone);
  ASSERT_TRUE(Manager->AddCustomPlugin(Second));
  ASSERT_TRUE(Manager->AddCustomPlugin(ReviewLoggedPlugIn("Third", Gone)));
  Manager->OnBeforeUnload = TKxBeforeCommandsEvent([Second](TObject*, TKxPlugIn* P) {
    if (P == Second) throw std::runtime_error("menu already gone");
  });
  EXPECT_NO_THROW(Manager.reset());
  EXPECT_EQ(Gone, (std::vector<String>{"First", "Second", "Third"}));
}

TEST_F(ReviewPluginHost, ACustomPluginAddedTwiceIsRecordedAndFreedOnce) {
  std::vector<String> Gone;
  TKxPlugIn* P = ReviewLoggedPlugIn("Twice", Gone);
  int Initialised = 0;
  P->OnInitialize = TPluginInitializeEvent([&](TObject*, bool&) { ++Initialised; });
  EXPECT_TRUE(Manager->AddCustomPlugin(P));
  EXPECT_TRUE(Manager->AddCustomPlugin(P));
  EXPECT_EQ(Manager->GetPluginCount(), 1);
  EXPECT_EQ(Initialised, 1);
  Manager.reset();
  EXPECT_EQ(Gone, (std::vector<String>{"Twice"}));
}

TEST_F(ReviewPluginHost, ALibraryThatHandsOutItsLoadedPluginAgainIsRefused) {
  // Loading the library twice gives the same object twice: it is recorded
  // once, the second load is reported and undone, and the object is freed
  // once as the library goes.
  TPluginFolder Dir({{"single", "single.so"}});
  Manager->SetPluginFolder(Dir.Path);
  Manager->LoadPlugin("single.so", plgDLL);
  Manager->LoadPlugin("single.so", plgDLL);
  EXPECT_EQ(Manager->GetPluginCount(), 1);
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(PluginLog().empty());
  Manager->UnloadPlugin(0);
  EXPECT_EQ(PluginLog(), (std::vector<std::string>{"free single", "unload single"}));
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "single.so"));
}

TEST_F(ReviewPluginHost, AnAfterLoadHandlerThatUnloadsThePluginAndFailsFreesItOnce) {
  TPluginFolder Dir({{"alpha", "alpha.so"}});
  Manager->SetPluginFolder(Dir.Path);
  Manager->OnAfterLoad = TKxAfterLoadEvent([this](TObject*, const String&, NativeUInt, bool&) {
    Manager->UnloadPlugin(Manager->GetPluginCount() - 1);
    throw EKxPlugInError("changed its mind");
  });
  Manager->LoadPlugin("alpha.so", plgDLL);
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  EXPECT_EQ(Errors, (std::vector<String>{"changed its mind"}));
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha.so"));
  EXPECT_EQ(std::count(PluginLog().begin(), PluginLog().end(), "free alpha"), 1);
  EXPECT_EQ(std::count(PluginLog().begin(), PluginLog().end(), "unload alpha"), 1);
}

TEST_F(ReviewPluginHost, AHostThatUnloadsThePluginWhileItIsAnnouncedStopsTheAnnouncement) {
  // The host gives up on the plug-in in the middle of its commands: they are
  // not announced further, and it is freed and unloaded once.
  TPluginFolder Dir({{"alpha", "alpha.so"}});
  Manager->SetPluginFolder(Dir.Path);
  int Announced = 0, Closed = 0;
  Manager->OnNewCommand = TNewCommandEvent(
      [&](TObject*, const String&, const String&, const String&, Word, TBitmap*, TNotifyEvent) {
        ++Announced;
        Manager->UnloadPlugin(Manager->GetPluginCount() - 1);
      });
  Manager->OnAfterNewCommand = TKxAfterCommandsEvent([&](TObject*, TKxPlugIn*) { ++Closed; });
  Manager->LoadPlugin("alpha.so", plgDLL);
  EXPECT_EQ(Announced, 1);
  EXPECT_EQ(Closed, 0);
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha.so"));
  EXPECT_EQ(std::count(PluginLog().begin(), PluginLog().end(), "free alpha"), 1);
}

TEST_F(ReviewPluginHost, FilesThatLeadOutOfThePluginFolderAreNotLoaded) {
  TPluginFolder Outside({{"alpha", "alpha.so"}, {"beta", "beta.so"}});
  TPluginFolder Dir({{"beta", "beta.so"}});
  std::filesystem::create_directory(Dir.Path + "sub");
  // An allowed name that is a link to a library elsewhere, and a link that
  // stays inside the folder.
  std::filesystem::create_symlink(Outside.Path + "alpha.so", Dir.Path + "alpha.so");
  std::filesystem::create_symlink(Dir.Path + "beta.so", Dir.Path + "sub/inner.so");
  std::filesystem::create_symlink("sub/inner.so", Dir.Path + "gamma.so");
  Manager->SetPluginFolder(Dir.Path);
  for (const char* Name : {"alpha.so", "beta.so", "gamma.so"}) Manager->GetAllowedFiles()->Add(Name);
  Manager->LoadPlugins();
  EXPECT_FALSE(LibraryLoaded(Outside.Path + "alpha.so"));
  ASSERT_EQ(Errors.size(), 1u) << Errors.back();
  EXPECT_NE(Errors[0].find(Dir.Path + "alpha.so"), String::npos) << Errors[0];
  // Both names inside the folder load (the plug-in has no instance limit).
  ASSERT_EQ(Manager->GetPluginCount(), 2);
  EXPECT_EQ(Manager->GetPlugin(0)->FileName(), Dir.Path + "beta.so");
  EXPECT_EQ(Manager->GetPlugin(1)->FileName(), Dir.Path + "gamma.so");

  // A relative name that climbs out of the folder is refused as well; one
  // that stays inside loads.
  Manager->OnPlugInError = nullptr;
  const String Climb = "../" + ExtractFileName(ExcludeTrailingPathDelimiter(Outside.Path)) + "/alpha.so";
  EXPECT_THROW(Manager->LoadPlugin(Climb, plgDLL), EKxLoadPluginError);
  EXPECT_THROW(Manager->LoadPlugin("sub/../alpha.so", plgDLL), EKxLoadPluginError);
  EXPECT_FALSE(LibraryLoaded(Outside.Path + "alpha.so"));
  Manager->SetPluginFolder(Outside.Path);
  Manager->LoadPlugin("alpha.so", plgDLL);
  EXPECT_EQ(Manager->GetPluginCount(), 3);
}

TEST(ReviewPluginCommandNames, ManyUnnamedCommandsAreNamedAlike) {
  // Names that look like default ones but are not ("Command02", "Command"),
  // and one in other letters that is.
  TKxPlugIn P(nullptr);
  for (const char* Name : {"Command02", "Command", "COMMAND3", "Command-4"}) P.GetCommands()->Add()->SetName(Name);
  for (int I = 0; I < 2000; ++I) P.GetCommands()->Add();
  TKxPluginCommands* C = P.GetCommands();
  EXPECT_EQ(C->Items(4)->GetName(), "Command1");
  EXPECT_EQ(C->Items(5)->GetName(), "Command2");
  EXPECT_EQ(C->Items(6)->GetName(), "Command4");
  EXPECT_EQ(C->Items(C->Count() - 1)->GetName(), "Command2001");
  // A freed number is taken again first.
  C->Items(5)->SetName("Renamed");
  EXPECT_EQ(C->Add()->GetName(), "Command2");
}

}  // namespace
