// The plug-in manager with real plug-in libraries: loaded from a folder the
// host names, their commands put on a host menu and run, messages sent, and
// unloaded in load order; broken libraries are reported and leave nothing.
#include "PluginTestSupport.h"

#include "DynLibs.h"
#include "TypInfo.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

using namespace plugtest;

namespace {

// A host: a manager whose commands become items of a popup menu.
class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log outlives a single test, so entries of an earlier one are dropped before anything is
    // compared.
    PluginLog().clear();
    Menu = std::make_unique<TPopupMenu>(nullptr);
    Manager = std::make_unique<TKxPluginManager>(nullptr);
    Manager->SetExtension("so");
    Manager->OnNewCommand = TNewCommandEvent([this](TObject*, const String& Caption, const String& Hint,
                                                    const String& Data, Word ShortCut, TBitmap*, TNotifyEvent Ev) {
      auto* Item = new TMenuItem(Menu.get());
      Item->SetCaption(Caption);
      // Hint and data share one string, so a test can check both on the menu item.
      Item->SetHint(Hint + "|" + Data);
      Item->SetShortCut(ShortCut);
      Item->OnClick = Ev;
      // Remembers which plug-in the item belongs to; the unload handler finds its items by this
      // tag.
      Item->SetTag(NativeInt(Announcing));
      Menu->Items()->Add(Item);
    });
    // Runs before a plug-in's commands are announced, so Announcing is already right when
    // OnNewCommand tags the items.
    Manager->OnBeforeNewCommand = TKxBeforeCommandsEvent([this](TObject*, TKxPlugIn* P) { Announcing = P; });
    // The items' handlers live in the plug-in: they go before it does.
    Manager->OnBeforeUnload = TKxBeforeCommandsEvent([this](TObject*, TKxPlugIn* P) {
      ++Withdrawn;
      // Counts down because Delete moves the later items forward; counting up would skip the one
      // after each deleted item.
      for (Integer I = Menu->Items()->Count() - 1; I >= 0; --I)
        if (Menu->Items()->Items(I)->GetTag() == NativeInt(P)) Menu->Items()->Delete(I);
    });
    // With this handler set, load errors end up in Errors instead of being thrown at the caller.
    Manager->OnPlugInError = TKxPlgInErrorEvent([this](TObject*, Exception& E) {
      Errors.push_back(E.ClassName() + ": " + E.Message());
    });
  }
  void TearDown() override {
    // The manager goes first: unloading its plug-ins calls OnBeforeUnload, which still walks Menu
    // and counts in Withdrawn. Left to the destructor, Withdrawn and Errors, declared after
    // Manager, would be gone before it.
    Manager.reset();
    Menu.reset();
  }
  TMenuItem* Item(const String& Caption) { return Menu->Items()->Find(Caption); }
  std::unique_ptr<TPopupMenu> Menu;
  std::unique_ptr<TKxPluginManager> Manager;
  std::vector<String> Errors;
  TKxPlugIn* Announcing = nullptr;
  // Counts unloaded plug-ins, not removed menu items.
  int Withdrawn = 0;
};

