#pragma once
// Secrets of the paired devices: each device's token is random and goes only to that device; the
// host keeps its SHA-256 digest and compares digests in constant time.

#include <string>
#include <string_view>

namespace orvela::companion {

// 32 random bytes as unpadded base64url (43 characters), from the kernel's random source.
std::string new_token();
// Lower-case hex SHA-256 of the token.
std::string token_digest(std::string_view token);
// Equal digests, in time that does not depend on where they differ.
bool same_digest(std::string_view a, std::string_view b);
// Four random digits the phone and the operator's screen both show ("4719").
std::string pairing_code();
// A short random identifier for a device or a pairing request.
std::string new_id();

}  // namespace orvela::companion
