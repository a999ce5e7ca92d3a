// Appear and disappear effects of the owner form, shown as a sequence of
// window regions about 10 ms apart: shrinking ellipses or rectangles, bands
// closing from the sides, a television switching off, a curtain to the top
// or the bottom. A disappear effect leaves the form hidden, an appear effect
// shown whole; neither leaves a window region behind.
#pragma once

#include <vector>

#include "KxComponentBase.h"
#include "vcl/Forms.h"

namespace kx {

class TKxFormAnimation : public TKxComponent {
  VCL_DECLARE_CLASS(TKxFormAnimation, TKxComponent)
 public:
  explicit TKxFormAnimation(TComponent* AOwner);
  ~TKxFormAnimation() override;

  void DisappearEllipse();
  void DisappearRectangle();
  void DisappearRoundedRectangle(Integer CornerWidth, Integer CornerHeight);
  void DisappearHorizontally();
  void DisappearVertically();
  void DisappearTelevision();
  void DisappearToBottom();
  void DisappearToTop();
  void AppearEllipse();
  void AppearRectangle();
  void AppearRoundedRectangle(Integer CornerWidth, Integer CornerHeight);
  void AppearHorizontally();
  void AppearVertically();
  void AppearTelevision();
  void AppearToBottom();
  void AppearToTop();

  TCustomForm* Form() const { return FForm; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AnimateAppear();
  void AnimateDisappear();
  void DeleteRegions();

 private:
  enum TShape { shEllipse, shRectangle, shRounded };
  void BuildInset(TShape Shape, Integer CornerWidth = 0, Integer CornerHeight = 0);
  void BuildHorizontally();
  void BuildVertically();
  void BuildTelevision();
  void BuildToBottom();
  void BuildToTop();
  void Reset();
  // False once the array is full (max(width, height) regions).
  bool Add(HRGN Rgn);
  void Show(HRGN& Rgn);
  bool Play(bool Backwards);
  TCustomForm* FForm = nullptr;
  std::vector<HRGN> FRegions;
  size_t FCapacity = 0;
};

}  // namespace kx
