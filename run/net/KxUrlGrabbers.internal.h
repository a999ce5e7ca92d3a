// Sizes the grabbers' workers read in, and what every grabber publishes.
#pragma once

#include <cstddef>

#include "TypInfo.h"

namespace kx {

// Local files are copied in blocks of this size, one progress event each.
constexpr size_t KxLocalFileBlockSize = 64 * 1024;
// The network grabbers read in blocks of this size, one progress event each.
constexpr long KxNetworkBlockSize = 256 * 1024;

// The events a grabber and the list grabber publish, in the order they are
// stored.
template <class C>
void PublishGrabberEvents(Published<C>& P) {
  P.Prop("OnDoneFile", &C::OnDoneFile)
      .Prop("OnDoneStream", &C::OnDoneStream)
      .Prop("OnError", &C::OnError)
      .Prop("OnProgress", &C::OnProgress)
      .Prop("OnResolvingName", &C::OnResolvingName)
      .Prop("OnNameResolved", &C::OnNameResolved)
      .Prop("OnConnectingToServer", &C::OnConnectingToServer)
      .Prop("OnConnectedToServer", &C::OnConnectedToServer)
      .Prop("OnSendingRequest", &C::OnSendingRequest)
      .Prop("OnRequestSent", &C::OnRequestSent)
      .Prop("OnRequestComplete", &C::OnRequestComplete)
      .Prop("OnReceivingResponse", &C::OnReceivingResponse)
      .Prop("OnResponseReceived", &C::OnResponseReceived)
      .Prop("OnClosingConnection", &C::OnClosingConnection)
      .Prop("OnConnectionClosed", &C::OnConnectionClosed)
      .Prop("OnRedirect", &C::OnRedirect)
      .Prop("OnStatusChange", &C::OnStatusChange);
}

}  // namespace kx
