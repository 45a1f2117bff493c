// RecordSigning.cpp - the station's Ed25519 key (libsodium): made once,
// kept in the working directory for the station's user alone, and the
// signatures over chain hashes.
//
// Key file: three lines, "QMG2 station key", "seed <64 digits>" (the 32
// bytes that the pair is made from) and "public <64 digits>", each ended by
// LF; the public half is checked against the seed when it is read.
#include "records/RecordSigning.h"

#include "platform/files.h"
#include "programstate/QMGen2Texts.h"
#include "records/RecordChain.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// An array and not a pointer: Parse takes the title's length from sizeof, less the ending zero.
const char keyTitle[] = "QMG2 station key";
inline constexpr long long maxKeysFileBytes = 1 << 20; // a registry of thousands of stations

// sodium_init returns 1 when the library was set up already and -1 when it failed, so both 0 and 1
// mean ready. The static keeps the first answer for the rest of the process: a failure is not
// tried again.
bool Ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// `count` bytes from lower-case hexadecimal digits; false for anything else.
bool FromHex(const std::string &hex, unsigned char *bytes, size_t count) {
    // The exact length is what keeps hex[2 * i + half] inside the text, and it refuses a text cut
    // short by substr.
    if (hex.size() != 2 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        int value = 0;
        for (int half = 0; half < 2; ++half) {
            const char c = hex[2 * i + half];
            // Upper-case digits are refused, so a key has one spelling only; the registered keys
            // are looked up as text and depend on it.
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            // The first digit is the high half: "3f" gives 3 * 16 + 15 = 63.
            value = value * 16 + digit;
        }
        bytes[i] = static_cast<unsigned char>(value);
    }
    return true;
}

// The whole of a small file; 1, 0 none, -1 unreadable or larger than `limit`.
int ReadSmallFile(const char *path, long long limit, std::string &bytes) {
    bytes.clear();
    long long size = 0;
    const int file = CVI_OpenFile(path, VAL_READ_ONLY);
    // Only a missing file may give 0, because RecordSigning_StationKey then makes a new key. A
    // file that is there but cannot be opened has to give -1.
    if (file < 0)
        return FileFailureKind() == FILE_FAILURE_MISSING ? 0 : -1;
    char piece[4096];
    long long got = 0;
    // The size is tested after each piece, so at most one piece more than `limit` is held in
    // memory, however large the file is.
    while ((got = CVI_ReadFile(file, piece, sizeof piece)) > 0 && size <= limit) {
        bytes.append(piece, static_cast<size_t>(got));
        size += got;
    }
    CVI_CloseFile(file);
    return got < 0 || size > limit ? -1 : 1;
}

std::string Formatted(const char *text, const std::string &path) {
    // Room for the text, the path and the ending zero, which is enough for a text with a single
    // %s. The path is an argument and never the format, so a % in it is harmless.
    std::vector<char> line(std::strlen(text) + path.size() + 1);
    std::snprintf(line.data(), line.size(), text, path.c_str());
    return line.data();
}

// The key file's path as the operator reads it.
std::string KeyPath() {
    std::string dir;
    if (GetDir(dir) != 0)
        return RECORD_STATION_KEY_FILE_NAME;
    return dir + PathSeparator() + RECORD_STATION_KEY_FILE_NAME;
}

// The pair follows from the seed alone: the same 32 bytes give the same keys each time. That is
// why the key file can be checked against itself when it is read.
bool PairFromSeed(const unsigned char *seed, RecordStationKey &key) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    if (crypto_sign_seed_keypair(publicKey, key.secret, seed) != 0)
        return false;
    key.publicHex = RecordChain_Hex(publicKey, sizeof publicKey);
    return true;
}