TEST_F(PluginHostTest, LoadsTheAllowedPluginsRunsTheirCommandsAndUnloadsThemInOrder) {
  // Each pair names the test library and the file name it is given in the folder. stranger.so is a
  // working alpha whose name is missing from the allowed files.
  TPluginFolder Dir({{"alpha", "alpha.so"}, {"beta", "beta.so"}, {"broken", "broken.so"},
                     {"noentry", "noentry.so"}, {"alpha", "stranger.so"}});
  Manager->SetPluginFolder(Dir.Path);
  Manager->GetAllowedFiles()->Add("alpha.so");
  Manager->GetAllowedFiles()->Add("beta.so");
  Manager->GetAllowedFiles()->Add("broken.so");
  Manager->GetAllowedFiles()->Add("noentry.so");
  std::vector<String> Before, After;
  // Replaces the fixture's handler, so it has to set Announcing itself. Without that the items
  // would be tagged with null and stay in the menu after their plug-in is unloaded.
  Manager->OnBeforeNewCommand = TKxBeforeCommandsEvent([&](TObject*, TKxPlugIn* P) {
    Announcing = P;
    Before.push_back(P->GetPluginID());
  });
  Manager->OnAfterNewCommand = TKxAfterCommandsEvent([&](TObject*, TKxPlugIn* P) { After.push_back(P->GetPluginID()); });
  Manager->LoadPlugins();

  ASSERT_EQ(Manager->GetPluginCount(), 2);
  EXPECT_EQ(Manager->GetPlugin(0)->GetPluginID(), "kx.test.alpha");
  EXPECT_EQ(Manager->GetPlugin(1)->GetPluginID(), "kx.test.beta");
  EXPECT_EQ(Manager->GetPlugin(0)->FileName(), Dir.Path + "alpha.so");
  EXPECT_EQ(Manager->GetPlugin(0)->Manager(), Manager.get());
  EXPECT_EQ(Manager->PluginInfo(0)->PluginKind, plgDLL);
  EXPECT_NE(Manager->PluginInfo(0)->Handle, HMODULE(0));
  EXPECT_EQ(Before, (std::vector<String>{"kx.test.alpha", "kx.test.beta"}));
  EXPECT_EQ(After, Before);
  TStringList Names;
  Manager->GetLoadedPlugins(&Names);
  EXPECT_EQ(Names.Text(), "PlugAlpha\nPlugBeta\n");

  // The broken library and the one without RegisterPlugin were reported and
  // let go again; the file not allowed was never opened.
  ASSERT_EQ(Errors.size(), 2u);
  // rfind with position 0 matches at the start of the text or not at all. The rest of the message
  // comes from the failure inside the plug-in, and the next check looks there for the class name.
  EXPECT_EQ(Errors[0].rfind("EKxCantRegisterPlugInError: Calling RegisterPlugin in " + Dir.Path + "broken.so failed", 0), 0u)
      << Errors[0];
  EXPECT_NE(Errors[0].find("TPlugBroken"), String::npos) << Errors[0];
  EXPECT_EQ(Errors[1], "EKxLoadPluginError: Plugin function RegisterPlugin not found in " + Dir.Path + "noentry.so");
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "broken.so"));
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "noentry.so"));
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "stranger.so"));
  EXPECT_TRUE(LibraryLoaded(Dir.Path + "alpha.so"));
  // broken got as far as creating its object, so a free comes before its unload. noentry has no
  // function that could create one, so it is just loaded and unloaded.
  EXPECT_EQ(PluginLog(), (std::vector<std::string>{"load alpha", "load beta", "load broken", "free broken", "unload broken",
                                                   "load noentry", "unload noentry"}));

  // The host's menu runs the plug-ins' handlers.
  ASSERT_EQ(Menu->Items()->Count(), 3);
  EXPECT_EQ(Item("Greet")->GetHint(), "Says hello|hello");
  EXPECT_EQ(Item("Greet")->ShortCut(), 16455);
  PluginLog().clear();
  Item("Greet")->Click();
  Item("Count")->Click();
  // The second click must see the first one's count: the counter lives in the plug-in, which
  // reports the total of 2 when it is destroyed.
  Item("Count")->Click();
  Item("Shout")->Click();
  Manager->SendMessage(5, "tick");
  EXPECT_EQ(PluginLog(), (std::vector<std::string>{"alpha greets", "alpha counts 1", "alpha counts 2", "beta shouts",
                                                   "alpha got 5 tick", "beta got 5 tick"}));

  PluginLog().clear();
  // Destroying the manager unloads what is still loaded, alpha completely before beta is touched.
  // TearDown then resets an empty pointer, which does nothing.
  Manager.reset();
  // OnDestroy runs while the whole plug-in still exists.
  EXPECT_EQ(PluginLog(), (std::vector<std::string>{"alpha destroyed after 2 counts", "free alpha", "unload alpha",
                                                   "free beta", "unload beta"}));
  // One call for each of the two plug-ins, although three items were removed.
  EXPECT_EQ(Withdrawn, 2);
  EXPECT_EQ(Menu->Items()->Count(), 0);
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha.so"));
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "beta.so"));
}

