// Entry point on Windows: the window comes first, then the whole run.
#include <memory>

#include "platform/platform.h"
#include "platform/win32/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR argumentText, int showState) {
  yarshift::win32::LogWindow window;
  if (!yarshift::win32::CreateLogWindow(instance, showState, window)) {
    return static_cast<int>(yarshift::ExitStatus::kNothingConverted);
  }
  std::unique_ptr<yarshift::Host> host = yarshift::CreateHost();
  auto ctx = std::make_unique<yarshift::Context>(*host);
  std::unique_ptr<yarshift::Shell> shell = yarshift::win32::CreateWindowShell(ctx->log, window);
  return static_cast<int>(
      yarshift::RunProgram(*ctx, *shell, argumentText != nullptr ? argumentText : ""));
}