int Parse(const std::string &bytes, RecordStationKey &key) {
    // Each tag begins with the line feed before it, so it matches only at the start of a line
    // after the title.
    const std::string seedTag = "\nseed ", publicTag = "\npublic ";
    const size_t seedAt = bytes.find(seedTag), publicAt = bytes.find(publicTag);
    unsigned char seed[crypto_sign_SEEDBYTES];
    // The positions are tested before substr uses them. A seed line that is too short fails in
    // FromHex by its length.
    if (bytes.compare(0, sizeof keyTitle - 1, keyTitle) != 0 || seedAt == std::string::npos ||
        publicAt == std::string::npos ||
        !FromHex(bytes.substr(seedAt + seedTag.size(), 2 * sizeof seed), seed, sizeof seed))
        return -1;
    // The public line must be what the seed gives, so a change to either line alone makes the file
    // count as damaged.
    const bool ok = PairFromSeed(seed, key) &&
                    bytes.substr(publicAt + publicTag.size(), RECORD_PUBLIC_KEY_DIGITS) == key.publicHex;
    // The seed is as good as the secret key. sodium_memzero is used because a compiler may drop a
    // plain memset of memory that is not read again.
    sodium_memzero(seed, sizeof seed);
    return ok ? 1 : -1;
}

// Returns 2 when the file was made, 0 when one was there already, and -1 with `why`. On 0 the pair
// made here is not the station's: the caller must read the file, which overwrites `key`.
int MakeKey(RecordStationKey &key, std::string &why) {
    unsigned char seed[crypto_sign_SEEDBYTES];
    randombytes_buf(seed, sizeof seed);
    const bool paired = PairFromSeed(seed, key);
    std::string text = std::string(keyTitle) + "\nseed " + RecordChain_Hex(seed, sizeof seed) + "\npublic " +
                       key.publicHex + "\n";
    sodium_memzero(seed, sizeof seed);
    // Cleared here so that the reason taken below can only come from CreatePrivateFile.
    ClearFileFailure();
    const int created = paired ? CreatePrivateFile(RECORD_STATION_KEY_FILE_NAME, text.data(),
                                                   static_cast<long long>(text.size()))
                               : -1;
    sodium_memzero(text.data(), text.size());
    if (created == 1)
        return 2;
    if (created == 0) // another start of this station made it a moment before
        return 0;
    why = FileFailureKind() != FILE_FAILURE_NONE ? FileFailureText()
                                                 : Formatted(QMGEN2_TEXT_KEY_UNUSABLE, KeyPath());
    return -1;
}

} // namespace

int RecordSigning_StationKey(RecordStationKey &key, std::string &why) {
    key = RecordStationKey{};
    why.clear();
    if (!Ready()) {
        why = Formatted(QMGEN2_TEXT_KEY_UNUSABLE, KeyPath());
        return -1;
    }
    // The second round is for two starts at once: the first finds no file, MakeKey finds that the
    // other start has just made it, and the second reads that one, so both use the same key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string bytes;
        ClearFileFailure();
        // A key file as MakeKey writes it has 17 + 70 + 72 = 159 bytes; anything above 4096 is
        // refused unread by Parse.
        const int read = ReadSmallFile(RECORD_STATION_KEY_FILE_NAME, 4096, bytes);
        if (read == 0) {
            const int made = MakeKey(key, why);
            if (made != 0)
                return made;
            continue;
        }
        if (read < 0) {
            why = FileFailureKind() != FILE_FAILURE_NONE ? FileFailureText()
                                                         : Formatted(QMGEN2_TEXT_KEY_DAMAGED, KeyPath());
            return -1;
        }
        // Asked before Parse, so that a seed which others may read never becomes a signing key,
        // even when the file is otherwise in order.
        const int only = FileIsPrivate(RECORD_STATION_KEY_FILE_NAME);
        const int parsed = only == 1 ? Parse(bytes, key) : -1;
        sodium_memzero(bytes.data(), bytes.size());
        if (only != 1) {
            why = only == 0 ? Formatted(QMGEN2_TEXT_KEY_NOT_PRIVATE, KeyPath()) : FileFailureText();
            key = RecordStationKey{};
            return -1;
        }
        if (parsed != 1) {
            why = Formatted(QMGEN2_TEXT_KEY_DAMAGED, KeyPath());
            // Parse may have filled the pair before it found that the public line differs. It is
            // emptied so that a caller cannot sign with it by mistake.
            key = RecordStationKey{};
            return -1;
        }
        return 1;
    }
    why = Formatted(QMGEN2_TEXT_KEY_UNUSABLE, KeyPath());
    return -1;
}

