#pragma once
// The two SHA-1 blocks of each PBKDF2-HMAC-SHA1 iteration, written once for any lane
// type. Ops supplies the word operations on Ops::V, which holds one word of one chain
// (a plain uint32_t) or of several chains side by side, one chain per vector lane.
// Everything here has internal linkage: each file instantiates it with the instruction
// set it is compiled for, and no copy made for one set can stand in for another's.

#include "formats/Sha1Lanes.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tx::Internal {
namespace {

template <class Ops> using TLaneWords = typename Ops::V[5];

template <class Ops, size_t T> inline typename Ops::V RoundConstant() {
    if constexpr (T < 20)
        return Ops::Set(0x5A827999u);
    else if constexpr (T < 40)
        return Ops::Set(0x6ED9EBA1u);
    else if constexpr (T < 60)
        return Ops::Set(0x8F1BBCDCu);
    else
        return Ops::Set(0xCA62C1D6u);
}

// Round T of every lane. The five words rotate through s instead of being moved: word A
// of round T sits at (5 - T % 5) % 5, B to E follow it.
template <class Ops, size_t T>
inline void Round(typename Ops::V (&s)[5], typename Ops::V (&w)[16]) {
    constexpr size_t A = (5 - T % 5) % 5, B = (A + 1) % 5, C = (A + 2) % 5, D = (A + 3) % 5,
                     E = (A + 4) % 5;
    if constexpr (T >= 16)
        w[T % 16] = Ops::template Rol<1>(
            Ops::Xor(Ops::Parity(w[(T - 3) % 16], w[(T - 8) % 16], w[(T - 14) % 16]), w[T % 16]));
    typename Ops::V f;
    if constexpr (T < 20)
        f = Ops::Choose(s[B], s[C], s[D]);
    else if constexpr (T >= 40 && T < 60)
        f = Ops::Majority(s[B], s[C], s[D]);
    else
        f = Ops::Parity(s[B], s[C], s[D]);
    s[E] = Ops::Add(Ops::Add(s[E], Ops::template Rol<5>(s[A])),
                    Ops::Add(f, Ops::Add(w[T % 16], RoundConstant<Ops, T>())));
    s[B] = Ops::template Rol<30>(s[B]);
}

template <class Ops, size_t... T>
inline void Rounds(typename Ops::V (&s)[5], typename Ops::V (&w)[16], std::index_sequence<T...>) {
    (Round<Ops, T>(s, w), ...);
}

// One SHA-1 block from Start whose message is the 20-byte digest U after a 64-byte pad:
// the digest words, 0x80000000, zeros and the length 672 bits. U becomes the new digest.
template <class Ops> inline void DigestBlock(const TLaneWords<Ops>& Start, TLaneWords<Ops>& U) {
    typename Ops::V w[16], s[5];
    for (size_t i = 0; i < 5; ++i) {
        w[i] = U[i];
        s[i] = Start[i];
    }
    w[5] = Ops::Set(0x80000000u);
    for (size_t i = 6; i < 15; ++i)
        w[i] = Ops::Set(0);
    w[15] = Ops::Set(84 * 8);
    Rounds<Ops>(s, w, std::make_index_sequence<80>());
    for (size_t i = 0; i < 5; ++i)
        U[i] = Ops::Add(s[i], Start[i]);
}

// Iterations - 1 times U = HMAC(U) from the pad states Inner and Outer, each U XORed into
// T; U starts as T.
template <class Ops>
inline void IterateLanes(const TLaneWords<Ops>& Inner, const TLaneWords<Ops>& Outer,
                         TLaneWords<Ops>& T, unsigned Iterations) {
    typename Ops::V u[5];
    for (size_t i = 0; i < 5; ++i)
        u[i] = T[i];
    for (unsigned n = 1; n < Iterations; ++n) {
        DigestBlock<Ops>(Inner, u);
        DigestBlock<Ops>(Outer, u);
        for (size_t i = 0; i < 5; ++i)
            T[i] = Ops::Xor(T[i], u[i]);
    }
}

// Count chains (at most Lanes) of T, one per vector lane: Ops::Load and Ops::Store move
// Lanes words between memory (aligned to 64 bytes) and a register.
template <class Ops, size_t Lanes>
inline void PackedLanes(const TSha1Words& Inner, const TSha1Words& Outer, TSha1Words* T,
                        size_t Count, unsigned Iterations) {
    // Lanes without a chain repeat the first one; their results are dropped.
    alignas(64) uint32_t words[5][Lanes];
    for (size_t i = 0; i < 5; ++i)
        for (size_t l = 0; l < Lanes; ++l)
            words[i][l] = T[l < Count ? l : 0].h[i];
    typename Ops::V inner[5], outer[5], t[5];
    for (size_t i = 0; i < 5; ++i) {
        inner[i] = Ops::Set(Inner.h[i]);
        outer[i] = Ops::Set(Outer.h[i]);
        t[i] = Ops::Load(words[i]);
    }
    IterateLanes<Ops>(inner, outer, t, Iterations);
    for (size_t i = 0; i < 5; ++i)
        Ops::Store(words[i], t[i]);
    for (size_t l = 0; l < Count; ++l)
        for (size_t i = 0; i < 5; ++i)
            T[l].h[i] = words[i][l];
    volatile uint32_t* wipe = &words[0][0];
    for (size_t i = 0; i < 5 * Lanes; ++i)
        wipe[i] = 0;
}

} // namespace
} // namespace tx::Internal
