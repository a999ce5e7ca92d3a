// The engine's tests keep the settings they save to themselves: run as a
// user would run them (no settings variables, a home of its own), the
// tests that open sessions and save aliases leave that home untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(ReviewSettingsStore, EngineTestsNeverWriteTheUsersSettings) {
  char Self[4096] = {};
  ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
  ASSERT_GT(N, 0);
  std::string Tmpl = "/tmp/kx-rvsettings-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
  const std::string Home = Tmpl;
  // The suite that opens sessions before the one that saves aliases.
  const std::string Cmd = "env -u XDG_CONFIG_HOME -u KX_REGISTRY_MEMORY HOME='" + Home + "' '" + std::string(Self) +
                          "' --gtest_filter='BatchTablesTest.*' >/dev/null 2>&1";
  EXPECT_EQ(std::system(Cmd.c_str()), 0);
  std::vector<std::string> Written;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Home))
    if (E.is_regular_file()) Written.push_back(E.path().string());
  EXPECT_TRUE(Written.empty()) << Written.front();
  std::filesystem::remove_all(Home);
}

}  // namespace
