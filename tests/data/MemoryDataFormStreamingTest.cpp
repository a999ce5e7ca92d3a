// A memory dataset inside form text, written inline or as a plain child of
// the form: its automatic fields are not streamed, what reads it back opens
// with the same fields, and freeing either form is safe.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxMemoryDataset.h"

using namespace kx;
using namespace formtext;

TEST(MemoryDataFormStreaming, AutomaticFieldsAreNotStreamedInlineOrNot) {
  RegisterClass(TKxMemoryData::StaticClass());
  for (bool Inline : {true, false}) {
    SCOPED_TRACE(Inline);
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    Form->SetName("Holder");
    auto* D = new TKxMemoryData(Form.get());
    D->SetName("Mem");
    D->FieldDefs()->Add("ID", ftInteger);
    D->FieldDefs()->Add("Name", ftString, 20);
    D->Open();
    D->AppendRecord({1, "one"});
    ASSERT_TRUE(D->DefaultFields());
    if (Inline) D->SetInline(true);
    const String Text = TextOf(Form.get());
    EXPECT_EQ(Text.find("TIntegerField"), String::npos) << Text;
    EXPECT_EQ(Text.find("TStringField"), String::npos) << Text;

    auto Second = ReadForm(Text);
    auto* B = dynamic_cast<TKxMemoryData*>(Second->FindComponent("Mem"));
    ASSERT_NE(B, nullptr);
    EXPECT_TRUE(B->Active());
    EXPECT_TRUE(B->DefaultFields());
    ASSERT_EQ(B->FieldCount(), 2);
    EXPECT_EQ(B->Fields()->GetField(1)->FieldName(), "Name");
    EXPECT_EQ(TextOf(Second.get()), Text);
    Second.reset();  // freed with its dataset open
    Form.reset();
  }
}
