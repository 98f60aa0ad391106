// The top-level window: registers its class, creates itself scaled for the monitor's DPI, embeds
// one child view and answers the window messages that keep it in step with the system.
#pragma once

#include <windows.h>

#include <string>

#include "engine_api.h"

namespace varnel::runner {

struct Point {
  int x = 0;
  int y = 0;
};
struct Size {
  int width = 0;
  int height = 0;
};

class Win32Window {
 public:
  // `engine` answers the monitor's DPI; none counts as 96.
  explicit Win32Window(const VarnelEngineApi* engine = nullptr);
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window, hidden, with its origin and size in logical pixels scaled for the DPI of
  // the monitor nearest the origin. Gives true when the window and its content were created.
  bool createWindow(const std::wstring& title, Point origin, Size size);
  bool show();
  void destroy();
  void setQuitOnClose(bool quit) { quitOnClose_ = quit; }
  RECT clientArea() const;
  // Embeds a child window that fills the client area and has the keyboard focus.
  void attachViewWindow(HWND content);

  HWND windowHandle() const { return windowHandle_; }
  HWND childContent() const { return childContent_; }
  bool quitOnClose() const { return quitOnClose_; }

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static int liveWindowCount();
  static bool classRegistered();
  static const wchar_t* className();

 protected:
  // `window` is the handle the message came with: once the destroy message has cleared
  // windowHandle_, the window's last messages still reach the default procedure with it.
  virtual LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool onWindowCreated() { return true; }
  virtual void onWindowDestroyed() {}

  const VarnelEngineApi* engine_ = nullptr;

 private:
  bool quitOnClose_ = false;
  HWND windowHandle_ = nullptr;
  HWND childContent_ = nullptr;
};

// Makes the window's title bar dark or light as the user's Windows theme says
// ("AppsUseLightTheme" under the current user's Personalize key); a missing or mistyped value
// changes nothing.
void applyTitleBarTheme(HWND window);

// The window manager's attribute call, replaceable so that tests observe it (Wine draws no title
// bar of its own).
using WindowAttributeSetter = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
void setWindowAttributeSetter(WindowAttributeSetter setter);  // none: the system's

}  // namespace varnel::runner
