#include "client/ui/GlobalHotKeys.h"

#include "client/core/AppPropertiesMng.h"

#include <QGuiApplication>

#include <X11/keysym.h>
#include <cstdlib>
#include <exception>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace zel::client {

namespace {

// NumLock is Mod2 and CapsLock Lock on every usual keymap; a grab is made
// for each of their states so that the keys work whatever they are.
constexpr std::uint16_t IgnoredMods[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                         XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

std::uint16_t XcbMods(std::uint8_t Modifiers) {
  std::uint16_t M = 0;
  if (Modifiers & HotKeyShift)
    M |= XCB_MOD_MASK_SHIFT;
  if (Modifiers & HotKeyCtrl)
    M |= XCB_MOD_MASK_CONTROL;
  if (Modifiers & HotKeyAlt)
    M |= XCB_MOD_MASK_1;
  if (Modifiers & HotKeyWin)
    M |= XCB_MOD_MASK_4;
  return M;
}

} // namespace

std::uint32_t TGlobalHotKeys::KeySymOf(int Key) {
  static const std::uint32_t Named[] = {
      0,         XK_Cancel, XK_BackSpace, XK_Tab,     XK_Clear, XK_Return, XK_Pause,  XK_Caps_Lock,
      XK_Escape, XK_space,  XK_Prior,     XK_Next,    XK_End,   XK_Home,   XK_Left,   XK_Up,
      XK_Right,  XK_Down,   XK_Select,    XK_Execute, XK_Print, XK_Insert, XK_Delete, XK_Help};
  constexpr int NamedCount = sizeof(Named) / sizeof(Named[0]); // 0..23
  if (Key < 0 || Key > HotKeyLastKey)
    return 0;
  if (Key < NamedCount)
    return Named[Key];
  if (Key <= 33)
    return XK_0 + (Key - 24);
  if (Key <= 59)
    return XK_a + (Key - 34); // the unshifted symbol finds the key
  if (Key <= 69)
    return XK_KP_0 + (Key - 60);
  static const std::uint32_t Pad[] = {XK_KP_Multiply, XK_KP_Add,     XK_KP_Separator,
                                      XK_KP_Subtract, XK_KP_Decimal, XK_KP_Divide};
  if (Key <= 75)
    return Pad[Key - 70];
  if (Key <= 99)
    return XK_F1 + (Key - 76);
  static const std::uint32_t Locks[] = {XK_Num_Lock, XK_Scroll_Lock, XK_Menu};
  return Locks[Key - 100];
}

TGlobalHotKeys::TGlobalHotKeys() {
  auto *App = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  auto *X11 = App ? App->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!X11 || !X11->connection())
    return;
  FConnection = X11->connection();
  const xcb_setup_t *Setup = xcb_get_setup(FConnection);
  xcb_screen_iterator_t It = xcb_setup_roots_iterator(Setup);
  if (!It.rem) {
    FConnection = nullptr;
    return;
  }
  FRoot = It.data->root;
  FKeySymbols = xcb_key_symbols_alloc(FConnection);
  App->installNativeEventFilter(this);
}

TGlobalHotKeys::~TGlobalHotKeys() {
  UnregisterAll();
  if (FConnection) {
    if (QCoreApplication::instance())
      QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_flush(FConnection);
  }
  if (FKeySymbols)
    xcb_key_symbols_free(FKeySymbols);
}

bool TGlobalHotKeys::Register(std::size_t Index, const THotKey &Item) {
  if (!FConnection || !FKeySymbols)
    return false;
  const std::uint32_t Sym = KeySymOf(Item.Key);
  if (!Sym)
    return false;
  xcb_keycode_t *Codes = xcb_key_symbols_get_keycode(FKeySymbols, Sym);
  if (!Codes)
    return false;
  const xcb_keycode_t Code = Codes[0];
  std::free(Codes);
  if (Code == XCB_NO_SYMBOL)
    return false;
  const TGrab G{Code, XcbMods(Item.Modifiers)};
  bool Ok = true;
  for (std::uint16_t Extra : IgnoredMods) {
    xcb_void_cookie_t C = xcb_grab_key_checked(FConnection, 1, FRoot, G.Mods | Extra, G.KeyCode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t *E = xcb_request_check(FConnection, C)) {
      std::free(E); // another client holds it
      Ok = false;
    }
  }
  if (!Ok) {
    Ungrab(G);
    return false;
  }
  FGrabs[Index] = G;
  return true;
}

void TGlobalHotKeys::Ungrab(const TGrab &G) {
  for (std::uint16_t Extra : IgnoredMods)
    xcb_ungrab_key(FConnection, G.KeyCode, FRoot, G.Mods | Extra);
  xcb_flush(FConnection);
}

void TGlobalHotKeys::Unregister(std::size_t Index, const THotKey &) {
  auto It = FGrabs.find(Index);
  if (It == FGrabs.end())
    return;
  if (FConnection)
    Ungrab(It->second);
  FGrabs.erase(It);
}

bool TGlobalHotKeys::nativeEventFilter(const QByteArray &EventType, void *Message, qintptr *) {
  if (EventType != "xcb_generic_event_t" || !Message)
    return false;
  auto *Ev = static_cast<xcb_generic_event_t *>(Message);
  if ((Ev->response_type & 0x7F) != XCB_KEY_PRESS)
    return false;
  auto *Key = reinterpret_cast<xcb_key_press_event_t *>(Ev);
  if (Key->root != FRoot)
    return false;
  const std::uint16_t State =
      Key->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
  for (const auto &[Index, G] : FGrabs) {
    if (G.KeyCode != Key->detail || G.Mods != State)
      continue;
    // Exceptions must not leave through the event loop.
    try {
      Trigger(Index);
    } catch (const std::exception &E) {
      qWarning("Hot key handler failed: %s", E.what());
    } catch (...) {
      qWarning("Hot key handler failed");
    }
    return true;
  }
  return false;
}

bool RegisterGlobalHotKeys(TOVAppPropertiesMng &Props, TGlobalHotKeys &Keys,
                           std::function<void()> OnRestore, std::function<void()> OnHide,
                           std::function<void()> OnNewTask) {
  // The callbacks first: the items are bound to them as the set loads.
  Props.SetHotKeyOnRestore(std::move(OnRestore));
  Props.SetHotKeyOnHide(std::move(OnHide));
  Props.SetHotKeyOnNewTask(std::move(OnNewTask));
  Props.SetAMHotKeys(&Keys);
  return Keys.Available();
}

} // namespace zel::client
