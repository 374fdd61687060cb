#pragma once
// The iterations of PBKDF2-HMAC-SHA1 on the processor's SHA instructions, several output
// blocks at once: each iteration is two dependent SHA-1 blocks, so one chain alone leaves
// the SHA unit waiting; independent chains side by side fill it.

#include <cstddef>
#include <cstdint>

namespace tx::Internal {

// The chaining values of a SHA-1 state.
struct TSha1Words {
    uint32_t h[5];
};

// True when this processor has the SHA instructions.
bool HaveSha1Lanes();

// For each of Count chains i: from the first HMAC value in T[i], Iterations - 1 times
// U = HMAC(U) with the given pad states, each U XORed into T[i]. Only when
// HaveSha1Lanes().
void Pbkdf2Sha1Lanes(const TSha1Words& Inner, const TSha1Words& Outer, TSha1Words* T, size_t Count,
                     unsigned Iterations);

} // namespace tx::Internal
