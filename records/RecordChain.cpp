// RecordChain.cpp - the chain's hashes (libsodium's SHA-256).
#include "records/RecordChain.h"

#include <sodium.h>

namespace {

// The hash state lives in the raw bytes of gap, which keeps libsodium's type out of the header;
// they hold a started state only while gapEmpty is false.
crypto_hash_sha256_state &State(RecordChain &chain) {
    return *reinterpret_cast<crypto_hash_sha256_state *>(chain.gap);
}

} // namespace

// A libsodium whose state outgrew gap stops the build here instead of writing past the chain.
static_assert(sizeof(crypto_hash_sha256_state) <= sizeof(RecordChain{}.gap));

std::string RecordChain_Hex(const unsigned char *bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string hex(2 * count, '0');
    for (size_t i = 0; i < count; ++i) {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 15];
    }
    return hex;
}

std::string RecordChain_Hash(const char *bytes, size_t count) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes), count);
    return RecordChain_Hex(digest, sizeof digest);
}

bool RecordChain_IsHash(const std::string &text) {
    if (text.size() != RECORD_HASH_DIGITS)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

void RecordChain_Pass(RecordChain &chain, const char *bytes, size_t count) {
    if (count == 0)
        return;
    // The first bytes after a linked line start a new state with that line's 64 digits. Before any
    // linked line, last is empty and adds nothing, so the state covers the passed bytes alone.
    if (chain.gapEmpty) {
        crypto_hash_sha256_init(&State(chain));
        crypto_hash_sha256_update(&State(chain), reinterpret_cast<const unsigned char *>(chain.last.data()),
                                  chain.last.size());
        chain.gapEmpty = false;
    }
    crypto_hash_sha256_update(&State(chain), reinterpret_cast<const unsigned char *>(bytes), count);
}

std::string RecordChain_Expected(const RecordChain &chain) {
    if (chain.gapEmpty)
        return chain.last.empty() ? RecordChain_Hash("", 0) : chain.last;
    // Finishing a hash uses up its state, so a copy is finished and further bytes can still be
    // passed to the chain afterwards.
    crypto_hash_sha256_state copy = *reinterpret_cast<const crypto_hash_sha256_state *>(chain.gap);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&copy, digest);
    return RecordChain_Hex(digest, sizeof digest);
}

// The old state stays in gap; gapEmpty makes the next Pass start it afresh.
void RecordChain_Linked(RecordChain &chain, const std::string &hash) {
    chain.last = hash;
    chain.gapEmpty = true;
}
