#pragma once
// A web view whose web process died loads again where it was, by itself, and says so; when that
// load died at once as well it stays down and offers the operator to try again. A process ended
// by the program itself is no crash, unless it was ended for not answering: a web process stuck
// for good (a deadlock inside its media stack) is ended after a few seconds and recovered as a
// crash. Main thread.

#include <functional>

#include <webkit2/webkit2.h>

#include "screens/recovery.hpp"

namespace orvela::shell {

class CrashWatch {
 public:
  struct Hooks {
    std::function<void()> reloaded;  // the page is loading again where it was
    std::function<void()> down;      // left down: offer retry()
  };

  CrashWatch() = default;
  CrashWatch(const CrashWatch&) = delete;
  CrashWatch& operator=(const CrashWatch&) = delete;

  // Watches `view` until it is destroyed; a view watched before is forgotten.
  void watch(WebKitWebView* view, Hooks hooks);

  // The operator's "try again": the page loads again.
  void retry();

 private:
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, CrashWatch* self);
  static void on_responsive(WebKitWebView* view, GParamSpec* pspec, CrashWatch* self);
  void check_hang();
  void stop_hang_check();

  WebKitWebView* view_ = nullptr;
  gulong handler_ = 0;
  gulong responsive_handler_ = 0;
  guint hang_check_ = 0;  // timeout source while the process is not answering
  bool ending_ = false;   // its process is being ended for not answering
  Hooks hooks_;
  screens::CrashPolicy policy_;
  screens::HangPolicy hang_;
};

}  // namespace orvela::shell
