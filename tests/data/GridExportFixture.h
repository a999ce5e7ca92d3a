// A grid over a memory dataset, and exporters of it writing into a
// temporary folder.
#pragma once

#include <memory>
#include <tuple>
#include <vector>

#include "DataTestSupport.h"
#include "KxDBGridExport.h"
#include "KxMemoryDataset.h"
#include "Units.h"

namespace kxtest {

class TGridExportFixture : public ::testing::Test {
 protected:
  using TFieldSpec = std::tuple<kx::String, kx::TFieldType, kx::Integer>;  // name, type, size
  void SetUp() override { kx::InitializeUnit("KxDBGridExport"); }
  void TearDown() override {
    Grid.reset();
    Source.reset();
    Data.reset();
    kx::FinalizeUnit("KxDBGridExport");
  }
  // An open table of these fields, shown by a grid.
  void Open(const std::vector<TFieldSpec>& Fields) {
    Data = std::make_unique<kx::TKxMemoryData>(nullptr);
    for (const auto& [Name, Type, Size] : Fields) Data->FieldDefs()->Add(Name, Type, Size);
    Data->Open();
    Source = std::make_unique<kx::TDataSource>(nullptr);
    Source->SetDataSet(Data.get());
    Grid = std::make_unique<kx::TDBGrid>(nullptr);
    Grid->SetDataSource(Source.get());
  }
  template <class T>
  std::unique_ptr<T> Exporter(const kx::String& File) {
    auto E = std::make_unique<T>(nullptr);
    E->SetGrid(Grid.get());
    E->SetFileName(Dir.File(File));
    return E;
  }

  TTempDir Dir;
  std::unique_ptr<kx::TKxMemoryData> Data;
  std::unique_ptr<kx::TDataSource> Source;
  std::unique_ptr<kx::TDBGrid> Grid;
};

}  // namespace kxtest
