// What the tests' fake engine exports besides the engine entry, for tests that load it in their
// own process.
#pragma once

extern "C" {
// Replaces the fake's settings (lines of "key=value": dpi, fail=create|view, claim=<message>,
// quitAfterFrame=1) and forgets the calls recorded so far.
typedef void (*FakeEngineReset)(const char* settings);
// Every call recorded since the last reset, one per line.
typedef const char* (*FakeEngineCalls)();
// Runs the pending "next frame" callback now, as if the engine had drawn.
typedef void (*FakeEngineDrawFrame)();
}
