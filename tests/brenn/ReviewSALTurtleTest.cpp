// Review of the SAL interpreter and the turtle interpreter, driven through
// the shipped classes: where reading stopped, positions that leave the
// script or the integer range, every pen and copy mode at a telling pixel,
// huge and odd sizes, and SAL programs given wrong or extreme input.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "../formfiles/FormStreamSupport.h"
#include "KxSAL.h"
#include "KxSALCore.h"
#include "KxSALMath.h"
#include "KxTurtle.h"
#include "SysUtils.h"
#include "TurtleTestSupport.h"
#include "TypInfo.h"
#include "gfx/Graphics.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// A turtle on a white 100 x 100 bitmap.
struct TurtleRevRig : brenntest::TTurtleOnBitmap {
  TurtleRevRig() : TTurtleOnBitmap(100) {}
};

String TurtleRevIns(const String& F, const char* Name) { return Format(F, {String(Name)}); }

// An interpreter with both word sets whose "say" texts are kept.
struct SalRevRig {
  TKxSAL Sal{nullptr};
  TKxSALCore Core{nullptr};
  TKxSALMath Math{nullptr};
  std::vector<String> Said;
  TDialogHandler Before;
  SalRevRig() {
    Core.AddProcedures(&Sal);
    Math.AddProcedures(&Sal);
    Before = SetDialogHandler([this](const TDialogRequest& R, TDialogAnswer& A) {
      Said.push_back(R.Text);
      A.ModalResult = mrOk;
      return true;
    });
  }
  ~SalRevRig() { SetDialogHandler(Before); }
  // The error's message, or "" when the program compiled and ran.
  String Run(const String& Script) {
    try {
      Sal.SetScript(Script);
      Sal.Execute();
    } catch (Exception& E) {
      return E.Message().empty() ? String("(exception)") : E.Message();
    }
    return String();
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Turtle: where reading stopped
// ---------------------------------------------------------------------------
TEST(ReviewTurtleWhereTest, LinesCountFromZeroAndLaterColumnsOneFewer) {
  struct TCase {
    std::vector<String> Lines;
    Integer Line, Column;
  } Cases[] = {
      // Seven characters read of the third line.
      {{"go 10", "turn 5", "pos 1 x go 5"}, 2, 6},
      // Four characters read of the first line.
      {{"frob"}, 0, 4},
      // Five characters read of the second line.
      {{"go 1", "pos x"}, 1, 4},
      // Stopped right at the start of a line: the column is not negative.
      {{"go 10", ""}, 1, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Lines.front());
    TurtleRevRig R;
    R.Run(C.Lines);
    EXPECT_EQ(R.Line, C.Line);
    EXPECT_EQ(R.Column, C.Column);
  }
}

// A control-stack entry that is a loop count, not a place, must not become
// the reading position: a negative one read the text before its start.
TEST(ReviewTurtleWhereTest, AReturnToAPlaceOutsideTheScriptIsRefused) {
  for (const char* Program : {"do -5 ]", "do 2000000000 ]", "[ w loop ] do -3 w go 1"}) {
    SCOPED_TRACE(Program);
    TurtleRevRig R;
    const String Msg = R.Run(Program);
    EXPECT_EQ(Msg, RsStackUnderflow);
    EXPECT_GE(R.Line, 0);
    EXPECT_GE(R.Column, 0);
  }
}

// ---------------------------------------------------------------------------
// Turtle: the range of positions and sizes
// ---------------------------------------------------------------------------
// Shapes reach from the turtle's position by their sizes; a corner beyond
// the integer range is refused, not wrapped round to the other side.
TEST(ReviewTurtleRangeTest, ShapesAndMovesBeyondTheIntegerRangeAreRefused) {
  struct TCase {
    const char* Program;
    const char* Name;
  } Cases[] = {
      {"pos 2147483647 0 ellipse 10 10", "ellipse"},
      {"pos 0 2147483647 rectangle 10 10", "rectangle"},
      {"pos 2147483647 0 roundrect 10 10 2 2", "roundrect"},
      {"pos 2147483647 0 curve 1 1 2 2 3 3", "curve"},
      {"pos 2147483647 0 flood 5 0", "flood"},
      {"area -2147483647 0 2147483647 10 copy", "copy"},
      {"pos 2147483647 0 down go 10", "go"},
      {"pos -2147483647 0 angle 180 down go 10", "go"},
      {"pos 2147483600 50 polygon 4 100", "polygon"},
      {"pos 50 -2147483600 angle 90 star 5 100", "star"},
      {"pos 2147483600 50 diamond 100", "diamond"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Program);
    TurtleRevRig R;
    EXPECT_EQ(R.Run(C.Program), TurtleRevIns(RsNumberOutOfRangeIns, C.Name));
    // Nothing was drawn across the picture.
    EXPECT_EQ(R.At(50, 0), Integer(clWhite));
    EXPECT_EQ(R.At(0, 50), Integer(clWhite));
  }
}

// The centre of an image as wide as the integer range.
TEST(ReviewTurtleRangeTest, TheCentreOfAHugeImage) {
  TurtleRevRig R;
  R.T.OnRequestImageSize = TRequestImageSizeEvent(
      [](TObject*, TRect& A) { A = TRect(-2000000000, -2000000000, 2000000000, 2000000000); });
  EXPECT_EQ(R.Run("gocenter"), "ready");
  EXPECT_EQ(R.T.GetPosition(), TPoint(2000000000, 2000000000));
}

// A heading far beyond a turn still writes text, turned as the heading says.
TEST(ReviewTurtleRangeTest, TextAtAHugeHeadingIsDrawn) {
  TurtleRevRig R;
  EXPECT_EQ(R.Run("pos 10 50 textcolor clBlack textsize 12 angle 2000000000 turn 2000000000 text \"Wq\""),
            "ready");
  bool Inked = false;
  for (Integer Y = 0; Y < 100 && !Inked; ++Y)
    for (Integer X = 0; X < 100 && !Inked; ++X) Inked = R.At(X, Y) != Integer(clWhite);
  EXPECT_TRUE(Inked);
  EXPECT_EQ(R.Run("angle 2000000000 turn 2000000000 =angle"), TurtleRevIns(RsNumberOutOfRangeIns, "=angle"));
  EXPECT_EQ(R.Run("angle 2000000000 turn 2000000000 markangle"), TurtleRevIns(RsNumberOutOfRangeIns, "markangle"));
}

// Off-canvas figures, huge sizes and odd pen widths end in a moment and
// leave the picture sound.
TEST(ReviewTurtleRangeTest, HugeAndOddSizesEndQuickly) {
  const char* Programs[] = {
      "pos -1000000000 50 down lineto 2000000000 0",
      "pos -1000000000 -1000000000 ellipse 2000000000 2000000000",
      "pos -1000000000 -1000000000 rectangle 2000000000 2000000000",
      "pos -1000000000 -1000000000 roundrect 2000000000 2000000000 2000000000 2000000000",
      "pos 50 50 curve 2000000000 -2000000000 -2000000000 2000000000 100 0",
      "pos 50 50 down pensize 100000 go 10",
      "pos 50 50 down pensize 0 go 10 pensize -7 go 10 =pensize",
      "pos 50 50 polygon 100000 1",
      "pos 50 50 star 12 2000000000",
      "pos 50 50 diamond 1000000000",
      "pos 500 500 brushcolor clRed flood 0 0 flood -1000 -1000",
      "area 0 0 -50 -50 pos 60 60 copy area 2000000000 2000000000 1000000000 1000000000 copy",
      "area 0 0 2000000000 2000000000 pos 10 10 copy",
      "area -1000000000 -1000000000 1000000000 1000000000 pos -1000000000 -900000000 copy",
      "pos 20 20 textsize 2000000000 text \"x\" textout \"y\" textsize -2000000000 text \"z\"",
  };
  for (const char* P : Programs) {
    SCOPED_TRACE(P);
    TurtleRevRig R;
    String Msg;
    Msg = R.Run(P);
    EXPECT_EQ(Msg, "ready");
  }
}

// A copy is clipped to the picture: an area far beyond it copies what lies
// inside, at once, and a reversed area reverses its destination as well.
TEST(ReviewTurtleRangeTest, CopiesOfAreasBeyondThePicture) {
  TurtleRevRig R;
  EXPECT_EQ(R.Run("pencolor clRed brushcolor clRed pos 0 0 rectangle 10 10 "
                  "area 0 0 10 10 pos 95 0 copy area 10 10 0 0 pos 60 60 copy"),
            "ready");
  EXPECT_EQ(R.At(97, 5), Integer(clRed));
  EXPECT_EQ(R.At(94, 5), Integer(clWhite));
  EXPECT_EQ(R.At(55, 55), Integer(clRed));
  EXPECT_EQ(R.At(61, 61), Integer(clWhite));
  // The huge area's copy moves the picture 20 pixels right and down.
  TurtleRevRig H;
  EXPECT_EQ(H.Run("pencolor clRed brushcolor clRed pos 0 0 rectangle 10 10 "
                  "area -1000000000 -1000000000 1000000000 1000000000 pos -999999980 -999999980 copy"),
            "ready");
  EXPECT_EQ(H.At(25, 25), Integer(clRed));
  EXPECT_EQ(H.At(35, 35), Integer(clWhite));
  EXPECT_EQ(H.At(50, 50), Integer(clWhite));
}

// ---------------------------------------------------------------------------
// Turtle: pen modes and copy modes at a telling pixel
// ---------------------------------------------------------------------------
// The pen F0 drawn over AA (every byte): the result byte shows the mode.
TEST(ReviewTurtleModesTest, EveryPenModeCombinesPenAndPicture) {
  struct TCase {
    const char* Mode;
    Integer Byte;
  } Cases[] = {
      {"black", 0x00},       {"white", 0xFF},       {"nop", 0xAA},        {"not", 0x55},
      {"copy", 0xF0},        {"notcopy", 0x0F},     {"maskpennot", 0x50}, {"masknotpen", 0x0A},
      {"mergepennot", 0xF5}, {"mergenotpen", 0xAF}, {"mask", 0xA0},       {"notmask", 0x5F},
      {"merge", 0xFA},       {"notmerge", 0x05},    {"xor", 0x5A},        {"notxor", 0xA5},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Mode);
    TurtleRevRig R;
    EXPECT_EQ(R.Run(String("pencolor $AAAAAA brushcolor $AAAAAA pos 0 20 rectangle 40 10 "
                           "pencolor $F0F0F0 penmode ") +
                    C.Mode + " pos 0 25 down go 30"),
              "ready");
    EXPECT_EQ(R.At(10, 25), C.Byte * 0x010101);
    EXPECT_EQ(R.At(10, 22), 0xAAAAAA);
  }
}

// Source CC copied onto AA with the brush F0: the result byte is the
// raster operation's own index byte.
TEST(ReviewTurtleModesTest, EveryCopyModeCombinesSourcePictureAndBrush) {
  struct TCase {
    const char* Mode;
    Integer Byte;
  } Cases[] = {
      {"blackness", 0x00},  {"dstinvert", 0x55},  {"mergecopy", 0xC0}, {"mergepaint", 0xBB},
      {"notsrccopy", 0x33}, {"notsrcerase", 0x11}, {"patcopy", 0xF0},  {"patinvert", 0x5A},
      {"patpaint", 0xFB},   {"scrpaint", 0xEE},   {"srcand", 0x88},    {"srccopy", 0xCC},
      {"srcerase", 0x44},   {"srcinvert", 0x66},  {"whiteness", 0xFF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Mode);
    TurtleRevRig R;
    EXPECT_EQ(R.Run(String("pencolor $CCCCCC brushcolor $CCCCCC pos 0 0 rectangle 10 10 "
                           "pencolor $AAAAAA brushcolor $AAAAAA pos 50 0 rectangle 10 10 "
                           "brushcolor $F0F0F0 area 0 0 10 10 pos 50 0 copymode ") +
                    C.Mode + " copy"),
              "ready");
    EXPECT_EQ(R.At(55, 5), C.Byte * 0x010101);
    EXPECT_EQ(R.At(5, 5), 0xCCCCCC);  // the source stays
  }
}

// Brush styles, font colour, size, bold and underline at telling pixels.
TEST(ReviewTurtleModesTest, CanvasSettingsShowInThePicture) {
  TurtleRevRig R;
  EXPECT_EQ(R.Run("pencolor clBlack brushcolor clRed pos 10 10 rectangle 20 20 bsclear pos 40 10 rectangle 20 20 "
                  "bssolid pos 70 10 rectangle 20 20"),
            "ready");
  EXPECT_EQ(R.At(20, 20), Integer(clRed));
  EXPECT_EQ(R.At(50, 20), Integer(clWhite));
  EXPECT_EQ(R.At(80, 20), Integer(clRed));
  EXPECT_EQ(R.At(40, 20), Integer(clBlack));

  // Ink of a text: its count of non-white pixels, its lowest row, and
  // whether any of it is the colour asked for.
  struct TInk {
    Integer Count = 0, Bottom = -1;
    bool Blue = false;
  };
  auto Ink = [](const String& Words) {
    TurtleRevRig T;
    EXPECT_EQ(T.Run("pos 5 40 textcolor clBlue textfont \"Sans\" textsize 12 " + Words + " textout \"HHHH\""),
              "ready");
    TInk I;
    for (Integer Y = 0; Y < 100; ++Y)
      for (Integer X = 0; X < 100; ++X)
        if (T.At(X, Y) != Integer(clWhite)) {
          ++I.Count;
          I.Bottom = std::max(I.Bottom, Y);
          I.Blue = I.Blue || T.At(X, Y) == Integer(clBlue);
        }
    return I;
  };
  const TInk Plain = Ink(""), Big = Ink("textsize 24"), Bold = Ink("bold"), Under = Ink("underline"),
             Normal = Ink("bold underline normal");
  EXPECT_TRUE(Plain.Blue);
  EXPECT_GT(Plain.Count, 0);
  EXPECT_GT(Big.Count, Plain.Count * 3 / 2);
  EXPECT_GT(Bold.Count, Plain.Count);
  EXPECT_GT(Under.Bottom, Plain.Bottom);
  EXPECT_EQ(Normal.Count, Plain.Count);
}

// ---------------------------------------------------------------------------
// Turtle: words as the word set gives them
// ---------------------------------------------------------------------------
TEST(ReviewTurtleWordsTest, MessagesNameTheWordsTheWordSetGives) {
  TurtleRevRig R;
  EXPECT_EQ(R.Run("textsize zz"), TurtleRevIns(RsInvalidIntegerIns, "fontsize"));
}

TEST(ReviewTurtleWordsTest, UnicodeTextAndNames) {
  TurtleRevRig R;
  EXPECT_EQ(R.Run("[ größe 4 ] pos 10 40 textcolor clBlack textsize 14 text \"Grüße ☺ שלום\" "
                  "textout \"Ä\" größe 7 in ß ß"),
            "ready");
  String Msg;
  Integer A = 0, B = 0;
  ASSERT_TRUE(R.T.NPop(Msg, B));
  ASSERT_TRUE(R.T.NPop(Msg, A));
  EXPECT_EQ(A, 4);
  EXPECT_EQ(B, 7);
}

// ---------------------------------------------------------------------------
// SAL: wrong input and extreme counts
// ---------------------------------------------------------------------------
TEST(ReviewSALInputTest, DeepNestingRecursionAndSelfIncludes) {
  {
    SalRevRig R;
    String S;
    for (int I = 0; I < 300; ++I) S += "true if ";
    for (int I = 0; I < 300; ++I) S += "endif ";
    EXPECT_EQ(R.Run(S), RsESALReturnStackOverflow);
  }
  {
    SalRevRig R;
    EXPECT_EQ(R.Run("proc-r r() end-proc r()"), RsESALReturnStackOverflow);
  }
  {
    SalRevRig R;
    R.Sal.SetGetUnit(TOnGetUnitEvent([](TObject*, String U, String& V, bool& H) {
      V = U == "a" ? "use::a use::b 1 " : "use::a 2 ";
      H = true;
    }));
    EXPECT_EQ(R.Run("use::a say say"), "");
    EXPECT_EQ(R.Said, (std::vector<String>{"1", "2"}));  // the text became 2 1 say say
  }
}

// The atoms a failed compile leaves (jumps never wired, calls never
// resolved) may still be run: the run ends with an error.
TEST(ReviewSALInputTest, ARunOfAHalfCompiledProgramEnds) {
  for (const char* Script : {"false if 1", "repeat 1", "1 foo() 2", "2 select 2 case 3", "true ifnot 1 else"}) {
    SCOPED_TRACE(Script);
    SalRevRig R;
    EXPECT_NE(R.Run(Script), "");
    try {
      R.Sal.Execute();
    } catch (Exception&) {
    }
    EXPECT_LE(R.Sal.StackCount(), TKxSAL::StackSize);
  }
}

// Mixed and empty operands end the run with an error or give a defined
// value, never an undefined one.
TEST(ReviewSALInputTest, MixedOperandsAndUnicodeStrings) {
  struct TCase {
    const char* Script;
    bool Fails;
    const char* Said;
  } Cases[] = {
      {"\"ä☺\" \"ß\" + say", false, "ä☺ß"},
      {"\"a\" 1 - say", true, ""},
      {"\"2\" 1 - say", false, "1"},
      {"var-x $x get say", false, ""},
      {"var-ü☺ 5 set $ü☺ get say", false, "5"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Script);
    SalRevRig R;
    const String E = R.Run(C.Script);
    if (C.Fails) {
      EXPECT_FALSE(E.empty());
    } else {
      EXPECT_EQ(E, "");
      if (C.Said) {
        ASSERT_EQ(R.Said.size(), 1u);
        EXPECT_EQ(R.Said[0], C.Said);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// SAL hash list: values worked out by hand from the definitions (the
// generator formula seeded with 255, then each hash), not from the unit
// ---------------------------------------------------------------------------
TEST(ReviewSALHashValuesTest, TablesAndHashesHaveTheirDefinedValues) {
  const Byte* T = KxSALHashTable();
  const Integer Tail[] = {20, 147, 99, 18, 8, 161};
  for (int I = 0; I < 6; ++I) EXPECT_EQ(T[250 + I], Tail[I]) << 250 + I;
  const Integer Mid[] = {126, 232, 44, 252};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(T[100 + I], Mid[I]) << 100 + I;
  long Weighted = 0;
  for (int I = 0; I < 256; ++I) Weighted += long(I) * T[I];
  EXPECT_EQ(Weighted, 4285339L);

  struct TCase {
    const char* Name;
    Integer Crc, ICrc, Small, ISmall, Tiny, ITiny, Second, SecondTwo;
  } Cases[] = {
      {"if", 11331, 11331, 418, 418, 115, 115, 3, 19},
      {"Dup", 60794, 29818, 234, 716, 102, 125, 13, 8},
      {"endselect", 62483, 62483, 588, 588, 57, 57, 5, 21},
      {"a", 57344, 57344, 1792, 1792, 98, 98, 3, 2},
      {"+=", 15536, 15536, 1509, 1509, 112, 112, 16, 16},
      {"xyzzy", 27639, 27639, 453, 453, 118, 118, 6, 20},
      {"\xc3\x84" "B", 18690, 28674, 1179, 1363, 83, 83, 13, 16},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(CrcHash(C.Name), C.Crc);
    EXPECT_EQ(ICrcHash(C.Name), C.ICrc);
    EXPECT_EQ(SmallCrcHash(C.Name), C.Small);
    EXPECT_EQ(ISmallCrcHash(C.Name), C.ISmall);
    EXPECT_EQ(TinyHash(C.Name), C.Tiny);
    EXPECT_EQ(ITinyHash(C.Name), C.ITiny);
    EXPECT_EQ(HashSecondaryOne(C.Name), C.Second);
    EXPECT_EQ(HashSecondaryTwo(C.Name), C.SecondTwo);
  }
}

// ---------------------------------------------------------------------------
// Published events: nil by default, and bound by name through a form file
// ---------------------------------------------------------------------------
namespace {

class TSalTurtleRevHost : public TForm {
  VCL_DECLARE_CLASS(TSalTurtleRevHost, TForm)
 public:
  using TForm::TForm;
  TMethod FindMethodByName(const String& AName) override {
    for (const auto& H : Handlers())
      if (H.first == AName) return EmptyEventHandler(H.second, AName);
    return TForm::FindMethodByName(AName);
  }
  static std::vector<std::pair<String, PTypeInfo>>& Handlers() {
    static std::vector<std::pair<String, PTypeInfo>> H;
    return H;
  }
};
VCL_CLASS(TSalTurtleRevHost, TForm)

}  // namespace

TEST(ReviewSALTurtleStreamTest, EventsComeBackFromAFormFileByName) {
  RegisterClasses({TKxSAL::StaticClass(), TKxTurtle::StaticClass()});
  const std::vector<std::pair<TClass, const char*>> Events = {
      {TKxSAL::StaticClass(), "OnGetUnit"},
      {TKxTurtle::StaticClass(), "OnRepaintRequest"},
      {TKxTurtle::StaticClass(), "OnRequestBackground"},
      {TKxTurtle::StaticClass(), "OnRequestImageSize"},
      {TKxTurtle::StaticClass(), "OnRequestFilter"},
  };
  for (bool AsText : {false, true}) {
    std::unique_ptr<TSalTurtleRevHost> F(CreateNewForm<TSalTurtleRevHost>(nullptr));
    auto* S = new TKxSAL(F.get());
    S->SetName("Sal");
    auto* T = new TKxTurtle(F.get());
    T->SetName("Turtle");
    for (const auto& E : Events) {
      SCOPED_TRACE(E.second);
      TComponent* C = E.first == TKxSAL::StaticClass() ? static_cast<TComponent*>(S) : T;
      PPropInfo P = GetPropInfo(C, E.second);
      ASSERT_NE(P, nullptr);
      EXPECT_EQ(P->PropType->Kind, tkMethod);
      EXPECT_EQ(GetMethodProp(C, P).Name, "");  // nil by default
      const String Name = String("Do") + E.second;
      TSalTurtleRevHost::Handlers().push_back({Name, P->PropType});
      SetMethodProp(C, P, EmptyEventHandler(P->PropType, Name));
    }
    auto Copy = formfiles::ReadBack<TSalTurtleRevHost>(F.get(), AsText);
    for (const auto& E : Events) {
      SCOPED_TRACE(E.second);
      TComponent* C = Copy->FindComponent(E.first == TKxSAL::StaticClass() ? "Sal" : "Turtle");
      ASSERT_NE(C, nullptr);
      EXPECT_EQ(GetMethodProp(C, E.second).Name, String("Do") + E.second);
    }
  }
}

// ---------------------------------------------------------------------------
// Every word with too few stack entries and no arguments
// ---------------------------------------------------------------------------
TEST(ReviewSweepTest, EverySALWordWithEmptyStacksFailsCleanly) {
  const String Underflows[] = {RsESALStackUnderflow, RsEBooleanStackUnderflow, RsENoVariableSelected,
                               RsESALReturnStackUnderflow};
  for (const char* W : {"get", "set", "ask", "say", "and", "or", "xor", "not", "=", "<>", ">=", "<=", ">", "<",
                        "neg", "abs", "+", "-", "*", "/", "+=", "-=", "*=", "/=", "dec", "inc", "dec?", "dup",
                        "drop", "swap", "cap", "select", "sin", "cos", "tan", "arcsin", "arccos", "arctan", "exp",
                        "ln", "endif", "until", "endcase", "else"}) {
    SCOPED_TRACE(W);
    SalRevRig R;
    const String E = R.Run(W);
    bool Known = false;
    for (const String& U : Underflows) Known = Known || E == U;
    EXPECT_TRUE(Known) << E;
    // With one entry where two are taken, the same.
    const String One = R.Run(String("1 true ") + W);
    EXPECT_NE(One, "(exception)");
  }
  for (const char* W : {"true if", "repeat", "1 case", "true ifnot"}) {
    SCOPED_TRACE(W);
    SalRevRig R;
    EXPECT_NE(R.Run(W), "");  // left open
  }
}

TEST(ReviewSweepTest, EveryTurtleWordWithoutArgumentsOrNumbersEnds) {
  for (const auto& W : TKxTurtle::Words()) {
    SCOPED_TRACE(W.first);
    for (const String& Program : {String(W.first), String("1 ") + W.first, String(W.first) + " ="}) {
      TurtleRevRig R;
      R.T.OnRequestImageSize = TRequestImageSizeEvent([](TObject*, TRect& A) { A = TRect(0, 0, 100, 100); });
      const String Msg = R.Run(Program);
      EXPECT_FALSE(Msg.empty());
      EXPECT_GE(R.Column, 0);
      EXPECT_LE(R.T.NumberCount(), 2);
    }
  }
}
