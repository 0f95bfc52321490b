#include "base/thread_pool.hpp"

#include <algorithm>

namespace orvela {

ThreadPool::ThreadPool(std::size_t threads) {
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
  }
}

ThreadPool::~ThreadPool() {
  for (auto& w : workers_) w.request_stop();
  ready_.notify_all();
}

void ThreadPool::post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void ThreadPool::work(const std::stop_token& stop) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      if (!ready_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // A posted task owns its error handling; never let one take the worker down.
    }
  }
}

// Never destroyed: closing the window must end the process even while a worker is busy,
// and a joining destructor would wait for it.
ThreadPool& task_pool() {
  static auto* pool = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

ThreadPool& blocking_pool() {
  static auto* pool = new ThreadPool(8);
  return *pool;
}

ThreadPool& asset_pool() {
  static auto* pool = new ThreadPool(std::max(2u, std::thread::hardware_concurrency() / 2));
  return *pool;
}

}  // namespace orvela
