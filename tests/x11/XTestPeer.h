// The fixture the display tests share: the platform on the X display that
// run-display-test.sh started, and a second connection to it that moves the
// real pointer, presses buttons and keys through XTest and reads what the
// display shows, as a user and a camera would.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

// Xlib after the platform headers: its macros clash with platform names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

class XTestPeerTest : public ::testing::Test {
 protected:
  // A fixture's own SetUp calls this first and stops on a fatal failure.
  void SetUp() override {
    ASSERT_TRUE(vcl::StartDisplay(vcl::TDisplayMode::X11)) << "no X display";
    Peer = XOpenDisplay(nullptr);
    ASSERT_NE(Peer, nullptr);
    int Ev, Err, Maj, Min;
    ASSERT_TRUE(XTestQueryExtension(Peer, &Ev, &Err, &Maj, &Min)) << "the X server has no XTest";
  }
  // A fixture's own TearDown frees its forms, then calls this.
  void TearDown() override {
    if (Peer) XCloseDisplay(Peer);
    Peer = nullptr;
    vcl::StopDisplay();
  }
  // What the peer sent is handled: the server has it, the queue is pumped.
  void Settle(int Rounds = 5) {
    if (Peer) XSync(Peer, False);
    for (int I = 0; I < Rounds; ++I) {
      vcl::Application->ProcessMessages();
      vcl::WaitMessage(20);
    }
  }
  void MoveTo(const vcl::TPoint& P) {
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XFlush(Peer);
    Settle();
  }
  void Button(bool Down) {
    XTestFakeButtonEvent(Peer, 1, Down ? True : False, 0);
    XFlush(Peer);
    Settle();
  }
  // Whether the window of W is mapped and shown on the display.
  bool Mapped(vcl::TWinControl* W) {
    XWindowAttributes A;
    return XGetWindowAttributes(Peer, vcl::DisplayWindowOf(W->Handle()), &A) && A.map_state == IsViewable;
  }
  // Every key down before any goes up, as fast hands type.
  void Chord(std::initializer_list<KeySym> Syms, int Rounds = 5) {
    for (KeySym S : Syms) XTestFakeKeyEvent(Peer, XKeysymToKeycode(Peer, S), True, 0);
    for (auto It = std::rbegin(Syms); It != std::rend(Syms); ++It)
      XTestFakeKeyEvent(Peer, XKeysymToKeycode(Peer, *It), False, 0);
    XFlush(Peer);
    Settle(Rounds);
  }
  // What the display shows at X, Y of the X window of the top-level form
  // Top, as RGB (-1 when it cannot be read).
  vcl::TColor OnDisplay(vcl::TWinControl* Top, vcl::Integer X, vcl::Integer Y) {
    XImage* Img = XGetImage(Peer, vcl::DisplayWindowOf(Top->Handle()), X, Y, 1, 1, AllPlanes, ZPixmap);
    if (!Img) return vcl::TColor(-1);
    const vcl::Cardinal V = vcl::Cardinal(XGetPixel(Img, 0, 0) & 0xFFFFFF);
    XDestroyImage(Img);
    return vcl::TColor(((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF));
  }
  ::Display* Peer = nullptr;
};
