// The app's engine, loaded at run time from the project's folder ("data\app.so" beside the
// program), so that the program starts with whichever app build sits beside it.
#pragma once

#include <windows.h>

#include <string>

#include "engine_api.h"

namespace varnel::runner {

class EngineLibrary {
 public:
  // Loads "<folder>\app.so" and asks it for the interface version this program speaks. The table
  // is none when the file is missing or speaks another version.
  explicit EngineLibrary(const std::wstring& projectFolder);
  ~EngineLibrary();
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;

  const VarnelEngineApi* api() const { return api_; }

 private:
  HMODULE module_ = nullptr;
  const VarnelEngineApi* api_ = nullptr;
};

// The folder of this program's executable, without a trailing separator.
std::wstring executableFolder();

}  // namespace varnel::runner
