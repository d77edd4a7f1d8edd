// Entry point on Windows: the window comes first, then the whole run.
#include <memory>

#include "platform/platform.h"
#include "platform/win32/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR argumentText, int showState) {
  yarshift::win32::LogWindow window;
  // Without a window nothing could be shown or asked: nothing is converted,
  // and the failure must not pass for a conversion.
  if (!yarshift::win32::CreateLogWindow(instance, showState, window)) {
    yarshift::win32::ReportNoWindow(GetLastError());
    return static_cast<int>(yarshift::ExitStatus::kFailed);
  }
  std::unique_ptr<yarshift::Host> host = yarshift::CreateHost();
  auto ctx = std::make_unique<yarshift::Context>(*host);
  std::unique_ptr<yarshift::win32::WindowShell> shell =
      yarshift::win32::CreateWindowShell(ctx->log, window);
  // The close button stops a conversion at its next line.
  ctx->stopRequested = [&shell] { return shell->StopRequested(); };
  return static_cast<int>(
      yarshift::RunProgram(*ctx, *shell, argumentText != nullptr ? argumentText : ""));
}