TEST_F(PluginHostTest, WithoutAnAllowRuleOrWithARelativeFolderNothingIsLoaded) {
  TPluginFolder Dir({{"alpha", "alpha.so"}});
  Manager->SetPluginFolder(Dir.Path);
  // The folder is absolute and holds a matching file, but there is neither an allowed name nor a
  // check callback, and that alone makes the scan throw.
  EXPECT_THROW(Manager->LoadPlugins(), EKxPlugInError);
  Manager->SetPluginFolder("plugins");
  // Now there is an allow rule, so the relative folder is what the second throw is about.
  Manager->GetAllowedFiles()->Add("alpha.so");
  EXPECT_THROW(Manager->LoadPlugins(), EKxPlugInError);
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  EXPECT_TRUE(PluginLog().empty());

  // The check callback is an allow rule of its own; names compare exactly.
  Manager->SetPluginFolder(Dir.Path);
  Manager->GetAllowedFiles()->Clear();
  Manager->GetAllowedFiles()->Add("ALPHA.so");
  std::vector<String> Asked;
  // Allow comes in as false because ALPHA.so in the list does not match alpha.so. The callback is
  // given the full path, and leaving Allow alone refuses the file.
  Manager->OnAllowPlugin = TKxAllowPluginEvent([&](TObject*, const String& File, bool& Allow) {
    Asked.push_back(File);
    EXPECT_FALSE(Allow);
  });
  Manager->LoadPlugins();
  EXPECT_EQ(Asked, (std::vector<String>{Dir.Path + "alpha.so"}));
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  Manager->OnAllowPlugin = TKxAllowPluginEvent([](TObject*, const String&, bool& Allow) { Allow = true; });
  Manager->LoadPlugins();
  EXPECT_EQ(Manager->GetPluginCount(), 1);
}

TEST_F(PluginHostTest, AFolderWithoutMatchingFilesLoadsNothing) {
  TPluginFolder Dir({{"alpha", "alpha.dll.txt"}});
  Manager->SetPluginFolder(Dir.Path);
  // Allows whatever it is asked about, so the extension is what keeps the .txt file out.
  Manager->OnAllowPlugin = TKxAllowPluginEvent([](TObject*, const String&, bool& Allow) { Allow = true; });
  Manager->LoadPlugins();
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(PluginHostTest, TheInstanceLimitAndTheHostsRefusalsUnloadQuietly) {
  TPluginFolder Dir({{"alpha", "alpha.so"}, {"alpha", "alpha2.so"}, {"beta", "beta.so"}, {"beta", "beta2.so"},
                     {"beta", "refuse-beta.so"}});
  Manager->SetPluginFolder(Dir.Path);
  Manager->OnAllowPlugin = TKxAllowPluginEvent([](TObject*, const String&, bool& Allow) { Allow = true; });
  int AfterLoads = 0;
  // Five files give four calls: alpha2 is turned away by the instance limit before this event,
  // while refuse-beta reaches it and is turned away by its own OnInitialize afterwards.
  Manager->OnAfterLoad = TKxAfterLoadEvent([&](TObject*, const String&, NativeUInt, bool&) { ++AfterLoads; });
  Manager->LoadPlugins();
  // alpha allows one instance, beta any number; the plug-in that refused
  // in its OnInitialize is gone again.
  ASSERT_EQ(Manager->GetPluginCount(), 3);
  EXPECT_EQ(Manager->GetPlugin(0)->FileName(), Dir.Path + "alpha.so");
  EXPECT_EQ(Manager->GetPlugin(1)->FileName(), Dir.Path + "beta.so");
  EXPECT_EQ(Manager->GetPlugin(2)->FileName(), Dir.Path + "beta2.so");
  EXPECT_EQ(AfterLoads, 4);  // not for the second alpha
  // A refusal is not an error, so the error handler hears nothing of it.
  EXPECT_TRUE(Errors.empty());
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha2.so"));
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "refuse-beta.so"));

  // The host refuses after the load: unloaded, no longer counted.
  Manager->OnAfterLoad = TKxAfterLoadEvent([](TObject*, const String&, NativeUInt, bool& Allow) { Allow = false; });
  // Frees alpha's one permitted instance; otherwise the limit would refuse the next load before
  // OnAfterLoad is asked. The count goes from 3 to 2 here and must still be 2 after the refused
  // load.
  Manager->UnloadPlugin(0);
  Manager->LoadPlugin("alpha.so", plgDLL);
  EXPECT_EQ(Manager->GetPluginCount(), 2);
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha.so"));
  // The host refuses before: nothing is opened.
  Manager->OnBeforeLoad = TKxBeforeLoadEvent([](TObject*, const String&, bool& Allow) { Allow = false; });
  // Emptied so that a "load alpha" entry would give away a library that was opened in spite of the
  // refusal.
  PluginLog().clear();
  Manager->LoadPlugin(Dir.Path + "alpha.so", plgDLL);
  EXPECT_TRUE(PluginLog().empty());
  EXPECT_THROW(Manager->UnloadPlugin(5), EListError);
}