std::string RecordSigning_Sign(const RecordStationKey &key, const char *context, const std::string &hash) {
    // The context is part of the signed message, in front of a line feed and the hash. The same
    // hash signed for the journal therefore does not verify as a row.
    const std::string message = std::string(context) + "\n" + hash;
    unsigned char signature[crypto_sign_BYTES];
    // A failure gives "", which RecordSigning_Verify can never accept, since it wants 128 digits.
    if (!Ready() ||
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(message.data()),
                             message.size(), key.secret) != 0)
        return "";
    return RecordChain_Hex(signature, sizeof signature);
}

bool RecordSigning_Verify(const std::string &publicHex, const char *context, const std::string &hash,
                          const std::string &signature) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], bytes[crypto_sign_BYTES];
    // The lengths are fixed by the two arrays: 64 digits for the key and 128 for the signature.
    // Text of any other form is simply not valid.
    if (!Ready() || !FromHex(publicHex, publicKey, sizeof publicKey) ||
        !FromHex(signature, bytes, sizeof bytes))
        return false;
    const std::string message = std::string(context) + "\n" + hash;
    return crypto_sign_verify_detached(bytes, reinterpret_cast<const unsigned char *>(message.data()),
                                       message.size(), publicKey) == 0;
}

bool RecordSigning_IsPublicKey(const std::string &text) {
    return RecordChain_IsHash(text); // the same form: 64 lower-case digits
}

std::string RecordSigning_Fingerprint(const std::string &publicHex) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // The 32 bytes are hashed, not their 64 digits; hashing the text would give another
    // fingerprint.
    if (!FromHex(publicHex, publicKey, sizeof publicKey))
        return "";
    const std::string digest = RecordChain_Hash(reinterpret_cast<const char *>(publicKey), sizeof publicKey);
    std::string fingerprint;
    // Eight groups of four digits with seven spaces between them, 39 characters in all.
    for (size_t at = 0; at < 32; at += 4)
        fingerprint += (at > 0 ? " " : "") + digest.substr(at, 4);
    return fingerprint;
}

std::string RecordSigning_KeyLine(const RecordStationKey &key, const std::string &label) {
    std::string line = "ed25519 " + key.publicHex + (label.empty() ? "" : " " + label);
    // A line feed in the label would otherwise begin a new line in the file of keys, and
    // RecordSigning_ReadKeys refuses the whole file for a line it does not know.
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?'; // one line, whatever the label holds
    return line;
}

int RecordSigning_ReadKeys(const char *path, std::map<std::string, std::string> &keys, std::string &why) {
    keys.clear();
    why.clear();
    std::string bytes;
    ClearFileFailure();
    const int read = ReadSmallFile(path, maxKeysFileBytes, bytes);
    if (read != 1) {
        // ReadSmallFile gives -1 both for a failed read and for a file over the limit; when the
        // file layer reports no failure, it was the size.
        why = read == 0 ? Formatted("%s does not exist.", path)
              : FileFailureKind() != FILE_FAILURE_NONE
                  ? FileFailureText()
                  : Formatted("%s is larger than a file of registered keys can be.", path);
        return -1;
    }
    int number = 0;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        // The last line may lack its line feed; it then ends with the file, and the next position
        // lies past the end and stops the loop.
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        // Empty lines and comments count too, so the number in the message is the one that an
        // editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string tag = "ed25519 ";
        const std::string key =
            line.compare(0, tag.size(), tag) == 0 ? line.substr(tag.size(), RECORD_PUBLIC_KEY_DIGITS) : "";
        // 8 + 64 = 72, the place right after the key. Only a space or the end of the line may
        // stand there, so a key with a 65th digit is refused and not cut.
        const size_t after = tag.size() + RECORD_PUBLIC_KEY_DIGITS;
        if (!RecordSigning_IsPublicKey(key) || (line.size() > after && line[after] != ' ')) {
            why = Formatted("%s", path) + ", line " + std::to_string(number) +
                  ": not a registered key (\"ed25519\", a space and 64 lower-case hexadecimal digits).";
            // All or nothing: one bad line leaves no keys, so a caller cannot check against half a
            // registry.
            keys.clear();
            return -1;
        }
        // A key listed twice keeps the label of its last line.
        keys[key] = line.size() > after ? line.substr(after + 1) : "";
    }
    return 1;
}
