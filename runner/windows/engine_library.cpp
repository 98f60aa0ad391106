/*
 * Loads the app library and publishes its table once the module, the entry, the version and the
 * size have each passed. After a failed step api() stays null. The module is held until the
 * destructor, so the table must not be used after this object is gone.
 */
#include "engine_library.h"

namespace varnel::runner {

EngineLibrary::EngineLibrary(const std::wstring& projectFolder) {
  const std::wstring path = projectFolder + L"\\app.so";
  // The library's own dependencies are looked for beside it first.
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module_ == nullptr) return;
  auto entry = reinterpret_cast<VarnelEngineEntry>(
      reinterpret_cast<void*>(GetProcAddress(module_, VARNEL_ENGINE_ENTRY_NAME)));
  if (entry == nullptr) return;
  const VarnelEngineApi* api = entry(VARNEL_ENGINE_API_VERSION);
  if (api != nullptr && api->version == VARNEL_ENGINE_API_VERSION &&
      api->structSize >= sizeof(VarnelEngineApi)) {
    api_ = api;
  }
}

EngineLibrary::~EngineLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

std::wstring executableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L".";
    // A cut-off path gives a length equal to the buffer's size, so only a smaller length is a
    // whole path.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // a long path: try again with room for it
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

}  // namespace varnel::runner
