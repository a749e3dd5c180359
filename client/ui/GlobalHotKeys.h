// The hot-key set grabbed on the X11 desktop: each enabled item's key is
// grabbed on the root window (also with NumLock and CapsLock on), and a key
// press of a grabbed combination runs the item's handler. Without an X11
// display every registration fails and nothing else happens; the items are
// still kept, loaded and saved. Main thread only.
#pragma once

#include "client/core/HotKeySet.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <map>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace zel::client {

class TOVAppPropertiesMng;

class TGlobalHotKeys : public THotKeySet, public QAbstractNativeEventFilter {
public:
  // Needs a QGuiApplication.
  TGlobalHotKeys();
  ~TGlobalHotKeys() override;

  // True when hot keys can be grabbed here (an X11 display is in use).
  bool Available() const { return FConnection != nullptr; }
  // True when the item's combination is grabbed now.
  bool IsGrabbed(std::size_t Index) const { return FGrabs.count(Index) != 0; }

  // The X11 key symbol of a key ordinal, 0 for none.
  static std::uint32_t KeySymOf(int Key);

  bool nativeEventFilter(const QByteArray &EventType, void *Message, qintptr *Result) override;

protected:
  bool Register(std::size_t Index, const THotKey &Item) override;
  void Unregister(std::size_t Index, const THotKey &Item) override;

private:
  struct TGrab {
    std::uint8_t KeyCode;
    std::uint16_t Mods;
  };
  void Ungrab(const TGrab &G);

  xcb_connection_t *FConnection = nullptr;
  std::uint32_t FRoot = 0;
  _XCBKeySymbols *FKeySymbols = nullptr;
  std::map<std::size_t, TGrab> FGrabs;
};

// The main window's global hot keys in one call: sets Props's restore, hide
// and new-task callbacks and makes Keys its hot-key set, which loads
// HotKeyFile (the Ctrl+Alt+S, H and T defaults when it holds fewer than
// three items) and grabs every enabled item. Returns false when global hot
// keys are off here (no X11 display): the items are still loaded, and the
// options dialog still saves them, so the caller only says once that they
// are off. An item another program holds is not grabbed (IsGrabbed tells)
// and does not make the keys off. Both objects must outlive the hot keys'
// use (Keys is watched, so freeing it first is safe). Throws
// platform::EIniError when HotKeyFile exists but cannot be read.
bool RegisterGlobalHotKeys(TOVAppPropertiesMng &Props, TGlobalHotKeys &Keys,
                           std::function<void()> OnRestore, std::function<void()> OnHide,
                           std::function<void()> OnNewTask);

} // namespace zel::client