TEST_F(PluginHostTest, AFailedAnnouncementLeavesNoPluginBehind) {
  TPluginFolder Dir({{"alpha", "alpha.so"}});
  Manager->SetPluginFolder(Dir.Path);
  int Announced = 0, Closed = 0;
  // Copied before the event is replaced, so the wrapper below can still add items through the
  // fixture's handler.
  TNewCommandEvent AddToMenu = Manager->OnNewCommand;
  Manager->OnNewCommand = TNewCommandEvent([&](TObject* S, const String& C, const String& H, const String& D, Word K,
                                               TBitmap* B, TNotifyEvent E) {
    // alpha announces two commands. The first reaches the menu and the second throws, so the
    // failure comes with one item already added.
    if (++Announced == 2) throw EKxPlugInError("menu full");
    AddToMenu(S, C, H, D, K, B, E);
  });
  Manager->OnAfterNewCommand = TKxAfterCommandsEvent([&](TObject*, TKxPlugIn*) { ++Closed; });
  Manager->LoadPlugin("alpha.so", plgDLL);
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  // The closing event comes even though the announcement broke off, so a host that opens something
  // in OnBeforeNewCommand gets to close it.
  EXPECT_EQ(Closed, 1);
  EXPECT_EQ(Errors, (std::vector<String>{"EKxPlugInError: menu full"}));
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha.so"));
  // The command announced before the failure was withdrawn with it.
  EXPECT_EQ(Withdrawn, 1);
  EXPECT_EQ(Menu->Items()->Count(), 0);

  // Without an error handler the host hears of it, and still nothing stays.
  Manager->OnPlugInError = nullptr;
  // Back to zero so that the second command throws again. Left at 2, the counter would go on to 3
  // and 4 and the load would succeed.
  Announced = 0;
  EXPECT_THROW(Manager->LoadPlugin("alpha.so", plgDLL), EKxPlugInError);
  EXPECT_EQ(Manager->GetPluginCount(), 0);
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "alpha.so"));
}

