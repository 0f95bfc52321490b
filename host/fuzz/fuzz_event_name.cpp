// Event names: the validation against glibc's own UTF-8 decoder and character classes, and a
// name that passes must travel into the delivery script as a JSON string.

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "bridge/events.hpp"

namespace {

using namespace orvela::bridge;

void check(bool ok) {
  if (!ok) std::abort();
}

// Reference verdict: a name passes if it is valid UTF-8 and each character is alphanumeric or one
// of "-/:_". An empty name passes, as the loop never runs.
bool reference_valid(std::string_view name) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  check(utf8 != nullptr);
  if (orvela::utf8_lossy(name) != name) return false;
  // mbrtowc has no locale parameter, so the thread's locale is switched here and restored after
  // the loop, which is left by break and not by return.
  const locale_t previous = uselocale(utf8);
  mbstate_t state{};
  bool valid = true;
  for (std::size_t i = 0; i < name.size() && valid;) {
    wchar_t wc = 0;
    const std::size_t n = mbrtowc(&wc, name.data() + i, name.size() - i, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      valid = false;
      break;
    }
    // mbrtowc returns 0 for a NUL, which would leave the index where it is; counting one byte lets
    // isalnum reject it. An "é" advances by two.
    const std::size_t used = n == 0 ? 1 : n;  // an embedded NUL
    if (wc == L'-' || wc == L'/' || wc == L':' || wc == L'_') {
    } else if (wc < 0x80) {
      valid = std::isalnum(static_cast<int>(wc)) != 0;
    } else {
      valid = iswalnum_l(static_cast<wint_t>(wc), utf8) != 0;
    }
    i += used;
  }
  uselocale(previous);
  return valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const bool valid = is_valid_event_name(name);
  check(valid == reference_valid(name));
  // The refusal text must quote the name unaltered, so this is checked for valid names too.
  check(invalid_event_name_text(name).ends_with(name));
  if (!valid) return 0;

  EventHub hub;
  hub.listen(name, 7);
  const auto script = hub.delivery_script(name, {{"stage", "done"}});
  check(script.has_value());
  // Reached only for valid UTF-8, since dump() throws on malformed text.
  check(script->find(nlohmann::ordered_json(name).dump()) != std::string::npos);
  for (char c : name) check(c != '"' && c != '\\' && c != '\'' && c != '<' && c != '\n');
  return 0;
}
