// A thread of its own beside a reader or a writer, and the one slot through
// which they pass blocks: the owner and the thread take turns at the slot
// under `mutex`, and each tells the other of a change through `changed`.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace yarshift {

struct SlotThread {
  std::mutex mutex;
  std::condition_variable changed;
  bool full = false;  // the slot holds a block
  bool stop = false;  // the owner has asked the thread to end

  ~SlotThread() { Stop(); }

  // Runs `run` on the thread. When the system gives no thread, nothing
  // runs and Running() stays false: the owner then does the work itself.
  void Start(std::function<void()> run) {
    try {
      thread_ = std::thread(std::move(run));
    } catch (...) {
    }
  }
  bool Running() const { return thread_.joinable(); }

  // Sets `stop`, wakes the thread and waits until it has ended; nothing
  // happens when none runs.
  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
    thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace yarshift