TEST_F(PluginHostTest, ErrorsWithoutAHandlerReachTheHost) {
  TPluginFolder Dir({{"broken", "broken.so"}, {"noentry", "noentry.so"}});
  Manager->OnPlugInError = nullptr;
  Manager->SetPluginFolder(Dir.Path);
  // No allow rule is set here, yet the library is opened and its registration fails: the rules
  // apply to the scan in LoadPlugins, not to a file the host loads by name.
  EXPECT_THROW(Manager->LoadPlugin("broken.so", plgDLL), EKxCantRegisterPlugInError);
  EXPECT_THROW(Manager->LoadPlugin("noentry.so", plgDLL), EKxLoadPluginError);
  EXPECT_THROW(Manager->LoadPlugin("missing.so", plgDLL), EKxLoadPluginError);
  // The file exists, but the custom kind has no way to load one.
  EXPECT_THROW(Manager->LoadPlugin("noentry.so", plgCustom), EKxLoadPluginError);
  // A relative path is the plug-in folder's, not the current directory's.
  try {
    Manager->LoadPlugin("./missing.so", plgDLL);
    ADD_FAILURE() << "no error";
  } catch (EKxLoadPluginError& E) {
    EXPECT_EQ(E.Message(), "Plugin package not found: " + Dir.Path + "./missing.so");
  }
  // The scan drops them and goes on, showing each when asked to.
  Manager->OnAllowPlugin = TKxAllowPluginEvent([](TObject*, const String&, bool& Allow) { Allow = true; });
  // Unlike LoadPlugin, the scan does not throw for a bad file even when no error handler is set.
  EXPECT_NO_THROW(Manager->LoadPlugins());
  EXPECT_FALSE(LibraryLoaded(Dir.Path + "broken.so"));
  std::vector<String> Shown;
  // Takes the place of the real message box: the text is kept and IDOK is answered at once, so the
  // test does not wait for a user.
  Application->SetMessageBoxHook([&](const String& Text, const String&, UINT) {
    Shown.push_back(Text);
    return IDOK;
  });
  Manager->SetShowLoadPluginErrors(true);
  Manager->LoadPlugins();
  // The hook holds a reference to the local Shown and has to be removed before that goes out of
  // scope.
  Application->SetMessageBoxHook(nullptr);
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_NE(Shown[0].find("broken.so"), String::npos) << Shown[0];
  EXPECT_NE(Shown[1].find("RegisterPlugin not found"), String::npos) << Shown[1];
  EXPECT_EQ(Manager->GetPluginCount(), 0);
}

TEST_F(PluginHostTest, CustomPluginsAreOwnedOnceRecorded) {
  // Created without an owner. Once AddCustomPlugin answers true it belongs to the manager, and the
  // test must not delete it.
  auto* Own = new TKxPlugIn(nullptr);
  Own->SetName("Inline");
  Own->GetCommands()->Add()->SetCaption("Inline command");
  EXPECT_TRUE(Manager->AddCustomPlugin(Own));
  // The name used when the caller passes none.
  EXPECT_EQ(Own->FileName(), "CustomPlugin");
  EXPECT_EQ(Manager->PluginInfo(0)->PluginKind, plgCustom);
  // No library stands behind a custom plug-in, so there is no handle to release on unload.
  EXPECT_EQ(Manager->PluginInfo(0)->Handle, HMODULE(0));
  EXPECT_NE(Item("Inline command"), nullptr);

  // Lives on the stack, which works because a refused plug-in stays with the caller; a manager
  // that kept or freed it would break here.
  TKxPlugIn Refusing(nullptr);
  Refusing.OnInitialize = TPluginInitializeEvent([](TObject*, bool& Allow) { Allow = false; });
  EXPECT_FALSE(Manager->AddCustomPlugin(&Refusing, "x"));
  EXPECT_EQ(Manager->GetPluginCount(), 1);

  // Every file fails for the custom kind, which loads nothing.
  TPluginFolder Dir({{"alpha", "alpha.xxx"}});
  Manager->SetPluginKind(plgCustom);
  // The fixture's own "so" is not a kind's default and would survive the change of kind, so the
  // extension is set by hand.
  Manager->SetExtension("xxx");
  Manager->SetPluginFolder(Dir.Path);
  Manager->OnAllowPlugin = TKxAllowPluginEvent([](TObject*, const String&, bool& Allow) { Allow = true; });
  Manager->LoadPlugins();
  EXPECT_EQ(Errors, (std::vector<String>{"EKxLoadPluginError: Plugin package not found: " + Dir.Path + "alpha.xxx"}));
  Manager->UnloadPlugin(0);  // frees Own
  EXPECT_EQ(Manager->GetPluginCount(), 0);
}

