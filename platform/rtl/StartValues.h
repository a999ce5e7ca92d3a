// Owned objects whose owner starts them with values other than their class's
// declared defaults (a group box's border raised where borders are flat by
// default). KeepStartValues records the ordinal values the object has now;
// form files then leave out exactly these values and write any other, the
// declared defaults among them, so every value comes back. The record must
// go before the object does: hold a TStartValues member, which forgets it.
#pragma once

namespace vcl {

class TObject;

void KeepStartValues(const TObject* Obj);
void ForgetStartValues(const TObject* Obj);

class TStartValues {
 public:
  explicit TStartValues(const TObject* Obj) : FObj(Obj) {}
  TStartValues(const TStartValues&) = delete;
  TStartValues& operator=(const TStartValues&) = delete;
  ~TStartValues() { ForgetStartValues(FObj); }
  void Keep() { KeepStartValues(FObj); }

 private:
  const TObject* FObj;
};

}  // namespace vcl
