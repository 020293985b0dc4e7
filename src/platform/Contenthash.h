#pragma once

// A fast 64-bit fingerprint of bytes given in pieces (XXH3): the same bytes
// give the same value however they are cut. It tells whether two copies of a
// text are the same when comparing them byte for byte is not possible (one is
// in the editor, the other on disk); it is no protection against tampering.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <QByteArrayView>

#include <cstdint>

class TContentHash {
public:
    TContentHash() { XXH3_64bits_reset(&FState); }
    void Add(QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            XXH3_64bits_update(&FState, bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
    std::uint64_t Value() const { return XXH3_64bits_digest(&FState); }

    static std::uint64_t Of(QByteArrayView bytes)
    {
        TContentHash hash;
        hash.Add(bytes);
        return hash.Value();
    }

private:
    XXH3_state_t FState;
};
