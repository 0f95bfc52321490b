#pragma once
// "Identificar pantallas": each monitor shows its number in large type for a few seconds.

#include <gtk/gtk.h>

namespace orvela::shell {

// Main thread. A second call replaces the numbers still showing.
void identify_monitors(GdkDisplay* display);

}  // namespace orvela::shell
