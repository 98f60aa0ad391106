/* The app's engine interface: the one entry point that a host program (the Linux "varnel", the
 * Windows "varnel.exe") looks up in the app library, giving a versioned table of plain C
 * functions. The host owns the process and its top-level window; the engine owns the app, its
 * view (a native child window) and its threads. Plain C, so that a host built by another
 * compiler (MinGW for Windows) can call it. */
#ifndef VARNEL_ENGINE_API_H
#define VARNEL_ENGINE_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VARNEL_ENGINE_API_VERSION 1u
/* The exported entry's name, for hosts that look it up at run time. */
#define VARNEL_ENGINE_ENTRY_NAME "varnelEngineApi"

typedef struct VarnelEngine VarnelEngine;

/* What the engine gives a native plugin at registration, for the plugin's name: the plugin tells
 * the engine which platform service it provides ("print", "urlOpener"). */
typedef struct VarnelPluginRegistrar {
  void* engineData;
  void (*registerService)(void* engineData, const char* serviceName);
} VarnelPluginRegistrar;

typedef struct VarnelEngineApi {
  uint32_t version;     /* VARNEL_ENGINE_API_VERSION */
  uint32_t structSize;  /* sizeof(VarnelEngineApi) of the engine */

  /* Creates the engine and its view controller for the project in `projectFolder` (UTF-8; the
   * folder holding the app's assets), handing `argc` UTF-8 arguments to the app, with a view of
   * `width` x `height` physical pixels. Gives none when the engine or its view cannot be made. */
  VarnelEngine* (*create)(const char* projectFolder, int argc, const char* const* argv, int width,
                          int height);
  /* The view's native window (a child window to embed; on Linux the top-level widget's id). */
  uintptr_t (*viewWindow)(VarnelEngine* engine);
  /* The registrar (a VarnelPluginRegistrar) for a native plugin of this name, or none. */
  void* (*registrarForPlugin)(VarnelEngine* engine, const char* pluginName);
  /* Runs `callback(userData)` once, after the engine has drawn its next frame. */
  void (*onNextFrame)(VarnelEngine* engine, void (*callback)(void* userData), void* userData);
  /* Redraws the view now. */
  void (*forceRedraw)(VarnelEngine* engine);
  /* Reloads the system's fonts (after the system's font list changed). */
  void (*reloadSystemFonts)(VarnelEngine* engine);
  /* A first look at every message of the top-level window: gives 1 and sets *result when the
   * engine handled it, 0 when it declines. */
  int (*handleTopLevelMessage)(VarnelEngine* engine, uintptr_t window, uint32_t message,
                               uintptr_t wparam, intptr_t lparam, intptr_t* result);
  /* The DPI of a monitor (96 is 100 %). */
  uint32_t (*monitorDpi)(uintptr_t monitor);
  /* Resynchronises the engine's output streams after the host attached a console. */
  void (*resyncOutputStreams)(void);
  /* Runs the engine's own event loop until the app quits, for hosts without a message loop of
   * their own (Linux); gives the exit code. */
  int (*runEventLoop)(VarnelEngine* engine);
  /* Releases the view controller, which shuts the engine down. */
  void (*release)(VarnelEngine* engine);
} VarnelEngineApi;

/* The table for `requestedVersion`, or none when the engine does not speak that version. */
typedef const VarnelEngineApi* (*VarnelEngineEntry)(uint32_t requestedVersion);

#ifdef __cplusplus
}
#endif

#endif /* VARNEL_ENGINE_API_H */