TEST(PluginManagerTest, ExtensionAndKindFollowTheirRules) {
  TKxPluginManager M(nullptr);
  EXPECT_EQ(M.GetExtension(), "dll");
  EXPECT_EQ(M.GetPluginKind(), plgDLL);
  // A rejected extension leaves the old one in place.
  EXPECT_THROW(M.SetExtension(""), EKxPlugInError);
  EXPECT_EQ(M.GetExtension(), "dll");
  // While the extension is still a kind's default it follows the kind: dll, then bpl, then xxx.
  // One the host chose, "so" below, stays when the kind changes.
  M.SetPluginKind(plgPackage);
  EXPECT_EQ(M.GetExtension(), "bpl");
  M.SetPluginKind(plgCustom);
  EXPECT_EQ(M.GetExtension(), "xxx");
  M.SetExtension("so");
  M.SetPluginKind(plgDLL);
  EXPECT_EQ(M.GetExtension(), "so");
  // The program's own folder stands in for an empty plug-in folder.
  EXPECT_EQ(M.EffectiveFolder(), ExtractFilePath(ParamStr(0)));
}

TEST(PluginManagerTest, PublishesItsPropertiesAndKeepsThemThroughAFormFile) {
  struct TMgrProp {
    const char* Name;
    TTypeKind Kind;
    Int64 Default;
  };
  TComponent Owner(nullptr);
  auto* M = new TKxPluginManager(&Owner);
  for (const TMgrProp& C :
       {TMgrProp{"Extension", tkLString, NoDefault}, TMgrProp{"PluginFolder", tkLString, NoDefault},
        TMgrProp{"PluginKind", tkEnumeration, plgDLL}, TMgrProp{"OnBeforeLoad", tkMethod, NoDefault},
        TMgrProp{"OnAfterLoad", tkMethod, NoDefault}, TMgrProp{"OnNewCommand", tkMethod, NoDefault},
        TMgrProp{"OnBeforeNewCommand", tkMethod, NoDefault}, TMgrProp{"OnAfterNewCommand", tkMethod, NoDefault},
        TMgrProp{"OnPlugInError", tkMethod, NoDefault}, TMgrProp{"ShowLoadPluginErrors", tkEnumeration, 0},
        TMgrProp{"AllowedFiles", tkClass, NoDefault}, TMgrProp{"OnAllowPlugin", tkMethod, NoDefault}}) {
    SCOPED_TRACE(C.Name);
    PPropInfo Info = GetPropInfo(M, C.Name);
    ASSERT_NE(Info, nullptr);
    EXPECT_EQ(Info->Kind(), C.Kind);
    EXPECT_EQ(Info->Default, C.Default);
    // A property with a declared default must start out with that value. Streaming leaves out a
    // property that equals its default, so a mismatch would come back changed from a form file.
    if (C.Default != NoDefault) {
      EXPECT_EQ(GetOrdProp(M, Info), C.Default);
    }
  }
  M->SetName("Plugins");
  M->SetPluginKind(plgPackage);
  M->SetPluginFolder("/opt/app/plugins");
  M->SetShowLoadPluginErrors(true);
  M->GetAllowedFiles()->Add("tools.bpl");
  RegisterClasses({TKxPluginManager::StaticClass()});
  // The first pass reads the binary form directly, the second takes it through text and back, so
  // both formats must carry the same values.
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText);
    TMemoryStream Bin, Text, Again;
    Bin.WriteComponent(M);
    // Writing leaves the position at the end; without going back to 0 the next reader would find
    // nothing.
    Bin.SetPosition(0);
    TStream* From = &Bin;
    if (AsText) {
      ObjectBinaryToText(&Bin, &Text);
      Text.SetPosition(0);
      ObjectTextToBinary(&Text, &Again);
      Again.SetPosition(0);
      From = &Again;
    }
    TKxPluginManager Copy(nullptr);
    From->ReadComponent(&Copy);
    EXPECT_EQ(Copy.GetPluginKind(), plgPackage);
    // Not set by hand above: it comes from the package kind, and must be right in the copy too.
    EXPECT_EQ(Copy.GetExtension(), "bpl");
    EXPECT_EQ(Copy.GetPluginFolder(), "/opt/app/plugins");
    EXPECT_TRUE(Copy.GetShowLoadPluginErrors());
    EXPECT_EQ(Copy.GetAllowedFiles()->Text(), "tools.bpl\n");
  }
}

}  // namespace
