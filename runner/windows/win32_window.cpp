/*
 * Runs a top-level window from class registration to class removal. createWindow passes the object
 * as the creation parameter; windowProc stores it in the window's user data at WM_NCCREATE and
 * sends later messages through it to handleWindowMessage, until WM_NCDESTROY clears the link. The
 * window class and the object count are shared by the process: createWindow registers the class
 * when needed, and destroy unregisters it once no object is left.
 */
#include "win32_window.h"

#include "dpi_math.h"
#include "resource.h"

namespace varnel::runner {

namespace {

constexpr wchar_t kClassName[] = L"VARNEL_RUNNER_WINDOW";
// The window manager's "use the immersive dark mode for the title bar" attribute.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
constexpr UINT WM_DWMCOLORIZATIONCOLORCHANGED = 0x0320;
#endif
#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif

// Counts Win32Window objects, whether or not they have a window; destroy unregisters the class
// only at 0.
int liveWindows = 0;
bool registered = false;
WindowAttributeSetter attributeSetter = nullptr;

// Looks the function up by name at each call, so a missing library or function gives E_NOTIMPL
// instead of keeping the program from starting.
HRESULT WINAPI systemWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
  if (dwm == nullptr) return E_NOTIMPL;
  auto set = reinterpret_cast<WindowAttributeSetter>(
      reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
  const HRESULT result = set != nullptr ? set(window, attribute, value, size) : E_NOTIMPL;
  FreeLibrary(dwm);
  return result;
}

// Lets the title bar and borders follow the monitor's DPI; missing before Windows 10's
// anniversary update, where they simply stay unscaled.
void enableNonClientDpiScaling(HWND window) {
  HMODULE user32 = LoadLibraryW(L"User32.dll");
  if (user32 == nullptr) return;
  using EnableFn = BOOL(WINAPI*)(HWND);
  auto enable = reinterpret_cast<EnableFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable != nullptr) enable(window);
  FreeLibrary(user32);
}

// Gives null before WM_NCCREATE has linked the object and after WM_NCDESTROY has cleared the link.
Win32Window* objectOf(HWND window) {
  return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void registerWindowClass() {
  if (registered) return;
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = Win32Window::windowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  // destroy must name this same module, or UnregisterClassW does not find the class.
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = nullptr;
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kClassName;
  RegisterClassW(&windowClass);
  registered = true;
}

}  // namespace

Win32Window::Win32Window(const VarnelEngineApi* engine) : engine_(engine) { ++liveWindows; }

Win32Window::~Win32Window() {
  // Counted down first, so that destroy finds 0 for the last object and unregisters the class.
  // Virtual calls from here reach this class's own versions, so a derived class that needs its
  // onWindowDestroyed must call destroy in its own destructor.
  --liveWindows;
  destroy();
}

int Win32Window::liveWindowCount() { return liveWindows; }
bool Win32Window::classRegistered() { return registered; }
const wchar_t* Win32Window::className() { return kClassName; }

bool Win32Window::createWindow(const std::wstring& title, Point origin, Size size) {
  destroy();
  registerWindowClass();

  const POINT target{origin.x, origin.y};
  HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
  const unsigned dpi =
      engine_ != nullptr ? engine_->monitorDpi(reinterpret_cast<uintptr_t>(monitor)) : kBaseDpi;

  HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                scaleForDpi(origin.x, dpi), scaleForDpi(origin.y, dpi),
                                scaleForDpi(size.width, dpi), scaleForDpi(size.height, dpi),
                                nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) return false;
  applyTitleBarTheme(window);
  // windowProc has set windowHandle_ during CreateWindowExW, so the hook can use it. When the hook
  // gives false, the window still exists until destroy.
  return onWindowCreated();
}

// ShowWindow reports the earlier visibility, so showing a hidden window gives false.
bool Win32Window::show() { return ShowWindow(windowHandle_, SW_SHOWNORMAL) != 0; }

// DestroyWindow sends WM_DESTROY before it returns, and that handler calls this method again.
// onWindowDestroyed therefore runs more than once for a window, and also when there is none, so
// overrides must tolerate repeated calls.
void Win32Window::destroy() {
  onWindowDestroyed();
  if (windowHandle_ != nullptr) {
    HWND window = windowHandle_;
    windowHandle_ = nullptr;
    DestroyWindow(window);
  }
  // Reached again from the destroy message while the window still exists, when the class cannot
  // be unregistered yet; the outer call, after the window is gone, does it.
  if (liveWindows == 0 && registered && UnregisterClassW(kClassName, GetModuleHandleW(nullptr))) {
    registered = false;
  }
}

RECT Win32Window::clientArea() const {
  RECT area{};
  GetClientRect(windowHandle_, &area);
  return area;
}

void Win32Window::attachViewWindow(HWND content) {
  childContent_ = content;
  // A view made as a top-level window becomes a child of this one.
  LONG_PTR style = GetWindowLongPtrW(content, GWL_STYLE);
  // The popup and overlapped bits conflict with a child or would give it a caption and borders.
  // They are changed here because SetParent leaves the style as it is.
  style = (style & ~static_cast<LONG_PTR>(WS_POPUP | WS_OVERLAPPEDWINDOW)) | WS_CHILD | WS_VISIBLE;
  SetWindowLongPtrW(content, GWL_STYLE, style);
  SetParent(content, windowHandle_);
  const RECT area = clientArea();
  MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  SetFocus(content);
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* that = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
    enableNonClientDpiScaling(window);
    if (that != nullptr) that->windowHandle_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  Win32Window* that = objectOf(window);
  // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no object is linked
  // yet.
  if (that == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  const LRESULT result = that->handleWindowMessage(window, message, wparam, lparam);
  // The window is gone after its last message: the object must not be reached through it again.
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return result;
}

LRESULT Win32Window::handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      // When the window closes without a call to destroy, the handle is still set; clearing it
      // keeps destroy from calling DestroyWindow on a window already going away.
      windowHandle_ = nullptr;
      destroy();
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      // The system supplies a rectangle fitted to the new DPI. A changed size also brings WM_SIZE,
      // which resizes the child.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (childContent_ != nullptr) {
        const RECT area = clientArea();
        MoveWindow(childContent_, area.left, area.top, area.right - area.left,
                   area.bottom - area.top, TRUE);
      }
      return 0;
    case WM_ACTIVATE:
      if (childContent_ != nullptr) SetFocus(childContent_);
      return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      applyTitleBarTheme(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void setWindowAttributeSetter(WindowAttributeSetter setter) { attributeSetter = setter; }

void applyTitleBarTheme(HWND window) {
  DWORD light = 0;
  DWORD size = sizeof(light);
  const LSTATUS status = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  if (status != ERROR_SUCCESS) return;
  // The registry value says light while the attribute says dark, so the sense is reversed: 0 gives
  // TRUE and 1 gives FALSE.
  const BOOL dark = light == 0 ? TRUE : FALSE;
  WindowAttributeSetter set = attributeSetter != nullptr ? attributeSetter : systemWindowAttribute;
  set(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

}  // namespace varnel::runner
