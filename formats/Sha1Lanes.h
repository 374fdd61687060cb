#pragma once
// The iterations of PBKDF2-HMAC-SHA1, many chains at once. Each iteration is two
// dependent SHA-1 blocks, so one chain alone leaves the processor waiting; independent
// chains (the output blocks of one key, or the keys of several salts with the same
// password, which share the pad states) run side by side: two at a time on the SHA
// instructions, sixteen (eight) at a time in the lanes of the AVX-512 (AVX2) registers.

#include <cstddef>
#include <cstdint>

namespace tx::Internal {

// The chaining values of a SHA-1 state.
struct TSha1Words {
    uint32_t h[5];
};

// The ways of running the chains; Portable runs everywhere.
enum class TSha1Engine { Portable, ShaNi, Avx2, Avx512 };

constexpr size_t Sha1Avx2Lanes = 8;
constexpr size_t Sha1Avx512Lanes = 16;

// True when this processor can run Engine.
bool HaveSha1Engine(TSha1Engine Engine);

// For each of Count chains i: from the first HMAC value in T[i], Iterations - 1 times
// U = HMAC(U) with the given pad states, each U XORed into T[i]. Engine must be one
// HaveSha1Engine accepts.
void Pbkdf2Sha1Chains(TSha1Engine Engine, const TSha1Words& Inner, const TSha1Words& Outer,
                      TSha1Words* T, size_t Count, unsigned Iterations);
// The same on the fastest engines this processor has for Count chains.
void Pbkdf2Sha1Chains(const TSha1Words& Inner, const TSha1Words& Outer, TSha1Words* T, size_t Count,
                      unsigned Iterations);

// How many chains the engine the second Pbkdf2Sha1Chains picks for full batches runs at
// once: a batch of a multiple of this many leaves no lane empty.
size_t Sha1BatchLanes();

// Up to Sha1Avx2Lanes chains; only when HaveSha1Engine(TSha1Engine::Avx2).
void Pbkdf2Sha1Avx2(const TSha1Words& Inner, const TSha1Words& Outer, TSha1Words* T, size_t Count,
                    unsigned Iterations);
// Up to Sha1Avx512Lanes chains; only when HaveSha1Engine(TSha1Engine::Avx512).
void Pbkdf2Sha1Avx512(const TSha1Words& Inner, const TSha1Words& Outer, TSha1Words* T, size_t Count,
                      unsigned Iterations);

} // namespace tx::Internal
