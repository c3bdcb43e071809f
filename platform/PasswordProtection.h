#pragma once

#include <string>

// Per-user protection of the stored database password: an authenticated
// encryption (XChaCha20-Poly1305) under a random key that only this user can
// read. The key is created on first use in `keyFolder`.
//
// A protected block is the marker "TWP1", a 24-byte nonce, then the
// ciphertext with its 16-byte tag.

// $XDG_DATA_HOME/tagwise, or else ~/.local/share/tagwise of the user running
// the process (the home folder from the password database, never $HOME);
// empty when neither is known.
std::string DefaultKeyFolder();

// The key's file in `keyFolder`.
std::string KeyFilePath(const std::string& keyFolder);

// Creates the folder (0700) and the key (0600) when they are missing. False
// when no key can be had; `block` is then left as it was, and `reason` (when
// given) tells the user why: no home folder, a folder that is not writable,
// a damaged key.
bool ProtectPassword(const std::string& plain, std::string& block,
                     const std::string& keyFolder = DefaultKeyFolder(),
                     std::string* reason = nullptr);

// Never creates a key. False when there is no key or the block does not
// authenticate under it; `plain` is then left as it was.
bool UnprotectPassword(const std::string& block, std::string& plain,
                       const std::string& keyFolder = DefaultKeyFolder());
