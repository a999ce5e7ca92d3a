// A turtle-graphics interpreter drawing on a canvas the application lends it.
// A program is text read word by word and run at once: a turtle with a
// position, a heading and a pen moves over the canvas; an integer number
// stack carries values and a control stack loop counts and return places.
// Every word reports success or an error message; Interpret returns the first
// message ("ready" at the end) with the line and column where reading stopped.
//
// Heading is in degrees: 0 points right, 90 up; a positive turn turns
// counter-clockwise on the screen.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Classes.h"
#include "KxBrennConst.h"
#include "gfx/Graphics.h"

namespace kx {

using TRequestBackgroundEvent = TEvent<void(TObject* Sender, String Background)>;
using TRequestImageSizeEvent = TEvent<void(TObject* Sender, TRect& ARect)>;
using TRequestFilterEvent = TEvent<void(TObject* Sender, String Filter)>;

class TKxTurtle : public TComponent {
  VCL_DECLARE_CLASS(TKxTurtle, TComponent)
 public:
  // Both stacks start with room for StackGrowth entries. The control stack
  // holds at most MaxControl entries (a word that calls itself ends with a
  // stack overflow), the number stack at most MaxNumbers.
  static constexpr Integer StackGrowth = 256;
  static constexpr Integer MaxControl = 1 << 13;
  static constexpr Integer MaxNumbers = 1 << 20;

  explicit TKxTurtle(TComponent* AOwner);
  ~TKxTurtle() override;

  // Runs Program and returns "ready" or the message of the word that failed;
  // Line (from 0) and Column tell where reading stopped: on the first line
  // the column counts the characters read, on later lines one fewer (never
  // below 0). An event handler that frees the turtle
  // ends the run: the result is then RsTurtleFreedWhileRunning (line and
  // column 0) and nothing of the turtle is touched.
  String Interpret(Integer& Line, Integer& Column, TStrings* Program);
  // Reads and runs one word.
  void DoCom(String& Msg);

  TCanvas* GetCanvas() const { return FCanvas; }
  void SetCanvas(TCanvas* V) { FCanvas = V; }
  TPoint GetPosition() const { return FPosition; }
  void SetPosition(const TPoint& V) { FPosition = V; }
  Double GetHeading() const { return FHeading; }
  void SetHeading(Double V) { FHeading = V; }
  bool GetPenDown() const { return FPenDown; }
  void SetPenDown(bool V) { FPenDown = V; }
  TPoint GetMark() const { return FMark; }
  void SetMark(const TPoint& V) { FMark = V; }
  TRect GetArea() const { return FArea; }
  void SetArea(const TRect& V) { FArea = V; }
  Integer GetWidth() const;
  void SetPenWidth(Integer V);
  const String& Background() const { return FBackground; }
  const String& Filter() const { return FFilter; }
  Integer NumberCount() const { return Integer(FNumbers.size()); }
  Integer ControlCount() const { return Integer(FControl.size()); }

  void Turn(Double Angle) { FHeading += Angle; }
  void Right(Double Angle) { FHeading -= Angle; }
  // A target beyond the integer range is not gone to (the turtle stays).
  void MoveForward(Double Distance);
  void MoveBackward(Double Distance);
  void DoGo(const TPoint& Dest);
  // Text at (X, Y) turned by Angle degrees, in AFont's face, size, style and
  // colour, on a transparent background.
  void TextRotate(Integer X, Integer Y, Integer Angle, const String& AText, TFont* AFont);

  // Argument readers; each reports success.
  bool GetToken(String& Token);
  bool GetNum(Integer& Num);
  bool GetCol(TColor& Col);
  bool GetTex(String& Tex);
  bool Push(Integer Num);
  bool Pop(Integer& Num);
  bool NPush(String& Msg, Integer Num);
  bool NPop(String& Msg, Integer& Num);
  bool IsNum(const String& Token, Integer& Num) const;
  bool IsCol(const String& Token, Integer& Num) const;
  bool IsVar(const String& Token, Integer& Num) const;
  bool InVariables(const String& Token, Integer& Num) const { return IsVar(Token, Num); }
  static bool StrToPenMode(TPenMode& Mode, const String& Name);
  static bool StrToCopyMode(TCopyMode& Mode, const String& Name);

  TNotifyEvent OnRepaintRequest;
  TRequestBackgroundEvent OnRequestBackground;
  TRequestImageSizeEvent OnRequestImageSize;
  TRequestFilterEvent OnRequestFilter;

  using THandler = void (TKxTurtle::*)(String& Msg);
  // The words in ascending order of their bytes.
  static const std::vector<std::pair<const char*, THandler>>& Words();

