#pragma once
// One owner for every C resource: the value, the function that releases it and the value that
// means "none". Move-only; the resource is released exactly once, by the destructor or reset().
//   using Fd = Handle<int, ::close, -1>;
//   using GErrorPtr = Handle<GError*, g_error_free>;

#include <utility>

#include <dirent.h>
#include <unistd.h>

namespace orvela {

template <class T, auto Release, T Empty = T{}> class Handle {
 public:
  Handle() noexcept = default;
  explicit Handle(T value) noexcept : value_(value) {}
  Handle(Handle&& other) noexcept : value_(std::exchange(other.value_, Empty)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(std::exchange(other.value_, Empty));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  T get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Empty; }

  // Gives the resource up without releasing it.
  T release() noexcept { return std::exchange(value_, Empty); }
  void reset(T value = Empty) noexcept {
    if (value_ != Empty) Release(value_);
    value_ = value;
  }
  // For C functions that hand a new resource back through a pointer (GError**, char**).
  T* out() noexcept {
    reset();
    return &value_;
  }

 private:
  T value_ = Empty;
};

// A file descriptor; -1 is none.
using Fd = Handle<int, ::close, -1>;
// An open directory listing.
using DirHandle = Handle<DIR*, ::closedir>;

// Closes `fd` now and gives close(2)'s result: the last write error may only show here.
inline int close_now(Fd& fd) { return ::close(fd.release()); }

}  // namespace orvela
