// A view controller for tests that always counts as connected, so its
// loads and saves go to the recording fake without a live client.
#pragma once

namespace zel::testing {

template <typename TCtrl> class TConnectedViewCtrl : public TCtrl {
public:
  using TCtrl::TCtrl;

protected:
  bool ClientConnected() const override { return true; }
};

} // namespace zel::testing
