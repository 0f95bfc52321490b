#pragma once
// A fixed pool of std::jthread workers. Tasks that throw turn the returned future exceptional,
// which callers report as a lost worker.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace orvela {

class ThreadPool {
 public:
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(std::function<void()> task);

  template <class F> auto submit(F&& fn) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    auto future = task->get_future();
    post([task] { (*task)(); });
    return future;
  }

 private:
  void work(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::jthread> workers_;
};

// Shared pools of the process: `tasks` runs async commands, `blocking` runs their file and
// archive work so that the task threads stay free, and `assets` serves the UI's files alone,
// so that no command, however stuck, can keep a page from loading.
ThreadPool& task_pool();
ThreadPool& blocking_pool();
ThreadPool& asset_pool();

}  // namespace orvela
