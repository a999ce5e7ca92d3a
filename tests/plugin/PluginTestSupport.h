// The log the test plug-ins write to, and a folder of plug-in files.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "KxPluginManager.h"

namespace plugtest {

using namespace kx;

std::vector<std::string>& PluginLog();
// Whether the system loader still holds the library file.
bool LibraryLoaded(const String& Path);
// A fresh temporary folder holding copies of the named built plug-ins
// (name -> file name in the folder); removed by the destructor.
class TPluginFolder {
 public:
  explicit TPluginFolder(std::initializer_list<std::pair<const char*, const char*>> Copies);
  ~TPluginFolder();
  String Path;  // with the trailing delimiter
  std::vector<String> Files;
};

}  // namespace plugtest
