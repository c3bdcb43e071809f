#pragma once

#include <cstddef>
#include <string>

// Per-user protection of the stored database password: an authenticated
// encryption (XChaCha20-Poly1305) under a random key that only this user can
// read. The key is kept either in the desktop's keyring (handed over for the
// run through UseKeyringKey, by a layer above that speaks to the keyring) or
// in a key file in `keyFolder`, created on first use.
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

// --- where the key is kept ---

constexpr std::size_t PasswordKeySize = 32;

enum class KeyPlace
{
    File,    // the key file in the key folder, as without a keyring
    Pending, // the keyring has been asked and not answered yet
    Keyring  // the desktop's keyring; the key is held in this process for the run
};

// For `keyFolder` (the default folder unless told otherwise). A folder that
// was never named to the calls below is File.
KeyPlace PasswordKeyPlace(const std::string& keyFolder = DefaultKeyFolder());

// The keyring has been asked about `keyFolder`'s key: until it answers,
// ProtectPassword refuses (it must not make a key file beside a key that may
// be in the keyring) and UnprotectPassword tries a key file that exists.
void AwaitKeyringKey(const std::string& keyFolder);
// The keyring keeps the key: both calls use it for the rest of the run.
// UnprotectPassword still tries a key file that exists, for a block written
// in a run in which the keyring did not answer.
void UseKeyringKey(const std::string& keyFolder, const unsigned char (&key)[PasswordKeySize]);
// No keyring answered: the key file, exactly as without one.
void UseKeyFile(const std::string& keyFolder);
// Wipes the key held in the process (at exit); the folder goes back to File.
void ForgetKeyringKey();

// For moving a key file into the keyring. ReadKeyFile: true with the file's
// 32 bytes, false when there is none or it is damaged (`exists` tells which).
bool ReadPasswordKeyFile(const std::string& keyFolder, unsigned char (&key)[PasswordKeySize],
                         bool& exists);
// Removes the key file; true when it is gone.
bool RemovePasswordKeyFile(const std::string& keyFolder);
// A fresh random key; false when the encryption library cannot start.
bool MakePasswordKey(unsigned char (&key)[PasswordKeySize]);

// The lock that makes a start's read, write and read-back of the keyring's
// key one step per key folder, so that two starts at once never both make a
// key: a file in the folder, held with flock(2).
std::string KeyFolderLockPath(const std::string& keyFolder);
// Takes that lock without waiting, making the folder (0700) when it is
// missing. Returns the descriptor that holds it (closing it lets go), or -1:
// with `held` set while another holds it, else when no lock can be had here.
int TryLockKeyFolder(const std::string& keyFolder, bool& held);