  // The word handlers.
  void txGo(String& Msg);
  void txTurn(String& Msg);
  void txLeft(String& Msg);
  void txRight(String& Msg);
  void txAngle(String& Msg);
  void txPos(String& Msg);
  void txMove(String& Msg);
  void txLineTo(String& Msg);
  void txUp(String& Msg);
  void txDown(String& Msg);
  void txMark(String& Msg);
  void txGoMark(String& Msg);
  void txMarkAngle(String& Msg);
  void txGoMarkAngle(String& Msg);
  void txGoLeft(String& Msg);
  void txGoRight(String& Msg);
  void txGoTop(String& Msg);
  void txGoBottom(String& Msg);
  void txGoCenter(String& Msg);
  void txDefault(String& Msg);
  void txEllipse(String& Msg);
  void txRectangle(String& Msg);
  void txRoundRect(String& Msg);
  void txCurve(String& Msg);
  void txPolygon(String& Msg);
  void txStar(String& Msg);
  void txDiamond(String& Msg);
  void txFlood(String& Msg);
  void txArea(String& Msg);
  void txCopy(String& Msg);
  void txText(String& Msg);
  void txTextOut(String& Msg);
  void txBackground(String& Msg);
  void txFilter(String& Msg);
  void txPenColor(String& Msg);
  void txBrushColor(String& Msg);
  void txTextColor(String& Msg);
  void txAddPenColor(String& Msg);
  void txAddBrushColor(String& Msg);
  void txPenSize(String& Msg);
  void txPenMode(String& Msg);
  void txCopyMode(String& Msg);
  void txBsClear(String& Msg);
  void txBsSolid(String& Msg);
  void txTextFont(String& Msg);
  void txTextSize(String& Msg);
  void txTextBold(String& Msg);
  void txTextItalic(String& Msg);
  void txTextUnderline(String& Msg);
  void txTextNormal(String& Msg);
  void txAdd(String& Msg);
  void txSub(String& Msg);
  void txMul(String& Msg);
  void txDiv(String& Msg);
  void txEq(String& Msg);
  void txNe(String& Msg);
  void txGt(String& Msg);
  void txGe(String& Msg);
  void txLt(String& Msg);
  void txLe(String& Msg);
  void txAnd(String& Msg);
  void txOr(String& Msg);
  void txNot(String& Msg);
  void txAbs(String& Msg);
  void txNeg(String& Msg);
  void txSqr(String& Msg);
  void txSqrt(String& Msg);
  void txInc(String& Msg);
  void txDec(String& Msg);
  void txMax(String& Msg);
  void txMin(String& Msg);
  void txSwap(String& Msg);
  void txDup(String& Msg);
  void txDrop(String& Msg);
  void tx_Angle(String& Msg);
  void tx_PosX(String& Msg);
  void tx_PosY(String& Msg);
  void tx_MarkX(String& Msg);
  void tx_MarkY(String& Msg);
  void tx_PenColor(String& Msg);
  void tx_BrushColor(String& Msg);
  void tx_TextColor(String& Msg);
  void tx_PenSize(String& Msg);
  void tx_TextSize(String& Msg);
  void tx_Left(String& Msg);
  void tx_Top(String& Msg);
  void tx_Right(String& Msg);
  void tx_Bottom(String& Msg);
  void txComment(String& Msg);
  void txBlock(String& Msg);
  void txReturn(String& Msg);
  void txDo(String& Msg);
  void txLoop(String& Msg);
  void tx_Loop(String& Msg);
  void txIf(String& Msg);
  void txIn(String& Msg);
  void txInAdd(String& Msg);
  void txInSub(String& Msg);
  void txInMult(String& Msg);
  void txInDiv(String& Msg);
  void txInInc(String& Msg);
  void txInDec(String& Msg);
  void txUser(const String& Token, String& Msg);

 protected:
  virtual void DoRepaintRequest();
  virtual void DoRequestBackground();
  virtual void DoRequestFilter();
  virtual bool DoRequestImageSize();

 private:
  // Binary words: pop b, then a, and push Fn(a, b).
  // A result outside the 32-bit range gives RsNumberOutOfRangeIns with Name.
  template <class F>
  void Binary(String& Msg, const char* Name, F Fn);
  template <class F>
  void Unary(String& Msg, const char* Name, F Fn);
  // Reads Count numbers into N; on failure sets Fail with Name.
  bool Nums(String& Msg, Integer* N, Integer Count, const String& Fail, const char* Name);
  void SetColour(String& Msg, const char* Name, void (*Apply)(TCanvas*, TColor, bool Add), bool Add);
  // The image rectangle from OnRequestImageSize; false (and RsErrorIns with
  // Name) when the event is not assigned.
  bool ImageRect(String& Msg, const char* Name);
  void Shape(String& Msg, bool Star);
  // A variable word: pops (when Pops) and applies Fn to the named variable.
  template <class F>
  void VarWord(String& Msg, bool Pops, F Fn);

  TPoint FPosition;
  Double FHeading = 0;
  TCanvas* FCanvas = nullptr;
  bool FPenDown = false;
  TPoint FMark;
  TRect FArea;
  String FBackground;
  String FFilter;
  String FScript;
  Integer FPos = 0;  // 0-based index of the next character to read
  std::vector<Integer> FControl;
  std::vector<Integer> FNumbers;
  std::map<String, Integer> FVariables;  // lower-case names
  // User words found in this run's script: the place after the name.
  std::map<String, Integer> FUserWords;
  Integer FMarkAngle = 0;
  TRect FImageRect;
  // Set by a move whose target lies outside the integer range.
  bool FOutOfRange = false;
  void MoveBy(Double DX, Double DY);
  // Ends with the component; the events check it after their handlers.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kx
